#include "KeySettings.h"

#include <QCoreApplication>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <algorithm>
#include <cstring>

#include "BlockFields.h"
#include "CMD_Key.h"
#include "CodePageText.h"
#include "IniTexts.h"
#include "PortLock.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "ValueLists.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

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
    // The block dialogs' range rule; what is no number at all becomes "0" here.
    QString corrected = text;
    return CorrectRange(corrected, low, high) == RangeOutcome::NotANumber ? QStringLiteral("0") : corrected;
}

namespace {

// One octet as it may stand in an address: 1 to 3 digits, at most 255.
bool IsOctet(const QString& text)
{
    if (text.isEmpty() || text.size() > 3) return false;
    for (const QChar c : text)
        if (!CheckImportDigits(c)) return false;
    int value = 0;
    return ParseInteger(text, value) && value <= AddressOctetMaximum;
}

}  // namespace

bool IsAddressText(const QString& text)
{
    const QStringList octets = text.split(u'.');
    return octets.size() == 4 && std::all_of(octets.begin(), octets.end(), IsOctet);
}

bool HasValue(const KeySetting& setting)
{
    switch (setting.kind) {
        case KeySettingKind::List:
        case KeySettingKind::Group:
            return setting.box.itemIndex >= 0 && setting.box.itemIndex < setting.box.Count();
        case KeySettingKind::Address:
            // Four octet edits: the value is there once any of them holds something.
            return !QString(setting.text).remove(u'.').trimmed().isEmpty();
        case KeySettingKind::Text:
        case KeySettingKind::Number:
            break;
    }
    return !setting.text.isEmpty();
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

const KeySetting& KeySettings::Require(const QString& control) const
{
    if (const KeySetting* setting = Find(control)) return *setting;
    qWarning("Key settings: this printer type has no setting %s", qUtf8Printable(control));
    missing_ = KeySetting();
    missing_.control = control;
    return missing_;
}

KeySetting& KeySettings::Require(const QString& control)
{
    return const_cast<KeySetting&>(std::as_const(*this).Require(control));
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

// Which settings a Set sends. The window's Set sends every setting that holds a value and goes
// on after a failed write, as it always has; a command line sends only the settings it names and
// nothing after a write that failed.
struct KeyWriter {
    const QStringList* named = nullptr;  // controls; none: every setting
    bool failed = false;

    bool Wants(const char* control) const { return !named || named->contains(QLatin1String(control)); }
    void Put(const char* key, const QString& value, bool lower = true)
    {
        if (failed && named) return;
        const QString name = QString::fromLatin1(key);
        if ((lower ? KeySetValLower(name, value) : KeySetVal(name, value)) != 0) failed = true;
    }
};

// The widest tear-off range of these printers; a type's narrower limit applies to what the user
// types, never to what the printer reported.
constexpr int TearOffWidestLimit = 120;

// ---- Replies to settings: a reply the setting cannot show leaves it without a value ----

void Choose(KeySetting& setting, int index) { setting.box.Select(index); }

// The entry equal to the reply ignoring case.
void ReadEntry(KeySetting& setting, const QString& reply)
{
    int index = -1;
    for (int i = 0; i < setting.box.Count() && index < 0 && !reply.isEmpty(); ++i)
        if (setting.box.items[i].compare(reply, Qt::CaseInsensitive) == 0) index = i;
    Choose(setting, index);
}

// The entry at the position of the reply among the printer's words (exact).
void ReadWord(KeySetting& setting, const QString& reply, const QStringList& words)
{
    Choose(setting, reply.isEmpty() ? -1 : static_cast<int>(words.indexOf(reply)));
}

void ReadEdit(KeySetting& setting, const QString& value, bool valid) { setting.text = valid ? value : QString(); }

// A whole number written as the printer writes one: an optional "-", digits, no blanks.
bool IsPlainNumber(const QString& text, int low, int high)
{
    int value = 0;
    return ParseInteger(text, value) && QString::number(value) == text && value >= low && value <= high;
}

bool IsNameReply(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"';
    });
}

bool IsPinReply(const QString& pin) { return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), CheckImportBTP); }

// Four octets with a dot between them (the printer may add one at the end).
void ReadAddress(KeySetting& setting, const QString& reply)
{
    QString address = reply;
    if (address.endsWith(u'.')) address.chop(1);
    ReadEdit(setting, address, IsAddressText(address));
}

// ---- Settings to setval: only what holds a value ----

