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

#include "BlockFields.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PinEdit.h"
#include "PrinterCMD.h"
#include "RadioGroup.h"
#include "UiServices.h"
#include "ValueLists.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"

void AddSetCloseRow(QDialog* dialog, QBoxLayout* outer, QPushButton*& btnSet, QPushButton*& btnClose)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSet = new QPushButton(dialog);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClose = new QPushButton(dialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* button : {btnSet, btnClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(90);
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    btnSet->setEnabled(false);
}

void MarkNotReadControls(QWidget* dialog)
{
    const QString notRead = LangText(QString::fromLatin1(NotReadTextKey));
    for (QComboBox* combo : dialog->findChildren<QComboBox*>())
        combo->setAccessibleDescription(combo->currentIndex() < 0 ? notRead : QString());
    for (RadioGroup* group : dialog->findChildren<RadioGroup*>())
        group->setAccessibleDescription(group->itemIndex() < 0 ? notRead : QString());
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        edit->setAccessibleDescription(edit->text().isEmpty() ? notRead : QString());
}

// ---- The dialog ----

namespace {

void SetItems(QComboBox* combo, const QStringList& items, int selected)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

void SetChoice(QComboBox* combo, const ChoiceBox& box) { SetItems(combo, box.items, box.itemIndex); }

void SetRadio(RadioGroup* group, int index)
{
    const QSignalBlocker blocker(group);
    group->setItemIndex(index);
}

ChoiceBox ChoiceOf(const QComboBox* combo)
{
    ChoiceBox box;
    for (int i = 0; i < combo->count(); ++i) box.Add(combo->itemText(i));
    box.itemIndex = combo->currentIndex();
    return box;
}

// The key-named entries are the model's; the window shows them in its language.
const QStringList& PaperModeKeys = KeyPaperModeKeys;
const QStringList& PrintModeKeys = KeyPrintModeKeys;
const QStringList& OffOnKeys = KeyOffOnKeys;
const QStringList& DisableEnableKeys = KeyDisableEnableKeys;
const QStringList& PrintTypeKeys = KeyPrintTypeKeys;
const QStringList& SensorKeys = KeySensorKeys;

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
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildControls();
    settings_ = NewTextKeySettings(model_, CurPrinterType);
}

QLineEdit* T_frmParaSet_TextKey::NewEdit(const char* name, int characters)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 16);
    return edit;
}

QComboBox* T_frmParaSet_TextKey::NewCombo(const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(110);
    SetItems(combo, items, -1);
    return combo;
}

QLabel* T_frmParaSet_TextKey::NewLabel(const char* name, const QString& fixedText)
{
    auto* label = new QLabel(fixedText, this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

RadioGroup* T_frmParaSet_TextKey::NewRadioGroup(const char* name)
{
    auto* group = new RadioGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    group->setItems({QString(), QString()});
    return group;
}

void T_frmParaSet_TextKey::AddRow(QGridLayout* grid, QLabel* label, QWidget* control, QLabel* after)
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

QWidget* T_frmParaSet_TextKey::NewAddressRow(const char* stem, QLineEdit* (&edits)[4])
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
    // Masked with a show toggle beside it; the printer still receives the PIN as typed.
    auto* pin = new PinEdit(QStringLiteral("txtBTPWD"), this);
    txtBTPWD = pin->edit();
    txtBTPWD->setFixedWidth(txtBTPWD->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 16);
    lblBTPWDLen = NewLabel("lblBTPWDLen");
    AddRow(gridOf(gpbBT), lblBTPWD, pin, lblBTPWDLen);

    gpbEthernetSetting = newGroup("gpbEthernetSetting", middle);
    QGridLayout* ethernet = gridOf(gpbEthernetSetting);
    lblDHCP = NewLabel("lblDHCP");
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
    for (QLineEdit* edit : AddressEdits()) InputFilterValidator::Install(edit, CheckImportDigits, 3);
    for (QLineEdit* edit : NumberEdits()) edit->installEventFilter(this);

    // A control left empty says that its setting was not read, until it shows a value.
    for (QComboBox* combo : findChildren<QComboBox*>())
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { MarkNotRead(); });
    for (RadioGroup* group : findChildren<RadioGroup*>())
        connect(group, &RadioGroup::itemIndexChanged, this, [this] { MarkNotRead(); });
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, [this] { MarkNotRead(); });

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(cmbProtocol, &QComboBox::currentIndexChanged, this, [this] { cmbProtocolChange(); });
    connect(cmbDHCP, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
    connect(cmbJudgePaperMode, &QComboBox::currentIndexChanged, this, [this] { cmbJudgePaperModeChange(); });
}

