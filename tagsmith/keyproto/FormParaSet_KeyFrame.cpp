/*
 * Lets the user view a label printer's settings and write them back, with a dialog built around
 * request/reply calls. The constructor creates controls without texts; each non-spontaneous show
 * then loads captions, fills the lists, opens the port, reads the settings and only then enables
 * Set. Set corrects the typed numbers, checks the PIN length, sends the settings in a fixed order
 * and resets the printer. The controls themselves hold the values between reading and writing,
 * while reportedProtocol_ and reportedCodePage_ remember replies needed when the user switches
 * protocol. Programmatic selections block signals, so the change handlers run for the user's
 * choices or where they are called directly.
 */
#include "FormParaSet_KeyFrame.h"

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

#include "BlockFields.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "RadioGroup.h"
#include "UiServices.h"
#include "ValueLists.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"

// ---- Input filters ----

bool CheckImportBTN(QChar character)
{
    // A double quote would end the quoted value of the request early.
    return character.unicode() >= 33 && character.unicode() <= 127 && character != u'"';
}

bool CheckImportBTP(QChar character) { return InputFilterValidator::Digits(character); }

// Works on one character at a time, so a minus in the middle, as in "1-2", passes here.
// CorrectNumberText later finds that such a text is no number and turns it into "0".
bool CheckImportSigned(QChar character) { return InputFilterValidator::Digits(character) || character == u'-'; }

bool CheckImportDigits(QChar character) { return InputFilterValidator::Digits(character); }

