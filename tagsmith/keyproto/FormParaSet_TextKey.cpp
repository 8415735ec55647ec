/*
 * Builds the parameter window of the text key printers, fills it from the printer and writes the
 * user's changes back. settings_ stands between widgets and protocol: StoreKeyControls copies the
 * widgets into it and LoadKeyControls copies it back, matched by object name. Showing the window
 * runs setVisible, InitLanguage, showEvent and FormShow in that order, and only a completed read
 * sets readSucceeded_ and enables Set. btnSetClick corrects typed numbers, stores the controls,
 * writes, reads the printer again and lets the comparison decide whether the dialog closes.
 */
#include "FormParaSet_TextKey.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtDebug>

#include "BlockFields.h"
#include "ControlValue.h"
#include "FormParaSet_ReadBack.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PinEdit.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "RadioGroup.h"
#include "UiServices.h"
#include "ValueLists.h"
#include "WidgetKit.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"

namespace {

// The four octet edits of an address setting.
QStringList OctetNames(const QString& stem)
{
    // The stem "txtIP" gives txtIP1 to txtIP4, the names under which the edits are looked up;
    // storing, loading and the name check all use this list, so the numbering must stay the same
    // as in the address rows.
    QStringList names;
    for (int i = 1; i <= 4; ++i) names.append(stem + QString::number(i));
    return names;
}

}  // namespace

KeySetting* FindKeySetting(const QWidget* dialog, KeySettings& settings, const QString& name)
{
    KeySetting* setting = settings.Find(name);
    // An unknown name is only logged and comes back as null, so callers test the pointer before
    // they use it. The pointer leads into settings and must not be kept once that object is
    // assigned anew, as FormShow does with settings_.
    if (!setting)
        qWarning().noquote() << QStringLiteral("%1 has no setting named \"%2\"").arg(dialog->objectName(), name);
    return setting;
}

void StoreKeyControls(const QWidget* dialog, KeySettings& settings)
{
    for (KeySetting& setting : settings.settings) {
        if (setting.kind != KeySettingKind::Address) {
            ui::ReadControl(ui::FindControl(dialog, setting.control), setting.box, setting.text);
            continue;
        }
        QStringList octets;
        for (const QString& name : OctetNames(setting.control)) {
            QString octet;
            ui::ReadControl(ui::FindControl(dialog, name), setting.box, octet);
            octets.append(octet);
        }
        // Joined without dots, four empty octets give an empty string, and the address is then
        // stored as empty text instead of "...". A partly filled row such as 10, 0, empty, 5 keeps
        // its gap as "10.0..5".
        setting.text = octets.join(QString()).isEmpty() ? QString() : octets.join(u'.');
    }
}

void LoadKeyControls(QWidget* dialog, const KeySettings& settings)
{
    for (const KeySetting& setting : settings.settings) {
        if (setting.kind != KeySettingKind::Address) {
            ui::WriteControl(ui::FindControl(dialog, setting.control), setting.box, setting.text);
            continue;
        }
        // An address not read leaves the four edits empty.
        const QStringList octets = setting.text.split(u'.');
        const QStringList names = OctetNames(setting.control);
        for (int i = 0; i < 4; ++i)
            ui::WriteControl(ui::FindControl(dialog, names[i]), setting.box, octets.size() == 4 ? octets[i] : QString());
    }
}

QStringList UnknownKeyDialogNames(const QWidget* dialog, const KeySettings& settings, const QStringList& direct)
{
    QStringList controls;
    for (const KeySetting& setting : settings.settings) {
        if (setting.kind == KeySettingKind::Address)
            controls.append(OctetNames(setting.control));
        else
            controls.append(setting.control);
    }
    // The check runs both ways: controls that the settings name but the dialog lacks, then names
    // the dialog's code uses directly but the settings lack. An address is checked by its four
    // edits, as these are what storing and loading look up.
    QStringList unknown = ui::MissingControls(dialog, controls);
    for (const QString& name : direct)
        if (!settings.Find(name)) unknown.append(name);
    return unknown;
}

