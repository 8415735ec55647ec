// Font download: a user font (.ttf, .prtf) into the printer's RAM or flash by the threaded
// block transfer, the list of stored fonts, deleting them and a sample print with one of them.
#pragma once

#include <QDialog>
#include <memory>

#include "DownloadDialogSupport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TfrmDLF : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDLF(QWidget* parent = nullptr);
    ~TfrmDLF() override;

    QLabel* lblSelectFont = nullptr;
    QLineEdit* txtFontPath = nullptr;
    QPushButton* btnSelectFont = nullptr;
    QPushButton* btnDownload = nullptr;
    QLabel* lblCarPosi = nullptr;
    QComboBox* cmbLakeBoart = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QLabel* lblDLI = nullptr;   // kilobytes sent
    QLabel* lblDLI2 = nullptr;  // " KB / {1} KB"
    QLabel* lblSpaceInfo = nullptr;
    QTreeWidget* lvFonts = nullptr;
    QPushButton* btnDeleteCurFont = nullptr;
    QPushButton* btnDeleteAllFont = nullptr;
    QLabel* lblTestTextF = nullptr;
    QLineEdit* txtTestText = nullptr;
    QLabel* lblPrintableWidth = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLabel* lblWidthRange = nullptr;
    QLabel* lblPrintableHeight = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* lblHeightRange = nullptr;
    QPushButton* btnTestFont = nullptr;

    void FormShow();
    void InitLanguage();
    void btnSelectFontClick();
    void btnDownloadClick();
    void lvFontsClick();
    void btnDeleteCurFontClick();
    void btnDeleteAllFontClick();
    void btnTestFontClick();
    void txtWidthExit();
    void txtHeightExit();

    // The widest label in millimetres, from the printer-type table.
    static int MaxPrintableWidth();
    // The sample job for the current protocol: TSPL (1) or ZPL (4); empty for others.
    static QByteArray TestJob(int protocol, const QString& text, const QString& fontName, const QString& prefix,
                              const QString& width, const QString& height);
    std::shared_ptr<DownloadTransfer> Transfer() const { return transfer_; }
    // A transfer step is under way, or its end has not reached the window yet.
    bool WorkerBusy() const { return worker_.Busy(); }

    // Close, Escape and the window's close button: a running transfer is cancelled and ends on
    // its own, port given back, without the window waiting; the printer may hold part of the font.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TransferEnded(const TransferCompletion& completion);
    // The transfer step has ended, whichever run it belonged to: the port is the window's again.
    void WorkerIdle();
    void NotePartialFont();
    void RefreshFontList();
    void SetTransferring(bool running);
    void LockForTransfer(bool busy);
    QString RamText() const;
    QString FlashText() const;

    QString targetName_;
    bool transferring_ = false;
    std::shared_ptr<DownloadTransfer> transfer_ = std::make_shared<DownloadTransfer>();
    StepWorker worker_{this};
};
