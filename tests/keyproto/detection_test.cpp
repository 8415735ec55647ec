// Protocol detection and the firmware version gate: the protocol table's order, the probe and
// the "ppl" key of two-language printers, and the gate's comparison, against a scripted
// library with the configuration in a program folder of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AnswerTiming.h"
#include "IniFile.h"
#include "Pause.h"
#include "PrinterCMD.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "Detection.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

using CallList = std::vector<std::string>;

// Writes the bytes exactly as given, since the file is not opened in text mode, and replaces an
// existing file, so a test can swap a list written by SetUp. The file is closed when the function
// returns, before anything reads it. A failed ASSERT leaves only this helper, not the test that
// called it.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives each test its own configuration folder, a scripted library in place of a printer, and
// recorders for pauses and messages. A test can thus check which bytes were sent, how long the
// code waited and what the user was told.
class DetectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("files"));
        const QString files = folder.path() + QStringLiteral("/files/");
        // Two-language types: K2G speaks the key protocol, P2 answers the probe.
        WriteFile(files + QStringLiteral("PrinterTypeList_Label.ini"),
                  "[ParameterSet]\r\nHaveTwoProtocol=,K2G,P2,XP2,\r\nGDS=,K2G,K31P,\r\n");
        WriteFile(files + QStringLiteral("ProtocolType.ini"),
                  "[Protocol]\r\nCPCL=,C1,BOTH,\r\nTSPL=,T1,BOTH,\r\nESC=,E1,\r\nZPL=,Z1,\r\n");
        // Comes before the settings below, so that each test starts from a known state and what is
        // set afterwards stays in force.
        ResetTestState();
        SetProgramFolder(folder.path() + QLatin1Char('/'));
        ScriptedLibrary::Reset();
        // The pauses are recorded instead of waited for, which keeps the tests fast and lets them
        // compare the lengths.
        SetPauseHook([this](int ms) { pauses.push_back(ms); });
        SetUiServices(&ui);
        TsplBinding().SetApi(ScriptedLibrary::Api());
        // Must follow SetApi, which leaves the binding without a printer object; opening without
        // one fails with -6, as a test below shows.
        TsplBinding().Create(QStringLiteral("RX100"));
        // Creating the printer object is itself a recorded call. Clearing last lets the tests
        // compare the whole call list with their own steps.
        ScriptedLibrary::ClearCalls();
    }
    void TearDown() override { ResetTestState(); }

    // Removes the folder and its files when the fixture is destroyed.
    QTemporaryDir folder;
    std::vector<int> pauses;
    RecordingUiServices ui;
};

// BOTH is listed under CPCL and under TSPL, and CPCL wins because its line comes first. Types that
// no line names, the empty one included, fall back to TSPL.
TEST_F(DetectionTest, SingleLanguageTypesComeFromTheProtocolTableInItsOrder)
{
    const struct {
        const char* type;
        int32_t expected;
    } cases[] = {
        {"C1", ProtocolCpcl}, {"BOTH", ProtocolCpcl}, {"T1", ProtocolTspl}, {"E1", ProtocolEsc}, {"Z1", ProtocolZpl}, {"UNLISTED", ProtocolTspl}, {"", ProtocolTspl}, {"T", ProtocolTspl},  // a name that merely ends another name is not listed
    };
    for (const auto& c : cases) {
        CurPrinterType = QString::fromLatin1(c.type);
        EXPECT_EQ(DetectProtocol(), c.expected) << c.type;
    }
    EXPECT_TRUE(ScriptedLibrary::Get().calls.empty());  // no exchange for single-language types
}

// "E1" has no comma before it here, so a plain search for the name between two commas would find
// E2 and miss E1.
TEST_F(DetectionTest, ListsWithoutEnclosingCommasStillHoldTheirFirstName)
{
    WriteFile(folder.path() + QStringLiteral("/files/ProtocolType.ini"), "[Protocol]\r\nESC=E1,E2,\r\n");
    CurPrinterType = QStringLiteral("E1");
    EXPECT_EQ(DetectProtocol(), ProtocolEsc);
    CurPrinterType = QStringLiteral("E2");
    EXPECT_EQ(DetectProtocol(), ProtocolEsc);
}