namespace {

// The note is visible too: an empty list or edit shows it as its placeholder, a radio group
// without a selection behind its title.
void DescribeIfNotRead(QWidget* control, const QString& notRead)
{
    bool empty = false;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        empty = combo->currentIndex() < 0;
        combo->setPlaceholderText(empty ? notRead : QString());
    } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
        empty = group->itemIndex() < 0;
        const QString note = QStringLiteral(" (") + notRead + u')';
        QString title = group->title();
        // The old note comes off first, so repeated calls do not pile it up: with the note "
        // (unread)", "Sensor (unread)" goes back to "Sensor" and gets the note once if the group
        // still has no selection. An empty title stays empty.
        if (title.endsWith(note)) title.chop(note.size());
        group->setTitle(empty && !title.isEmpty() ? title + note : title);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        empty = edit->text().isEmpty();
        edit->setPlaceholderText(empty ? notRead : QString());
    } else {
        // MarkNotReadControls passes all child widgets through here; labels and buttons, for
        // example, leave unchanged.
        return;
    }
    control->setAccessibleDescription(empty ? notRead : QString());
    control->setToolTip(empty ? notRead : QString());
}

}  // namespace

void MarkNotReadControls(QWidget* dialog)
{
    const QString notRead = LangText(QString::fromLatin1(NotReadTextKey));
    for (QWidget* control : dialog->findChildren<QWidget*>()) DescribeIfNotRead(control, notRead);
}

void MarkNotReadControl(QWidget* control) { DescribeIfNotRead(control, LangText(QString::fromLatin1(NotReadTextKey))); }

// ---- The dialog ----

