// The key settings model against the virtual printer: a key whose reply is silent, empty,
// garbage, outside the setting's list or outside its range is not read. It holds no value,
// nothing is written for it after an unrelated change, and reading again gives what was read
// before. Then the K31P reading ends on a read error, and a short cutter reply is no position.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "Configuration.h"
#include "KeySettings.h"
#include "MemPrinter.h"
#include "Pause.h"
#include "PrinterBinding.h"
#include "ScratchProgramFolder.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

using virtualprinter::KeyFault;
using virtualprinter::Profile;

// The printer types of the test's printer-type table and what they are listed in.
const char* const TypeTable =
    "[ParameterSet]\r\n"
    "QA_ParameterSetting=,QA,QA90,\r\n"
    "QB_ParameterSetting=,QB,QBT,\r\n"
    "K31P_ParameterSetting=,K31P,\r\n"
    "OnlyChinese=,QA90,\r\n"
    "IsTealOff90=,QA90,\r\n"
    "ProtocolDisable=,QBT,\r\n"
    "HaveEPL=,QB,\r\n"
    "QBParaSetProList=TSPL,ZPL\r\n"
    "IPS9=,QA,QA90,\r\n"
    "IPS10=,QB,QBT,\r\n";

class KeySettingsOnPrinter : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(folder.Install());
        ASSERT_NO_FATAL_FAILURE(folder.WriteFile(QStringLiteral("files/PrinterTypeList_Label.ini"), TypeTable));
        SetPauseHook([](int) {});
        SetUiServices(&ui);
    }

    void TearDown() override
    {
        StopMemPrinter();
        ResetTestState();
    }

    void Start(const char* profileFile, const std::function<void(Profile&)>& adjust)
    {
        Profile profile;
        std::string error;
        ASSERT_TRUE(virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + profileFile, profile, error))
            << error;
        if (adjust) adjust(profile);
        CurProtocol = profile.language == "ZPL" ? ProtocolZpl : ProtocolTspl;
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "keysettings"));
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    // The settings as read; false when the reading failed.
    bool Read(KeySettings& settings, bool k31p)
    {
        if (k31p) {
            settings = NewK31PSettings();
            return ReadK31PSettings(settings);
        }
        settings = NewTextKeySettings(CurPrinterType.startsWith(u"QB") ? QBKeyModel : QAKeyModel, CurPrinterType);
        return ReadTextKeySettings(settings) == KeyReadResult::Done;
    }

    static void Write(const KeySettings& settings, bool k31p)
    {
        if (k31p)
            WriteK31PSettings(settings);
        else
            EXPECT_TRUE(WriteTextKeySettings(settings));
    }

    // The keys (or key numbers) written since the transcript was cleared, with their values.
    std::map<std::string, std::string> Written() const
    {
        std::map<std::string, std::string> written;
        for (const auto& entry : printer->transcript()) {
            if (entry.direction != virtualprinter::TranscriptEntry::Direction::In) continue;
            const std::string bytes(entry.bytes.begin(), entry.bytes.end());
            if (const size_t at = bytes.find("setval \""); at != std::string::npos) {
                const size_t end = bytes.find('"', at + 8);
                const size_t value = bytes.find('"', end + 1) + 1;
                written[bytes.substr(at + 8, end - at - 8)] = bytes.substr(value, bytes.find('"', value) - value);
            } else if (entry.kind == "setkey" && bytes.size() > 19) {
                const int number = static_cast<uint8_t>(bytes[16]) | static_cast<uint8_t>(bytes[17]) << 8;
                written[std::to_string(number)] = bytes.substr(19);
            }
        }
        return written;
    }

    ScratchProgramFolder folder;
    RecordingUiServices ui;
};

// What a setting holds, for comparing two readings.
std::string Held(const KeySetting& setting)
{
    return (setting.control + u'=' + QString::number(setting.box.itemIndex) + u'/' + setting.box.SelectedText() +
            u'/' + setting.text)
        .toStdString();
}

