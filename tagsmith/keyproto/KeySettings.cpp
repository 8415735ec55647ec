#include "KeySettings.h"

#include <algorithm>

#include "BlockFields.h"
#include "CMD_Key.h"
#include "CodePageText.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "ValueLists.h"
#include "mdlGlobal.h"

// ---- Input filters and entry rules ----

bool CheckImportBTN(QChar character)
{
    // A double quote would end the quoted value of the request early.
    return character.unicode() >= 33 && character.unicode() <= 127 && character != u'"';
}

bool CheckImportBTP(QChar character) { return character >= u'0' && character <= u'9'; }

bool CheckImportSigned(QChar character) { return CheckImportDigits(character) || character == u'-'; }

bool CheckImportDigits(QChar character) { return character >= u'0' && character <= u'9'; }

QString CorrectNumberText(const QString& text, int low, int high)
{
    if (text.trimmed().isEmpty()) return QStringLiteral("0");
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) return QStringLiteral("0");
    if (high < low) return text;
    if (value > high) return QString::number(high);
    if (value < low) return QString::number(low);
    return text;
}

const KeyDialogModel QAKeyModel = {
    .className = "T_frmParaSet_QA",
    .ribbon = false,
    .pplFirst = false,
    .wideDensityReplies = {QStringLiteral("zpl")},
    // TSPL, ZPL, and any other language like EPL.
    .protocolRows = {{1, 15, 7}, {2, 30, 15}, {3, 30, 15}},
    .tearOffLimitByType = true,
    .protocolFixedByType = false,
    .addressRange = false,
};

const KeyDialogModel QBKeyModel = {
    .className = "T_frmParaSet_QB",
    .ribbon = true,
    .pplFirst = true,
    .wideDensityReplies = {QStringLiteral("zpl"), QStringLiteral("epl")},
    // TSPL, ZPL, EPL.
    .protocolRows = {{1, 15, 7}, {2, 30, 15}, {3, 15, 7}},
    .tearOffLimitByType = false,
    .protocolFixedByType = true,
    .addressRange = true,
};

const QStringList KeyPaperModeKeys = {QStringLiteral("_PaperType_Label"), QStringLiteral("_PaperType_BlackMark"),
                                      QStringLiteral("_PaperType_Receipt")};
const QStringList KeyPrintModeKeys = {QStringLiteral("FormParaSet_QB_cmbPrintMode_Item1"),
                                      QStringLiteral("FormParaSet_QB_cmbPrintMode_Item2"),
                                      QStringLiteral("FormParaSet_QB_cmbPrintMode_Item3")};
const QStringList KeyOffOnKeys = {QStringLiteral("_Off"), QStringLiteral("_On")};
const QStringList KeyDisableEnableKeys = {QStringLiteral("_Disable"), QStringLiteral("_Enable")};
const QStringList KeyPrintTypeKeys = {QStringLiteral("_PrintType1"), QStringLiteral("_PrintType2")};
const QStringList KeySensorKeys = {QStringLiteral("FormParaSet_QA_SST_1"), QStringLiteral("FormParaSet_QA_SST_2")};

KeySetting* KeySettings::Find(const QString& control)
{
    for (KeySetting& setting : settings)
        if (setting.control == control) return &setting;
    return nullptr;
}

const KeySetting* KeySettings::Find(const QString& control) const
{
    return const_cast<KeySettings*>(this)->Find(control);
}