namespace {

// The settings the dialog reaches by name besides moving values.
constexpr char ProtocolSetting[] = "cmbProtocol";
constexpr char PrintSpeedSetting[] = "cmbPrintSpeed";
constexpr char DensitySetting[] = "cmbDensity";
constexpr char CodePageSetting[] = "cmbCodepage";
constexpr char PaperModeSetting[] = "cmbJudgePaperMode";
constexpr char SensorSetting[] = "RadioGroup1";
const char* const DirectSettings[] = {ProtocolSetting, DensitySetting, PrintSpeedSetting,
                                      CodePageSetting, PaperModeSetting, SensorSetting};

void SetItems(QComboBox* combo, const QStringList& items, int selected)
{
    // Without the blocker, clearing and refilling would send currentIndexChanged and run the
    // dialog's change handlers halfway through, with a list that does not yet match the model. The
    // same signal refreshes the not-read note, so callers that need the note call MarkNotRead
    // afterwards.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one, so the index is set in any case:
    // -1 clears it, and an index past the end, such as 5 in a list of 4, also becomes -1 instead
    // of a wrong choice.
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

void SetChoice(QComboBox* combo, const ChoiceBox& box) { SetItems(combo, box.items, box.itemIndex); }

void SetRadio(RadioGroup* group, int index)
{
    const QSignalBlocker blocker(group);
    group->setItemIndex(index);
}

// The key-named entries are the model's; the window shows them in its language.
const QStringList& PaperModeKeys = KeyPaperModeKeys;
const QStringList& PrintModeKeys = KeyPrintModeKeys;
const QStringList& OffOnKeys = KeyOffOnKeys;
const QStringList& DisableEnableKeys = KeyDisableEnableKeys;
const QStringList& PrintTypeKeys = KeyPrintTypeKeys;
const QStringList& SensorKeys = KeySensorKeys;

// Member pointers let one table serve two uses: LanguageKeys lists its keys and InitLanguage sets
// its texts, so a new label needs only a row here for both. The label must exist by the time
// InitLanguage runs, as it is used without a null test.
struct CaptionRow {
    QLabel* T_frmParaSet_TextKey::*label;
    const char* key;
};

const CaptionRow LabelCaptions[] = {
    {&T_frmParaSet_TextKey::lblBTName, "_BTName"},
    {&T_frmParaSet_TextKey::lblBTNameLen, "FormParaSet_QB_lblBTNameLen"},
    {&T_frmParaSet_TextKey::lblBTPWD, "_BTPWD"},
    {&T_frmParaSet_TextKey::lblBTPWDLen, "FormParaSet_226_lblBTPWDLen"},
    {&T_frmParaSet_TextKey::lblDensity, "FormParaSet_226_lblDensity"},
    {&T_frmParaSet_TextKey::lblDHCP, "FormParaSet_226_lblDHCP"},
    {&T_frmParaSet_TextKey::lblIPAddress, "FormParaSet_226_lblIPAddress"},
    {&T_frmParaSet_TextKey::lblSubnet, "FormParaSet_226_lblSubnet"},
    {&T_frmParaSet_TextKey::lblDefautGateway, "FormParaSet_226_lblDefautGateway"},
    {&T_frmParaSet_TextKey::lblJudgePaperMode, "FormParaSet_226_lblJudgePaperMode"},
    {&T_frmParaSet_TextKey::lblHeatAdj, "FormParaSet_503_lblHeatAdj"},
    {&T_frmParaSet_TextKey::lblPrintSpeed, "FormParaSet_503_lblPrintSpeed"},
    {&T_frmParaSet_TextKey::lblProtocol, "FormParaSet_QB_lblProtocol"},
    {&T_frmParaSet_TextKey::lblDataBits, "FormParaSet_QB_lblDataBits"},
    {&T_frmParaSet_TextKey::lblBaudRate, "FormParaSet_QB_lblBaudRate"},
    {&T_frmParaSet_TextKey::lblStopBits, "FormParaSet_QB_lblStopBits"},
    {&T_frmParaSet_TextKey::lblParity, "FormParaSet_QB_lblParity"},
    {&T_frmParaSet_TextKey::lblCodepage, "FormParaSet_QB_lblCodepage"},
    {&T_frmParaSet_TextKey::lblTearOff, "FormParaSet_QB_lblTearOff"},
    {&T_frmParaSet_TextKey::lblPrintMode, "FormParaSet_QB_lblPrintMode"},
};

struct GroupRow {
    QGroupBox* T_frmParaSet_TextKey::*group;
    const char* key;
};

const GroupRow GroupCaptions[] = {
    {&T_frmParaSet_TextKey::gpbBT, "_BTSet"},
    {&T_frmParaSet_TextKey::gpbCOM, "FormParaSet_226_gpbCOMPortSet"},
    {&T_frmParaSet_TextKey::gpbEthernetSetting, "FormParaSet_226_gpbEthernetSetting"},
    {&T_frmParaSet_TextKey::gpbOther, "FormParaSet_226_gpbOther"},
    {&T_frmParaSet_TextKey::gpbLanguage, "FormParaSet_226_gpbLanguage"},
};

// Unlike the label and group tables, a row here may lead to a null group, because BuildControls
// makes gpbPrintType only for ribbon models; code that walks the table skips such rows. items
// holds the language keys of the entries, in the order in which they are handed to the group.
struct RadioRow {
    RadioGroup* T_frmParaSet_TextKey::*group;
    const char* key;
    const QStringList* items;
};

const RadioRow RadioCaptions[] = {
    {&T_frmParaSet_TextKey::gpbAutoPosition, "FormParaSet_226_gpbAutoPosition", &OffOnKeys},
    {&T_frmParaSet_TextKey::gpbPrintType, "FormParaSet_226_gpbPrintType", &PrintTypeKeys},
    {&T_frmParaSet_TextKey::gpbReprintWhenError, "FormParaSet_226_gpbReprintWhenError", &DisableEnableKeys},
    {&T_frmParaSet_TextKey::g5, "FormParaSet_QB_i9", &DisableEnableKeys},
    {&T_frmParaSet_TextKey::RadioGroup1, "FormParaSet_QA_SST", &SensorKeys},
};

}  // namespace

T_frmParaSet_TextKey::T_frmParaSet_TextKey(const KeyDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QString::fromLatin1(model.className));
    ui::SetFixedDialogFlags(this);
    BuildControls();
    // Settings exist from here on, so Setting and UnknownNames work before the window is first
    // shown; FormShow replaces them with a set for the printer type current at that time.
    settings_ = NewTextKeySettings(model_, CurPrinterType);
}

QLineEdit* T_frmParaSet_TextKey::NewEdit(const char* name, int characters)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Room for the given number of digits plus a fixed 16 pixels: with digits 8 pixels wide, 5
    // characters give 8 * 5 + 16 = 56.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 16);
    return edit;
}

QComboBox* T_frmParaSet_TextKey::NewCombo(const char* name, const QStringList& items)
{
    QComboBox* combo = ui::NewFittingCombo(this, name, 110);
    SetItems(combo, items, -1);
    return combo;
}

QLabel* T_frmParaSet_TextKey::NewLabel(const char* name) { return ui::NewLabel(this, name); }

RadioGroup* T_frmParaSet_TextKey::NewRadioGroup(const char* name)
{
    auto* group = new RadioGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    group->setItems({QString(), QString()});
    return group;
}

QWidget* T_frmParaSet_TextKey::NewAddressRow(const char* stem, QLineEdit* (&edits)[4])
{
    const ui::AddressRow address = ui::NewAddressRow(this, QString::fromLatin1(stem), 2);
    for (int i = 0; i < 4; ++i) {
        edits[i] = address.octets[i];
        edits[i]->setFixedWidth(edits[i]->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + 16);
    }
    return address.row;
}