// The keyword of a list entry.
void SendKeyword(KeyWriter& writer, const char* key, const KeySetting& setting, int listNumber)
{
    const QStringList words = KeywordList(listNumber);
    if (writer.Wants(qPrintable(setting.control)) && HasValue(setting) && setting.box.itemIndex < words.size())
        writer.Put(key, words[setting.box.itemIndex]);
}

void SendText(KeyWriter& writer, const char* key, const KeySetting& setting)
{
    if (writer.Wants(qPrintable(setting.control)) && HasValue(setting)) writer.Put(key, setting.box.SelectedText());
}

// Two words by the position of a radio group.
void SendRadio(KeyWriter& writer, const char* key, const KeySetting& group, const char* word0, const char* word1)
{
    if (!writer.Wants(qPrintable(group.control))) return;
    if (group.box.itemIndex == 0) writer.Put(key, QString::fromLatin1(word0));
    if (group.box.itemIndex == 1) writer.Put(key, QString::fromLatin1(word1));
}

// The address value with a dot after every octet; nothing unless all four are octets.
void WriteAddress(KeyWriter& writer, const char* key, const KeySetting& setting)
{
    if (!writer.Wants(qPrintable(setting.control)) || !IsAddressText(setting.text)) return;
    writer.Put(key, setting.text + u'.');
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
    box.itemIndex = -1;
}

// The entry whose bracket value is the reported code page; none for any other reply.
void SelectReportedCodePage(ChoiceBox& box, const QString& reported)
{
    int index = -1;
    for (int i = 0; i < box.Count() && index < 0 && !reported.isEmpty(); ++i) {
        QString value;
        if (BracketValue(box.items[i], value) && value == reported) index = i;
    }
    box.Select(index);
}

QStringList Numbers(int first, int last)
{
    QStringList entries;
    for (int value = first; value <= last; ++value) entries.append(QString::number(value));
    return entries;
}

}  // namespace

// ---- QA and QB ----

KeySettings NewTextKeySettings(const KeyDialogModel& model, const QString& printerType)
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
    auto& list = result.settings;
    list.push_back(List("cmbProtocol", "Protocol", protocols));
    list.back().readOnly = model.protocolFixedByType &&
                           TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("ProtocolDisable")));
    list.push_back(List("cmbDensity", "Density", {}));
    list.push_back(List("cmbHeatAdj", "HeatAdj", SignedAdjustmentEntries));
    list.push_back(List("cmbPrintSpeed", "PrintSpeed", speeds.items));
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
        list.push_back(Edit(stem, stem + 3, KeySettingKind::Address, 3, CheckImportDigits));
        list.back().high = AddressOctetMaximum;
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

// ---- Where a text-key read's getvals go ----

