// File manager: a picture converted to the printer's one-bit image format and downloaded into
// its storage by the threaded block transfer; the stored images listed, printed and deleted.
#pragma once

#include "StoredFileDialog.h"

class QGroupBox;
class QLineEdit;

class TfrmDLFile : public StoredFileDialog {
    Q_OBJECT

public:
    explicit TfrmDLFile(QWidget* parent = nullptr);

    QLabel* lblDFUType = nullptr;
    QComboBox* cmbFileType = nullptr;
    QLabel* lblImageTimes = nullptr;
    QComboBox* cmbImageTimes = nullptr;
    QLabel* lblPPL_File = nullptr;
    QComboBox* cmbPPL = nullptr;
    QLabel* lblSelectFile = nullptr;
    QLineEdit* txtFilePath = nullptr;
    QPushButton* btnSelectFile = nullptr;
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

    // Widest picture in dots for the printer's answer to "dpi".
    static int WidthLimitForDpi(const QString& dpiAnswer);

protected:
    void showEvent(QShowEvent* event) override;
    QTreeWidget* FileList() const override { return lvImages; }
    QString PartialName() const override { return storedName_; }
    QPushButton* DeleteOneButton() const override { return btnDelCurImage; }
    void LockForTransfer(bool busy) override;

private:
    void StartDownload();
    QString ScratchBitmapPath() const;

    QString targetName_;
    QString storedName_;  // the name of the picture in the printer, of the last download started
};
