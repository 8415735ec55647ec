// Font download: a user font (.ttf, .prtf) into the printer's RAM or flash by the threaded
// block transfer, the list of stored fonts, deleting them and a sample print with one of them.
#pragma once

#include "StoredFileDialog.h"

class QLineEdit;

class TfrmDLF : public StoredFileDialog {
    Q_OBJECT

public:
    explicit TfrmDLF(QWidget* parent = nullptr);
    ~TfrmDLF() override;

    QLabel* lblSelectFont = nullptr;
    QLineEdit* txtFontPath = nullptr;
    QPushButton* btnSelectFont = nullptr;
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

    // The widest label in millimetres: the printer type's paper width.
    static int MaxPrintableWidth();
    // The sample job for the current protocol: TSPL (1) or ZPL (4); empty for others.
    static QByteArray TestJob(int protocol, const QString& text, const QString& fontName, const QString& prefix,
                              const QString& width, const QString& height);

protected:
    void showEvent(QShowEvent* event) override;
    QTreeWidget* FileList() const override { return lvFonts; }
    QString PartialName() const override { return targetName_; }
    QPushButton* DeleteOneButton() const override { return btnDeleteCurFont; }
    void LockForTransfer(bool busy) override;

private:
    QString targetName_;
};