namespace {

// The printer, or a recording of its replies made on another thread.
class KeyReplySource {
public:
    virtual ~KeyReplySource() = default;
    virtual bool Open() = 0;
    // Leaves the code of the read in LastResult.
    virtual QString Get(const QString& key) = 0;
    QString Get(const char* key) { return Get(QString::fromLatin1(key)); }
    virtual void Close() = 0;
};

class PrinterReplies : public KeyReplySource {
public:
    bool Open() override { return OpenPrinterPort(); }
    QString Get(const QString& key) override { return KeyGetVal(key); }
    using KeyReplySource::Get;
    void Close() override { ClosePrinterPort(); }
};

// The keys the reading of a setting asks, besides the version and the language, which every
// reading asks first (they decide the density entries, the code-page list and the cover key).
struct SettingKeys {
    const char* control;
    std::vector<const char*> keys;
};

const std::vector<SettingKeys>& TextSettingKeys()
{
    static const std::vector<SettingKeys> table = {
        {"txtBTName", {Key_bt_mac, Key_bt_name}},
        {"txtBTPWD", {Key_bt_mac, Key_bt_pwd}},
        {"gpbAutoPosition", {Key_media_power_up}},
        {"gpbPrintType", {Key_sw_ribbon}},
        {"gpbReprintWhenError", {Key_reprint_after_error}},
        {"cmbJudgePaperMode", {Key_media_sensor}},
        {"cmbDensity", {Key_density}},
        {"cmbDHCP", {Key_eth_dhcp}},
        {"txtIP", {Key_eth_ip}},
        {"txtSubnet", {Key_eth_mask}},
        {"txtGateway", {Key_eth_gateway}},
        {"cmbHeatAdj", {Key_heat_adj}},
        {"cmbPrintSpeed", {Key_speed}},
        {"cmbProtocol", {}},
        {"cmbCodepage", {Key_code_page}},
        {"cmbBaudrate", {Key_com_baud}},
        {"cmbDataBits", {Key_com_wordlength}},
        {"cmbParity", {Key_com_parity}},
        {"cmbStopBits", {Key_com_stopbits}},
        {"cmbPrintMode", {Key_print_mode}},
        {"txtTearOff", {Key_tear_off}},
        {"RadioGroup1", {Key_sensor_select}},
        {"g5", {Key_platenin_locat, Key_platenin_enter_pause}},
    };
    return table;
}

// Asks the printer only the keys of some settings: any other key reads as not answered, so its
// setting stays unread, and costs no request.
class NamedReplies : public PrinterReplies {
public:
    explicit NamedReplies(const QStringList& controls)
    {
        keys_ << QString::fromLatin1(Key_version) << QString::fromLatin1(Key_ppl);
        for (const SettingKeys& entry : TextSettingKeys())
            if (controls.contains(QLatin1String(entry.control)))
                for (const char* key : entry.keys) keys_ << QString::fromLatin1(key);
    }
    QString Get(const QString& key) override
    {
        if (keys_.contains(key)) return PrinterReplies::Get(key);
        LastResult = kNotAsked;
        return {};
    }
    using KeyReplySource::Get;

private:
    static constexpr int32_t kNotAsked = -1;
    QStringList keys_;
};

// Asks the printer and keeps every reply; shows nothing, so it runs off the window thread.
class RecordingReplies : public KeyReplySource {
public:
    explicit RecordingReplies(KeyReplies& replies) : replies_(replies) {}
    bool Open() override
    {
        replies_.opened = OpenPrinterPortSilently(replies_.openResult);
        return replies_.opened;
    }
    QString Get(const QString& key) override
    {
        const QString reply = KeyGetVal(key);
        replies_.entries.push_back({key, reply, LastResult.load()});
        return reply;
    }
    using KeyReplySource::Get;
    void Close() override { ClosePrinterPort(); }

private:
    KeyReplies& replies_;
};

// Gives back what a recording kept, in its order; a failed open is shown now, on the window
// thread. A request the recording did not make (never, for the same model) reads as not answered.
class RecordedReplies : public KeyReplySource {
public:
    explicit RecordedReplies(const KeyReplies& replies) : replies_(replies) {}
    bool Open() override
    {
        LastResult = replies_.openResult;
        if (!replies_.opened) ShowOpenError(replies_.openResult);
        return replies_.opened;
    }
    QString Get(const QString& key) override
    {
        if (next_ >= replies_.entries.size() || replies_.entries[next_].key != key) {
            LastResult = kRecordedReplyMissing;
            return {};
        }
        const KeyReplies::Entry& entry = replies_.entries[next_++];
        LastResult = entry.result;
        return entry.reply;
    }
    using KeyReplySource::Get;
    void Close() override {}

private:
    static constexpr int32_t kRecordedReplyMissing = -1;
    const KeyReplies& replies_;
    size_t next_ = 0;
};

void ReadTextKeyValuesFrom(KeyReplySource& source, KeySettings& settings)
{
    auto setting = [&settings](const char* control) -> KeySetting& {
        return settings.Require(QLatin1String(control));
    };
    // Without a Bluetooth address the printer has told nothing about Bluetooth.
    QString name;
    QString pin;
    if (!source.Get(Key_bt_mac).isEmpty()) {
        name = PrinterText(source.Get(Key_bt_name));
        // The printer adds "-" and four characters to the name it was given.
        if (name.size() >= 6 && name.at(name.size() - 5) == u'-') name.chop(5);
        pin = PrinterText(source.Get(Key_bt_pwd));
    }
    ReadEdit(setting("txtBTName"), name, IsNameReply(name));
    ReadEdit(setting("txtBTPWD"), pin, IsPinReply(pin));

    ReadWord(setting("gpbAutoPosition"), source.Get(Key_media_power_up), {QStringLiteral("none"), QStringLiteral("calibation")});
    if (settings.Find(QStringLiteral("gpbPrintType")))
        ReadWord(setting("gpbPrintType"), source.Get(Key_sw_ribbon), {QStringLiteral("off"), QStringLiteral("on")});
    ReadWord(setting("gpbReprintWhenError"), source.Get(Key_reprint_after_error), {QStringLiteral("off"), QStringLiteral("on")});
    ReadWord(setting("cmbJudgePaperMode"), source.Get(Key_media_sensor), KeywordList(1));
    ReadEntry(setting("cmbDensity"), source.Get(Key_density));
    ReadWord(setting("cmbDHCP"), source.Get(Key_eth_dhcp), KeywordList(0));
    ReadAddress(setting("txtIP"), source.Get(Key_eth_ip));
    ReadAddress(setting("txtSubnet"), source.Get(Key_eth_mask));
    ReadAddress(setting("txtGateway"), source.Get(Key_eth_gateway));
    ReadEntry(setting("cmbHeatAdj"), source.Get(Key_heat_adj));
    ReadEntry(setting("cmbPrintSpeed"), source.Get(Key_speed));

    settings.reportedProtocol = source.Get(Key_ppl);
    if (settings.reportedProtocol == QLatin1String("tsc")) settings.reportedProtocol = QStringLiteral("tspl");
    KeySetting& protocols = setting("cmbProtocol");
    ReadEntry(protocols, settings.reportedProtocol);
    const QString protocol = protocols.box.SelectedText();
    FillCodePages(setting("cmbCodepage").box,
                  protocol.compare(QLatin1String("TSPL"), Qt::CaseInsensitive) == 0  ? 1
                  : protocol.compare(QLatin1String("ZPL"), Qt::CaseInsensitive) == 0 ? 2
                                                                                     : 3);
    settings.reportedCodePage = source.Get(Key_code_page);
    SelectReportedCodePage(setting("cmbCodepage").box, settings.reportedCodePage);

    ReadEntry(setting("cmbBaudrate"), source.Get(Key_com_baud));
    ReadEntry(setting("cmbDataBits"), source.Get(Key_com_wordlength));
    ReadEntry(setting("cmbParity"), source.Get(Key_com_parity));
    ReadEntry(setting("cmbStopBits"), source.Get(Key_com_stopbits));
    ReadWord(setting("cmbPrintMode"), source.Get(Key_print_mode), KeywordList(6));
    const QString tearOff = PrinterText(source.Get(Key_tear_off));
    ReadEdit(setting("txtTearOff"), tearOff, IsPlainNumber(tearOff, -TearOffWidestLimit, TearOffWidestLimit));
    ReadWord(setting("RadioGroup1"), source.Get(Key_sensor_select), {QStringLiteral("reflective"), QStringLiteral("transmissive")});
    ReadWord(setting("g5"), source.Get(Quoted(settings.coverCloseKey)), {QStringLiteral("off"), QStringLiteral("on")});
}

KeyReadResult ReadTextKeySettingsFrom(KeyReplySource& source, KeySettings& settings)
{
    if (!source.Open()) return KeyReadResult::PortError;
    const QString version = source.Get(Key_version);
    const bool versionAnswered = LastResult == 0;
    settings.coverCloseKey = version.left(4) == QLatin1String("1.00") ? QStringLiteral("platenin_locat")
                                                                      : QStringLiteral("platenin_enter_pause");
    const QString ppl = source.Get(Key_ppl);
    if (!versionAnswered && LastResult != 0) {
        source.Close();
        return KeyReadResult::NoAnswer;
    }
    ChoiceBox& density = settings.Require(QStringLiteral("cmbDensity")).box;
    density.Clear();
    FillNumbers(density, settings.model->wideDensityReplies.contains(ppl) ? 30 : 15);
    density.itemIndex = -1;

    ReadTextKeyValuesFrom(source, settings);
    source.Close();
    return KeyReadResult::Done;
}

}  // namespace