// Hands the two buttons back through the reference parameters; the caller supplies their texts and
// connections. Set starts disabled, because it may only be used once the settings have been read.
void AddSetCloseRow(QDialog* dialog, QBoxLayout* outer, QPushButton*& btnSet, QPushButton*& btnClose)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSet = new QPushButton(dialog);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClose = new QPushButton(dialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // QDialog presses an auto-default button when Return is typed in an edit. Turning this off
    // keeps Return from writing to the printer or closing the dialog by accident.
    for (QPushButton* button : {btnSet, btnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(90);
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    btnSet->setEnabled(false);
}

// Takes the text between the last "(" and a closing ")" at the very end, in lower case. For
// "Western (1252)" the bracket is at 8 and the size is 14, so mid(9, 4) gives "1252". An entry of
// another shape gives an empty string, which ReplacePrintSetting takes as nothing to send.
QString CodePageEntryValue(const QString& entry)
{
    const qsizetype open = entry.lastIndexOf(u'(');
    if (open < 0 || !entry.endsWith(u')')) return QString();
    return entry.mid(open + 1, entry.size() - open - 2).toLower();
}

// Returns the text a number edit should hold. Empty text, text that is no number and a number too
// large for 64 bits all become "0"; a number outside the range becomes the nearer limit, so "300"
// in 0 to 255 gives "255". A number in range comes back exactly as typed, leading zeros included.
QString CorrectNumberText(const QString& text, int low, int high)
{
    if (text.trimmed().isEmpty()) return QStringLiteral("0");
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) return QStringLiteral("0");
    // A range whose high end is below its low end means no limits. CheckValue passes 0 and -1 to
    // ask for the number test alone.
    if (high < low) return text;
    if (value > high) return QString::number(high);
    if (value < low) return QString::number(low);
    return text;
}

// ---- The dialog ----

namespace {

QString Quoted(const QString& name) { return u'"' + name + u'"'; }

// Replies are bytes; texts shown in edits are those bytes in the ANSI code page, so a value
// that goes back unchanged is the same bytes again.
QString PrinterText(const QString& reply) { return CodePageToText(reply.toLatin1(), AnsiCodePage()); }

// Replaces the entries without telling the change handlers. Adding entries to an empty combo box
// selects the first one by itself, so the index has to be set afterwards, even when it is -1. An
// index past the new end also becomes no selection.
void SetItems(QComboBox* combo, const QStringList& items, int selected)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

void SetChoice(QComboBox* combo, const ChoiceBox& box) { SetItems(combo, box.items, box.itemIndex); }

// Copies entries and selection into a ChoiceBox, so that the list helpers can search it. The
// callers search the copy and carry only the resulting index back to the combo box.
ChoiceBox ChoiceOf(const QComboBox* combo)
{
    ChoiceBox box;
    for (int i = 0; i < combo->count(); ++i) box.Add(combo->itemText(i));
    box.itemIndex = combo->currentIndex();
    return box;
}

// The signal is blocked because this shows a printer reply; a change handler running here could
// overwrite other controls as if the user had made the choice.
void SelectIgnoringCaseIn(QComboBox* combo, const QString& text)
{
    ChoiceBox box = ChoiceOf(combo);
    SelectIgnoringCase(box, text);
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(box.itemIndex);
}

// Keyword choice: a known word selects its entry, another non-empty reply the first entry, an
// empty reply leaves the selection as it is.
void SelectKeyword(QComboBox* combo, const QString& reply, int listNumber)
{
    ChoiceBox box = ChoiceOf(combo);
    QByteArray unused;
    KeywordChoice(box, reply, -1, unused, listNumber);
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(box.itemIndex);
}

void SetRadio(RadioGroup* group, int index)
{
    const QSignalBlocker blocker(group);
    group->setItemIndex(index);
}

// The common way out for values; only the Bluetooth name bypasses it and uses KeySetVal instead.
void Send(const char* key, const QString& value) { KeySetValLower(QString::fromLatin1(key), value); }

// The keyword of a list entry; nothing is sent for a list without a selection.
void SendKeyword(const char* key, const QComboBox* combo, int listNumber)
{
    // The position is the only link between the shown entry and the word sent, so the combo box
    // must list its entries in the order of this keyword list. Translated captions can therefore
    // change freely, but their order cannot. A position past the end of the words sends nothing.
    const QStringList words = KeywordList(listNumber);
    const int index = combo->currentIndex();
    if (index >= 0 && index < words.size()) Send(key, words[index]);
}

// Sends the entry exactly as displayed, so it suits only lists whose entries are printer values
// and not translated captions.
void SendText(const char* key, const QComboBox* combo)
{
    if (combo->currentIndex() >= 0) Send(key, combo->currentText());
}

// Two words by the position of a radio group; nothing without a selection.
void SendRadio(const char* key, const RadioGroup* group, const char* word0, const char* word1)
{
    if (group->itemIndex() == 0) Send(key, QString::fromLatin1(word0));
    if (group->itemIndex() == 1) Send(key, QString::fromLatin1(word1));
}

// Order matters: the entries pair by position with keyword list 1, and cmbJudgePaperModeChange
// treats position 0 specially.
const QStringList PaperModeKeys = {QStringLiteral("_PaperType_Label"), QStringLiteral("_PaperType_BlackMark"),
                                   QStringLiteral("_PaperType_Receipt")};
// Pairs by position with keyword list 6, both when reading and when sending.
const QStringList PrintModeKeys = {QStringLiteral("FormParaSet_QB_cmbPrintMode_Item1"),
                                   QStringLiteral("FormParaSet_QB_cmbPrintMode_Item2"),
                                   QStringLiteral("FormParaSet_QB_cmbPrintMode_Item3")};
// In these two-entry lists the position is the value: reading sets index 0 or 1 and SendRadio maps
// it to its first or second word. Swapping two keys would make the captions state the opposite of
// what is sent.
const QStringList OffOnKeys = {QStringLiteral("_Off"), QStringLiteral("_On")};
const QStringList DisableEnableKeys = {QStringLiteral("_Disable"), QStringLiteral("_Enable")};
const QStringList PrintTypeKeys = {QStringLiteral("_PrintType1"), QStringLiteral("_PrintType2")};
// Position 0 goes with "reflective" and position 1 with "transmissive" in both reading and
// sending.
const QStringList SensorKeys = {QStringLiteral("FormParaSet_QA_SST_1"), QStringLiteral("FormParaSet_QA_SST_2")};

// Pointers to members let one constant table serve any instance of the dialog. InitLanguage
// follows the label pointer without a null test, so a row may only name a label that BuildControls
// creates unconditionally.
struct CaptionRow {
    QLabel* T_frmParaSet_KeyFrame::*label;
    const char* key;
};

// Both LanguageKeys and InitLanguage walk this table, so a row added here gets its key listed and
// its caption set without further code.
const CaptionRow LabelCaptions[] = {
    {&T_frmParaSet_KeyFrame::lblBTName, "_BTName"},
    {&T_frmParaSet_KeyFrame::lblBTNameLen, "FormParaSet_QB_lblBTNameLen"},
    {&T_frmParaSet_KeyFrame::lblBTPWD, "_BTPWD"},
    {&T_frmParaSet_KeyFrame::lblBTPWDLen, "FormParaSet_226_lblBTPWDLen"},
    {&T_frmParaSet_KeyFrame::lblDensity, "FormParaSet_226_lblDensity"},
    {&T_frmParaSet_KeyFrame::lblDHCP, "FormParaSet_226_lblDHCP"},
    {&T_frmParaSet_KeyFrame::lblIPAddress, "FormParaSet_226_lblIPAddress"},
    {&T_frmParaSet_KeyFrame::lblSubnet, "FormParaSet_226_lblSubnet"},
    {&T_frmParaSet_KeyFrame::lblDefautGateway, "FormParaSet_226_lblDefautGateway"},
    {&T_frmParaSet_KeyFrame::lblJudgePaperMode, "FormParaSet_226_lblJudgePaperMode"},
    {&T_frmParaSet_KeyFrame::lblHeatAdj, "FormParaSet_503_lblHeatAdj"},
    {&T_frmParaSet_KeyFrame::lblPrintSpeed, "FormParaSet_503_lblPrintSpeed"},
    {&T_frmParaSet_KeyFrame::lblProtocol, "FormParaSet_QB_lblProtocol"},
    {&T_frmParaSet_KeyFrame::lblDataBits, "FormParaSet_QB_lblDataBits"},
    {&T_frmParaSet_KeyFrame::lblBaudRate, "FormParaSet_QB_lblBaudRate"},
    {&T_frmParaSet_KeyFrame::lblStopBits, "FormParaSet_QB_lblStopBits"},
    {&T_frmParaSet_KeyFrame::lblParity, "FormParaSet_QB_lblParity"},
    {&T_frmParaSet_KeyFrame::lblCodepage, "FormParaSet_QB_lblCodepage"},
    {&T_frmParaSet_KeyFrame::lblTearOff, "FormParaSet_QB_lblTearOff"},
    {&T_frmParaSet_KeyFrame::lblPrintMode, "FormParaSet_QB_lblPrintMode"},
};

struct GroupRow {
    QGroupBox* T_frmParaSet_KeyFrame::*group;
    const char* key;
};

const GroupRow GroupCaptions[] = {
    {&T_frmParaSet_KeyFrame::gpbBT, "_BTSet"},
    {&T_frmParaSet_KeyFrame::gpbCOM, "FormParaSet_226_gpbCOMPortSet"},
    {&T_frmParaSet_KeyFrame::gpbEthernetSetting, "FormParaSet_226_gpbEthernetSetting"},
    {&T_frmParaSet_KeyFrame::gpbOther, "FormParaSet_226_gpbOther"},
    {&T_frmParaSet_KeyFrame::gpbLanguage, "FormParaSet_226_gpbLanguage"},
};

// Unlike the other two rows, the group may be null here, since the ribbon choice exists only for
// some models. Code that walks these rows has to test the pointer first.
struct RadioRow {
    RadioGroup* T_frmParaSet_KeyFrame::*group;
    const char* key;
    const QStringList* items;
};

// Each row's list must have two keys, matching the two entries NewRadioGroup creates.
const RadioRow RadioCaptions[] = {
    {&T_frmParaSet_KeyFrame::gpbAutoPosition, "FormParaSet_226_gpbAutoPosition", &OffOnKeys},
    {&T_frmParaSet_KeyFrame::gpbPrintType, "FormParaSet_226_gpbPrintType", &PrintTypeKeys},
    {&T_frmParaSet_KeyFrame::gpbReprintWhenError, "FormParaSet_226_gpbReprintWhenError", &DisableEnableKeys},
    {&T_frmParaSet_KeyFrame::g5, "FormParaSet_QB_i9", &DisableEnableKeys},
    {&T_frmParaSet_KeyFrame::RadioGroup1, "FormParaSet_QA_SST", &SensorKeys},
};

}  // namespace

// No texts are set and the printer is not contacted here; both happen in FormShow each time the
// dialog is shown.
T_frmParaSet_KeyFrame::T_frmParaSet_KeyFrame(const KeyDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QString::fromLatin1(model.className));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildControls();
}