namespace {

QString Quoted(const QString& name) { return u'"' + name + u'"'; }

QString EnglishText(const QString& key)
{
    const QString text = ReadIniValue(LanguageFileName, QStringLiteral("1033"), key);
    return text.isEmpty() ? key : text;
}

QStringList EnglishTexts(const QStringList& keys)
{
    QStringList texts;
    for (const QString& key : keys) texts.append(EnglishText(key));
    return texts;
}

ChoiceBox Unselected(const QStringList& items)
{
    ChoiceBox box;
    box.items = items;
    return box;
}

KeySetting List(const char* control, const char* name, const QStringList& items)
{
    KeySetting setting;
    setting.control = QString::fromLatin1(control);
    setting.name = QString::fromLatin1(name);
    setting.box = Unselected(items);
    return setting;
}

KeySetting Group(const char* control, const char* name, const QStringList& keys, bool onOff)
{
    KeySetting setting = List(control, name, EnglishTexts(keys));
    setting.kind = KeySettingKind::Group;
    setting.onOff = onOff;
    return setting;
}

KeySetting Edit(const char* control, const char* name, KeySettingKind kind, int maxLength, bool (*filter)(QChar))
{
    KeySetting setting;
    setting.control = QString::fromLatin1(control);
    setting.name = QString::fromLatin1(name);
    setting.kind = kind;
    setting.maxLength = maxLength;
    setting.filter = filter;
    return setting;
}

// Replies are bytes; texts shown in edits are those bytes in the ANSI code page, so a value
// that goes back unchanged is the same bytes again.
QString PrinterText(const QString& reply) { return CodePageToText(reply.toLatin1(), AnsiCodePage()); }

QString Read(const char* key) { return KeyGetVal(QString::fromLatin1(key)); }

void Send(const char* key, const QString& value) { KeySetValLower(QString::fromLatin1(key), value); }

// Keyword choice: a known word selects its entry, another non-empty reply the first entry, an
// empty reply leaves the selection as it is.
void SelectKeyword(ChoiceBox& box, const QString& reply, int listNumber)
{
    QByteArray unused;
    KeywordChoice(box, reply, -1, unused, listNumber);
}

// The keyword of a list entry; nothing is sent for a list without a selection.
void SendKeyword(const char* key, const ChoiceBox& box, int listNumber)
{
    const QStringList words = KeywordList(listNumber);
    if (box.itemIndex >= 0 && box.itemIndex < words.size()) Send(key, words[box.itemIndex]);
}

void SendText(const char* key, const ChoiceBox& box)
{
    if (box.itemIndex >= 0) Send(key, box.SelectedText());
}

// Two words by the position of a radio group; nothing without a selection.
void SendRadio(const char* key, const ChoiceBox& group, const char* word0, const char* word1)
{
    if (group.itemIndex == 0) Send(key, QString::fromLatin1(word0));
    if (group.itemIndex == 1) Send(key, QString::fromLatin1(word1));
}

// Four numbers with a dot between them (the printer may add one at the end); anything else
// leaves the text as it is.
void ApplyAddress(const QString& reply, QString& text)
{
    QStringList parts = reply.split(u'.');
    if (parts.size() == 5 && parts.last().isEmpty()) parts.removeLast();
    if (reply.size() <= 6 || parts.size() != 4) return;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3) return;
        for (QChar c : part)
            if (!c.isDigit()) return;
    }
    text = parts.join(u'.');
}

// The address value only with all four octets filled.
void WriteAddress(const char* key, const QString& text)
{
    const QStringList octets = text.split(u'.');
    if (octets.size() != 4) return;
    QString value;
    for (const QString& octet : octets) {
        if (octet.trimmed().isEmpty()) return;
        value += octet + u'.';
    }
    Send(key, value);
}

void FillCodePages(ChoiceBox& box, int list)
{
    box.Clear();
    if (list == 1)
        FillK1(box);
    else if (list == 2)
        FillK2(box);
    else
        FillK3(box);
}

QStringList Numbers(int first, int last)
{
    QStringList entries;
    for (int value = first; value <= last; ++value) entries.append(QString::number(value));
    return entries;
}

}  // namespace

// ---- QA and QB ----

