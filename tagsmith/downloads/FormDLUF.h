// User font library download: a font library for one encoding into the printer by the timer
// driver of the block transfer. Each tick of the form timer hands one block to the window's
// worker, which writes it, waits and reads the acknowledgement off the window thread; the answer
// comes back as a queued call that sets the timer for the next block. Every start is a run of
// its own: what a block of an earlier, cancelled run still posts is dropped, never counted.
#pragma once

#include "DownloadEngine.h"
#include "UpdateDialogBase.h"

class QComboBox;
class QLabel;

// Font libraries of this size or more are refused.
inline constexpr qint64 FontLibraryLimit = 3133441;

class TfrmDLUF : public UpdateDialogBase {
    Q_OBJECT

public:
    explicit TfrmDLUF(QWidget* parent = nullptr);

    QLabel* lblSelectFile = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cmbLanguage = nullptr;  // GBK, BIG5, JIS, EUC, ASCII

    void InitLanguage() override;
    void btnSelectFileClick() override;
    void btnDownloadClick() override;
    void timSendTimer() override;

    // A worker is writing a block or waiting for its acknowledgement.
    bool BlockInFlight() const { return StepInFlight(); }

protected:
    QString DownloadText(bool sending) const override;
    // Each showing starts at the first encoding.
    void Shown() override;
    // A failed block keeps the port open and the button cancelling: the user ends the run.
    bool FailureKeepsPortOpen() const override { return true; }
    // The printer may hold part of the library now.
    void Stopped() override { NotePartialLibrary(); }

private:
    void BlockWritten(int blocks);
    void BlockAnswered(BlockResult result);
    // Once per run.
    void NotePartialLibrary();
    QString PartialNote() const;

    bool partialNoted_ = false;
    QString encoding_;  // of the current run
    QByteArray data_;
    int blockCount_ = 0;
    int blocksSent_ = 0;
};