QLineEdit* T_frmParaSet_KeyFrame::NewEdit(const char* name, int characters)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Sizes the edit by the width of "0" in the current font plus 16 pixels for frame and margins.
    // This is the visible width only; it does not limit what can be typed.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 16);
    return edit;
}

QComboBox* T_frmParaSet_KeyFrame::NewCombo(const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(110);
    // Starts without a selection, so nothing looks like a printer setting before a reply has
    // arrived, and the Send helpers would skip it.
    SetItems(combo, items, -1);
    return combo;
}

QLabel* T_frmParaSet_KeyFrame::NewLabel(const char* name, const QString& fixedText)
{
    auto* label = new QLabel(fixedText, this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

RadioGroup* T_frmParaSet_KeyFrame::NewRadioGroup(const char* name)
{
    auto* group = new RadioGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    // Creates two entries with empty captions; InitLanguage supplies the texts later through
    // setItemTexts.
    group->setItems({QString(), QString()});
    return group;
}

// Appends below the rows already in the grid, so the order of the calls is the order on screen.
// With an extra label, control and label share the second column, and the stretch keeps them
// together at the left.
void T_frmParaSet_KeyFrame::AddRow(QGridLayout* grid, QLabel* label, QWidget* control, QLabel* after)
{
    const int row = grid->rowCount();
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    if (!after) {
        grid->addWidget(control, row, 1, Qt::AlignLeft);
        return;
    }
    auto* pair = new QHBoxLayout;
    pair->addWidget(control);
    pair->addWidget(after);
    pair->addStretch(1);
    grid->addLayout(pair, row, 1);
}

// Builds four octet edits with dots between them and stores them in the caller's array. The names
// count from 1: stem "txtIP" gives "txtIP1" to "txtIP4". The returned container is what goes into
// the grid.
QWidget* T_frmParaSet_KeyFrame::NewAddressRow(const char* stem, QLineEdit* (&edits)[4])
{
    auto* octets = new QWidget(this);
    auto* line = new QHBoxLayout(octets);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(stem) + QString::number(i + 1);
        if (i > 0) line->addWidget(NewLabel(qPrintable(QStringLiteral("lblDot_") + name), QStringLiteral(".")));
        edits[i] = NewEdit(qPrintable(name), 3);
        line->addWidget(edits[i]);
    }
    line->addStretch(1);
    return octets;
}

// The edits must exist before the filters are installed near the end, because AddressEdits and
// NumberEdits read the member pointers. Lists that depend on printer type or language stay empty
// here and are filled in FormShow or later.
void T_frmParaSet_KeyFrame::BuildControls()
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
    // The cast relies on newGroup having given the group a QGridLayout; a group made another way
    // would yield null.
    auto gridOf = [](QGroupBox* group) { return qobject_cast<QGridLayout*>(group->layout()); };

    gpbOther = newGroup("gpbOther", left);
    QGridLayout* other = gridOf(gpbOther);
    lblProtocol = NewLabel("lblProtocol");
    cmbProtocol = NewCombo("cmbProtocol");
    AddRow(other, lblProtocol, cmbProtocol);
    lblDensity = NewLabel("lblDensity");
    cmbDensity = NewCombo("cmbDensity");
    AddRow(other, lblDensity, cmbDensity);
    lblHeatAdj = NewLabel("lblHeatAdj");
    cmbHeatAdj = NewCombo("cmbHeatAdj", SignedAdjustmentEntries);
    AddRow(other, lblHeatAdj, cmbHeatAdj);
    lblPrintSpeed = NewLabel("lblPrintSpeed");
    cmbPrintSpeed = NewCombo("cmbPrintSpeed");
    AddRow(other, lblPrintSpeed, cmbPrintSpeed);
    lblJudgePaperMode = NewLabel("lblJudgePaperMode");
    cmbJudgePaperMode = NewCombo("cmbJudgePaperMode");
    AddRow(other, lblJudgePaperMode, cmbJudgePaperMode);
    lblPrintMode = NewLabel("lblPrintMode");
    cmbPrintMode = NewCombo("cmbPrintMode");
    AddRow(other, lblPrintMode, cmbPrintMode);
    lblTearOff = NewLabel("lblTearOff");
    txtTearOff = NewEdit("txtTearOff", 5);
    Label3 = NewLabel("Label3");
    AddRow(other, lblTearOff, txtTearOff, Label3);

    gpbLanguage = newGroup("gpbLanguage", left);
    lblCodepage = NewLabel("lblCodepage");
    cmbCodepage = NewCombo("cmbCodepage");
    AddRow(gridOf(gpbLanguage), lblCodepage, cmbCodepage);
    left->addStretch(1);

    gpbBT = newGroup("gpbBT", middle);
    lblBTName = NewLabel("lblBTName");
    txtBTName = NewEdit("txtBTName", 13);
    lblBTNameLen = NewLabel("lblBTNameLen");
    AddRow(gridOf(gpbBT), lblBTName, txtBTName, lblBTNameLen);
    lblBTPWD = NewLabel("lblBTPWD");
    txtBTPWD = NewEdit("txtBTPWD", 6);
    // The PIN is not shown on screen; the printer still receives it as typed.
    txtBTPWD->setEchoMode(QLineEdit::Password);
    lblBTPWDLen = NewLabel("lblBTPWDLen");
    AddRow(gridOf(gpbBT), lblBTPWD, txtBTPWD, lblBTPWDLen);

    gpbEthernetSetting = newGroup("gpbEthernetSetting", middle);
    QGridLayout* ethernet = gridOf(gpbEthernetSetting);
    lblDHCP = NewLabel("lblDHCP");
    // The order is relied on elsewhere: cmbDHCPChange takes position 1 as fixed addresses, and the
    // reply is matched by position through keyword list 0.
    cmbDHCP = NewCombo("cmbDHCP", {QStringLiteral("ON"), QStringLiteral("OFF")});
    AddRow(ethernet, lblDHCP, cmbDHCP);
    lblIPAddress = NewLabel("lblIPAddress");
    AddRow(ethernet, lblIPAddress, NewAddressRow("txtIP", txtIP));
    lblSubnet = NewLabel("lblSubnet");
    AddRow(ethernet, lblSubnet, NewAddressRow("txtSubnet", txtSubnet));
    lblDefautGateway = NewLabel("lblDefautGateway");
    AddRow(ethernet, lblDefautGateway, NewAddressRow("txtGateway", txtGateway));
    // The labels name the first octet edit; the others are named after them in InitLanguage.
    lblIPAddress->setBuddy(txtIP[0]);
    // AddRow made the container the buddy; the label's shortcut should lead to an edit instead, so
    // it is replaced here.
    lblSubnet->setBuddy(txtSubnet[0]);
    lblDefautGateway->setBuddy(txtGateway[0]);

    gpbCOM = newGroup("gpbCOM", middle);
    QGridLayout* com = gridOf(gpbCOM);
    lblBaudRate = NewLabel("lblBaudRate");
    cmbBaudrate = NewCombo("cmbBaudrate", {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                                           QStringLiteral("57600"), QStringLiteral("115200")});
    AddRow(com, lblBaudRate, cmbBaudrate);
    lblDataBits = NewLabel("lblDataBits");
    cmbDataBits = NewCombo("cmbDataBits", {QStringLiteral("7"), QStringLiteral("8")});
    AddRow(com, lblDataBits, cmbDataBits);
    lblParity = NewLabel("lblParity");
    cmbParity = NewCombo("cmbParity", {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    AddRow(com, lblParity, cmbParity);
    lblStopBits = NewLabel("lblStopBits");
    cmbStopBits = NewCombo("cmbStopBits", {QStringLiteral("1"), QStringLiteral("2")});
    AddRow(com, lblStopBits, cmbStopBits);
    middle->addStretch(1);

    RadioGroup1 = NewRadioGroup("RadioGroup1");
    gpbAutoPosition = NewRadioGroup("gpbAutoPosition");
    // Models without a ribbon have no such group, and each use of the pointer tests it before
    // touching it.
    if (model_.ribbon) gpbPrintType = NewRadioGroup("gpbPrintType");
    gpbReprintWhenError = NewRadioGroup("gpbReprintWhenError");
    g5 = NewRadioGroup("g5");
    for (RadioGroup* group : {RadioGroup1, gpbAutoPosition, gpbPrintType, gpbReprintWhenError, g5})
        if (group) right->addWidget(group);
    right->addStretch(1);

    AddSetCloseRow(this, outer, btnSet, btnClose);

    // Input filters; values the printer reported are kept as they are.
    InputFilterValidator::Install(txtBTName, CheckImportBTN, 10);
    InputFilterValidator::Install(txtBTPWD, CheckImportBTP, 4);
    InputFilterValidator::Install(txtTearOff, CheckImportSigned, 4);
    for (QLineEdit* edit : AddressEdits())
        InputFilterValidator::Install(edit, model_.addressRange ? CheckImportDigits : CheckImportSigned, 3);
    // The dialog watches these edits for loss of focus, which is when eventFilter corrects a typed
    // number.
    for (QLineEdit* edit : NumberEdits()) edit->installEventFilter(this);

    // Connecting comes after the lists were created, and later fills block signals, so the three
    // combo handlers see changes the user makes.
    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(cmbProtocol, &QComboBox::currentIndexChanged, this, [this] { cmbProtocolChange(); });
    connect(cmbDHCP, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
    connect(cmbJudgePaperMode, &QComboBox::currentIndexChanged, this, [this] { cmbJudgePaperModeChange(); });
}

// The order is fixed as address 0 to 3, subnet 4 to 7 and gateway 8 to 11. InitLanguage derives
// the row label from the position, so reordering would give the edits wrong accessible names.
std::vector<QLineEdit*> T_frmParaSet_KeyFrame::AddressEdits() const
{
    std::vector<QLineEdit*> edits(txtIP, txtIP + 4);
    edits.insert(edits.end(), txtSubnet, txtSubnet + 4);
    edits.insert(edits.end(), txtGateway, txtGateway + 4);
    return edits;
}

std::vector<QLineEdit*> T_frmParaSet_KeyFrame::NumberEdits() const
{
    std::vector<QLineEdit*> edits = AddressEdits();
    edits.insert(edits.begin(), txtTearOff);
    return edits;
}

// Collects the language keys this dialog depends on, error messages included. A key newly passed
// to LangText in this class belongs here as well, unless one of the caption tables already holds
// it.
QStringList T_frmParaSet_KeyFrame::LanguageKeys() const
{
    QStringList keys = {QStringLiteral("_ParaSet"), QStringLiteral("_Set"), QStringLiteral("_Close"),
                        QStringLiteral("_MSG_Title_Error"), QStringLiteral("_Err_BTPWD_Len"),
                        QStringLiteral("_Err_OpenPort"), QStringLiteral("_Err_ReadData")};
    for (const CaptionRow& row : LabelCaptions) keys.append(QString::fromLatin1(row.key));
    for (const GroupRow& row : GroupCaptions) keys.append(QString::fromLatin1(row.key));
    for (const RadioRow& row : RadioCaptions) {
        // Without the ribbon group neither its title nor its entry texts are needed.
        if (!(this->*row.group)) continue;
        keys.append(QString::fromLatin1(row.key));
        keys.append(*row.items);
    }
    keys.append(PaperModeKeys);
    keys.append(PrintModeKeys);
    return keys;
}

// Runs at each FormShow, so captions follow the current language. It has to come before the
// replies are read, because it clears the selections of the paper mode and print mode lists.
void T_frmParaSet_KeyFrame::InitLanguage()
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

    QStringList protocols = {QStringLiteral("TSPL"), QStringLiteral("ZPL")};
    // A configured comma-separated list replaces the two default protocols. Names are trimmed and
    // blank parts dropped, so "TSPL, ,ZPL" gives two entries.
    const QString configured = ParameterSetValue(QStringLiteral("QBParaSetProList"));
    if (!configured.isEmpty()) {
        protocols.clear();
        for (const QString& name : configured.split(u','))
            if (!name.trimmed().isEmpty()) protocols.append(name.trimmed());
    }
    if (TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("HaveEPL"))))
        protocols.append(QStringLiteral("EPL"));
    // The old position is taken before the list is cleared, so the selection survives the refill
    // by position, not by name. If the new list is too short, nothing is selected.
    SetItems(cmbProtocol, protocols, cmbProtocol->currentIndex());

    // Octet edits are named by their row's label and position.
    const std::vector<QLineEdit*> octets = AddressEdits();
    // Twelve edits share three labels: for i = 5, 5 / 4 picks the subnet label and 5 % 4 + 1 gives
    // 2, the second octet of the subnet row.
    const QLabel* labels[] = {lblIPAddress, lblSubnet, lblDefautGateway};
    for (int i = 0; i < 12; ++i)
        octets[i]->setAccessibleName(QStringLiteral("%1 %2").arg(labels[i / 4]->text()).arg(i % 4 + 1));
}