void T_frmParaSet_TextKey::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    // The dialog follows its contents, so a hidden group shortens it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);

    auto newGroup = [this](const char* name, QBoxLayout* column) {
        auto* group = new QGroupBox(this);
        group->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(group);
        grid->setColumnStretch(1, 1);
        column->addWidget(group);
        return group;
    };
    auto gridOf = [](QGroupBox* group) { return qobject_cast<QGridLayout*>(group->layout()); };

    gpbOther = newGroup("gpbOther", left);
    QGridLayout* other = gridOf(gpbOther);
    lblProtocol = NewLabel("lblProtocol");
    cmbProtocol = NewCombo("cmbProtocol");
    ui::AddLabelledRow(other, lblProtocol, cmbProtocol);
    lblDensity = NewLabel("lblDensity");
    cmbDensity = NewCombo("cmbDensity");
    ui::AddLabelledRow(other, lblDensity, cmbDensity);
    lblHeatAdj = NewLabel("lblHeatAdj");
    cmbHeatAdj = NewCombo("cmbHeatAdj", SignedAdjustmentEntries);
    ui::AddLabelledRow(other, lblHeatAdj, cmbHeatAdj);
    lblPrintSpeed = NewLabel("lblPrintSpeed");
    cmbPrintSpeed = NewCombo("cmbPrintSpeed");
    ui::AddLabelledRow(other, lblPrintSpeed, cmbPrintSpeed);
    lblJudgePaperMode = NewLabel("lblJudgePaperMode");
    cmbJudgePaperMode = NewCombo("cmbJudgePaperMode");
    ui::AddLabelledRow(other, lblJudgePaperMode, cmbJudgePaperMode);
    lblPrintMode = NewLabel("lblPrintMode");
    cmbPrintMode = NewCombo("cmbPrintMode");
    ui::AddLabelledRow(other, lblPrintMode, cmbPrintMode);
    lblTearOff = NewLabel("lblTearOff");
    txtTearOff = NewEdit("txtTearOff", 5);
    Label3 = NewLabel("Label3");
    ui::AddLabelledRow(other, lblTearOff, txtTearOff, Label3);

    gpbLanguage = newGroup("gpbLanguage", left);
    lblCodepage = NewLabel("lblCodepage");
    cmbCodepage = NewCombo("cmbCodepage");
    ui::AddLabelledRow(gridOf(gpbLanguage), lblCodepage, cmbCodepage);
    left->addStretch(1);

    gpbBT = newGroup("gpbBT", middle);
    lblBTName = NewLabel("lblBTName");
    txtBTName = NewEdit("txtBTName", 13);
    lblBTNameLen = NewLabel("lblBTNameLen");
    ui::AddLabelledRow(gridOf(gpbBT), lblBTName, txtBTName, lblBTNameLen);
    lblBTPWD = NewLabel("lblBTPWD");
    // Masked with a show toggle beside it; the printer still receives the PIN as typed.
    auto* pin = new PinEdit(QStringLiteral("txtBTPWD"), this);
    txtBTPWD = pin->edit();
    txtBTPWD->setFixedWidth(txtBTPWD->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 16);
    lblBTPWDLen = NewLabel("lblBTPWDLen");
    ui::AddLabelledRow(gridOf(gpbBT), lblBTPWD, pin, lblBTPWDLen);

    gpbEthernetSetting = newGroup("gpbEthernetSetting", middle);
    QGridLayout* ethernet = gridOf(gpbEthernetSetting);
    lblDHCP = NewLabel("lblDHCP");
    cmbDHCP = NewCombo("cmbDHCP", {QStringLiteral("ON"), QStringLiteral("OFF")});
    ui::AddLabelledRow(ethernet, lblDHCP, cmbDHCP);
    lblIPAddress = NewLabel("lblIPAddress");
    ui::AddLabelledRow(ethernet, lblIPAddress, NewAddressRow("txtIP", txtIP));
    lblSubnet = NewLabel("lblSubnet");
    ui::AddLabelledRow(ethernet, lblSubnet, NewAddressRow("txtSubnet", txtSubnet));
    lblDefautGateway = NewLabel("lblDefautGateway");
    ui::AddLabelledRow(ethernet, lblDefautGateway, NewAddressRow("txtGateway", txtGateway));
    // The labels name the first octet edit; the others are named after them in InitLanguage.
    lblIPAddress->setBuddy(txtIP[0]);
    lblSubnet->setBuddy(txtSubnet[0]);
    lblDefautGateway->setBuddy(txtGateway[0]);

    gpbCOM = newGroup("gpbCOM", middle);
    QGridLayout* com = gridOf(gpbCOM);
    lblBaudRate = NewLabel("lblBaudRate");
    cmbBaudrate = NewCombo("cmbBaudrate", {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                                           QStringLiteral("57600"), QStringLiteral("115200")});
    ui::AddLabelledRow(com, lblBaudRate, cmbBaudrate);
    lblDataBits = NewLabel("lblDataBits");
    cmbDataBits = NewCombo("cmbDataBits", {QStringLiteral("7"), QStringLiteral("8")});
    ui::AddLabelledRow(com, lblDataBits, cmbDataBits);
    lblParity = NewLabel("lblParity");
    cmbParity = NewCombo("cmbParity", {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    ui::AddLabelledRow(com, lblParity, cmbParity);
    lblStopBits = NewLabel("lblStopBits");
    cmbStopBits = NewCombo("cmbStopBits", {QStringLiteral("1"), QStringLiteral("2")});
    ui::AddLabelledRow(com, lblStopBits, cmbStopBits);
    middle->addStretch(1);

    RadioGroup1 = NewRadioGroup("RadioGroup1");
    gpbAutoPosition = NewRadioGroup("gpbAutoPosition");
    if (model_.ribbon) gpbPrintType = NewRadioGroup("gpbPrintType");
    gpbReprintWhenError = NewRadioGroup("gpbReprintWhenError");
    g5 = NewRadioGroup("g5");
    for (RadioGroup* group : {RadioGroup1, gpbAutoPosition, gpbPrintType, gpbReprintWhenError, g5})
        if (group) right->addWidget(group);
    right->addStretch(1);

    const ui::SetCloseButtons buttons = ui::AddSetCloseRow(this, outer);
    btnSet = buttons.set;
    btnClose = buttons.close;
    // Set stays off until the settings have been read.
    btnSet->setEnabled(false);

    // Input filters; values the printer reported are kept as they are.
    InputFilterValidator::Install(txtBTName, CheckImportBTN, 10);
    InputFilterValidator::Install(txtBTPWD, CheckImportBTP, 4);
    InputFilterValidator::Install(txtTearOff, CheckImportSigned, 4);
    for (QLineEdit* edit : AddressEdits()) InputFilterValidator::Install(edit, CheckImportDigits, 3);
    // FocusOut of these edits reaches eventFilter, which corrects a number once the user leaves it
    // rather than at each key, so that an unfinished value is not changed under the cursor.
    for (QLineEdit* edit : NumberEdits()) edit->installEventFilter(this);

    // A control left empty says that its setting was not read, until it shows a value.
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::currentIndexChanged, this, [combo] { MarkNotReadControl(combo); });
    for (RadioGroup* group : findChildren<RadioGroup*>())
        connect(group, &RadioGroup::itemIndexChanged, this, [group] { MarkNotReadControl(group); });
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, [edit] { MarkNotReadControl(edit); });

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(cmbProtocol, &QComboBox::currentIndexChanged, this, [this] { cmbProtocolChange(); });
    connect(cmbDHCP, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
    connect(cmbJudgePaperMode, &QComboBox::currentIndexChanged, this, [this] { cmbJudgePaperModeChange(); });
}

