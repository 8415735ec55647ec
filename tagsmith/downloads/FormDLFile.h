// File manager: a picture converted to the printer's one-bit image format and downloaded into
// its storage by the threaded block transfer; the stored images listed, printed and deleted.
#pragma once

#include <QDialog>
#include <memory>

#include "DownloadDialogSupport.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TfrmDLFile : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDLFile(QWidget* parent = nullptr);
    ~TfrmDLFile() override;

    QLabel* lblDFUType = nullptr;
    QComboBox* cmbFileType = nullptr;
    QLabel* lblImageTimes = nullptr;
    QComboBox* cmbImageTimes = nullptr;
    QLabel* lblPPL_File = nullptr;
    QComboBox* cmbPPL = nullptr;
    QLabel* lblCarPosi = nullptr;
    QComboBox* cmbLakeBoart = nullptr;
    QLabel* lblSelectFile = nullptr;
    QLineEdit* txtFilePath = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnDownload = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QLabel* lblDLI = nullptr;
    QLabel* lblDLI2 = nullptr;
    QLabel* lblSpaceInfo = nullptr;
    QGroupBox* gpbDLFiles = nullptr;
    QLabel* lblImages = nullptr;
    QTreeWidget* lvImages = nullptr;
    QPushButton* btnGetAllImage = nullptr;
    QPushButton* btnPrintImage = nullptr;
    QPushButton* btnDelCurImage = nullptr;
    QPushButton* btnDelAllImage = nullptr;
    // Templates and automatic templates: shown, never enabled.
    QLabel* lblTemplates = nullptr;
    QTreeWidget* lvTemplates = nullptr;
    QLabel* lblAutoTemplates = nullptr;
    QTreeWidget* lvAutoTemplates = nullptr;
    QPushButton* btnGetAllTmp = nullptr;
    QPushButton* btnPrintTmp = nullptr;
    QPushButton* btnDelCurTmp = nullptr;
    QPushButton* btnDelAllTmp = nullptr;
    QPushButton* btnGetAutoTmp = nullptr;
    QPushButton* btnPrintAutoTmp = nullptr;
    QPushButton* btnDeleteAutoTmp = nullptr;
    QPushButton* btnSwitchAutoform = nullptr;

    void FormShow();
    void InitLanguage();
    void btnSelectFileClick();
    void btnDownloadClick();
    void btnGetAllImageClick();
    void btnPrintImageClick();
    void btnDelCurImageClick();
    void btnDelAllImageClick();

    std::shared_ptr<DownloadTransfer> Transfer() const { return transfer_; }
    // A transfer step is under way, or its end has not reached the window yet.
    bool WorkerBusy() const { return worker_.Busy(); }
    // Widest picture in dots for the printer's answer to "dpi".
    static int WidthLimitForDpi(const QString& dpiAnswer);

    // Close, Escape and the window's close button: a running transfer is cancelled and ends on
    // its own, port given back, without the window waiting; the printer may hold part of the picture.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartDownload();
    void TransferEnded(const TransferCompletion& completion);
    // The transfer step has ended, whichever run it belonged to: the port is the window's again.
    void WorkerIdle();
    void NotePartialImage();
    void RefreshImageList();
    void SetTransferring(bool running);
    void LockForTransfer(bool busy);
    void ShowProgress(bool visible);
    QString RamText() const;
    QString FlashText() const;
    QString ScratchBitmapPath() const;

    QString targetName_;
    QString storedName_;  // the name of the picture in the printer, of the last download started
    bool transferring_ = false;
    std::shared_ptr<DownloadTransfer> transfer_ = std::make_shared<DownloadTransfer>();
    StepWorker worker_{this};
};