// The limit is kept as text because Label3 shows it too. A text that is no number counts as 0,
// which would force each tear-off value to 0.
int T_frmParaSet_KeyFrame::TearOffLimitValue() const { return tearOffLimit_.toInt(); }

void T_frmParaSet_KeyFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Reading again then would discard what the user has typed.
    if (!event->spontaneous()) FormShow();
}

QString T_frmParaSet_KeyFrame::Read(const char* key) { return KeyGetVal(QString::fromLatin1(key)); }

// Prepares captions and lists, then reads the printer within one open and close of the port. The
// early returns leave readSucceeded_ false and Set disabled, so values that were never read cannot
// be sent.
void T_frmParaSet_KeyFrame::FormShow()
{
    readSucceeded_ = false;
    btnSet->setEnabled(false);
    InitLanguage();
    ApplyLanguageFont(this);

    if (TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("OnlyChinese")))) gpbLanguage->hide();
    // Only some models choose the limit by printer type; for the others tearOffLimit_ keeps the
    // value it already has.
    if (model_.tearOffLimitByType)
        tearOffLimit_ = TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("IsTealOff90")))
                            ? QStringLiteral("90")
                            : QStringLiteral("120");
    if (model_.protocolFixedByType)
        cmbProtocol->setEnabled(!TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("ProtocolDisable"))));
    // Shows the same limit that CheckValue enforces, for example "-90~+90".
    Label3->setText(QStringLiteral("-") + tearOffLimit_ + QStringLiteral("~+") + tearOffLimit_);

    // The speeds must be listed before ParaReadGDS, which looks for the reported speed among these
    // entries.
    ChoiceBox speeds;
    FillSpeeds(speeds, CurPrinterType);
    SetChoice(cmbPrintSpeed, speeds);

    if (!OpenPrinterPort()) return;  // the open error has been shown; the controls stay as they are

    const QString version = Read(Key_version);
    // LastResult belongs to the latest request, so it is saved before the next Read replaces it.
    const bool versionAnswered = LastResult == 0;
    // The request name for the setting shown in g5 depends on the version: a reply starting with
    // "1.00" selects the first name, any other reply, even an empty one, the second. Reading and
    // writing both use the chosen name.
    coverCloseKey_ = version.left(4) == QLatin1String("1.00") ? QStringLiteral("platenin_locat")
                                                              : QStringLiteral("platenin_enter_pause");
    const QString ppl = Read(Key_ppl);
    if (!versionAnswered && LastResult != 0) {
        // A printer that answers neither request answers nothing: its settings stay unknown,
        // and Set stays off so that no guessed value overwrites them.
        ClosePrinterPort();
        ShowError(LangText(QStringLiteral("_Err_ReadData")));
        return;
    }
    // The upper end of the density list depends on the reported language, 30 for the listed
    // replies and 15 otherwise. It is filled before ParaReadGDS so that the reported density can
    // be found in it.
    ChoiceBox density;
    FillNumbers(density, model_.wideDensityReplies.contains(ppl) ? 30 : 15);
    SetChoice(cmbDensity, density);

    ParaReadGDS();
    ClosePrinterPort();
    // Set in step with the button: btnSetClick tests this flag itself and does not rely on the
    // button state alone.
    readSucceeded_ = true;
    btnSet->setEnabled(true);
}