// What the printer answered decides the source; the protocol beside it is the windows' fallback
// (ZPL after the key, ESC after the probe) when no language came.
TEST_F(DetectionTest, KeyProtocolTypesAskForThePplKey)
{
    const struct {
        const char* name;
        // Built with an explicit length because the zero that ends the reply belongs to it; a
        // string made from the literal alone would stop before that byte.
        std::string reply;
        int32_t result;
        // The result outweighs the bytes. "tsc" with -332 counts as no answer although its three
        // letters arrived, whereas "cpcl" came through properly and is merely not a word known for
        // this key.
        int32_t expected;
        ProtocolSource source;
    } cases[] = {
        {"tsc", std::string("tsc\0", 4), 0, ProtocolTspl, ProtocolSource::Answered},
        {"upper case", std::string("ZPL\0", 4), 0, ProtocolZpl, ProtocolSource::Answered},
        {"epl", std::string("epl\0", 4), 0, ProtocolEpl, ProtocolSource::Answered},
        {"nothing", std::string(), -332, ProtocolZpl, ProtocolSource::NoAnswer},
        {"unknown word", std::string("cpcl\0", 5), 0, ProtocolZpl, ProtocolSource::Unrecognised},
        {"only the end byte", std::string("\0", 1), 0, ProtocolZpl, ProtocolSource::Unrecognised},
        {"no end byte", std::string("tsc"), -332, ProtocolZpl, ProtocolSource::NoAnswer},
    };
    CurPrinterType = QStringLiteral("K2G");
    for (const auto& c : cases) {
        ScriptedLibrary::ClearCalls();
        // The recorder goes on collecting over the rows, so it is emptied to let each row be
        // compared with a single pause.
        pauses.clear();
        ScriptedLibrary::Load({.replies = {{Bytes(c.reply), c.result}}});
        const DetectedProtocol detected = DetectProtocolAnswer();
        EXPECT_EQ(detected.protocol, c.expected) << c.name;
        EXPECT_EQ(detected.source, c.source) << c.name;
        // Comparing the complete list of writes also shows that the probe is not sent to a type
        // that speaks the key protocol.
        EXPECT_EQ(ScriptedLibrary::Writes(), std::vector<std::vector<uint8_t>>{Bytes(KeyRequestGetVal(Key_ppl))}) << c.name;
        EXPECT_EQ(pauses, std::vector<int>{50}) << c.name;
    }
}

TEST_F(DetectionTest, OtherTwoLanguageTypesAnswerTheProbe)
{
    const struct {
        const char* name;
        // Bytes rather than text, because zero is a valid code here: it means ESC. An answered ESC
        // and a silent printer give the same protocol, and only the source tells them apart.
        std::vector<uint8_t> reply;
        int32_t result;
        int32_t expected;
        ProtocolSource source;
    } cases[] = {
        {"CPCL", {0x03}, 0, ProtocolCpcl, ProtocolSource::Answered},
        {"TSPL", {0x01}, 0, ProtocolTspl, ProtocolSource::Answered},
        {"ESC", {0x00}, 0, ProtocolEsc, ProtocolSource::Answered},
        {"EPL", {0x05}, 0, ProtocolEpl, ProtocolSource::Answered},
        // Silence reads as ESC for the windows, but is no answer.
        {"silence", {}, 0, ProtocolEsc, ProtocolSource::NoAnswer},
        {"read error", {0x03}, -331, ProtocolEsc, ProtocolSource::NoAnswer},
        {"a byte that is no language", {0xC8}, 0, ProtocolEsc, ProtocolSource::Unrecognised},
        {"code 2, which no language has", {0x02}, 0, ProtocolEsc, ProtocolSource::Unrecognised},
        // A code followed by more is not the probe's one-byte answer.
        {"text starting with a code byte", {0x01, 'O', 'K'}, 0, ProtocolEsc, ProtocolSource::Unrecognised},
    };
    CurPrinterType = QStringLiteral("P2");
    for (const auto& c : cases) {
        ScriptedLibrary::ClearCalls();
        pauses.clear();
        ScriptedLibrary::Load({.replies = {{c.reply, c.result}}});
        // 77 is none of the scripted results, so if detection stored its own code in LastResult,
        // the comparison below would show it.
        const int32_t lastResultBefore = LastResult = 77;
        const DetectedProtocol detected = DetectProtocolAnswer();
        EXPECT_EQ(detected.protocol, c.expected) << c.name;
        EXPECT_EQ(detected.source, c.source) << c.name;
        EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"write", "read"})) << c.name;
        EXPECT_EQ(ScriptedLibrary::Writes()[0], (std::vector<uint8_t>{0x1B, 0x1B, 0x08})) << c.name;
        // Room for more than the code byte, so an overlong answer shows.
        EXPECT_GT(ScriptedLibrary::Get().calls[1].size, 1) << c.name;
        EXPECT_EQ(pauses, std::vector<int>{100}) << c.name;
        EXPECT_EQ(LastResult.load(), lastResultBefore) << c.name;  // detection keeps its own code
        // Holds the result of the exchange, not a verdict on the answer: silence and an unknown
        // byte both leave 0 here, and only the source says that no language was found.
        EXPECT_EQ(DetectionResult(), c.result) << c.name;
    }
}