std::vector<QLineEdit*> T_frmParaSet_TextKey::AddressEdits() const
{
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
                        QString::fromLatin1(PinEdit::RevealTextKey), QString::fromLatin1(NotReadTextKey)};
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

    const QStringList protocols =
        NewTextKeySettings(model_, CurPrinterType).Find(QStringLiteral("cmbProtocol"))->box.items;
    SetItems(cmbProtocol, protocols, cmbProtocol->currentIndex());

    // Octet edits are named by their row's label and position.
    const std::vector<QLineEdit*> octets = AddressEdits();
    const QLabel* labels[] = {lblIPAddress, lblSubnet, lblDefautGateway};
    for (int i = 0; i < 12; ++i)
        octets[i]->setAccessibleName(QStringLiteral("%1 %2").arg(labels[i / 4]->text()).arg(i % 4 + 1));
    // The PIN edit is named by its caption, set just above.
    for (PinEdit* pin : findChildren<PinEdit*>()) pin->retranslate();
}

int T_frmParaSet_TextKey::TearOffLimitValue() const { return KeyTearOffLimit(settings_); }

void T_frmParaSet_TextKey::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void T_frmParaSet_TextKey::StoreControls()
{
    for (KeySetting& setting : settings_.settings) {
        const QString& name = setting.control;
        if (setting.kind == KeySettingKind::Address) {
            QLineEdit* const* edits = name == u"txtIP" ? txtIP : name == u"txtSubnet" ? txtSubnet
                                                                                      : txtGateway;
            QStringList octets;
            for (int i = 0; i < 4; ++i) octets.append(edits[i]->text());
            setting.text = octets.join(QString()).isEmpty() ? QString() : octets.join(u'.');
        } else if (auto* edit = findChild<QLineEdit*>(name)) {
            setting.text = edit->text();
        } else if (auto* combo = findChild<QComboBox*>(name)) {
            setting.box = ChoiceOf(combo);
        } else if (auto* group = findChild<RadioGroup*>(name)) {
            setting.box.itemIndex = group->itemIndex();
        }
    }
}

void T_frmParaSet_TextKey::LoadControls()
{
    for (const KeySetting& setting : settings_.settings) {
        const QString& name = setting.control;
        if (setting.kind == KeySettingKind::Address) {
            QLineEdit* const* edits = name == u"txtIP" ? txtIP : name == u"txtSubnet" ? txtSubnet
                                                                                      : txtGateway;
            // An address not read leaves the four edits empty.
            const QStringList octets = setting.text.split(u'.');
            for (int i = 0; i < 4; ++i) edits[i]->setText(octets.size() == 4 ? octets[i] : QString());
        } else if (auto* edit = findChild<QLineEdit*>(name)) {
            edit->setText(setting.text);
        } else if (auto* combo = findChild<QComboBox*>(name)) {
            // Lists the window fills in its own language keep their entries.
            if (ChoiceOf(combo).items == setting.box.items) {
                const QSignalBlocker blocker(combo);
                combo->setCurrentIndex(setting.box.itemIndex);
            } else {
                SetChoice(combo, setting.box);
            }
        } else if (auto* group = findChild<RadioGroup*>(name)) {
            SetRadio(group, setting.box.itemIndex);
        }
    }
    cmbDHCPChange();
    MarkNotRead();
}

