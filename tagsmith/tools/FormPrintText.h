// The test print window of the languages other than TSPL: typed lines wrapped into the job of
// the detected language (CPCL, ZPL, EPL, or plain text for ESC), optionally in a code page the
// user picks.
#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class T_frmPrintText : public QDialog {
    Q_OBJECT

public:
    explicit T_frmPrintText(QWidget* parent = nullptr);

    void FormShow();
    void InitLanguage();
    void btnPrintClick();
    // Shows the label Print would print in the printer's language (FormLabelPreview).
    void btnPreviewClick();
    // The typed text with CR LF line breaks, as it is printed.
    QString PrintedText() const;
    void btnCloseClick();
    // The code-page list is usable exactly while the box is ticked; ticking selects its first
    // entry when none is selected.
    void CheckBox1Click();

    // The code page to print in: the chosen one while CheckBox1 is ticked, else 0 (the ANSI
    // code page).
    int ChosenCodePage() const;

    QPlainTextEdit* txtPrintText = nullptr;
    QLabel* lblContent = nullptr;
    QGroupBox* gpbLanguage = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* lblInternationalCharacter = nullptr;
    QComboBox* cmbInternationalCharacter = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<int> codePages_;  // index for index with the list entries
};
