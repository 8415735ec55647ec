// The TSPL test label window: typed lines printed on a label of the size the user gives, up to
// the paper width of the printer type (the "PaperWidth" property the dispatch sets).
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class T_frmPrintTextLabel : public QDialog {
    Q_OBJECT

public:
    explicit T_frmPrintTextLabel(QWidget* parent = nullptr);
    ~T_frmPrintTextLabel() override;

    void FormShow();
    void InitLanguage();
    void btnPrintClick();
    // Shows the label Print would print, with the sizes as corrected (FormLabelPreview).
    void btnPreviewClick();
    void btnCloseClick();
    // Range correction of a size edit when the user leaves it.
    void CheckValue(QLineEdit* edit);

    // The largest label width in millimetres: the "PaperWidth" property, else the paper width
    // of the current type.
    QString MaximumWidth() const;

    QPlainTextEdit* txtPrintText = nullptr;
    QLineEdit* txtPrintableWidth = nullptr;
    QLineEdit* txtPrintableHeigh = nullptr;
    QLabel* lblContent = nullptr;
    QLabel* lblPrintableWidth = nullptr;
    QLabel* lblPrintableHeight = nullptr;
    QLabel* lblMultiple1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