std::vector<QLineEdit*> T_frmParaSet_TextKey::AddressEdits() const
{
    // The order is fixed: IP address 0 to 3, subnet 4 to 7, gateway 8 to 11. InitLanguage works
    // out row and position from the index and depends on it.
    std::vector<QLineEdit*> edits(txtIP, txtIP + 4);
    edits.insert(edits.end(), txtSubnet, txtSubnet + 4);
    edits.insert(edits.end(), txtGateway, txtGateway + 4);
    return edits;
}

std::vector<QLineEdit*> T_frmParaSet_TextKey::NumberEdits() const
{
    std::vector<QLineEdit*> edits = AddressEdits();
    edits.insert(edits.begin(), txtTearOff);
    return edits;
}

QStringList T_frmParaSet_TextKey::LanguageKeys() const
{
    QStringList keys = {QStringLiteral("_ParaSet"), QStringLiteral("_Set"), QStringLiteral("_Close"),
                        QStringLiteral("_MSG_Title_Error"), QStringLiteral("_Err_BTPWD_Len"),
                        QStringLiteral("_Err_OpenPort"), QStringLiteral("_Err_ReadData"),
                        QString::fromLatin1(PinEdit::RevealTextKey), QString::fromLatin1(NotReadTextKey),
                        QStringLiteral("_MSG_Title_Message")};
    keys.append(ReadBackLanguageKeys());
    for (const CaptionRow& row : LabelCaptions) keys.append(QString::fromLatin1(row.key));
    for (const GroupRow& row : GroupCaptions) keys.append(QString::fromLatin1(row.key));
    for (const RadioRow& row : RadioCaptions) {
        if (!(this->*row.group)) continue;
        keys.append(QString::fromLatin1(row.key));
        keys.append(*row.items);
    }
    keys.append(PaperModeKeys);
    keys.append(PrintModeKeys);
    return keys;
}