KeyReadResult ReadTextKeySettings(KeySettings& settings)
{
    PrinterReplies printer;
    return ReadTextKeySettingsFrom(printer, settings);
}

KeyReadResult ReadNamedTextKeySettings(KeySettings& settings, const QStringList& controls)
{
    NamedReplies printer(controls);
    return ReadTextKeySettingsFrom(printer, settings);
}

QStringList TextKeyControlsToRead(const QStringList& named)
{
    QStringList controls = named;
    // The dialog sends an address only with DHCP off: its check needs DHCP as the printer has it.
    for (const char* address : {"txtIP", "txtSubnet", "txtGateway"})
        if (named.contains(QLatin1String(address)) && !controls.contains(QStringLiteral("cmbDHCP")))
            controls.append(QStringLiteral("cmbDHCP"));
    return controls;
}

void ReadTextKeyValues(KeySettings& settings)
{
    PrinterReplies printer;
    ReadTextKeyValuesFrom(printer, settings);
}

KeyReadResult ReadTextKeySettings(KeySettings& settings, const KeyReplies& replies)
{
    RecordedReplies recorded(replies);
    return ReadTextKeySettingsFrom(recorded, settings);
}

namespace {

struct ReadAhead {
    std::mutex mutex;
    const KeyDialogModel* model = nullptr;
    std::future<KeyReplies> replies;
};

// The thread the reads run on, kept from the first read to the end of the application: a new
// thread took 0.2 to 2 ms to start, as long as the window's own work that the read hides, and
// the dialog's opening waited for it. Without an application object there is no end to tie it
// to, and each read gets a thread of its own.
class ReadAheadThread {
public:
    static ReadAheadThread& Instance()
    {
        static ReadAheadThread thread;
        return thread;
    }

