// User font library download: a font library for one encoding into the printer by the timer
// driver of the block transfer. Each tick of the form timer hands one block to a worker, which
// writes it, waits and reads the acknowledgement off the window thread; the answer comes back
// as a queued call that sets the timer for the next block.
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
    int BlocksSent() const { return blocksSent_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Cancel();
    void BlockWritten();
    void BlockAnswered(BlockResult result);
    void WaitForBlock();
    QString DownloadText() const;

    bool sending_ = false;  // the button shows the cancel text
    bool cancelled_ = false;
    QByteArray data_;
    int blockCount_ = 0;
    int blocksSent_ = 0;
    std::thread step_;  // the block in flight, if any
    std::atomic<bool> stepRunning_{false};
};