void T_frmParaSet_TextKey::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("_ParaSet")));
    btnSet->setText(LangText(QStringLiteral("_Set")));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    for (const CaptionRow& row : LabelCaptions) (this->*row.label)->setText(LangText(QString::fromLatin1(row.key)));
    for (const GroupRow& row : GroupCaptions) (this->*row.group)->setTitle(LangText(QString::fromLatin1(row.key)));
    for (const RadioRow& row : RadioCaptions) {
        RadioGroup* group = this->*row.group;
        if (!group) continue;
        group->setTitle(LangText(QString::fromLatin1(row.key)));
        QStringList texts;
        for (const QString& key : *row.items) texts.append(LangText(key));
        group->setItemTexts(texts);
    }
    // Key-named lists are filled anew: they have no selection until the printer's reply.
    auto texts = [](const QStringList& keys) {
        QStringList list;
        for (const QString& key : keys) list.append(LangText(key));
        return list;
    };
    SetItems(cmbJudgePaperMode, texts(PaperModeKeys), -1);
    SetItems(cmbPrintMode, texts(PrintModeKeys), -1);

    KeySettings fresh = NewTextKeySettings(model_, CurPrinterType);
    // Only the entries come from the fresh set; the choice stays at its index if the new list is
    // long enough. settings_ can still belong to an earlier printer type at this point, as
    // FormShow renews it later.
    if (const KeySetting* protocols = FindKeySetting(this, fresh, QString::fromLatin1(ProtocolSetting)))
        SetItems(cmbProtocol, protocols->box.items, cmbProtocol->currentIndex());

    // Octet edits are named by their row's label and position.
    const std::vector<QLineEdit*> octets = AddressEdits();
    const QLabel* labels[] = {lblIPAddress, lblSubnet, lblDefautGateway};
    // Twelve edits in rows of four: i = 6 gives label 6 / 4 = 1 and position 6 % 4 + 1 = 3, so the
    // edit is named by the subnet label followed by 3. The label texts are read from the widgets,
    // so they must have been set before this loop.
    for (int i = 0; i < 12; ++i)
        octets[i]->setAccessibleName(QStringLiteral("%1 %2").arg(labels[i / 4]->text()).arg(i % 4 + 1));
    // The PIN edit is named by its caption, set just above.
    for (PinEdit* pin : findChildren<PinEdit*>()) pin->retranslate();
}

int T_frmParaSet_TextKey::TearOffLimitValue() const { return KeyTearOffLimit(settings_); }

void T_frmParaSet_TextKey::setVisible(bool visible)
{
    // The texts go in just before the window becomes visible: a visible window lays itself out
    // anew for every caption set, which made the texts the largest part of showing it.
    if (visible && !isVisible()) {
        InitLanguage();
        ApplyLanguageFont(this);
    }
    // The base class brings on the show event, so FormShow runs after the captions are in place;
    // in the other order InitLanguage would overwrite the notes that MarkNotRead puts behind group
    // titles.
    QDialog::setVisible(visible);
}

void T_frmParaSet_TextKey::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; reading the printer then would throw away what the user has typed.
    if (!event->spontaneous()) FormShow();
}

KeySetting* T_frmParaSet_TextKey::Setting(const char* name)
{
    return FindKeySetting(this, settings_, QString::fromLatin1(name));
}

QStringList T_frmParaSet_TextKey::UnknownNames() const
{
    QStringList direct;
    for (const char* name : DirectSettings) direct.append(QString::fromLatin1(name));
    return UnknownKeyDialogNames(this, settings_, direct);
}