    std::future<KeyReplies> Run(std::function<KeyReplies()> job)
    {
        if (!QCoreApplication::instance()) return std::async(std::launch::async, std::move(job));
        std::packaged_task<KeyReplies()> task(std::move(job));
        std::future<KeyReplies> replies = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!thread_.joinable()) {
                stopping_ = false;
                thread_ = std::thread([this] { Serve(); });
                qAddPostRoutine(&ReadAheadThread::StopInstance);
            }
            // One read at a time: the caller has waited for the one before.
            task_ = std::move(task);
        }
        wake_.notify_one();
        return replies;
    }

private:
    static void StopInstance() { Instance().Stop(); }

    // A read handed over before the stop still runs, so that nobody waits for it in vain.
    void Stop()
    {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            ending = std::move(thread_);
        }
        wake_.notify_one();
        if (ending.joinable()) ending.join();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || task_.valid(); });
            if (task_.valid()) {
                std::packaged_task<KeyReplies()> task = std::move(task_);
                lock.unlock();
                task();
                lock.lock();
                continue;
            }
            return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::packaged_task<KeyReplies()> task_;
    std::thread thread_;
    bool stopping_ = false;
};

ReadAhead& PendingReadAhead()
{
    static ReadAhead pending;
    return pending;
}

}  // namespace

void StartKeyReadAhead(const QString& dialogClass)
{
    const KeyDialogModel* model = nullptr;
    for (const KeyDialogModel* candidate : {&QAKeyModel, &QBKeyModel})
        if (dialogClass == QLatin1String(candidate->className)) model = candidate;
    if (!model) return;
    // The type list is read here, on the window thread: the thread only talks to the printer.
    const QString printerType = CurPrinterType;
    KeySettings scratch = NewTextKeySettings(*model, printerType);
    ReadAhead& pending = PendingReadAhead();
    std::lock_guard<std::mutex> lock(pending.mutex);
    if (pending.replies.valid()) pending.replies.wait();  // one read on the port at a time
    pending.model = model;
    pending.replies = ReadAheadThread::Instance().Run([scratch = std::move(scratch)]() mutable {
        // The read owns the printer ports until it ends: the window thread touching them
        // meanwhile is caught, not a mix-up of replies.
        PrinterPortLease lease;
        KeyReplies replies;
        RecordingReplies recording(replies);
        ReadTextKeySettingsFrom(recording, scratch);
        return replies;
    });
}

std::optional<KeyReplies> TakeKeyReadAhead(const KeyDialogModel& model)
{
    ReadAhead& pending = PendingReadAhead();
    std::lock_guard<std::mutex> lock(pending.mutex);
    if (!pending.replies.valid()) return std::nullopt;
    // Dialogs hold a copy of their model: its class names it. A read for another dialog ends
    // before this one asks the printer itself, so that the two never share the port.
    const bool ours = pending.model && std::strcmp(pending.model->className, model.className) == 0;
    pending.model = nullptr;
    KeyReplies replies = pending.replies.get();
    if (!ours) return std::nullopt;
    return replies;
}

void EndKeyReadAhead()
{
    ReadAhead& pending = PendingReadAhead();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.model = nullptr;
    if (pending.replies.valid()) pending.replies.get();
}

void ChangeKeyProtocol(KeySettings& settings)
{
    const std::vector<KeyDialogModel::ProtocolRow>& rows = settings.model->protocolRows;
    if (rows.empty()) return;
    const int index = settings.Require(QStringLiteral("cmbProtocol")).box.itemIndex;
    const KeyDialogModel::ProtocolRow& row = index >= 0 && index < int(rows.size()) ? rows[index] : rows.back();
    ChoiceBox& density = settings.Require(QStringLiteral("cmbDensity")).box;
    density.Clear();
    FillNumbers(density, row.densityTop);
    SelectExactly(density, QString::number(row.densitySelected));
    ChoiceBox& codePages = settings.Require(QStringLiteral("cmbCodepage")).box;
    FillCodePages(codePages, row.codePageList);
    // Back on the language the printer runs, its own code page is selected again; on another,
    // the first, unless the code page is hidden: what the user cannot see is never written.
    static const char* const ReportedWords[] = {"", "tspl", "zpl", "epl"};
    if (settings.reportedProtocol.compare(QLatin1String(ReportedWords[row.codePageList]), Qt::CaseInsensitive) == 0)
        SelectReportedCodePage(codePages, settings.reportedCodePage);
    else if (!settings.languageHidden)
        codePages.SelectFirst();
}

