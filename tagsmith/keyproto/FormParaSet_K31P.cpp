/*
 * Shows the K31P settings as read from the printer, lets the user change them, and writes and
 * verifies them. Showing the dialog creates the printer binding, opens the port and reads into
 * settings_, from which the controls are filled; only a complete read enables Set. Set goes the
 * other way: the controls are stored in settings_, written, read back into a second set and
 * compared. Controls and settings are matched by object name, so the names given in the
 * constructor must agree with those in the settings.
 */
#include "FormParaSet_K31P.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "CMD_Key.h"
#include "DialogFactory.h"
#include "FormParaSet_ReadBack.h"
#include "FormParaSet_TextKey.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "WidgetKit.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

namespace {

// Ties a label to its language key through a member pointer, so one static table serves every
// instance of the dialog.
struct CaptionRow {
    QLabel* T_frmParaSet_K31P::*label;
    const char* key;
};

// Used by both LanguageKeys and InitLanguage, so a row added here is listed and shown without
// further changes.
const CaptionRow Captions[] = {
    {&T_frmParaSet_K31P::lblDensity, "FormParaSet_K31_lblDensity"},
    {&T_frmParaSet_K31P::lblPrintSpeed, "FormParaSet_503_lblPrintSpeed"},
    {&T_frmParaSet_K31P::lblBaudRate, "FormParaSet_K31_lblBaudRate"},
    {&T_frmParaSet_K31P::lblBuzzerSound, "FormParaSet_K31_lblBuzzerSound"},
    {&T_frmParaSet_K31P::lblBackLight, "FormParaSet_K31_lblBackLight"},
    {&T_frmParaSet_K31P::lblPrintToStop, "FormParaSet_K31P_lblPositionToCut"},
};

}  // namespace

T_frmParaSet_K31P::T_frmParaSet_K31P(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_K31P"));
    ui::SetFixedDialogFlags(this);
    auto* outer = new QVBoxLayout(this);
    // Ties the dialog to the layout's size hint, so it resizes itself when translated captions or
    // another font change the space needed.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    // The label is taken by reference to the pointer, so the call also fills the dialog's member
    // that the caption table points to.
    auto addRow = [&](QLabel*& label, const char* labelName, QWidget* control, QLabel* after = nullptr) {
        label = ui::NewLabel(this, labelName);
        ui::AddLabelledRow(grid, label, control, after);
    };
    // The entries are the model's.
    auto newCombo = [this](const char* name) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumWidth(110);
        // settings_ has its default member initializer and is therefore ready before this
        // constructor body runs. A name without a setting leaves the box empty, and UnknownNames
        // can be asked for such gaps.
        if (const KeySetting* setting = FindKeySetting(this, settings_, QString::fromLatin1(name)))
            combo->addItems(setting->box.items);
        // Nothing is shown until the printer has reported it.
        combo->setCurrentIndex(-1);
        // Connected after the entries are in, because adding them to an empty box selects the
        // first one and would already fire the signal.
        connect(combo, &QComboBox::currentIndexChanged, this, [combo] { MarkNotReadControl(combo); });
        return combo;
    };
    cmbDensity = newCombo("cmbDensity");
    addRow(lblDensity, "lblDensity", cmbDensity);
    cmbPrintSpeed = newCombo("cmbPrintSpeed");
    addRow(lblPrintSpeed, "lblPrintSpeed", cmbPrintSpeed);
    cmbBaudRate = newCombo("cmbBaudRate");
    addRow(lblBaudRate, "lblBaudRate", cmbBaudRate);
    cmbBuzzerSound = newCombo("cmbBuzzerSound");
    addRow(lblBuzzerSound, "lblBuzzerSound", cmbBuzzerSound);
    cmbBackLight = newCombo("cmbBackLight");
    addRow(lblBackLight, "lblBackLight", cmbBackLight);
    txtPrintToStop = new QLineEdit(this);
    txtPrintToStop->setObjectName(QStringLiteral("txtPrintToStop"));
    txtPrintToStop->setFixedWidth(txtPrintToStop->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 5 + 16);
    // Three characters, so that the whole range down to -99 can be typed.
    InputFilterValidator::Install(txtPrintToStop, txtPrintToStopKeyPress, 3);
    // Lets eventFilter see the field lose focus, which is when its range is corrected.
    txtPrintToStop->installEventFilter(this);
    connect(txtPrintToStop, &QLineEdit::textChanged, this, [this] { MarkNotReadControl(txtPrintToStop); });
    Label16 = ui::NewLabel(this, "Label16", QStringLiteral("(-99 - 99)"));
    addRow(lblPrintToStop, "lblPrintToStop", txtPrintToStop, Label16);

    const ui::SetCloseButtons buttons = ui::AddSetCloseRow(this, outer);
    btnSet = buttons.set;
    btnClose = buttons.close;
    // Set stays off until the settings have been read.
    btnSet->setEnabled(false);

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

bool T_frmParaSet_K31P::txtPrintToStopKeyPress(QChar character) { return CheckImportSigned(character); }