struct NotReadCase {
    const char* type;
    const char* key;                     // text key name, or a key number for the K31P
    const char* reply;                   // "silent", "empty", "garbage", or the value the printer reports
    std::vector<const char*> controls;   // the settings left without a value
    std::vector<const char*> unwritten;  // the keys then not written (besides the read ones)
};

// The unrelated change: a setting none of the cases touches.
void ChangeSomethingElse(KeySettings& settings, bool k31p)
{
    if (k31p) {
        settings.Find(QStringLiteral("cmbBackLight"))->box.Select(3);
    } else {
        settings.Find(QStringLiteral("cmbHeatAdj"))->box.Select(0);  // -50
    }
}

const NotReadCase NotReadCases[] = {
    // Lists.
    {"QA", "com_baud", "silent", {"cmbBaudrate"}, {"com_baud"}},
    {"QA", "com_baud", "empty", {"cmbBaudrate"}, {"com_baud"}},
    {"QA", "com_baud", "garbage", {"cmbBaudrate"}, {"com_baud"}},
    {"QA", "com_baud", "1200", {"cmbBaudrate"}, {"com_baud"}},
    {"QA", "com_wordlength", "9", {"cmbDataBits"}, {"com_wordlength"}},
    {"QA", "com_parity", "mark", {"cmbParity"}, {"com_parity"}},
    {"QA", "com_stopbits", "empty", {"cmbStopBits"}, {"com_stopbits"}},
    {"QA", "density", "garbage", {"cmbDensity"}, {"density"}},
    {"QA", "density", "22", {"cmbDensity"}, {"density"}},  // 0 to 15 on TSPL
    {"QA", "speed", "12", {"cmbPrintSpeed"}, {"speed"}},
    {"QA", "media_sensor", "garbage", {"cmbJudgePaperMode"}, {"media_sensor"}},
    {"QA", "print_mode", "off", {"cmbPrintMode"}, {"print_mode"}},
    {"QA", "code_page", "999", {"cmbCodepage"}, {"code_page"}},
    {"QA90", "code_page", "silent", {"cmbCodepage"}, {"code_page"}},
    {"QA", "ppl", "silent", {"cmbProtocol"}, {"ppl"}},
    {"QA", "ppl", "epl", {"cmbProtocol"}, {"ppl"}},
    // Without its language the QB's density list is 0 to 15, which lacks the reported 22.
    {"QBT", "ppl", "empty", {"cmbProtocol", "cmbDensity"}, {"ppl", "density"}},
    // The DHCP list not read: the addresses are not written either.
    {"QA", "eth_dhcp", "empty", {"cmbDHCP"}, {"eth_dhcp", "eth_ip", "eth_mask", "eth_gateway"}},
    // Radio groups.
    {"QA", "media_power_up", "feed", {"gpbAutoPosition"}, {"media_power_up"}},
    {"QA", "media_power_up", "garbage", {"gpbAutoPosition"}, {"media_power_up"}},
    {"QA", "sensor_select", "silent", {"RadioGroup1"}, {"sensor_select"}},
    {"QA", "reprint_after_error", "yes", {"gpbReprintWhenError"}, {"reprint_after_error"}},
    {"QA", "platenin_locat", "garbage", {"g5"}, {"platenin_locat"}},
    {"QB", "sw_ribbon", "empty", {"gpbPrintType"}, {"sw_ribbon"}},
    // Edits.
    {"QA", "tear_off", "garbage", {"txtTearOff"}, {"tear_off"}},
    {"QA", "tear_off", "-121", {"txtTearOff"}, {"tear_off"}},
    {"QB", "tear_off", "5 mm", {"txtTearOff"}, {"tear_off"}},
    {"QA", "eth_ip", "300.1.1.1", {"txtIP"}, {"eth_ip"}},
    {"QA", "eth_mask", "255.255.0", {"txtSubnet"}, {"eth_mask"}},
    {"QA", "eth_gateway", "silent", {"txtGateway"}, {"eth_gateway"}},
    {"QA", "bt_name", "empty", {"txtBTName"}, {"bt_name"}},
    {"QA", "bt_pwd", "12", {"txtBTPWD"}, {"bt_pwd"}},
    {"QA", "bt_pwd", "garbage", {"txtBTPWD"}, {"bt_pwd"}},
    // No Bluetooth address: Bluetooth was not read at all, and no PIN is asked for.
    {"QA", "bt_mac", "silent", {"txtBTName", "txtBTPWD"}, {"bt_name", "bt_pwd"}},
    {"QB", "bt_mac", "empty", {"txtBTName", "txtBTPWD"}, {"bt_name", "bt_pwd"}},
    // Numbered keys: a byte outside the list, a position outside -99 to 99.
    {"K31P", "203", "silent", {"cmbDensity"}, {"203"}},
    {"K31P", "203", "empty", {"cmbDensity"}, {"203"}},
    {"K31P", "203", "garbage", {"cmbDensity"}, {"203"}},
    {"K31P", "202", "03", {"cmbPrintSpeed"}, {"202"}},
    {"K31P", "108", "06", {"cmbBaudRate"}, {"108"}},
    {"K31P", "404", "silent", {"cmbBuzzerSound"}, {"404"}},
    {"K31P", "208", "64 00", {"txtPrintToStop"}, {"208"}},
    {"K31P", "208", "garbage", {"txtPrintToStop"}, {"208"}},
};