void ChangeKeyPaperMode(KeySettings& settings)
{
    const int paperMode = settings.Require(QStringLiteral("cmbJudgePaperMode")).box.itemIndex;
    if (paperMode >= 0) settings.Require(QStringLiteral("RadioGroup1")).box.itemIndex = paperMode == 0 ? 1 : 0;
}

namespace {

// The setvals of the dialog's Set in its order, on the port the caller has opened.
void SendTextKeySettings(const KeySettings& settings, KeyWriter& writer)
{
    auto setting = [&settings](const char* control) -> const KeySetting& {
        return settings.Require(QLatin1String(control));
    };
    auto sendProtocol = [&] {
        const KeySetting& protocols = setting("cmbProtocol");
        if (!writer.Wants("cmbProtocol") || !HasValue(protocols)) return;
        QString word = protocols.box.SelectedText();
        if (word.compare(QLatin1String("tspl"), Qt::CaseInsensitive) == 0) word = QStringLiteral("tsc");
        writer.Put(Key_ppl, word);
    };
    if (settings.model->pplFirst) sendProtocol();
    if (writer.Wants("txtBTName") && HasValue(setting("txtBTName"))) writer.Put(Key_bt_name, setting("txtBTName").text, false);
    if (writer.Wants("txtBTPWD") && HasValue(setting("txtBTPWD"))) writer.Put(Key_bt_pwd, setting("txtBTPWD").text);
    SendRadio(writer, Key_media_power_up, setting("gpbAutoPosition"), "none", "calibation");
    if (settings.Find(QStringLiteral("gpbPrintType"))) SendRadio(writer, Key_sw_ribbon, setting("gpbPrintType"), "off", "on");
    SendRadio(writer, Key_reprint_after_error, setting("gpbReprintWhenError"), "off", "on");
    QString codePage;
    if (writer.Wants("cmbCodepage") && HasValue(setting("cmbCodepage")) &&
        BracketValue(setting("cmbCodepage").box.SelectedText(), codePage))
        writer.Put(Key_code_page, codePage);
    SendKeyword(writer, Key_media_sensor, setting("cmbJudgePaperMode"), 1);
    SendText(writer, Key_density, setting("cmbDensity"));
    SendText(writer, Key_eth_dhcp, setting("cmbDHCP"));
    if (setting("cmbDHCP").box.SelectedText() == QLatin1String("OFF")) {
        WriteAddress(writer, Key_eth_ip, setting("txtIP"));
        WriteAddress(writer, Key_eth_mask, setting("txtSubnet"));
        WriteAddress(writer, Key_eth_gateway, setting("txtGateway"));
    }
    SendText(writer, Key_heat_adj, setting("cmbHeatAdj"));
    SendText(writer, Key_speed, setting("cmbPrintSpeed"));
    if (!settings.model->pplFirst) sendProtocol();
    SendText(writer, Key_com_baud, setting("cmbBaudrate"));
    SendText(writer, Key_com_wordlength, setting("cmbDataBits"));
    SendText(writer, Key_com_parity, setting("cmbParity"));
    SendText(writer, Key_com_stopbits, setting("cmbStopBits"));
    SendRadio(writer, Key_sensor_select, setting("RadioGroup1"), "reflective", "transmissive");
    SendRadio(writer, qPrintable(Quoted(settings.coverCloseKey)), setting("g5"), "off", "on");
    SendKeyword(writer, Key_print_mode, setting("cmbPrintMode"), 6);
    if (writer.Wants("txtTearOff") && HasValue(setting("txtTearOff"))) writer.Put(Key_tear_off, setting("txtTearOff").text);
}

const QStringList AddressControls = {QStringLiteral("txtIP"), QStringLiteral("txtSubnet"), QStringLiteral("txtGateway")};

}  // namespace

namespace {
// Another program holds the printer past the claim's wait: said once, as an open error, and
// nothing is asked.
template <typename Result>
Result RefusedAsClaimed()
{
    ShowOpenError(kPortClaimedElsewhere);
    if constexpr (!std::is_void_v<Result>) return Result{};
}
}  // namespace