// Checks all parts before touching an edit, so a bad reply cannot leave an address half replaced.
// "192.168.1.10." splits into five parts, of which the empty last one is dropped.
void T_frmParaSet_KeyFrame::ApplyAddress(const QString& reply, QLineEdit* const* edits)
{
    // Four numbers with a dot between them (the printer may add one at the end); anything else
    // leaves the edits as they are.
    QStringList parts = reply.split(u'.');
    if (parts.size() == 5 && parts.last().isEmpty()) parts.removeLast();
    if (reply.size() <= 6 || parts.size() != 4) return;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3) return;
        for (QChar c : part)
            if (!c.isDigit()) return;
    }
    // Octets are shown as reported, without a range check. setText also clears the modified mark,
    // so later corrections leave them alone until the user edits them.
    for (int i = 0; i < 4; ++i) edits[i]->setText(parts[i]);
}

// Requires an open port and filled lists, which FormShow provides. The selections are made with
// signals blocked, so each control shows its own reply and is not altered by another control's
// handler.
void T_frmParaSet_KeyFrame::ParaReadGDS()
{
    // An empty reply here is taken as no Bluetooth, and the name and PIN edits stay as they are.
    if (!Read(Key_bt_mac).isEmpty()) {
        // "AB-12CD" has seven characters with "-" at position 2, so removing five leaves "AB". The
        // minimum of six ensures that at least one character of the name remains.
        QString name = PrinterText(Read(Key_bt_name));
        // The printer adds "-" and four characters to the name it was given.
        if (name.size() >= 6 && name.at(name.size() - 5) == u'-') name.chop(5);
        txtBTName->setText(name);
        txtBTPWD->setText(PrinterText(Read(Key_bt_pwd)));
    }

    // The fallbacks differ: here any reply but "none", even an empty one, selects the second
    // entry, while the next two groups select it only for "on".
    SetRadio(gpbAutoPosition, Read(Key_media_power_up) == QLatin1String("none") ? 0 : 1);
    if (gpbPrintType) SetRadio(gpbPrintType, Read(Key_sw_ribbon) == QLatin1String("on") ? 1 : 0);
    SetRadio(gpbReprintWhenError, Read(Key_reprint_after_error) == QLatin1String("on") ? 1 : 0);
    SelectKeyword(cmbJudgePaperMode, Read(Key_media_sensor), 1);
    SelectIgnoringCaseIn(cmbDensity, Read(Key_density));
    SelectKeyword(cmbDHCP, Read(Key_eth_dhcp), 0);
    // Called by hand, because SelectKeyword blocks the signal that would otherwise enable or
    // disable the address edits.
    cmbDHCPChange();
    ApplyAddress(Read(Key_eth_ip), txtIP);
    ApplyAddress(Read(Key_eth_mask), txtSubnet);
    ApplyAddress(Read(Key_eth_gateway), txtGateway);
    SelectIgnoringCaseIn(cmbHeatAdj, Read(Key_heat_adj));
    SelectIgnoringCaseIn(cmbPrintSpeed, Read(Key_speed));

    reportedProtocol_ = Read(Key_ppl);
    // The printer calls this language "tsc" and the list calls it "TSPL". ReplacePrintSetting
    // makes the opposite change before sending.
    if (reportedProtocol_ == QLatin1String("tsc")) reportedProtocol_ = QStringLiteral("tspl");
    SelectIgnoringCaseIn(cmbProtocol, reportedProtocol_);
    const QString protocol = cmbProtocol->currentText();
    // The code pages depend on the selected protocol, so the protocol comes first and the list is
    // filled before the reported page is looked up. Anything other than TSPL or ZPL, including no
    // selection, gets list 3.
    FillCodePages(protocol.compare(QLatin1String("TSPL"), Qt::CaseInsensitive) == 0  ? 1
                  : protocol.compare(QLatin1String("ZPL"), Qt::CaseInsensitive) == 0 ? 2
                                                                                     : 3);
    reportedCodePage_ = Read(Key_code_page);
    {
        const QSignalBlocker blocker(cmbCodepage);
        // When no entry matches the reply, the first entry stays selected; with an empty list
        // there is no selection.
        int selected = 0;
        for (int i = 0; i < cmbCodepage->count(); ++i)
            if (CodePageEntryValue(cmbCodepage->itemText(i)) == reportedCodePage_) {
                selected = i;
                break;
            }
        cmbCodepage->setCurrentIndex(cmbCodepage->count() ? selected : -1);
    }

    SelectIgnoringCaseIn(cmbBaudrate, Read(Key_com_baud));
    SelectIgnoringCaseIn(cmbDataBits, Read(Key_com_wordlength));
    SelectIgnoringCaseIn(cmbParity, Read(Key_com_parity));
    SelectIgnoringCaseIn(cmbStopBits, Read(Key_com_stopbits));
    SelectKeyword(cmbPrintMode, Read(Key_print_mode), 6);
    // A tear-off reply that is no number shows the value an empty edit gets.
    const QString tearOff = PrinterText(Read(Key_tear_off));
    bool number = false;
    tearOff.toInt(&number);
    txtTearOff->setText(number ? tearOff : QStringLiteral("0"));
    SetRadio(RadioGroup1, Read(Key_sensor_select) == QLatin1String("reflective") ? 0 : 1);
    SetRadio(g5, KeyGetVal(Quoted(coverCloseKey_)) == QLatin1String("off") ? 0 : 1);
}