KeySettings NewKeyFrameSettings(const KeyDialogModel& model, const QString& printerType)
{
    KeySettings result;
    result.model = &model;
    if (model.tearOffLimitByType)
        result.tearOffLimit = TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("IsTealOff90")))
                                  ? QStringLiteral("90")
                                  : QStringLiteral("120");
    result.languageHidden = TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("OnlyChinese")));

    QStringList protocols = {QStringLiteral("TSPL"), QStringLiteral("ZPL")};
    const QString configured = ParameterSetValue(QStringLiteral("QBParaSetProList"));
    if (!configured.isEmpty()) {
        protocols.clear();
        for (const QString& name : configured.split(u','))
            if (!name.trimmed().isEmpty()) protocols.append(name.trimmed());
    }
    if (TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("HaveEPL"))))
        protocols.append(QStringLiteral("EPL"));

    ChoiceBox speeds;
    FillSpeeds(speeds, printerType);
    const bool addressDigits = model.addressRange;
    auto& list = result.settings;
    list.push_back(List("cmbProtocol", "Protocol", protocols));
    list.back().readOnly = model.protocolFixedByType &&
                           TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("ProtocolDisable")));
    list.push_back(List("cmbDensity", "Density", {}));
    list.push_back(List("cmbHeatAdj", "HeatAdj", SignedAdjustmentEntries));
    list.push_back(List("cmbPrintSpeed", "PrintSpeed", speeds.items));
    list.back().box.itemIndex = speeds.itemIndex;
    list.push_back(List("cmbJudgePaperMode", "JudgePaperMode", EnglishTexts(KeyPaperModeKeys)));
    list.push_back(List("cmbPrintMode", "PrintMode", EnglishTexts(KeyPrintModeKeys)));
    list.push_back(Edit("txtTearOff", "TearOff", KeySettingKind::Number, 4, CheckImportSigned));
    list.back().low = -KeyTearOffLimit(result);
    list.back().high = KeyTearOffLimit(result);
    list.push_back(List("cmbCodepage", "Codepage", {}));
    list.push_back(Edit("txtBTName", "BTName", KeySettingKind::Text, 10, CheckImportBTN));
    list.push_back(Edit("txtBTPWD", "BTPWD", KeySettingKind::Text, 4, CheckImportBTP));
    list.push_back(List("cmbDHCP", "DHCP", {QStringLiteral("ON"), QStringLiteral("OFF")}));
    for (const char* stem : {"txtIP", "txtSubnet", "txtGateway"}) {
        list.push_back(Edit(stem, stem + 3, KeySettingKind::Address, 3, addressDigits ? CheckImportDigits : CheckImportSigned));
        if (addressDigits) list.back().high = 255;
    }
    list.push_back(List("cmbBaudrate", "Baudrate",
                        {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                         QStringLiteral("57600"), QStringLiteral("115200")}));
    list.push_back(List("cmbDataBits", "DataBits", {QStringLiteral("7"), QStringLiteral("8")}));
    list.push_back(
        List("cmbParity", "Parity", {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")}));
    list.push_back(List("cmbStopBits", "StopBits", {QStringLiteral("1"), QStringLiteral("2")}));
    list.push_back(Group("RadioGroup1", "SensorSelect", KeySensorKeys, false));
    list.push_back(Group("gpbAutoPosition", "AutoPosition", KeyOffOnKeys, true));
    if (model.ribbon) list.push_back(Group("gpbPrintType", "PrintType", KeyPrintTypeKeys, false));
    list.push_back(Group("gpbReprintWhenError", "ReprintWhenError", KeyDisableEnableKeys, true));
    list.push_back(Group("g5", "CoverCloseAction", KeyDisableEnableKeys, true));
    return result;
}

int KeyTearOffLimit(const KeySettings& settings) { return settings.tearOffLimit.toInt(); }

KeyReadResult ReadKeyFrameSettings(KeySettings& settings)
{
    if (!OpenPrinterPort()) return KeyReadResult::PortError;
    auto box = [&settings](const char* control) -> ChoiceBox& { return settings.Find(QLatin1String(control))->box; };

    const QString version = Read(Key_version);
    const bool versionAnswered = LastResult == 0;
    settings.coverCloseKey = version.left(4) == QLatin1String("1.00") ? QStringLiteral("platenin_locat")
                                                                      : QStringLiteral("platenin_enter_pause");
    const QString ppl = Read(Key_ppl);
    if (!versionAnswered && LastResult != 0) {
        ClosePrinterPort();
        return KeyReadResult::NoAnswer;
    }
    box("cmbDensity").Clear();
    FillNumbers(box("cmbDensity"), settings.model->wideDensityReplies.contains(ppl) ? 30 : 15);

    ReadKeyFrameValues(settings);
    ClosePrinterPort();
    return KeyReadResult::Done;
}

void ReadKeyFrameValues(KeySettings& settings)
{
    auto box = [&settings](const char* control) -> ChoiceBox& { return settings.Find(QLatin1String(control))->box; };
    auto text = [&settings](const char* control) -> QString& { return settings.Find(QLatin1String(control))->text; };
    if (!Read(Key_bt_mac).isEmpty()) {
        QString name = PrinterText(Read(Key_bt_name));
        // The printer adds "-" and four characters to the name it was given.
        if (name.size() >= 6 && name.at(name.size() - 5) == u'-') name.chop(5);
        text("txtBTName") = name;
        text("txtBTPWD") = PrinterText(Read(Key_bt_pwd));
    }
    box("gpbAutoPosition").itemIndex = Read(Key_media_power_up) == QLatin1String("none") ? 0 : 1;
    if (settings.Find(QStringLiteral("gpbPrintType")))
        box("gpbPrintType").itemIndex = Read(Key_sw_ribbon) == QLatin1String("on") ? 1 : 0;
    box("gpbReprintWhenError").itemIndex = Read(Key_reprint_after_error) == QLatin1String("on") ? 1 : 0;
    SelectKeyword(box("cmbJudgePaperMode"), Read(Key_media_sensor), 1);
    SelectIgnoringCase(box("cmbDensity"), Read(Key_density));
    SelectKeyword(box("cmbDHCP"), Read(Key_eth_dhcp), 0);
    ApplyAddress(Read(Key_eth_ip), text("txtIP"));
    ApplyAddress(Read(Key_eth_mask), text("txtSubnet"));
    ApplyAddress(Read(Key_eth_gateway), text("txtGateway"));
    SelectIgnoringCase(box("cmbHeatAdj"), Read(Key_heat_adj));
    SelectIgnoringCase(box("cmbPrintSpeed"), Read(Key_speed));

    settings.reportedProtocol = Read(Key_ppl);
    if (settings.reportedProtocol == QLatin1String("tsc")) settings.reportedProtocol = QStringLiteral("tspl");
    ChoiceBox& protocols = box("cmbProtocol");
    SelectIgnoringCase(protocols, settings.reportedProtocol);
    const QString protocol = protocols.SelectedText();
    FillCodePages(box("cmbCodepage"),
                  protocol.compare(QLatin1String("TSPL"), Qt::CaseInsensitive) == 0  ? 1
                  : protocol.compare(QLatin1String("ZPL"), Qt::CaseInsensitive) == 0 ? 2
                                                                                     : 3);
    settings.reportedCodePage = Read(Key_code_page);
    ChoiceBox& codePages = box("cmbCodepage");
    SelectByBracketValue(codePages, settings.reportedCodePage);

    SelectIgnoringCase(box("cmbBaudrate"), Read(Key_com_baud));
    SelectIgnoringCase(box("cmbDataBits"), Read(Key_com_wordlength));
    SelectIgnoringCase(box("cmbParity"), Read(Key_com_parity));
    SelectIgnoringCase(box("cmbStopBits"), Read(Key_com_stopbits));
    SelectKeyword(box("cmbPrintMode"), Read(Key_print_mode), 6);
    // A tear-off reply that is no number shows the value an empty edit gets.
    const QString tearOff = PrinterText(Read(Key_tear_off));
    bool number = false;
    tearOff.toInt(&number);
    text("txtTearOff") = number ? tearOff : QStringLiteral("0");
    box("RadioGroup1").itemIndex = Read(Key_sensor_select) == QLatin1String("reflective") ? 0 : 1;
    box("g5").itemIndex = KeyGetVal(Quoted(settings.coverCloseKey)) == QLatin1String("off") ? 0 : 1;
}

void ChangeKeyProtocol(KeySettings& settings)
{
    const std::vector<KeyDialogModel::ProtocolRow>& rows = settings.model->protocolRows;
    if (rows.empty()) return;
    const int index = settings.Find(QStringLiteral("cmbProtocol"))->box.itemIndex;
    const KeyDialogModel::ProtocolRow& row = index >= 0 && index < int(rows.size()) ? rows[index] : rows.back();
    ChoiceBox& density = settings.Find(QStringLiteral("cmbDensity"))->box;
    density.Clear();
    FillNumbers(density, row.densityTop);
    SelectExactly(density, QString::number(row.densitySelected));
    ChoiceBox& codePages = settings.Find(QStringLiteral("cmbCodepage"))->box;
    FillCodePages(codePages, row.codePageList);
    // Back on the language the printer runs, its own code page is selected again.
    static const char* const ReportedWords[] = {"", "tspl", "zpl", "epl"};
    if (settings.reportedProtocol.compare(QLatin1String(ReportedWords[row.codePageList]), Qt::CaseInsensitive) == 0)
        SelectByBracketValue(codePages, settings.reportedCodePage);
}

void ChangeKeyPaperMode(KeySettings& settings)
{
    settings.Find(QStringLiteral("RadioGroup1"))->box.itemIndex =
        settings.Find(QStringLiteral("cmbJudgePaperMode"))->box.itemIndex == 0 ? 1 : 0;
}

bool WriteKeyFrameSettings(const KeySettings& settings)
{
    auto box = [&settings](const char* control) -> const ChoiceBox& {
        return settings.Find(QLatin1String(control))->box;
    };
    auto text = [&settings](const char* control) -> const QString& {
        return settings.Find(QLatin1String(control))->text;
    };
    if (text("txtBTPWD").trimmed().size() != 4) return false;
    if (OpenPrinterPort()) {
        auto sendProtocol = [&] {
            const ChoiceBox& protocols = box("cmbProtocol");
            if (protocols.itemIndex < 0) return;
            QString word = protocols.SelectedText();
            if (word.compare(QLatin1String("tspl"), Qt::CaseInsensitive) == 0) word = QStringLiteral("tsc");
            Send(Key_ppl, word);
        };
        if (settings.model->pplFirst) sendProtocol();
        KeySetVal(QString::fromLatin1(Key_bt_name), text("txtBTName"));
        Send(Key_bt_pwd, text("txtBTPWD"));
        SendRadio(Key_media_power_up, box("gpbAutoPosition"), "none", "calibation");
        if (settings.Find(QStringLiteral("gpbPrintType"))) SendRadio(Key_sw_ribbon, box("gpbPrintType"), "off", "on");
        SendRadio(Key_reprint_after_error, box("gpbReprintWhenError"), "off", "on");
        QString codePage;
        if (BracketValue(box("cmbCodepage").SelectedText(), codePage)) Send(Key_code_page, codePage);
        SendKeyword(Key_media_sensor, box("cmbJudgePaperMode"), 1);
        SendText(Key_density, box("cmbDensity"));
        SendText(Key_eth_dhcp, box("cmbDHCP"));
        if (box("cmbDHCP").SelectedText() == QLatin1String("OFF")) {
            WriteAddress(Key_eth_ip, text("txtIP"));
            WriteAddress(Key_eth_mask, text("txtSubnet"));
            WriteAddress(Key_eth_gateway, text("txtGateway"));
        }
        SendText(Key_heat_adj, box("cmbHeatAdj"));
        SendText(Key_speed, box("cmbPrintSpeed"));
        if (!settings.model->pplFirst) sendProtocol();
        SendText(Key_com_baud, box("cmbBaudrate"));
        SendText(Key_com_wordlength, box("cmbDataBits"));
        SendText(Key_com_parity, box("cmbParity"));
        SendText(Key_com_stopbits, box("cmbStopBits"));
        SendRadio(Key_sensor_select, box("RadioGroup1"), "reflective", "transmissive");
        SendRadio(qPrintable(Quoted(settings.coverCloseKey)), box("g5"), "off", "on");
        SendKeyword(Key_print_mode, box("cmbPrintMode"), 6);
        Send(Key_tear_off, text("txtTearOff"));
        ClosePrinterPort();
        KeyDo(QString::fromLatin1(Key_reset_printer));
    }
    return true;
}

// ---- K31P ----

namespace {

constexpr int CutterLimit = 99;

// The byte settings in reading and writing order: key number, control, and what the byte is on
// the wire (the position in the list, or for the speed the entry as a number).
struct ByteSetting {
    uint16_t number;
    const char* control;
    int firstValue;  // the value of the first entry; -1: the value is the position
};

const ByteSetting ByteSettings[] = {
    {KeyNumberDensity, "cmbDensity", -1},
    {KeyNumberPrintSpeed, "cmbPrintSpeed", 5},
    {KeyNumberBaudRate, "cmbBaudRate", -1},
    {KeyNumberBuzzerVolume, "cmbBuzzerSound", -1},
    {KeyNumberBacklight, "cmbBackLight", -1},
};

}  // namespace

uint16_t CutterPositionToWire(int position)
{
    return static_cast<uint16_t>(position >= 0 ? position : position - 1);
}

int CutterPositionFromWire(uint16_t stored) { return stored <= 99 ? stored : int(stored) - 65535; }

KeySettings NewK31PSettings()
{
    KeySettings result;
    auto first = [](KeySetting setting) {
        setting.box.SelectFirst();
        return setting;
    };
    result.settings = {
        first(List("cmbDensity", "Density", Numbers(0, 15))),
        first(List("cmbPrintSpeed", "PrintSpeed", Numbers(5, 10))),
        first(List("cmbBaudRate", "BaudRate",
                   {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                    QStringLiteral("57600"), QStringLiteral("115200")})),
        first(List("cmbBuzzerSound", "BuzzerSound", Numbers(0, 3))),
        first(List("cmbBackLight", "BackLight", Numbers(0, 3))),
    };
    // Three characters, so that the whole range down to -99 can be typed.
    KeySetting cutter = Edit("txtPrintToStop", "PrintToStop", KeySettingKind::Number, 3, CheckImportSigned);
    cutter.low = -CutterLimit;
    cutter.high = CutterLimit;
    cutter.text = QStringLiteral("0");
    result.settings.push_back(cutter);
    return result;
}

bool ReadK31PSettings(KeySettings& settings)
{
    if (!OpenPrinterPort()) return false;
    // A read that fails or brings no byte ends the reading: the settings stay unknown.
    for (const ByteSetting& byte : ByteSettings) {
        uint8_t value = 0;
        if (KeyGetByte(KeyFrameKind, byte.number, value) <= 0) {
            ShowReadError();
            return false;
        }
        ChoiceBox& box = settings.Find(QLatin1String(byte.control))->box;
        const int index = byte.firstValue < 0 ? value : value - byte.firstValue;
        // A byte no entry stands for leaves the control at its default.
        if (index >= 0 && index < box.Count()) box.itemIndex = index;
    }
    int16_t word = 0;
    if (KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, word) <= 0) {
        ShowReadError();
        return false;
    }
    const int position = CutterPositionFromWire(static_cast<uint16_t>(word));
    if (position >= -CutterLimit && position <= CutterLimit)
        settings.Find(QStringLiteral("txtPrintToStop"))->text = QString::number(position);
    return true;
}

void WriteK31PSettings(const KeySettings& settings)
{
    if (OpenPrinterPort()) {
        for (const ByteSetting& byte : ByteSettings) {
            const ChoiceBox& box = settings.Find(QLatin1String(byte.control))->box;
            const int value = byte.firstValue < 0 ? box.itemIndex : box.SelectedText().toInt();
            KeySetByte(KeyFrameKind, byte.number, static_cast<uint8_t>(value));
        }
        const int position =
            std::clamp(settings.Find(QStringLiteral("txtPrintToStop"))->text.toInt(), -CutterLimit, CutterLimit);
        KeySetWord(KeyFrameKind, KeyNumberCutterOffset, static_cast<int16_t>(CutterPositionToWire(position)));
    }
    // The restart goes out whatever happened to the writes: frames have no acknowledgement.
    KeyFrameDo(QString::fromLatin1(Key_reset_printer));
}