bool WriteTextKeySettings(const KeySettings& settings)
{
    const ScopedPortClaim claim(CurPortString);  // the exchange's opens, all of them ours
    if (!claim.Claimed()) return RefusedAsClaimed<bool>();
    // The PIN is asked for only where one is to be written.
    const QString& pin = settings.Require(QStringLiteral("txtBTPWD")).text;
    if (!pin.isEmpty() && pin.trimmed().size() != 4) return false;
    if (OpenPrinterPort()) {
        KeyWriter writer;
        SendTextKeySettings(settings, writer);
        ClosePrinterPort();
        KeyDo(QString::fromLatin1(Key_reset_printer));
    }
    return true;
}

KeyWriteCheck CheckNamedTextKeySettings(const KeySettings& settings, const QStringList& controls)
{
    if (controls.contains(QStringLiteral("txtBTPWD")) &&
        settings.Require(QStringLiteral("txtBTPWD")).text.trimmed().size() != 4)
        return KeyWriteCheck::PinLength;
    const bool address = std::any_of(AddressControls.begin(), AddressControls.end(),
                                     [&controls](const QString& control) { return controls.contains(control); });
    // The dialog sends addresses only with DHCP off: one named while DHCP is on would go nowhere.
    if (address && settings.Require(QStringLiteral("cmbDHCP")).box.SelectedText() != QLatin1String("OFF"))
        return KeyWriteCheck::AddressNeedsStaticAddress;
    return KeyWriteCheck::Ok;
}

bool WriteNamedTextKeySettings(const KeySettings& settings, const QStringList& controls,
                               const std::function<void()>& beforeRestart)
{
    const ScopedPortClaim claim(CurPortString);  // the exchange's opens, all of them ours
    if (!claim.Claimed()) return RefusedAsClaimed<bool>();
    if (CheckNamedTextKeySettings(settings, controls) != KeyWriteCheck::Ok) return false;
    if (!OpenPrinterPort()) return false;
    KeyWriter writer{&controls};
    SendTextKeySettings(settings, writer);
    ClosePrinterPort();
    if (writer.failed) {
        ShowWriteError();
        return false;
    }
    if (beforeRestart) beforeRestart();
    if (KeyDo(QString::fromLatin1(Key_reset_printer)) != 0) {
        ShowWriteError();
        return false;
    }
    return true;
}

QStringList KeySettingsNotTaken(const KeySettings& written, const KeySettings& readBack, const QStringList& controls)
{
    QStringList untaken;
    for (const QString& control : controls) {
        const KeySetting* sent = written.Find(control);
        const KeySetting* held = readBack.Find(control);
        if (!sent || untaken.contains(control)) continue;
        bool same = held && HasValue(*held);
        if (same) switch (sent->kind) {
                case KeySettingKind::List:
                case KeySettingKind::Group:
                    same = sent->box.SelectedText() == held->box.SelectedText();
                    break;
                case KeySettingKind::Number: {
                    int a = 0;
                    int b = 0;
                    same = ParseInteger(sent->text, a) && ParseInteger(held->text, b) && a == b;
                    break;
                }
                case KeySettingKind::Address: {
                    // Octet by octet: "010" and "10" are one value.
                    const QStringList a = sent->text.split(u'.');
                    const QStringList b = held->text.split(u'.');
                    same = a.size() == b.size();
                    for (qsizetype i = 0; same && i < a.size(); ++i) same = a[i].toInt() == b[i].toInt();
                    break;
                }
                case KeySettingKind::Text:
                    same = sent->text == held->text;
                    break;
            }
        if (!same) untaken.append(control);
    }
    return untaken;
}

// ---- K31P ----

namespace {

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

// Nothing holds a value before the printer has answered.
void ClearValues(KeySettings& settings)
{
    for (KeySetting& setting : settings.settings) {
        setting.box.itemIndex = -1;
        setting.text.clear();
    }
}

}  // namespace

uint16_t CutterPositionToWire(int position)
{
    return static_cast<uint16_t>(position >= 0 ? position : position - 1);
}

int CutterPositionFromWire(uint16_t stored) { return stored <= 99 ? stored : int(stored) - 65535; }