void T_frmParaSet_TextKey::StoreControls() { StoreKeyControls(this, settings_); }

void T_frmParaSet_TextKey::LoadControls()
{
    LoadKeyControls(this, settings_);
    // Called directly because currentIndexChanged comes only when the index changes: if the reply
    // brings no DHCP choice, the index stays at -1, no signal comes, and the address edits would
    // stay enabled as they were built.
    cmbDHCPChange();
    MarkNotRead();
}

void T_frmParaSet_TextKey::MarkNotRead() { MarkNotReadControls(this); }

void T_frmParaSet_TextKey::FormShow()
{
    // A window shown again starts as unread: Set must not rely on an earlier read, which may
    // belong to another printer, until this one has finished.
    readSucceeded_ = false;
    btnSet->setEnabled(false);

    settings_ = NewTextKeySettings(model_, CurPrinterType);
    if (settings_.languageHidden) gpbLanguage->hide();
    if (const KeySetting* protocol = Setting(ProtocolSetting)) cmbProtocol->setEnabled(!protocol->readOnly);
    // With a limit text of 120 the hint reads -120~+120; CheckValue takes its limit from the same
    // settings.
    Label3->setText(QStringLiteral("-") + settings_.tearOffLimit + QStringLiteral("~+") + settings_.tearOffLimit);
    if (const KeySetting* speeds = Setting(PrintSpeedSetting)) SetChoice(cmbPrintSpeed, speeds->box);

    StoreControls();
    // A read started before the window was built (see StartKeyReadAhead) is taken; otherwise
    // the printer is asked now.
    const std::optional<KeyReplies> readAhead = TakeKeyReadAhead(model_);
    const KeyReadResult read = readAhead ? ReadTextKeySettings(settings_, *readAhead) : ReadTextKeySettings(settings_);
    // A failed open has been shown; the controls stay as they are, each named as not read.
    if (read != KeyReadResult::Done) MarkNotRead();
    if (read == KeyReadResult::PortError) return;
    if (read == KeyReadResult::NoAnswer) {
        // A printer that answers neither request answers nothing: its settings stay unknown,
        // and Set stays off so that no guessed value overwrites them.
        ShowError(LangText(QStringLiteral("_Err_ReadData")));
        return;
    }
    LoadControls();
    // Set becomes available only now, with the controls already holding the printer's values;
    // btnSetClick tests the flag as well as relying on the button.
    readSucceeded_ = true;
    btnSet->setEnabled(true);
}

void T_frmParaSet_TextKey::ParaReadGDS()
{
    // The same round trip as in FormShow: window to settings, printer to settings, settings to
    // window. readSucceeded_ and btnSet are not touched, so whether Set is available stays as
    // FormShow left it.
    StoreControls();
    ReadTextKeyValues(settings_);
    LoadControls();
}

void T_frmParaSet_TextKey::cmbProtocolChange()
{
    // The window goes into the settings first, so ChangeKeyProtocol works with the protocol just
    // chosen and the values typed so far. Then only the density and code page lists are filled
    // again, with signals blocked, which is why the notes are renewed at the end.
    StoreControls();
    ChangeKeyProtocol(settings_);
    if (const KeySetting* density = Setting(DensitySetting)) SetChoice(cmbDensity, density->box);
    if (const KeySetting* codePages = Setting(CodePageSetting)) SetChoice(cmbCodepage, codePages->box);
    MarkNotRead();
}

void T_frmParaSet_TextKey::cmbDHCPChange()
{
    // Index 1 is OFF in the list given to cmbDHCP. Neither ON nor an empty choice opens the edits,
    // so while DHCP is unknown (index -1) no address can be typed.
    const bool fixed = cmbDHCP->currentIndex() == 1;
    for (QLineEdit* edit : AddressEdits()) edit->setEnabled(fixed);
}

void T_frmParaSet_TextKey::cmbJudgePaperModeChange()
{
    KeySetting* paperMode = Setting(PaperModeSetting);
    const KeySetting* sensor = Setting(SensorSetting);
    if (!paperMode || !sensor) return;
    // Only the paper mode goes into the settings here, not the whole window. sensor is fetched
    // before ChangeKeyPaperMode and read after it, so that call has to change the entry in place
    // and not rebuild the list.
    paperMode->box.itemIndex = cmbJudgePaperMode->currentIndex();
    ChangeKeyPaperMode(settings_);
    SetRadio(RadioGroup1, sensor->box.itemIndex);
    MarkNotRead();
}