// List 1 serves TSPL, 2 ZPL and any other number the remaining case. The numbers are also those of
// codePageList in the model's protocol rows.
void T_frmParaSet_KeyFrame::FillCodePages(int list)
{
    ChoiceBox box;
    if (list == 1)
        FillK1(box);
    else if (list == 2)
        FillK2(box);
    else
        FillK3(box);
    SetChoice(cmbCodepage, box);
}

// Gives density and code pages the defaults of the protocol just chosen. Models without protocol
// rows keep both lists unchanged.
void T_frmParaSet_KeyFrame::cmbProtocolChange()
{
    if (model_.protocolRows.empty()) return;
    const int index = cmbProtocol->currentIndex();
    // Rows pair with the protocol entries by position. With no selection or more protocols than
    // rows the last row applies: with two rows, position 2 uses row 1.
    const KeyDialogModel::ProtocolRow& row =
        index >= 0 && index < int(model_.protocolRows.size()) ? model_.protocolRows[index] : model_.protocolRows.back();
    ChoiceBox density;
    FillNumbers(density, row.densityTop);
    SelectExactly(density, QString::number(row.densitySelected));
    SetChoice(cmbDensity, density);
    FillCodePages(row.codePageList);
    // Back on the language the printer runs, its own code page is selected again.
    static const char* const ReportedWords[] = {"", "tspl", "zpl", "epl"};
    if (reportedProtocol_.compare(QLatin1String(ReportedWords[row.codePageList]), Qt::CaseInsensitive) == 0) {
        const QSignalBlocker blocker(cmbCodepage);
        for (int i = 0; i < cmbCodepage->count(); ++i)
            if (CodePageEntryValue(cmbCodepage->itemText(i)) == reportedCodePage_) {
                cmbCodepage->setCurrentIndex(i);
                break;
            }
    }
}