KeySettings NewK31PSettings()
{
    KeySettings result;
    result.settings = {
        List("cmbDensity", "Density", Numbers(0, 15)),
        List("cmbPrintSpeed", "PrintSpeed", Numbers(5, 10)),
        List("cmbBaudRate", "BaudRate",
             {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
              QStringLiteral("57600"), QStringLiteral("115200")}),
        List("cmbBuzzerSound", "BuzzerSound", Numbers(0, 3)),
        List("cmbBackLight", "BackLight", Numbers(0, 3)),
    };
    // Three characters, so that the whole range down to -99 can be typed.
    KeySetting cutter = Edit("txtPrintToStop", "PrintToStop", KeySettingKind::Number, 3, CheckImportSigned);
    cutter.low = -CutterLimit;
    cutter.high = CutterLimit;
    result.settings.push_back(cutter);
    return result;
}

bool ReadK31PSettings(KeySettings& settings)
{
    // One claim over the whole exchange: its requests open and close the port one by one, and
    // no other program may come in between.
    const ScopedPortClaim claim(CurPortString);
    if (!claim.Claimed()) return RefusedAsClaimed<bool>();
    ClearValues(settings);
    if (!OpenPrinterPort()) return false;
    int asked = 0;
    int answered = 0;
    // A key that answers nothing is not read; a printer whose first two keys answer nothing
    // answers none, and a failed read ends the reading.
    auto failed = [&](int received) {
        ++asked;
        if (received > 0) ++answered;
        if (received >= 0 && (asked < 2 || answered > 0)) return false;
        ShowReadError();
        return true;
    };
    for (const ByteSetting& byte : ByteSettings) {
        uint8_t value = 0;
        const int received = KeyGetByte(KeyFrameKind, byte.number, value);
        if (failed(received)) return false;
        if (received < 1) continue;
        // A byte no entry stands for is not read.
        settings.Require(QLatin1String(byte.control)).box.Select(byte.firstValue < 0 ? value : value - byte.firstValue);
    }
    int16_t word = 0;
    const int received = KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, word);
    if (failed(received)) return false;
    // One byte of two is no position, nor is one outside -99 to 99.
    const int position = CutterPositionFromWire(static_cast<uint16_t>(word));
    if (received == 2 && position >= -CutterLimit && position <= CutterLimit)
        settings.Require(QStringLiteral("txtPrintToStop")).text = QString::number(position);
    return true;
}

namespace {

// The numbered-key writes of the dialog's Set on the port the caller has opened; named limits
// them to those controls, and then a failed write ends them. False when a write failed.
bool SendK31PSettings(const KeySettings& settings, const QStringList* named)
{
    const auto wanted = [named](const char* control) { return !named || named->contains(QLatin1String(control)); };
    bool failed = false;
    for (const ByteSetting& byte : ByteSettings) {
        const KeySetting& setting = settings.Require(QLatin1String(byte.control));
        if (!wanted(byte.control) || !HasValue(setting)) continue;
        const int value = byte.firstValue < 0 ? setting.box.itemIndex : setting.box.SelectedText().toInt();
        failed = KeySetByte(KeyFrameKind, byte.number, static_cast<uint8_t>(value)) != 0 || failed;
        if (failed && named) return false;
    }
    int position = 0;
    if (wanted("txtPrintToStop") && ParseInteger(settings.Require(QStringLiteral("txtPrintToStop")).text, position)) {
        position = std::clamp(position, -CutterLimit, CutterLimit);
        failed = KeySetWord(KeyFrameKind, KeyNumberCutterOffset, static_cast<int16_t>(CutterPositionToWire(position))) != 0 ||
                 failed;
    }
    return !failed;
}

}  // namespace

void WriteK31PSettings(const KeySettings& settings)
{
    const ScopedPortClaim claim(CurPortString);  // the exchange's opens, all of them ours
    if (!claim.Claimed()) return RefusedAsClaimed<void>();
    if (OpenPrinterPort()) SendK31PSettings(settings, nullptr);
    // The restart goes out whatever happened to the writes: frames have no acknowledgement.
    KeyFrameDo(QString::fromLatin1(Key_reset_printer));
}

bool WriteNamedK31PSettings(const KeySettings& settings, const QStringList& controls,
                            const std::function<void()>& beforeRestart)
{
    const ScopedPortClaim claim(CurPortString);  // the exchange's opens, all of them ours
    if (!claim.Claimed()) return RefusedAsClaimed<bool>();
    if (!OpenPrinterPort()) return false;
    const bool sent = SendK31PSettings(settings, &controls);
    ClosePrinterPort();
    if (!sent) {
        ShowWriteError();
        return false;
    }
    if (beforeRestart) beforeRestart();
    if (KeyFrameDo(QString::fromLatin1(Key_reset_printer)) != 0) {
        ShowWriteError();
        return false;
    }
    return true;
}