// A valid TSPL code waits in the script. If the code read on after the failed write, it would take
// that byte for an answer to a probe that never went out.
TEST_F(DetectionTest, AFailedProbeWriteIsNoAnswerAndReadsNothing)
{
    CurPrinterType = QStringLiteral("P2");
    ScriptedLibrary::Load({.writeAnswers = {-321}, .replies = {{{0x01}, 0}}});
    const DetectedProtocol detected = DetectProtocolAnswer();
    EXPECT_EQ(detected.source, ProtocolSource::NoAnswer);
    EXPECT_EQ(ScriptedLibrary::Names(), CallList{"write"});
    EXPECT_EQ(DetectionResult(), -321);
}

// For these types the table alone decides, and both functions must agree, even on a type that no
// line lists. A type with two languages has no table answer, which is how a caller can tell that
// the printer has to be asked.
TEST_F(DetectionTest, SingleLanguageTypesAreNotAsked)
{
    for (const char* type : {"C1", "T1", "E1", "UNLISTED"}) {
        CurPrinterType = QString::fromLatin1(type);
        EXPECT_EQ(DetectProtocolAnswer().source, ProtocolSource::NotAsked) << type;
        EXPECT_EQ(TableProtocolOfType(CurPrinterType), DetectProtocol()) << type;
    }
    for (const char* type : {"K2G", "P2"}) EXPECT_FALSE(TableProtocolOfType(QString::fromLatin1(type))) << type;
    EXPECT_TRUE(ScriptedLibrary::Get().calls.empty());
}

// ---- Version gate ----