void T_frmParaSet_KeyFrame::cmbDHCPChange()
{
    // Only an explicit "OFF" opens the address edits; with no selection they stay disabled too.
    const bool fixed = cmbDHCP->currentIndex() == 1;
    for (QLineEdit* edit : AddressEdits()) edit->setEnabled(fixed);
}

void T_frmParaSet_KeyFrame::cmbJudgePaperModeChange()
{
    // The first paper mode suggests the second sensor entry, and any other mode the first. It is
    // only a suggestion: the user can still change the sensor afterwards.
    SetRadio(RadioGroup1, cmbJudgePaperMode->currentIndex() == 0 ? 1 : 0);
}

// Corrects one edit in place. With a limit of 90, a tear-off of "-120" becomes "-90". An octet is
// held to 0 to 255 only for models with addressRange; for the others "300" stays.
void T_frmParaSet_KeyFrame::CheckValue(QLineEdit* edit)
{
    if (!edit) return;
    QString text = edit->text();
    if (edit == txtTearOff) {
        const int limit = TearOffLimitValue();
        // A lone "-" is a number still being typed.
        if (text != QLatin1String("-")) text = CorrectNumberText(text, -limit, limit);
    } else {
        text = model_.addressRange ? CorrectNumberText(text, 0, 255) : CorrectNumberText(text, 0, -1);
    }
    // Written only when different, because setText moves the cursor and clears the modified mark.
    if (text != edit->text()) edit->setText(text);
}

