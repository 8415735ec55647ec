/*
 * Collects typed text and an optional code page and hands both to test printing or to the label
 * preview. Print and Preview read their input through PrintedText and ChosenCodePage, so both work
 * from the same text and the same code page. The code page choice is spread over two parallel
 * lists, the combo box entries and codePages_, which InitLanguage rebuilds together from two
 * language texts. That happens at each show the program causes, so texts and list follow the
 * language in force at that moment.
 */
#include "FormPrintText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "FormLabelPreview.h"
#include "UiServices.h"
#include "ToolWindowBuilders.h"
#include "LanguageFont.h"
#include "TestPrintJobs.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"

T_frmPrintText::T_frmPrintText(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmPrintText"));
    txtPrintText = new QPlainTextEdit(this);
    txtPrintText->setObjectName(QStringLiteral("txtPrintText"));
    txtPrintText->setMinimumSize(340, 140);
    lblContent = tools::NewLabel(this, "lblContent", txtPrintText);
    gpbLanguage = new QGroupBox(this);
    gpbLanguage->setObjectName(QStringLiteral("gpbLanguage"));
    CheckBox1 = new QCheckBox(gpbLanguage);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    cmbInternationalCharacter = new QComboBox(gpbLanguage);
    cmbInternationalCharacter->setObjectName(QStringLiteral("cmbInternationalCharacter"));
    // Matches the unticked box at the start. The toggled signal comes only on a change, so
    // CheckBox1Click does not set this first state.
    cmbInternationalCharacter->setEnabled(false);
    cmbInternationalCharacter->setMinimumWidth(180);
    lblInternationalCharacter = tools::NewLabel(gpbLanguage, "lblInternationalCharacter", cmbInternationalCharacter);
    btnPreview = tools::NewButton(this, "btnPreview");
    btnPrint = tools::NewButton(this, "btnPrint");
    btnClose = tools::NewButton(this, "btnClose");

    auto* language = new QGridLayout(gpbLanguage);
    language->addWidget(CheckBox1, 0, 0, 1, 3);
    language->addWidget(lblInternationalCharacter, 1, 0);
    language->addWidget(cmbInternationalCharacter, 1, 1);
    language->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblContent);
    layout->addWidget(txtPrintText, 1);
    layout->addWidget(gpbLanguage);
    layout->addLayout(tools::ButtonRow({btnPreview, btnPrint, btnClose}));

    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
}

void T_frmPrintText::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would refill the list and lose the code page the user
    // had chosen.
    if (!event->spontaneous()) FormShow();
}

void T_frmPrintText::FormShow()
{
    tools::LoadWindowIcon(this);
    InitLanguage();
    ApplyLanguageFont(this);
}

void T_frmPrintText::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormPrintText_Caption")));
    lblContent->setText(LangText(QStringLiteral("FormPrintText_lblContent")));
    // The box is the group's caption: it sits on top of the group it switches.
    CheckBox1->setText(LangText(QStringLiteral("FormPrintText_chkLanguage")));
    lblInternationalCharacter->setText(LangText(QStringLiteral("FormPrintText_lblLanguage")));
    btnPreview->setText(SharedText(QStringLiteral("_Preview")));
    btnPrint->setText(SharedText(QStringLiteral("_Print")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));

    const QStringList items = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_Item")), QStringLiteral(","));
    const QStringList codes = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_ItemCode")), QStringLiteral(","));
    // Both lists are emptied together, since an index into one must name the same entry in the
    // other. Clearing also drops the earlier selection.
    cmbInternationalCharacter->clear();
    codePages_.clear();
    for (int i = 0; i < items.size(); ++i) {
        // A blank name is left out of both lists, while i goes on counting positions in the
        // language text. Names A, blank, B with codes 1250, 1251, 1252 therefore give A 1250 and B
        // 1252.
        if (items[i].trimmed().isEmpty()) continue;
        cmbInternationalCharacter->addItem(items[i].trimmed());
        // A name without a code, or with one that is no number, gets 0, the same value
        // ChosenCodePage returns while the box is unticked.
        codePages_.append(i < codes.size() ? codes[i].trimmed().toInt() : 0);
    }
}

void T_frmPrintText::CheckBox1Click()
{
    cmbInternationalCharacter->setEnabled(CheckBox1->isChecked());
    if (CheckBox1->isChecked() && cmbInternationalCharacter->currentIndex() < 0 && cmbInternationalCharacter->count() > 0)
        cmbInternationalCharacter->setCurrentIndex(0);
}

int T_frmPrintText::ChosenCodePage() const
{
    // Unticking leaves the selection in the disabled list, so the box has to be asked before the
    // index.
    if (!CheckBox1->isChecked()) return 0;
    const int index = cmbInternationalCharacter->currentIndex();
    // Covers index -1, which an empty list gives.
    return index >= 0 && index < codePages_.size() ? codePages_[index] : 0;
}

QString T_frmPrintText::PrintedText() const
{
    // The page's line breaks as the printer languages expect them.
    QString text = txtPrintText->toPlainText();
    // Existing CR LF pairs are reduced first; otherwise the next step would turn them into CR CR
    // LF. "A\r\nB\nC" becomes "A\nB\nC" here and then "A\r\nB\r\nC".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void T_frmPrintText::btnPrintClick() { PrintTestText(PrintedText(), ChosenCodePage()); }

void T_frmPrintText::btnPreviewClick()
{
    const QString text = PrintedText();
    // Text of nothing but spaces and line breaks counts as empty. The trimming serves this test
    // alone; the preview gets the text with its outer blanks kept.
    if (text.trimmed().isEmpty()) {
        ShowError(SharedText(QStringLiteral("_Err_ImportNull")));
        return;
    }
    ShowLabelPreview(this, PreviewCurrentLanguage(CurrentTestTextBytes(text, ChosenCodePage())));
}

void T_frmPrintText::btnCloseClick() { close(); }

TAGSMITH_REGISTER_DIALOG(T_frmPrintText)