TEST(VersionRule, ComparesMajorMinorRevisionNumerically)
{
    // The parts are compared as numbers: 1.10.0 is newer than 1.9.9, though as text it would sort
    // before it, and "1.03.0" means 1.3.0. Missing or unreadable parts do not raise the
    // requirement, a fourth part is ignored, and 256 is not wrapped round to 0.
    const struct {
        std::vector<uint8_t> version;
        const char* required;
        bool expected;
    } cases[] = {
        {{1, 0, 0}, "1.0.0", true},
        {{0, 9, 9}, "1.0.0", false},
        {{1, 2, 9}, "1.03.0", false},
        {{1, 3, 0}, "1.03.0", true},
        {{1, 10, 0}, "1.9.9", true},
        {{2, 0, 0}, "1.99.99", true},
        {{1, 3, 0}, "1.3.1", false},
        {{1, 3, 2}, "1.3.1", true},
        {{1, 0, 0}, "1.0", true},
        {{1, 0, 0}, "1.0.0.5", true},
        {{1, 0, 0}, "1.x.0", true},
        {{1, 0, 0}, "", true},
        {{255, 255, 255}, "256.0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionAtLeast(c.version.data(), 3, QString::fromLatin1(c.required)), c.expected)
            << int(c.version[0]) << "." << int(c.version[1]) << "." << int(c.version[2]) << " vs " << c.required;
    // High enough to pass any comparison with 1.0.0, so the two refusals below can only come from
    // the length and from the null pointer.
    const uint8_t version[] = {9, 9, 9};
    EXPECT_FALSE(VersionAtLeast(version, 2, QStringLiteral("1.0.0")));
    EXPECT_FALSE(VersionAtLeast(nullptr, 3, QStringLiteral("1.0.0")));
}

// The length of the reply is judged before its content. V4 may answer with three or four bytes,
// and a type not in the list with exactly three; any other length is Unknown even if its first
// three bytes would make a good version.
TEST_F(DetectionTest, VersionGateTakesOnlyAReplyOfTheTypesLengthAndClosesThePort)
{
    WriteFile(folder.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"),
              "[ParameterSet]\r\nVersionLength4=,V4,\r\n");
    // Drops what IniFile keeps of the list, so that the file just written is the one that gets
    // read.
    IniFile::ClearCache();
    const struct {
        const char* name;
        const char* type;
        ScriptedLibrary::Reply reply;
        VersionGateAnswer expected;
    } cases[] = {
        {"newer", "T3", {{1, 3, 0}, 0}, VersionGateAnswer::AtLeast},
        {"older", "T3", {{1, 2, 9}, 0}, VersionGateAnswer::Older},
        // Anything but a version is no answer: never taken for the older firmware.
        {"two bytes", "T3", {{1, 3}, 0}, VersionGateAnswer::Unknown},
        {"nothing", "T3", {{}, 0}, VersionGateAnswer::Unknown},
        {"read error", "T3", {{1, 3, 0}, -331}, VersionGateAnswer::Unknown},
        // Four bytes from a three-byte type are no version, not version 1.3.0 and a stray byte.
        {"four bytes from a three-byte type", "T3", {{1, 3, 0, 0}, 0}, VersionGateAnswer::Unknown},
        {"four-byte type with its beta byte", "V4", {{1, 3, 0, 2}, 0}, VersionGateAnswer::AtLeast},
        {"four-byte type without it", "V4", {{1, 3, 0}, 0}, VersionGateAnswer::AtLeast},
        {"four-byte type, older", "V4", {{1, 2, 0, 7}, 0}, VersionGateAnswer::Older},
        {"five bytes from a four-byte type", "V4", {{1, 3, 0, 2, 0}, 0}, VersionGateAnswer::Unknown},
    };
    for (const auto& c : cases) {
        CurPrinterType = QString::fromLatin1(c.type);
        ScriptedLibrary::ClearCalls();
        pauses.clear();
        ScriptedLibrary::Load({.replies = {c.reply}});
        EXPECT_EQ(AskVersionGate(QStringLiteral("1.03.0")), c.expected) << c.name;
        // The gate opens and closes the port itself, and the close is there in every row, also
        // after a read error or an unusable reply.
        EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "read", "close"})) << c.name;
        EXPECT_EQ(ScriptedLibrary::Writes()[0], Bytes(std::string("ZZZGETVERSION\r\n"))) << c.name;
        // After the whole pause, one read with room for more than a version: an overlong reply
        // is read whole and judged by its length.
        EXPECT_GT(ScriptedLibrary::Get().calls[2].size, 5) << c.name;
        EXPECT_EQ(pauses, std::vector<int>{100}) << c.name;
    }
    // An unusable reply is reported through the return value alone; a message box is left to the
    // port that cannot be opened.
    EXPECT_TRUE(ui.messages.empty());
}

// The scripted 9.9.9 would pass the gate if it were read. After the failed write it must stay
// unread, and the port still has to be closed.
TEST_F(DetectionTest, VersionGateWithAFailedRequestDoesNotReadAndAnswersUnknown)
{
    ScriptedLibrary::Load({.writeAnswers = {-321}, .replies = {{{9, 9, 9}, 0}}});
    EXPECT_EQ(AskVersionGate(QStringLiteral("1.0.0")), VersionGateAnswer::Unknown);
    EXPECT_EQ(ScriptedLibrary::Names(), (CallList{"open", "write", "close"}));
}

TEST_F(DetectionTest, VersionGateThatCannotOpenShowsTheOpenError)
{
    TsplBinding().SetApi(ScriptedLibrary::Api());  // no printer object: -6
    ScriptedLibrary::ClearCalls();                 // (the one it held is destroyed)
    EXPECT_EQ(AskVersionGate(QStringLiteral("1.0.0")), VersionGateAnswer::Unknown);
    // Without a printer object the open fails before the library is reached, so not even an "open"
    // is recorded.
    EXPECT_TRUE(ScriptedLibrary::Get().calls.empty());
    // The message is indexed below, so the count has to be right before the test goes on.
    ASSERT_EQ(ui.messages.size(), 1u);
    // The one form of every open error: the port, then the code.
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(-6)"))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    // Kept for the caller, which must not open a dialog to report the same failure again.
    EXPECT_EQ(VersionGateOpenFailure(), -6);
    // The code stays available however often it is asked for, until it is forgotten here or a
    // later gate opens the port.
    ForgetVersionGateOpenFailure();
    EXPECT_EQ(VersionGateOpenFailure(), 0);
}

