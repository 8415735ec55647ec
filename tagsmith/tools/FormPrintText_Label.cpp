/*
 * Takes typed lines and a label size and passes them as strings to the TSPL test print or its
 * preview. Sizes are corrected by CheckValue when an edit is left and again before either button's
 * work, so print and preview get the same strings for the same input. MaximumWidth supplies both
 * the limit for that correction and the number in the hint beside the width. The hint is written
 * when the window is shown, so a "PaperWidth" property has to be set before that to appear in it.
 */
#include "FormPrintText_Label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "DialogTeardown.h"
#include "FormLabelPreview.h"
#include "UiServices.h"
#include "ToolWindowBuilders.h"
#include "LanguageFont.h"
#include "TestPrintJobs.h"
#include "ValueLists.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

// Builds either size edit, starting at 30 and holding at most three characters. The pattern
// accepts empty text on purpose of the signal chain: QLineEdit emits editingFinished only for
// acceptable input, so an emptied edit still reaches CheckValue. The validator has the edit as its
// parent and is deleted with it.
QLineEdit* SizeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(3);
    // Digits only, however they come in (typing, paste, drop, input methods).
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), edit));
    // Setting text from code emits no editingFinished, so this start value is first compared with
    // the paper width when the edit is left or a button is pressed.
    edit->setText(QStringLiteral("30"));
    edit->setMaximumWidth(70);
    return edit;
}

}  // namespace

T_frmPrintTextLabel::T_frmPrintTextLabel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmPrintTextLabel"));
    txtPrintText = new QPlainTextEdit(this);
    txtPrintText->setObjectName(QStringLiteral("txtPrintText"));
    txtPrintText->setMinimumSize(340, 140);
    txtPrintableWidth = SizeEdit(this, "txtPrintableWidth");
    txtPrintableHeigh = SizeEdit(this, "txtPrintableHeigh");
    lblContent = tools::NewLabel(this, "lblContent", txtPrintText);
    lblPrintableWidth = tools::NewLabel(this, "lblPrintableWidth", txtPrintableWidth);
    lblPrintableHeight = tools::NewLabel(this, "lblPrintableHeight", txtPrintableHeigh);
    lblMultiple1 = tools::NewLabel(this, "lblMultiple1");
    Label2 = tools::NewLabel(this, "Label2");
    btnPreview = tools::NewButton(this, "btnPreview");
    btnPrint = tools::NewButton(this, "btnPrint");
    btnClose = tools::NewButton(this, "btnClose");

    auto* sizes = new QGridLayout;
    sizes->addWidget(lblPrintableWidth, 0, 0);
    sizes->addWidget(txtPrintableWidth, 0, 1);
    sizes->addWidget(lblMultiple1, 0, 2);
    sizes->addWidget(lblPrintableHeight, 1, 0);
    sizes->addWidget(txtPrintableHeigh, 1, 1);
    sizes->addWidget(Label2, 1, 2);
    sizes->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblContent);
    layout->addWidget(txtPrintText, 1);
    layout->addLayout(sizes);
    layout->addLayout(tools::ButtonRow({btnPreview, btnPrint, btnClose}));

    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // The pointer is captured by value because the loop variable is gone when the signal comes.
    // The handler needs it to tell CheckValue which edit was left.
    for (QLineEdit* edit : {txtPrintableWidth, txtPrintableHeigh})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CheckValue(edit); });
}

// The child edits are deleted by the base class destructor, when this class's own part is already
// gone. An editingFinished arriving then would call CheckValue on an object that is no longer
// whole, so this call belongs here, while it still is.
T_frmPrintTextLabel::~T_frmPrintTextLabel() { ui::DetachEditHandlers(this); }

void T_frmPrintTextLabel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window also sends a show event, but a spontaneous one; texts and font
    // are set up just for shows the program causes.
    if (!event->spontaneous()) FormShow();
}

QString T_frmPrintTextLabel::MaximumWidth() const
{
    // A property that was not set reads as an empty string, as does one of blanks alone, and both
    // fall back to the paper width of the current type. Other text is returned as given, without a
    // check that it is a number.
    const QString given = property("PaperWidth").toString().trimmed();
    return given.isEmpty() ? PaperWidth() : given;
}

void T_frmPrintTextLabel::FormShow()
{
    InitLanguage();
    ApplyLanguageFont(this);
}

void T_frmPrintTextLabel::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormPrintTextLabel_Caption")));
    lblContent->setText(LangText(QStringLiteral("FormPrintTextLabel_lblContent")));
    lblPrintableWidth->setText(LangText(QStringLiteral("FormPrintTextLabel_lblPrintableWidth")));
    lblPrintableHeight->setText(LangText(QStringLiteral("FormPrintTextLabel_lblPrintableHeight")));
    // Each asterisk in the language text is replaced by the limit: with a maximum of 104, "max. *
    // mm" reads "max. 104 mm".
    lblMultiple1->setText(LangText(QStringLiteral("FormPrintTextLabel_lblMultiple1")).replace(u'*', MaximumWidth()));
    Label2->setText(LangText(QStringLiteral("FormPrintTextLabel_Label2")));
    btnPreview->setText(SharedText(QStringLiteral("_Preview")));
    btnPrint->setText(SharedText(QStringLiteral("_Print")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));
}

void T_frmPrintTextLabel::CheckValue(QLineEdit* edit)
{
    // The edit is recognised by its pointer, and any other edit is left alone. Only the width is
    // measured against MaximumWidth; the height correction gets no limit from here. Writing the
    // text back emits no editingFinished, so the correction does not trigger itself.
    if (edit == txtPrintableWidth)
        edit->setText(CorrectedLabelWidth(edit->text(), MaximumWidth()));
    else if (edit == txtPrintableHeigh)
        edit->setText(CorrectedLabelHeight(edit->text()));
}

void T_frmPrintTextLabel::btnPrintClick()
{
    // The sizes as corrected, also when the print button is reached without leaving an edit.
    CheckValue(txtPrintableWidth);
    CheckValue(txtPrintableHeigh);
    PrintTsplTestLabel(txtPrintText->toPlainText(), txtPrintableWidth->text(), txtPrintableHeigh->text());
}

void T_frmPrintTextLabel::btnPreviewClick()
{
    // Corrected before the text is checked, so the edits may change even when blank text ends the
    // preview with a message.
    CheckValue(txtPrintableWidth);
    CheckValue(txtPrintableHeigh);
    const QString text = txtPrintText->toPlainText();
    if (text.trimmed().isEmpty()) {
        ShowError(SharedText(QStringLiteral("_Err_ImportNull")));
        return;
    }
    ShowLabelPreview(this, PreviewTsplTestLabel(text, txtPrintableWidth->text(), txtPrintableHeigh->text()));
}

void T_frmPrintTextLabel::btnCloseClick() { close(); }

TAGSMITH_REGISTER_DIALOG(T_frmPrintTextLabel)