void PrintTo(const NotReadCase& c, std::ostream* out) { *out << c.type << " " << c.key << " " << c.reply; }

std::vector<uint8_t> HexBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < text.size(); at += 3) bytes.push_back(std::stoi(text.substr(at, 2), nullptr, 16));
    return bytes;
}

class NotReadTest : public KeySettingsOnPrinter, public ::testing::WithParamInterface<NotReadCase> {};

TEST_P(NotReadTest, IsShownWithoutValueAndNeverWritten)
{
    const NotReadCase& c = GetParam();
    CurPrinterType = QString::fromLatin1(c.type);
    const bool k31p = CurPrinterType == u"K31P";
    const char* profile = k31p ? "k31p.profile" : CurPrinterType.startsWith(u"QB") ? "qb.profile"
                                                                                   : "qa.profile";
    const std::string reply = c.reply;

    // What the same printer writes without the fault: every key it reported.
    Start(profile, {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, k31p));
    ChangeSomethingElse(settings, k31p);
    printer->clearTranscript();
    Write(settings, k31p);
    std::map<std::string, std::string> expected = Written();
    for (const char* key : c.unwritten) ASSERT_EQ(expected.erase(key), 1u) << key;

    Start(profile, [&](Profile& p) {
        const KeyFault fault = reply == "silent" ? KeyFault::Silent : reply == "empty" ? KeyFault::Empty
                                                                                       : KeyFault::Garbage;
        const bool isFault = reply == "silent" || reply == "empty" || reply == "garbage";
        if (k31p) {
            const auto number = static_cast<uint16_t>(std::stoi(c.key));
            if (isFault)
                p.faults.numberedKeyFaults[number] = fault;
            else
                p.numberedKeys[number] = HexBytes(reply);
        } else if (isFault) {
            p.faults.keyFaults[c.key] = fault;
        } else {
            p.keys[c.key] = reply;
        }
    });
    ASSERT_TRUE(Read(settings, k31p));
    std::set<QString> empty;
    for (const KeySetting& setting : settings.settings)
        if (!HasValue(setting)) empty.insert(setting.control);
    std::set<QString> wanted;
    for (const char* control : c.controls) wanted.insert(QString::fromLatin1(control));
    EXPECT_EQ(empty, wanted);
    EXPECT_TRUE(ui.messages.empty());

    ChangeSomethingElse(settings, k31p);
    std::vector<std::string> before;
    for (const KeySetting& setting : settings.settings) before.push_back(Held(setting));
    printer->clearTranscript();
    Write(settings, k31p);
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(printer->restartCount(), 1);

    // Read again: what was read before, with the change.
    ASSERT_TRUE(Read(settings, k31p));
    std::vector<std::string> after;
    for (const KeySetting& setting : settings.settings) after.push_back(Held(setting));
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(KeySettings, NotReadTest, ::testing::ValuesIn(NotReadCases),
                         [](const auto& info) {
                             std::string name = std::string(info.param.type) + "_" + info.param.key + "_" +
                                                info.param.reply;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.index);
                         });