void T_frmParaSet_TextKey::MarkNotRead() { MarkNotReadControls(this); }

void T_frmParaSet_TextKey::FormShow()
{
    readSucceeded_ = false;
    btnSet->setEnabled(false);
    InitLanguage();
    ApplyLanguageFont(this);

    settings_ = NewTextKeySettings(model_, CurPrinterType);
    if (settings_.languageHidden) gpbLanguage->hide();
    cmbProtocol->setEnabled(!settings_.Find(QStringLiteral("cmbProtocol"))->readOnly);
    Label3->setText(QStringLiteral("-") + settings_.tearOffLimit + QStringLiteral("~+") + settings_.tearOffLimit);
    SetChoice(cmbPrintSpeed, settings_.Find(QStringLiteral("cmbPrintSpeed"))->box);

    StoreControls();
    const KeyReadResult read = ReadTextKeySettings(settings_);
    // A failed open has been shown; the controls stay as they are.
    if (read == KeyReadResult::PortError) return;
    if (read == KeyReadResult::NoAnswer) {
        // A printer that answers neither request answers nothing: its settings stay unknown,
        // and Set stays off so that no guessed value overwrites them.
        ShowError(LangText(QStringLiteral("_Err_ReadData")));
        return;
    }
    LoadControls();
    readSucceeded_ = true;
    btnSet->setEnabled(true);
}

void T_frmParaSet_TextKey::ParaReadGDS()
{
    StoreControls();
    ReadTextKeyValues(settings_);
    LoadControls();
}

void T_frmParaSet_TextKey::cmbProtocolChange()
{
    StoreControls();
    ChangeKeyProtocol(settings_);
    SetChoice(cmbDensity, settings_.Find(QStringLiteral("cmbDensity"))->box);
    SetChoice(cmbCodepage, settings_.Find(QStringLiteral("cmbCodepage"))->box);
    MarkNotRead();
}

void T_frmParaSet_TextKey::cmbDHCPChange()
{
    const bool fixed = cmbDHCP->currentIndex() == 1;
    for (QLineEdit* edit : AddressEdits()) edit->setEnabled(fixed);
}

void T_frmParaSet_TextKey::cmbJudgePaperModeChange()
{
    settings_.Find(QStringLiteral("cmbJudgePaperMode"))->box.itemIndex = cmbJudgePaperMode->currentIndex();
    ChangeKeyPaperMode(settings_);
    SetRadio(RadioGroup1, settings_.Find(QStringLiteral("RadioGroup1"))->box.itemIndex);
    MarkNotRead();
}

void T_frmParaSet_TextKey::CheckValue(QLineEdit* edit)
{
    if (!edit) return;
    QString text = edit->text();
    if (edit == txtTearOff) {
        const int limit = TearOffLimitValue();
        // A lone "-" is a number still being typed.
        if (text != QLatin1String("-")) text = CorrectNumberText(text, -limit, limit);
    } else {
        text = CorrectNumberText(text, 0, AddressOctetMaximum);
    }
    if (text != edit->text()) edit->setText(text);
}

bool T_frmParaSet_TextKey::eventFilter(QObject* watched, QEvent* event)
{
    // Corrections apply to what the user typed, never to a value the printer reported.
    auto* edit = qobject_cast<QLineEdit*>(watched);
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
        if (edit->text() == QLatin1String("-")) edit->setText(QStringLiteral("0"));
        CheckValue(edit);
    }
    StoreControls();
    if (!WriteTextKeySettings(settings_)) {
        ShowError(LangText(QStringLiteral("_Err_BTPWD_Len")));
        return;
    }
    accept();
}

void T_frmParaSet_TextKey::btnCloseClick() { reject(); }
