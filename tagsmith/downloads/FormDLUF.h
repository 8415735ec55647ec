// User font library download: a font library for one encoding into the printer by the timer
// driver of the block transfer. Each tick of the form timer hands one block to a worker, which
// writes it, waits and reads the acknowledgement off the window thread; the answer comes back
// as a queued call that sets the timer for the next block. Every start is a run of its own:
// what a block of an earlier, cancelled run still has queued is dropped, never counted.
#pragma once

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "DownloadEngine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Font libraries of this size or more are refused.
inline constexpr qint64 FontLibraryLimit = 3133441;

class TfrmDLUF : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDLUF(QWidget* parent = nullptr);
    ~TfrmDLUF() override;

    QLabel* lblSelectFile = nullptr;
    QLineEdit* txtFilePath = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cmbLanguage = nullptr;  // GBK, BIG5, JIS, EUC, ASCII
    QPushButton* btnDownload = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer timSend;

    void FormShow();
    void InitLanguage();
    void btnSelectFileClick();
    void btnDownloadClick();
    void btnCloseClick();
    void timSendTimer();

    bool Sending() const { return sending_; }
    // A worker is writing a block or waiting for its acknowledgement.
    bool BlockInFlight() const { return stepRunning_; }

    // Close, Escape and the window's own close button alike: the timer stopped, the block in
    // flight waited for, the port closed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Cancel();
    void BlockWritten(unsigned run, int blocks);
    void BlockAnswered(unsigned run, BlockResult result);
    void WaitForBlock();
    // Once per run: the printer may hold part of the library now.
    void NotePartialLibrary();
    QString PartialNote() const;
    QString DownloadText() const;

    bool sending_ = false;        // the button shows the cancel text
    bool closeWhenIdle_ = false;  // cancelled with a block in flight: close the port once it is back
    bool partialNoted_ = false;
    unsigned run_ = 0;  // the current run; a queued result of another is dropped
    QString encoding_;  // of the current run
    QByteArray data_;
    int blockCount_ = 0;
    int blocksSent_ = 0;
    std::thread step_;  // the block in flight, if any
    std::atomic<bool> stepRunning_{false};
};