TEST_F(KeySettingsOnPrinter, AHiddenCodePageIsWrittenOnlyAsThePrinterReportedIt)
{
    // A QA90 hides its code page: a language change selects no other code page behind the
    // user's back, and the language the printer runs gives its own back.
    CurPrinterType = QStringLiteral("QA90");
    Start("qa.profile", {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, false));
    ASSERT_TRUE(settings.languageHidden);
    settings.Find(QStringLiteral("cmbProtocol"))->box.Select(1);  // ZPL
    ChangeKeyProtocol(settings);
    EXPECT_FALSE(HasValue(*settings.Find(QStringLiteral("cmbCodepage"))));
    printer->clearTranscript();
    ASSERT_TRUE(WriteTextKeySettings(settings));
    EXPECT_EQ(Written().count("code_page"), 0u);
    EXPECT_EQ(Written()["ppl"], "zpl");

    settings.Find(QStringLiteral("cmbProtocol"))->box.Select(0);  // back to TSPL, which it runs
    ChangeKeyProtocol(settings);
    EXPECT_EQ(settings.Find(QStringLiteral("cmbCodepage"))->box.SelectedText(), "Multilingual(850)");
}

TEST_F(KeySettingsOnPrinter, ASettingMissingFromTheTableIsNeitherReadNorWrittenAndNothingCrashes)
{
    // Tables and exchanges name settings by control name: a name dropped from a table must
    // leave that key alone, not stop the program.
    CurPrinterType = QStringLiteral("QA");
    Start("qa.profile", {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, false));
    std::erase_if(settings.settings, [](const KeySetting& s) {
        return s.control == u"cmbDensity" || s.control == u"cmbJudgePaperMode";
    });
    EXPECT_FALSE(HasValue(settings.Require(QStringLiteral("cmbDensity"))));
    ChangeKeyProtocol(settings);
    ChangeKeyPaperMode(settings);
    printer->clearTranscript();
    ASSERT_TRUE(WriteTextKeySettings(settings));
    EXPECT_EQ(Written().count("density"), 0u);
    EXPECT_EQ(Written().count("media_sensor"), 0u);
    EXPECT_FALSE(Written()["speed"].empty());  // the rest still goes out

    KeySettings k31p = NewK31PSettings();
    k31p.settings.clear();
    WriteK31PSettings(k31p);  // only the restart goes out
}

TEST_F(KeySettingsOnPrinter, APinIsAskedForOnlyWhereOneIsWritten)
{
    CurPrinterType = QStringLiteral("QA");
    Start("qa.profile", {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, false));
    KeySetting& pin = *settings.Find(QStringLiteral("txtBTPWD"));
    for (const auto& [typed, accepted, sent] : std::vector<std::tuple<QString, bool, const char*>>{
             {"123", false, nullptr}, {" 12 ", false, nullptr}, {"", true, nullptr}, {"4321", true, "4321"}}) {
        pin.text = typed;
        printer->clearTranscript();
        EXPECT_EQ(WriteTextKeySettings(settings), accepted) << typed.toStdString();
        const std::map<std::string, std::string> written = Written();
        if (!accepted) EXPECT_TRUE(written.empty()) << typed.toStdString();
        EXPECT_EQ(written.count("bt_pwd"), sent ? 1u : 0u) << typed.toStdString();
        if (sent) EXPECT_EQ(written.at("bt_pwd"), sent);
    }
}