bool T_frmParaSet_KeyFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Corrections apply to what the user typed, never to a value the printer reported.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The visibility test skips focus changes that arrive while the dialog is being hidden. The
    // event is passed on in any case, so the edit still handles its own loss of focus.
    if (edit && event->type() == QEvent::FocusOut && edit->isModified() && isVisible()) CheckValue(edit);
    return QDialog::eventFilter(watched, event);
}

// Joins the octets with a dot after each one, the last included, as in "192.168.1.10.". If one
// octet is empty nothing is sent, so the printer keeps its old address.
void T_frmParaSet_KeyFrame::WriteAddress(const char* key, QLineEdit* const* edits)
{
    QString value;
    for (int i = 0; i < 4; ++i) {
        const QLineEdit* edit = edits[i];
        if (edit->text().trimmed().isEmpty()) return;
        value += edit->text() + u'.';
    }
    Send(key, value);
}

// Requires an open port. Controls without a selection are skipped by the Send helpers, so the
// printer keeps those settings.
void T_frmParaSet_KeyFrame::ReplacePrintSetting()
{
    auto sendProtocol = [this] {
        if (cmbProtocol->currentIndex() < 0) return;
        QString word = cmbProtocol->currentText();
        if (word.compare(QLatin1String("tspl"), Qt::CaseInsensitive) == 0) word = QStringLiteral("tsc");
        Send(Key_ppl, word);
    };
    // Some models need the protocol before the other settings, others after the print speed. The
    // two tests are opposites, so it is sent at most once.
    if (model_.pplFirst) sendProtocol();
    KeySetVal(QString::fromLatin1(Key_bt_name), txtBTName->text());
    Send(Key_bt_pwd, txtBTPWD->text());
    SendRadio(Key_media_power_up, gpbAutoPosition, "none", "calibation");
    if (gpbPrintType) SendRadio(Key_sw_ribbon, gpbPrintType, "off", "on");
    SendRadio(Key_reprint_after_error, gpbReprintWhenError, "off", "on");
    // Only the value in brackets goes to the printer; an entry without one, or no selection, sends
    // no code page.
    const QString codePage = cmbCodepage->currentIndex() >= 0 ? CodePageEntryValue(cmbCodepage->currentText()) : QString();
    if (!codePage.isEmpty()) Send(Key_code_page, codePage);
    SendKeyword(Key_media_sensor, cmbJudgePaperMode, 1);
    SendText(Key_density, cmbDensity);
    SendText(Key_eth_dhcp, cmbDHCP);
    // The addresses are sent only when they are set by hand; under DHCP their edits are disabled.
    if (cmbDHCP->currentText() == QLatin1String("OFF")) {
        WriteAddress(Key_eth_ip, txtIP);
        WriteAddress(Key_eth_mask, txtSubnet);
        WriteAddress(Key_eth_gateway, txtGateway);
    }
    SendText(Key_heat_adj, cmbHeatAdj);
    SendText(Key_speed, cmbPrintSpeed);
    if (!model_.pplFirst) sendProtocol();
    SendText(Key_com_baud, cmbBaudrate);
    SendText(Key_com_wordlength, cmbDataBits);
    SendText(Key_com_parity, cmbParity);
    SendText(Key_com_stopbits, cmbStopBits);
    SendRadio(Key_sensor_select, RadioGroup1, "reflective", "transmissive");
    // The name was chosen from the printer's version in FormShow and is stored without quotes, so
    // they are added here as they are for reading. The temporary bytes behind qPrintable last
    // until the call returns.
    SendRadio(qPrintable(Quoted(coverCloseKey_)), g5, "off", "on");
    SendKeyword(Key_print_mode, cmbPrintMode, 6);
    Send(Key_tear_off, txtTearOff->text());
}

void T_frmParaSet_KeyFrame::btnSetClick()
{
    if (!readSucceeded_) return;
    // Edits left by Set itself (no focus change) get their correction here; a lone "-" is no
    // value for the printer.
    for (QLineEdit* edit : NumberEdits()) {
        // Unmodified edits hold reported values and go back as they were read, even if they lie
        // outside the limits.
        if (!edit->isModified()) continue;
        if (edit->text() == QLatin1String("-")) edit->setText(QStringLiteral("0"));
        CheckValue(edit);
    }
    // Checked before the port is opened, so a PIN of the wrong length sends nothing and the dialog
    // stays open for correction.
    if (txtBTPWD->text().trimmed().size() != 4) {
        ShowError(LangText(QStringLiteral("_Err_BTPWD_Len")));
        return;
    }
    if (OpenPrinterPort()) {
        ReplacePrintSetting();
        ClosePrinterPort();
        // The reset is requested last, once the settings have been sent and the port has been
        // closed.
        KeyDo(QString::fromLatin1(Key_reset_printer));
    }
    accept();
}

void T_frmParaSet_KeyFrame::btnCloseClick() { reject(); }