QStringList T_frmParaSet_K31P::LanguageKeys() const
{
    QStringList keys = {QStringLiteral("_ParaSet"), QStringLiteral("_Set"), QStringLiteral("_Close"),
                        QStringLiteral("_MSG_Title_Error"), QStringLiteral("_MSG_Title_Message"),
                        QStringLiteral("_Err_CreatePrinter"), QStringLiteral("_Err_OpenPort"),
                        QStringLiteral("_Err_ReadData"), QString::fromLatin1(NotReadTextKey)};
    for (const CaptionRow& row : Captions) keys.append(QString::fromLatin1(row.key));
    keys.append(ReadBackLanguageKeys());
    return keys;
}

void T_frmParaSet_K31P::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("_ParaSet")));
    for (const CaptionRow& row : Captions) (this->*row.label)->setText(LangText(QString::fromLatin1(row.key)));
    btnSet->setText(LangText(QStringLiteral("_Set")));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    MarkNotReadControls(this);
}

void T_frmParaSet_K31P::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Reading again then would overwrite what the user has changed but not yet set.
    if (!event->spontaneous()) FormShow();
}

void T_frmParaSet_K31P::FormShow()
{
    // Cleared on each show, so a dialog shown again cannot write on the strength of an earlier
    // read.
    readSucceeded_ = false;
    btnSet->setEnabled(false);
    ui::LoadWindowIcon(this);
    InitLanguage();
    ApplyLanguageFont(this);
    // The binding is created for the model before its port is opened, and each failure shows its
    // own error and ends here, with Set still off.
    const int32_t created = TsplBinding().Create(CurSdkModel);
    LastResult = created;
    if (created != 0) {
        ShowCreateError(created);
        return;
    }
    const int32_t opened = TsplBinding().Open(CurPortString);
    LastResult = opened;
    if (opened != 0) {
        ShowOpenError(opened);
        return;
    }
    kivhe8v();
}

QStringList T_frmParaSet_K31P::UnknownNames() const { return UnknownKeyDialogNames(this, settings_, {}); }

void T_frmParaSet_K31P::StoreControls() { StoreKeyControls(this, settings_); }

void T_frmParaSet_K31P::LoadControls()
{
    LoadKeyControls(this, settings_);
    MarkNotReadControls(this);
}

void T_frmParaSet_K31P::kivhe8v()
{
    // Set stays off after a failed read; what was read before it is shown all the same, the
    // later controls show nothing.
    const bool read = ReadK31PSettings(settings_);
    LoadControls();
    if (!read) return;
    readSucceeded_ = true;
    btnSet->setEnabled(true);
}

void T_frmParaSet_K31P::txtPrintToStopExit()
{
    const QString corrected = CorrectNumberText(txtPrintToStop->text(), -CutterLimit, CutterLimit);
    // Set only when the text differs, since setText clears the modified flag and moves the cursor.
    // After a correction, leaving the field again does nothing until the user types.
    if (corrected != txtPrintToStop->text()) txtPrintToStop->setText(corrected);
}

bool T_frmParaSet_K31P::eventFilter(QObject* watched, QEvent* event)
{
    // Corrections apply to what the user typed, never to the value the printer reported.
    if (watched == txtPrintToStop && event->type() == QEvent::FocusOut && txtPrintToStop->isModified() && isVisible())
        txtPrintToStopExit();
    // The event is passed on in either case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void T_frmParaSet_K31P::btnSetClick()
{
    // The method is public and can be called without the button, so the disabled button alone is
    // not enough.
    if (!readSucceeded_) return;
    if (txtPrintToStop->isModified()) {
        // A lone minus sign passes the key filter but is no number, so it becomes 0 before the
        // range correction. Both steps are repeated here because Set can run while the field still
        // has the focus, and they must come before StoreControls takes the text.
        if (txtPrintToStop->text() == QLatin1String("-")) txtPrintToStop->setText(QStringLiteral("0"));
        txtPrintToStopExit();
    }
    StoreControls();
    // Frames have no acknowledgement: the keys read back, before the restart, tell what the
    // printer took.
    const QStringList controls = WrittenKeyControls(settings_);
    bool readBack = false;
    bool read = false;
    // A second set, so that the values asked for in settings_ remain available for the comparison.
    KeySettings held = NewK31PSettings();
    // The callback sets readBack as soon as it runs, which tells "never got as far as reading
    // back" apart from "read back, but the read failed". It captures locals by reference, which
    // are still alive when they are evaluated below.
    const bool restarted = WriteNamedK31PSettings(settings_, controls, [&] {
        readBack = true;
        read = ReadK31PSettings(held);
    });
    // A port that did not open or a write that failed has been shown: nothing is reported as set.
    if (!readBack) return;
    ReadBackFindings findings;
    // Stays at this value when the read-back fails, so the dialog then closes through reject.
    ReadBackOutcome outcome = ReadBackOutcome::NotAnswered;
    if (read) {
        findings = CompareKeySettings(settings_, held, controls);
        outcome = OutcomeOf(findings);
    }
    // A failed read-back has shown its error.
    ShowReadBackOutcome(this, outcome, findings, QString(), restarted);
    // Settings the printer did not take stay on screen to be changed or set again.
    if (outcome == ReadBackOutcome::Verified)
        accept();
    else if (outcome == ReadBackOutcome::NotAnswered)
        reject();
}

void T_frmParaSet_K31P::btnCloseClick() { reject(); }

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_K31P)