TEST_F(KeySettingsOnPrinter, AddressesAreFourOctetsFromZeroTo255)
{
    const struct {
        const char* text;
        bool address;
    } cases[] = {{"192.168.0.1", true}, {"0.0.0.0", true}, {"255.255.255.255", true}, {"300.1.1.1", false}, {"1.2.3", false}, {"1.2.3.4.5", false}, {"1..2.3", false}, {"1.2.3.-4", false}, {"1.2.3.0256", false}, {" 1.2.3.4", false}, {"1.2.3.x", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsAddressText(QString::fromLatin1(c.text)), c.address) << c.text;
}

// ---- K31P against a scripted library: read errors and short replies ----

// A Set told what to change: only the named settings go out, in the dialog's order, then the
// restart, with the read-back hook between them; a setting changed but not named stays as it is.
struct NamedWriteCase {
    const char* type;
    const char* profile;
    std::vector<std::pair<const char*, int>> named;  // control, entry to select (or a number for an edit)
    std::vector<std::string> sent;                   // keys (or key numbers) on the wire, in order
};

const NamedWriteCase NamedWriteCases[] = {
    {"QA", "qa.profile", {{"txtTearOff", 30}, {"cmbDensity", 4}}, {"density", "tear_off"}},
    {"QB", "qb.profile", {{"txtTearOff", 30}, {"cmbProtocol", 0}}, {"ppl", "tear_off"}},
    {"K31P", "k31p.profile", {{"txtPrintToStop", -5}, {"cmbBuzzerSound", 1}}, {"404", "208"}},
};

void PrintTo(const NamedWriteCase& c, std::ostream* out) { *out << c.type; }

class NamedWrite : public KeySettingsOnPrinter, public ::testing::WithParamInterface<NamedWriteCase> {};

TEST_P(NamedWrite, SendsOnlyTheNamedSettingsInTheDialogsOrderThenTheRestart)
{
    const NamedWriteCase& c = GetParam();
    const bool k31p = QLatin1String(c.type) == QLatin1String("K31P");
    CurPrinterType = QString::fromLatin1(c.type);
    Start(c.profile, {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, k31p));
    QStringList controls;
    for (const auto& [control, value] : c.named) {
        KeySetting& setting = *settings.Find(QLatin1String(control));
        if (setting.kind == KeySettingKind::Number)
            setting.text = QString::number(value);
        else
            setting.box.Select(value);
        controls.append(setting.control);
    }
    ChangeSomethingElse(settings, k31p);  // changed, not named
    printer->clearTranscript();
    int restartsAtReadBack = -1;
    const auto readBack = [&] { restartsAtReadBack = printer->restartCount(); };
    EXPECT_TRUE(k31p ? WriteNamedK31PSettings(settings, controls, readBack)
                     : WriteNamedTextKeySettings(settings, controls, readBack));
    std::vector<std::string> sent;
    for (const auto& entry : printer->transcript()) {
        const std::string bytes(entry.bytes.begin(), entry.bytes.end());
        if (entry.direction != virtualprinter::TranscriptEntry::Direction::In) continue;
        if (const size_t at = bytes.find("setval \""); at != std::string::npos)
            sent.push_back(bytes.substr(at + 8, bytes.find('"', at + 8) - at - 8));
        else if (entry.kind == "setkey")
            sent.push_back(std::to_string(static_cast<uint8_t>(bytes[16]) | static_cast<uint8_t>(bytes[17]) << 8));
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(restartsAtReadBack, 0);
    EXPECT_EQ(printer->restartCount(), 1);

    // The printer took them: a fresh read holds every named setting as written.
    KeySettings back;
    ASSERT_TRUE(Read(back, k31p));
    EXPECT_EQ(KeySettingsNotTaken(settings, back, controls), QStringList());
}

INSTANTIATE_TEST_SUITE_P(KeySettings, NamedWrite, ::testing::ValuesIn(NamedWriteCases),
                         [](const auto& info) { return std::string(info.param.type); });

TEST_F(KeySettingsOnPrinter, AReadingOfOneSettingGivesWhatTheWholeReadingGivesAndAsksLittle)
{
    for (const char* type : {"QA", "QB"}) {
        CurPrinterType = QString::fromLatin1(type);
        Start(CurPrinterType == u"QA" ? "qa.profile" : "qb.profile", {});
        KeySettings whole;
        ASSERT_TRUE(Read(whole, false));
        for (const KeySetting& setting : whole.settings) {
            KeySettings one = NewTextKeySettings(CurPrinterType == u"QA" ? QAKeyModel : QBKeyModel, CurPrinterType);
            printer->clearTranscript();
            ASSERT_EQ(ReadNamedTextKeySettings(one, {setting.control}), KeyReadResult::Done);
            EXPECT_EQ(Held(*one.Find(setting.control)), Held(setting)) << type;
            // The version and the language (twice), and at most the two keys of a Bluetooth setting.
            const std::vector<virtualprinter::TranscriptEntry> transcript = printer->transcript();
            const auto requests = std::count_if(transcript.begin(), transcript.end(), [](const auto& entry) {
                return entry.direction == virtualprinter::TranscriptEntry::Direction::In;
            });
            EXPECT_LE(requests, 5) << type << " " << setting.control.toStdString();
            // The language is read with every setting: the lists depend on it.
            for (const KeySetting& other : one.settings)
                if (other.control != setting.control && other.control != u"cmbProtocol")
                    EXPECT_FALSE(HasValue(other)) << type << " " << setting.control.toStdString() << " read "
                                                  << other.control.toStdString();
        }
        StopMemPrinter();
    }
}

TEST_F(KeySettingsOnPrinter, ANamedWriteKeepsTheDialogsChecks)
{
    CurPrinterType = QStringLiteral("QA");
    Start("qa.profile", [](Profile& profile) { profile.keys["eth_dhcp"] = "on"; });
    KeySettings settings;
    ASSERT_TRUE(Read(settings, false));
    settings.Find(QStringLiteral("txtBTPWD"))->text = QStringLiteral("12");
    settings.Find(QStringLiteral("txtIP"))->text = QStringLiteral("10.0.0.9");
    printer->clearTranscript();
    // A PIN of two digits, and an address while DHCP is on (the dialog sends none then): nothing goes out.
    EXPECT_EQ(CheckNamedTextKeySettings(settings, {QStringLiteral("txtBTPWD")}), KeyWriteCheck::PinLength);
    EXPECT_FALSE(WriteNamedTextKeySettings(settings, {QStringLiteral("txtBTPWD")}));
    EXPECT_EQ(CheckNamedTextKeySettings(settings, {QStringLiteral("txtIP")}), KeyWriteCheck::AddressNeedsStaticAddress);
    EXPECT_FALSE(WriteNamedTextKeySettings(settings, {QStringLiteral("txtIP")}));
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(printer->restartCount(), 0);
    // A PIN the window would not ask for (empty, not named) is no reason to refuse.
    EXPECT_EQ(CheckNamedTextKeySettings(settings, {QStringLiteral("cmbDensity")}), KeyWriteCheck::Ok);

    settings.Find(QStringLiteral("cmbDHCP"))->box.Select(1);  // OFF
    EXPECT_TRUE(WriteNamedTextKeySettings(settings, {QStringLiteral("cmbDHCP"), QStringLiteral("txtIP")}));
    EXPECT_EQ(Written(), (std::map<std::string, std::string>{{"eth_dhcp", "off"}, {"eth_ip", "10.0.0.9."}}));
}

TEST_F(KeySettingsOnPrinter, WhatThePrinterDoesNotHoldAsWrittenIsNotTaken)
{
    CurPrinterType = QStringLiteral("QA");
    Start("qa.profile", {});
    KeySettings settings;
    ASSERT_TRUE(Read(settings, false));
    // The firmware takes no DEL in a Bluetooth name; an address with leading zeros is the same
    // address however the printer writes it back.
    settings.Find(QStringLiteral("txtBTName"))->text = QStringLiteral("ab\x7f");
    settings.Find(QStringLiteral("cmbDHCP"))->box.Select(1);
    settings.Find(QStringLiteral("txtIP"))->text = QStringLiteral("010.000.7.7");
    settings.Find(QStringLiteral("cmbPrintSpeed"))->box.Select(0);
    const QStringList controls = {QStringLiteral("txtBTName"), QStringLiteral("txtIP"), QStringLiteral("cmbPrintSpeed"),
                                  QStringLiteral("cmbDHCP")};
    ASSERT_TRUE(WriteNamedTextKeySettings(settings, controls));
    KeySettings back;
    ASSERT_TRUE(Read(back, false));
    EXPECT_EQ(KeySettingsNotTaken(settings, back, controls), QStringList{QStringLiteral("txtBTName")});
    // Not read back at all is not taken either.
    back.Find(QStringLiteral("cmbPrintSpeed"))->box.itemIndex = -1;
    EXPECT_EQ(KeySettingsNotTaken(settings, back, controls),
              (QStringList{QStringLiteral("txtBTName"), QStringLiteral("cmbPrintSpeed")}));
}

class K31PReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        ScriptedLibrary::Reset();
        SetPauseHook([](int) {});
        SetUiServices(&ui);
        TsplBinding().SetApi(ScriptedLibrary::Api());
        TsplBinding().Create(QStringLiteral("RX100"));
    }
    void TearDown() override { ResetTestState(); }

    RecordingUiServices ui;
};