TEST_F(DetectionTest, VersionGateTakesAnOpenAnsweringFive)
{
    // A gate that opens clears what an earlier one could not open.
    ScriptedLibrary::Load({.openAnswers = {-352, 5, 5}, .replies = {{{1, 0, 0}, 0}}});
    // The first open answers -352, so this gate fails without reading, and the scripted version is
    // still there for the next one.
    EXPECT_FALSE(VersionGate(QStringLiteral("1.0.0")));
    EXPECT_EQ(VersionGateOpenFailure(), -352);
    // Removes the message of the failed gate, so that the check below speaks for the second one
    // only. That gate gets a 5 from the open and has to treat it as success.
    ui.messages.clear();
    EXPECT_TRUE(VersionGate(QStringLiteral("1.0.0")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(VersionGateOpenFailure(), 0);
}

// ---- Against the virtual printer ----

TEST_F(DetectionTest, VirtualPrintersAnswerProbeKeyAndVersion)
{
    // Two printers are needed because the languages are found in different ways: this one answers
    // only the probe, the other one the "ppl" key.
    virtualprinter::Profile probeProfile;
    probeProfile.language = "CPCL";
    probeProfile.keyProtocol = false;
    probeProfile.version = {1, 3, 0};
    virtualprinter::VirtualPrinter probePrinter(probeProfile);
    virtualprinter::MemPeer probePeer(probePrinter, "detect-probe");
    virtualprinter::Profile keyProfile;
    keyProfile.language = "EPL";
    keyProfile.keys["ppl"] = "epl";
    virtualprinter::VirtualPrinter keyPrinter(keyProfile);
    virtualprinter::MemPeer keyPeer(keyPrinter, "detect-key");
    // Takes the recorder out, since from here on a simulated printer answers instead of the
    // script.
    SetPauseHook(nullptr);
    TsplBinding().SetApi(TarvekApi());
    // The printer object made in SetUp belonged to the scripted library, so the new one needs its
    // own.
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);

    CurPrinterType = QStringLiteral("P2");
    CurPortString = QString::fromStdString(probePeer.portString());
    ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
    EXPECT_EQ(DetectProtocol(), ProtocolCpcl);
    // The probe needs a port that the caller has opened, while the gate opens its own, so the port
    // is given back first.
    TsplBinding().Close();
    EXPECT_TRUE(VersionGate(QStringLiteral("1.03.0")));
    // The printer reports 1.3.0, which meets 1.03.0 just above but falls short of 1.3.1 by its
    // last part.
    EXPECT_FALSE(VersionGate(QStringLiteral("1.3.1")));

    CurPrinterType = QStringLiteral("K2G");
    CurPortString = QString::fromStdString(keyPeer.portString());
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_EQ(DetectProtocol(), ProtocolEpl);
    ClosePrinterPort();
    EXPECT_TRUE(ui.messages.empty());
}

// Answer-driven: the read ends once the type's bytes are there and takes what came with them.
TEST_F(DetectionTest, VersionGateAgainstAPrinterAnsweringMoreThanTheTypeSays)
{
    virtualprinter::Profile profile;
    profile.keyProtocol = false;
    // The same four bytes are judged twice. As T3 they are one too many and the gate stays shut
    // although 1.3.0 is above 1.0.0; as V4 the fourth byte is allowed and the gate opens.
    profile.version = {1, 3, 0, 0};
    virtualprinter::VirtualPrinter printer(profile);
    virtualprinter::MemPeer peer(printer, "detect-long-version");
    SetPauseHook(nullptr);
    TsplBinding().SetApi(TarvekApi());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    CurPortString = QString::fromStdString(peer.portString());
    CurPrinterType = QStringLiteral("T3");
    EXPECT_FALSE(VersionGate(QStringLiteral("1.0.0")));
    WriteFile(folder.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"),
              "[ParameterSet]\r\nVersionLength4=,V4,\r\n");
    // The gate above has already looked at the old list. Without this, V4 could still be taken for
    // a type with three bytes.
    IniFile::ClearCache();
    CurPrinterType = QStringLiteral("V4");
    EXPECT_TRUE(VersionGate(QStringLiteral("1.0.0")));
    EXPECT_TRUE(ui.messages.empty());
}

// The gate against printers that answer late, not at all, or too much: only a version it can
// read is AtLeast or Older.
TEST_F(DetectionTest, VersionGateAgainstAnsweringSilentAndOverlongPrinters)
{
    const struct {
        const char* name;
        std::vector<uint8_t> version;
        bool silent;
        // The late row answers after 300 ms, half of the 600 ms allowed below, so it has to count
        // as an answer and not as silence.
        int delayMs;
        VersionGateAnswer expected;
    } cases[] = {
        {"newer", {1, 3, 0}, false, 0, VersionGateAnswer::AtLeast},
        {"older", {1, 2, 9}, false, 0, VersionGateAnswer::Older},
        {"newer, answering after 300 ms", {1, 3, 0}, false, 300, VersionGateAnswer::AtLeast},
        {"silent", {1, 3, 0}, true, 0, VersionGateAnswer::Unknown},
        {"overlong", {1, 3, 0, 0}, false, 0, VersionGateAnswer::Unknown},
    };
    SetPauseHook(nullptr);
    TsplBinding().SetApi(TarvekApi());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    CurPrinterType = QStringLiteral("T3");
    SetAnswerTimeoutMs(600);  // a silent printer costs one deadline
    for (const auto& c : cases) {
        virtualprinter::Profile profile;
        profile.keyProtocol = false;
        profile.version = c.version;
        profile.faults.silence = c.silent;
        profile.faults.delayMs = c.delayMs;
        virtualprinter::VirtualPrinter printer(profile);
        // The distance from the start of the table gives the row number and with it a separate
        // peer name for each row. This works only because c is a reference to the element, not a
        // copy.
        virtualprinter::MemPeer peer(printer, std::string("detect-gate-") + std::to_string(&c - cases));
        CurPortString = QString::fromStdString(peer.portString());
        EXPECT_EQ(AskVersionGate(QStringLiteral("1.03.0")), c.expected) << c.name;
        // The simple form has no third answer: Unknown and Older both become false. It asks the
        // printer again, so the silent row waits for the deadline twice.
        EXPECT_EQ(VersionGate(QStringLiteral("1.03.0")), c.expected == VersionGateAnswer::AtLeast) << c.name;
    }
    SetAnswerTimeoutMs(0);
    EXPECT_TRUE(ui.messages.empty());
}

// Detection against printers: a silent probe or key is no answer, however the windows fall back.
TEST_F(DetectionTest, DetectionAgainstSilentAndAnsweringPrinters)
{
    SetPauseHook(nullptr);
    TsplBinding().SetApi(TarvekApi());
    ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    SetAnswerTimeoutMs(600);
    const struct {
        const char* name;
        const char* type;
        // For the key rows the language and the "ppl" value are both EPL, so a fallback to ZPL in
        // the silent row cannot be mistaken for an answer.
        const char* language;
        bool keyProtocol;
        bool silent;
        int delayMs;
        ProtocolSource source;
        int32_t protocol;
    } cases[] = {
        {"probe answered", "P2", "CPCL", false, false, 0, ProtocolSource::Answered, ProtocolCpcl},
        {"probe answered late", "P2", "TSPL", false, false, 300, ProtocolSource::Answered, ProtocolTspl},
        {"probe silent", "P2", "CPCL", false, true, 0, ProtocolSource::NoAnswer, ProtocolEsc},
        {"key answered", "K2G", "EPL", true, false, 0, ProtocolSource::Answered, ProtocolEpl},
        {"key silent", "K2G", "EPL", true, true, 0, ProtocolSource::NoAnswer, ProtocolZpl},
    };
    for (const auto& c : cases) {
        virtualprinter::Profile profile;
        profile.language = c.language;
        profile.keyProtocol = c.keyProtocol;
        if (c.keyProtocol) profile.keys["ppl"] = "epl";
        profile.faults.silence = c.silent;
        profile.faults.delayMs = c.delayMs;
        virtualprinter::VirtualPrinter printer(profile);
        virtualprinter::MemPeer peer(printer, std::string("detect-table-") + std::to_string(&c - cases));
        CurPrinterType = QString::fromLatin1(c.type);
        CurPortString = QString::fromStdString(peer.portString());
        // Set to the same value before each row, so that no row starts with the protocol left by
        // the one before.
        CurProtocol = ProtocolTspl;
        // Detection only writes and reads. Unlike the version gate, it relies on a port that is
        // already open.
        ASSERT_TRUE(OpenPrinterPort()) << c.name;
        const DetectedProtocol detected = DetectProtocolAnswer();
        // Closed inside the loop because the printer and its peer exist for this row only and are
        // gone when it ends.
        ClosePrinterPort();
        EXPECT_EQ(detected.source, c.source) << c.name;
        EXPECT_EQ(detected.protocol, c.protocol) << c.name;
    }
    SetAnswerTimeoutMs(0);
    // A silent printer is no reason to disturb the user at this point; the caller learns of it
    // from the source.
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