void T_frmParaSet_TextKey::CheckValue(QLineEdit* edit)
{
    if (!edit) return;
    QString text = edit->text();
    if (edit == txtTearOff) {
        // The range depends on the edit: the tear-off takes the current settings' limit in both
        // directions, so 120 allows -120 to 120, and any other edit is treated as an octet. An
        // edit added to NumberEdits with another range needs its own branch here.
        const int limit = TearOffLimitValue();
        // A lone "-" is a number still being typed.
        if (text != QLatin1String("-")) text = CorrectNumberText(text, -limit, limit);
    } else {
        text = CorrectNumberText(text, 0, AddressOctetMaximum);
    }
    // setText clears the modified flag and the undo history and moves the cursor, so a text that
    // needs no correction is left alone.
    if (text != edit->text()) edit->setText(text);
}

bool T_frmParaSet_TextKey::eventFilter(QObject* watched, QEvent* event)
{
    // Corrections apply to what the user typed, never to a value the printer reported.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // setText resets isModified and typing sets it, which is how reported values are told apart.
    // An edit that loses focus while the window is hidden is not corrected. The event is passed on
    // in any case, because the edit still has to handle losing its focus.
    if (edit && event->type() == QEvent::FocusOut && edit->isModified() && isVisible()) CheckValue(edit);
    return QDialog::eventFilter(watched, event);
}

void T_frmParaSet_TextKey::btnSetClick()
{
    if (!readSucceeded_) return;
    // Edits left by Set itself (no focus change) get their correction here; a lone "-" is no
    // value for the printer.
    for (QLineEdit* edit : NumberEdits()) {
        if (!edit->isModified()) continue;
        // CheckValue leaves a lone "-" in the tear-off edit as it is, so it has to become 0
        // beforehand. All corrections come before StoreControls, which otherwise would copy the
        // uncorrected text into what is written and later compared.
        if (edit->text() == QLatin1String("-")) edit->setText(QStringLiteral("0"));
        CheckValue(edit);
    }
    StoreControls();
    // What the window shows goes out, each setting that holds a value.
    const QStringList controls = WrittenKeyControls(settings_);
    // The PIN is checked before anything is written, so a wrong length leaves the printer's
    // settings unchanged and the window open with its contents.
    if (CheckNamedTextKeySettings(settings_, controls) == KeyWriteCheck::PinLength) {
        ShowError(LangText(QStringLiteral("_Err_BTPWD_Len")));
        return;
    }
    // setval has no answer: the settings read back tell what the printer took. They are read
    // before the restart, while the printer still answers.
    bool readBack = false;
    KeyReadResult read = KeyReadResult::NoAnswer;
    // A separate set receives the read-back: read into settings_, the reply would replace the
    // written values and the comparison would set them against themselves.
    KeySettings held = NewTextKeySettings(model_, CurPrinterType);
    // readBack tells whether the lambda ran at all, read how the reading itself went. The lambda
    // uses these locals by reference, so it has to run before this call returns.
    const bool restarted = WriteNamedTextKeySettings(settings_, controls, [&] {
        readBack = true;
        read = ReadTextKeySettings(held);
    });
    // A port that did not open or a write that failed has been shown; nothing is reported as set
    // and the dialog stays open to try again.
    if (!readBack) return;
    ReadBackFindings findings;
    // The starting value covers NoAnswer and PortError alike: after either, nothing is known about
    // what the printer took, and findings stays empty.
    ReadBackOutcome outcome = ReadBackOutcome::NotAnswered;
    if (read == KeyReadResult::Done) {
        findings = CompareKeySettings(settings_, held, controls);
        outcome = OutcomeOf(findings);
    }
    // A failed open of the read-back has been shown.
    const QString readError = read == KeyReadResult::NoAnswer ? ReadFailureText(CurPortString) : QString();
    // Verified closes the dialog as accepted and NotAnswered as rejected. NotTaken does neither;
    // readSucceeded_ is still true then, so Set can be pressed again at once.
    ShowReadBackOutcome(this, outcome, findings, readError, restarted);
    // Settings the printer did not take stay on screen to be changed or set again.
    if (outcome == ReadBackOutcome::Verified)
        accept();
    else if (outcome == ReadBackOutcome::NotAnswered)
        reject();
}

void T_frmParaSet_TextKey::btnCloseClick() { reject(); }