TEST_F(K31PReading, AReadErrorEndsTheReadingAndAShortPositionIsNoPosition)
{
    // Density, speed, then a read error: the reading ends with the error shown.
    ScriptedLibrary::Load({.replies = {{.bytes = {0x05}}, {.bytes = {0x07}}, {.bytes = {}, .result = -331}}});
    KeySettings settings = NewK31PSettings();
    EXPECT_FALSE(ReadK31PSettings(settings));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(settings.Find(QStringLiteral("cmbDensity"))->box.SelectedText(), "5");
    EXPECT_EQ(settings.Find(QStringLiteral("cmbPrintSpeed"))->box.SelectedText(), "7");
    for (const char* later : {"cmbBaudRate", "cmbBuzzerSound", "cmbBackLight", "txtPrintToStop"})
        EXPECT_FALSE(HasValue(*settings.Find(QLatin1String(later)))) << later;

    // One byte of the two of a position is not read; the rest is.
    ui.messages.clear();
    ScriptedLibrary::Load({.replies = {{.bytes = {0x05}}, {.bytes = {0x07}}, {.bytes = {0x01}}, {.bytes = {0x00}}, {.bytes = {0x02}}, {.bytes = {0x05}}}});
    EXPECT_TRUE(ReadK31PSettings(settings));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(HasValue(*settings.Find(QStringLiteral("txtPrintToStop"))));
    EXPECT_EQ(settings.Find(QStringLiteral("cmbBackLight"))->box.SelectedText(), "2");

    // Nothing from the first two keys: the printer answers nothing.
    ScriptedLibrary::Load({.replies = {{.bytes = {}}, {.bytes = {}}}});
    EXPECT_FALSE(ReadK31PSettings(settings));
    EXPECT_EQ(ui.messages.size(), 1u);
    for (const KeySetting& setting : settings.settings) EXPECT_FALSE(HasValue(setting)) << setting.control.toStdString();
}

}  // namespace
