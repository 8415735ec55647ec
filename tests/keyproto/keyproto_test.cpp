// The text key protocol and the byte key frames: requests byte for byte, the port handling
// around them and the interpretation of replies, against a scripted library; then whole
// exchanges against the virtual printer through the real libraries.
#include <gtest/gtest.h>

#include <set>

#include "CMD_Key.h"
#include "MemPrinter.h"
#include "Pause.h"
#include "PrinterCMD.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

// Compares key traffic at three depths: builders and parsers called without a port, single
// exchanges checked through the recorded library calls, and round trips where the printer's stored
// values are read back. The scripted tests share global state (binding, script, LastResult,
// message and pause hooks), which the fixture sets up afresh before a test runs. A test queues its
// open, write and read answers first, runs the exchange that consumes them, then compares call
// names, written bytes and pauses. kPrefix (ESC, FS, then "& V1 ") starts the text requests and
// the byte frames alike.
const std::string kPrefix = "\x1B\x1C& V1 ";

// Gives a test a TSPL binding with a printer object on the scripted library and an empty call
// record. Messages land in ui and pauses in the vector, so a test can assert that something was
// shown or waited for, or that nothing was.
class KeyProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        ScriptedLibrary::Reset();
        // Request text is encoded in the code page this variable can override, so a value left
        // behind would change the expected bytes of names outside ASCII.
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        SetPauseHook([this](int ms) { pauses.push_back(ms); });
        SetUiServices(&ui);
        // The order matters: SetApi empties the binding's slot, so Create has to follow it, and
        // ClearCalls comes last so that the record starts with the test's own calls.
        TsplBinding().SetApi(ScriptedLibrary::Api());
        TsplBinding().Create(QStringLiteral("RX100"));
        ScriptedLibrary::ClearCalls();
    }
    void TearDown() override
    {
        ResetTestState();
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    }
    static std::vector<std::string> Names() { return ScriptedLibrary::Names(); }
    static std::vector<std::vector<uint8_t>> Writes() { return ScriptedLibrary::Writes(); }
    // Appends one answer to the queue of reads. The bytes come as a std::string because replies
    // contain zero bytes; callers pass an explicit length, as in std::string("tsc\0", 4), since a
    // plain literal would end at the first zero. A negative result stands for a read that failed,
    // even if bytes came with it.
    static void Reply(const std::string& bytes, int32_t result = 0)
    {
        ScriptedLibrary::Get().script.replies.push_back({Bytes(bytes), result});
    }

    std::vector<int> pauses;
    RecordingUiServices ui;
};

using CallList = std::vector<std::string>;

// ---- The key table ----

TEST(KeyNameTable, HoldsTheVocabularyInOrderWithQuotesAndTheFirmwareSpellings)
{
    // Fatal on purpose: the fixed indexes below, up to 142, would run past the end of a shorter
    // table.
    ASSERT_EQ(KeyNameTable.size(), 143u);
    EXPECT_STREQ(KeyNameTable[0], "\"calibrate_sensor\"");
    EXPECT_STREQ(KeyNameTable[4], "\"configguration_page\"");
    EXPECT_STREQ(KeyNameTable[12], "\"print\"");
    EXPECT_STREQ(KeyNameTable[43], "\"density\"");
    // The key text goes into the request as it stands, so correcting a spelling such as this one,
    // or those at 4 and 93, would change the bytes sent to the printer.
    EXPECT_STREQ(KeyNameTable[69], "\"letf_position\"");
    EXPECT_STREQ(KeyNameTable[71], "\"ppl\"");
    EXPECT_STREQ(KeyNameTable[93], "\"mirron\"");
    EXPECT_STREQ(KeyNameTable[142], "\"pack_length\"");
    EXPECT_STREQ(Key_density, "\"density\"");
    std::set<std::string> unique;
    for (const char* name : KeyNameTable) {
        const std::string text = name;
        // Two quotes and at least one character between them. The check is fatal because front()
        // and back() on an empty string are undefined.
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.front(), '"');
        EXPECT_EQ(text.back(), '"');
        EXPECT_EQ(text.find(' '), std::string::npos) << text;
        unique.insert(text);
    }
    // A set drops duplicates, so a name entered twice would give 142 here while the table size
    // still passed.
    EXPECT_EQ(unique.size(), 143u);
}

// ---- Requests byte for byte ----

struct RequestCase {
    // One built request and its exact bytes; the text requests and the byte frames both use it.
    const char* name;
    QByteArray request;
    std::string expected;
};

TEST(KeyRequests, AreBuiltByteForByte)
{
    // Has to come before the table, because the builders run while the array is being initialised
    // and read the code page then.
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    const RequestCase cases[] = {
        {"getval density", KeyRequestGetVal(Key_density), kPrefix + "getval \"density\"\r\n"},
        {"do reset_printer", KeyRequestDo(Key_reset_printer), kPrefix + "do \"reset_printer\"\r\n"},
        {"do quoted", KeyRequestDoQuoted(Key_userfont_download, QStringLiteral("gb2312")),
         kPrefix + "do \"userfont_download\" \"gb2312\"\r\n"},
        {"do args", KeyRequestDoArgs(Key_download, Key_bitmaps, QStringLiteral("LOGO.BMP")),
         kPrefix + "do \"download\" \"bitmaps\" \"LOGO.BMP\"\r\n"},
        {"setval lower", KeyRequestSetVal(Key_sw_ribbon, QStringLiteral("ON"), true),
         kPrefix + "setval \"sw_ribbon\" \"on\"\r\n"},
        {"setval kept", KeyRequestSetVal(Key_bt_name, QStringLiteral("MyPrinter-X"), false),
         kPrefix + "setval \"bt_name\" \"MyPrinter-X\"\r\n"},
        {"setval negative", KeyRequestSetVal(Key_tear_off, QStringLiteral("-12"), true),
         kPrefix + "setval \"tear_off\" \"-12\"\r\n"},
        {"setval empty", KeyRequestSetVal(Key_bt_pwd, QString(), true), kPrefix + "setval \"bt_pwd\" \"\"\r\n"},
        // Only ASCII letters are lower-cased; others keep their code-page bytes.
        {"setval latin", KeyRequestSetVal(Key_bt_name, QString::fromUtf8("\xC3\x84"
                                                                         "BC"),
                                          true),
         kPrefix + "setval \"bt_name\" \"\xC4"
                   "bc\"\r\n"},
        {"getval empty key", KeyRequestGetVal(QString()), kPrefix + "getval \r\n"},
    };
    for (const RequestCase& c : cases) EXPECT_EQ(c.request.toStdString(), c.expected) << c.name;
    // The prefix is exactly 7 bytes: 1B 1C "& V1 ".
    EXPECT_EQ(KeyRequestGetVal(Key_ppl).left(7), QByteArray("\x1B\x1C\x26\x20\x56\x31\x20"));
}

TEST(KeyRequests, LowerCasingLeavesTheTrailBytesOfDoubleByteCharactersAlone)
{
    // U+4E04 is 81 41 in code page 936: its trail byte is the letter A.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "936");
    // The input is U+4E04 followed by "AB". The expected bytes are 81 41 61 62: the trail byte 41
    // stays and the two real letters become 61 62. Lower-casing byte by byte after encoding would
    // give 81 61, a different character. The literal is split because A and B are hex digits and
    // would otherwise extend the \x84 escape.
    const QByteArray request = KeyRequestSetVal(Key_bt_name, QString::fromUtf8("\xE4\xB8\x84"
                                                                               "AB"),
                                                true);
    // Done before the comparison, since this test has no fixture whose TearDown would restore the
    // variable.
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    EXPECT_EQ(request.toStdString(), kPrefix +
                                         "setval \"bt_name\" \"\x81\x41"
                                         "ab\"\r\n");
}

// ---- Reply interpretation ----

struct ReplyCase {
    // One raw reply: the bytes also set the buffer size, stored is the count the library claims to
    // have delivered, and result is its return code. stored and the real size differ in some cases
    // to test the bounds.
    const char* name;
    std::string bytes;
    int32_t stored;
    int32_t result;
    QString expected;
};

// Zero bytes are skipped and do not end the text: "a\0b\0" with 4 stored gives "ab". A result of
// -332 discards the three bytes that did arrive, so a cut-off value can't pass for a complete one.
TEST(KeyReplies, TextIsEveryNonZeroByteAndEmptyOnAReadError)
{
    const ReplyCase cases[] = {
        {"ended by zero", std::string("tsc\0", 4), 4, 0, QStringLiteral("tsc")},
        {"zero inside", std::string("a\0b\0", 4), 4, 0, QStringLiteral("ab")},
        {"timeout with bytes", "tsc", 3, -332, QString()},
        {"high bytes keep their code", "\xE9\xFF", 2, 0, QString::fromLatin1("\xE9\xFF")},
        {"count beyond the buffer", "abc", 99, 0, QStringLiteral("abc")},
        {"negative count", "abc", -5, 0, QString()},
    };
    for (const ReplyCase& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        // The count is held within the buffer: 99 claimed for a 3-byte buffer still gives "abc",
        // and -5 gives an empty text.
        EXPECT_EQ(KeyReplyText(data, static_cast<int32_t>(c.bytes.size()), c.stored, c.result), c.expected) << c.name;
    }
    EXPECT_EQ(KeyReplyText(nullptr, 10, 10, 0), QString());
}

// ---- Exchanges ----

TEST_F(KeyProtocolTest, KeyDoOpensWritesTheRequestOnceAndClosesWithTheReleaseStep)
{
    EXPECT_EQ(KeyDo(Key_calibrate_sensor), 0);
    EXPECT_EQ(Names(), (CallList{"open", "write", "close"}));
    EXPECT_EQ(Writes().front(), Bytes(kPrefix + "do \"calibrate_sensor\"\r\n"));
    // The printer object survives the release step: the next exchange opens on it again.
    EXPECT_EQ(KeyDo(Key_reset_printer), 0);
    // The record accumulates over both exchanges. Each KeyDo opens and closes for itself, so a
    // caller needs no open port around it.
    EXPECT_EQ(Names(), (CallList{"open", "write", "close", "open", "write", "close"}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KeyProtocolTest, KeyDoWithAPortThatWillNotOpenShowsTheErrorOnceAndWritesNothing)
{
    ScriptedLibrary::Load({.openAnswers = {-352}});
    // The return value does not report a port that failed to open: it is 0 here, and -1 is kept
    // for a failed write. The failure shows in the message and in LastResult.
    EXPECT_EQ(KeyDo(Key_factory_default), 0);
    EXPECT_EQ(Names(), (CallList{"open"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(-352)"))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(LastResult.load(), -352);
}

TEST_F(KeyProtocolTest, KeyDoWithoutPrinterObjectReportsMinusSix)
{
    TsplBinding().SetApi(ScriptedLibrary::Api());  // empties the slot (destroying its object)
    // Drops whatever replacing the API recorded, so the empty list below speaks of KeyDo alone.
    ScriptedLibrary::ClearCalls();
    EXPECT_EQ(KeyDo(Key_dfu), 0);
    EXPECT_TRUE(Names().empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(-6)"))) << ui.messages[0].text.toStdString();
}

TEST_F(KeyProtocolTest, OpenAnsweringFiveCountsAsOpen)
{
    ScriptedLibrary::Load({.openAnswers = {5, 5}});  // the TSPL binding retries once, then takes 5
    // AcquirePort is stricter: it refuses the same answer 5 and accepts 0 alone.
    EXPECT_TRUE(OpenPrinterPort());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KeyProtocolTest, AFailedWriteAnswersMinusOneAndKeepsTheLibraryCode)
{
    // One answer for each of the four writes below. All four functions turn the library's -321
    // into -1, so the original code has to be taken from LastResult, and no message is shown:
    // telling the user is left to the caller.
    ScriptedLibrary::Load({.writeAnswers = {-321, -321, -321, -321}});
    EXPECT_EQ(KeyDo(Key_reset_printer), -1);
    EXPECT_EQ(LastResult.load(), -321);
    EXPECT_EQ(KeyDoOpen(Key_dfu), -1);
    EXPECT_EQ(KeySetVal(Key_bt_name, QStringLiteral("x")), -1);
    EXPECT_EQ(KeySetValLower(Key_density, QStringLiteral("5")), -1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KeyProtocolTest, DoOpenQuotedAndArgsLeaveThePortOpen)
{
    EXPECT_EQ(KeyDoOpen(Key_dfu), 0);
    EXPECT_EQ(KeyDoQuoted(Key_userfont_download, QStringLiteral("big5")), 0);
    EXPECT_EQ(KeyDoArgs(Key_delete, Key_fonts, QStringLiteral("A.TTF")), 0);
    // Three opens and no close: unlike KeyDo, these calls leave closing to the caller.
    EXPECT_EQ(Names(), (CallList{"open", "write", "open", "write", "open", "write"}));
    EXPECT_EQ(Writes()[2], Bytes(kPrefix + "do \"delete\" \"fonts\" \"A.TTF\"\r\n"));
}

TEST_F(KeyProtocolTest, SetValSendsOneRequestPerSettingWithoutOpeningOrPausing)
{
    EXPECT_EQ(KeySetValLower(Key_media_sensor, QStringLiteral("Black Mark")), 0);
    EXPECT_EQ(KeySetVal(Key_bt_name, QStringLiteral("Shop-A")), 0);
    // No open is recorded, so the caller must have opened the port before it sends settings, and
    // can send several over one opening.
    EXPECT_EQ(Names(), (CallList{"write", "write"}));
    EXPECT_EQ(Writes()[0], Bytes(kPrefix + "setval \"media_sensor\" \"black mark\"\r\n"));
    EXPECT_EQ(Writes()[1], Bytes(kPrefix + "setval \"bt_name\" \"Shop-A\"\r\n"));
    EXPECT_TRUE(pauses.empty());
}

TEST_F(KeyProtocolTest, AnEnglishInterfaceOnAChineseSystemStillWritesGbk)
{
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore below relies on that difference.
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG")};
    // LC_ALL and LC_CTYPE take precedence over LANG, so both must be gone for the Chinese LANG to
    // count.
    qunsetenv("LC_ALL");
    qunsetenv("LC_CTYPE");
    qputenv("LANG", "zh_CN.UTF-8");
    const QString savedSection = CurLanguageSection();
    // Makes the interface English while the system locale stays Chinese, so the test shows which
    // of the two decides the encoding.
    SetLanguageSection(LanguageSectionForArgument(QStringLiteral("-EN")));

    // A non-fatal check, so that the language section and the environment are restored below even
    // if it fails. The fatal check on the number of writes waits until after that.
    EXPECT_EQ(KeySetVal(Key_bt_name, QString::fromUtf8("\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA")), 0);  // 打印机

    SetLanguageSection(savedSection);
    const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    ASSERT_EQ(Writes().size(), 1u);
    // Three characters become six bytes, two each: B4 F2, D3 A1, BB FA. UTF-8 would have sent
    // nine.
    EXPECT_EQ(Writes()[0], Bytes(kPrefix + "setval \"bt_name\" \"\xB4\xF2\xD3\xA1\xBB\xFA\"\r\n"));
}

TEST_F(KeyProtocolTest, KeyGetValWaitsThenReadsUpToAZeroByte)
{
    Reply(std::string("tsc\0", 4));
    EXPECT_EQ(KeyGetVal(Key_ppl), QStringLiteral("tsc"));
    EXPECT_EQ(Names(), (CallList{"write", "readUntil"}));
    EXPECT_EQ(Writes()[0], Bytes(kPrefix + "getval \"ppl\"\r\n"));
    // Call 0 is the request, call 1 the read. The read takes up to 512 bytes and has 0 as its end
    // byte. As no open is recorded, KeyGetVal needs a port that is already open.
    const ScriptedLibrary::Call& read = ScriptedLibrary::Get().calls[1];
    EXPECT_EQ(read.start, 0);
    EXPECT_EQ(read.size, 512);
    EXPECT_EQ(read.begin, 0);
    EXPECT_EQ(read.end, 0);
    EXPECT_EQ(pauses, std::vector<int>{50});
}

TEST_F(KeyProtocolTest, KeyGetValWithAnEmptyKeyOnlyWaitsAndReads)
{
    Reply(std::string("OK\0", 3));
    // A leftover value shows that the out parameter is replaced by the reply.
    QString value = QStringLiteral("stale");
    KeyGetVal(QString(), value);
    EXPECT_EQ(value, QStringLiteral("OK"));
    // With an empty key no request goes out, although KeyRequestGetVal would build one with a
    // blank name. This reads a reply to something sent earlier.
    EXPECT_EQ(Names(), (CallList{"readUntil"}));
    EXPECT_EQ(pauses, std::vector<int>{50});
}

TEST_F(KeyProtocolTest, KeyGetValIsEmptyWhenTheZeroByteNeverCame)
{
    Reply("1.2.3", -332);
    // Five bytes arrived, but without the closing zero the text may be incomplete, so the caller
    // gets nothing and finds the reason in LastResult.
    EXPECT_EQ(KeyGetVal(Key_version), QString());
    EXPECT_EQ(LastResult.load(), -332);
}

TEST_F(KeyProtocolTest, KeyGetBytesReadsTheRawReplyBetweenOpenAndClose)
{
    Reply(std::string("\x00\x04\x00\x00", 4));
    // Filled with 9 so that the 4 found at index 1 must have come from the reply.
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(KeyGetBytes(Key_pack_length, buffer, 4), 4);
    EXPECT_EQ(Names(), (CallList{"open", "write", "read", "close"}));
    EXPECT_EQ(Writes()[0], Bytes(kPrefix + "getval \"pack_length\"\r\n"));
    // A plain read of the size asked for, not a read up to a zero byte: this reply starts with 00
    // and would end at once.
    EXPECT_EQ(ScriptedLibrary::Get().calls[2].size, 4);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(pauses, std::vector<int>{50});
}

// The scripted open, write and read answers of one exchange, with the return value and the call
// sequence they must lead to.
struct GetBytesCase {
    const char* name;
    int32_t openAnswer;
    int32_t writeAnswer;
    ScriptedLibrary::Reply reply;
    int expected;
    CallList calls;
};

TEST_F(KeyProtocolTest, KeyGetBytesResults)
{
    // A return of 0 means either that no bytes came or that the port did not open; -1 means a
    // failed write or read, even if bytes came along. Once the port is open it is closed again on
    // the failure paths too, but after a failed open there is nothing to close.
    const GetBytesCase cases[] = {
        {"short reply", 0, 0, {{1, 2}, 0}, 2, {"open", "write", "read", "close"}},
        {"nothing", 0, 0, {{}, 0}, 0, {"open", "write", "read", "close"}},
        {"read error with bytes", 0, 0, {{1, 2, 3}, -331}, -1, {"open", "write", "read", "close"}},
        {"open failed", -311, 0, {}, 0, {"open"}},
        {"request not written", 0, -321, {}, -1, {"open", "write", "close"}},
    };
    for (const GetBytesCase& c : cases) {
        // Reset clears the previous case's script, the object is created anew, and ClearCalls then
        // removes the traces of that, so the sequences compare exactly.
        ScriptedLibrary::Reset();
        TsplBinding().Create(QStringLiteral("RX100"));
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.openAnswers = {c.openAnswer}, .writeAnswers = {c.writeAnswer}, .replies = {c.reply}});
        uint8_t buffer[4] = {};
        EXPECT_EQ(KeyGetBytes(Key_printer_status, buffer, 4), c.expected) << c.name;
        EXPECT_EQ(Names(), c.calls) << c.name;
    }
    EXPECT_EQ(KeyGetBytes(Key_printer_status, nullptr, 4), -1);
}

TEST_F(KeyProtocolTest, AcquirePortOpensOnceUntilReleased)
{
    EXPECT_TRUE(AcquirePort());
    EXPECT_TRUE(AcquirePort());
    EXPECT_EQ(Names(), (CallList{"open"}));
    EXPECT_TRUE(PortHeld());
    // Holding is not counted: one release closes the port even after two successful acquires.
    // Nested users must therefore not release while an outer one still needs the port.
    ReleasePort();
    EXPECT_FALSE(PortHeld());
    ReleasePort();  // nothing held: nothing closed
    EXPECT_EQ(Names(), (CallList{"open", "close"}));
    EXPECT_TRUE(AcquirePort());
    EXPECT_EQ(Names(), (CallList{"open", "close", "open"}));
}

TEST_F(KeyProtocolTest, AcquirePortTakesOnlyZeroAndTriesAgainAfterAFailure)
{
    ScriptedLibrary::Load({.openAnswers = {5, 5, -352}});
    EXPECT_FALSE(AcquirePort());  // 5 (retried, 5 again) is not good enough here
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(5)"))) << ui.messages[0].text.toStdString();
    // A failed attempt holds nothing: the next one opens again and reports its own failure.
    EXPECT_FALSE(AcquirePort());
    EXPECT_EQ(ui.messages.size(), 2u);
    // The three scripted answers are used up by now, and the open then succeeds.
    EXPECT_TRUE(AcquirePort());
    // The first attempt accounts for open, close, open: the answer 5 is retried after a close and
    // gives 5 again. The second attempt opens once and gets -352, which is not retried. The last
    // open is the successful one.
    EXPECT_EQ(Names(), (CallList{"open", "close", "open", "open", "open"}));
}

TEST_F(KeyProtocolTest, ExchangesFollowTheCurrentProtocolsBinding)
{
    // Protocol 3 uses the CPCL binding, which holds no printer object here.
    CurProtocol = ProtocolCpcl;
    CpclBinding().SetApi(ScriptedLibrary::Api());
    EXPECT_EQ(KeyDo(Key_reset_printer), 0);
    // The TSPL binding still has its printer object from SetUp, yet nothing is called on it: the
    // current protocol picks the binding, with no fallback to another.
    EXPECT_TRUE(Names().empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral("(-6)"))) << ui.messages[0].text.toStdString();
    CpclBinding().Create(QStringLiteral("RX100"));
    ScriptedLibrary::ClearCalls();
    EXPECT_EQ(KeyDo(Key_reset_printer), 0);
    EXPECT_EQ(Names(), (CallList{"open", "write", "close"}));
}

// ---- Byte key frames ----

std::string FrameHead(const char* word, std::initializer_list<uint8_t> tail)
{
    // The word is text ended by CR LF, and the binary part follows directly. For "setkey" or
    // "getkey" that makes 7 + 6 + 2 = 15 bytes before the tail.
    std::string frame = kPrefix + word + "\r\n";
    for (uint8_t b : tail) frame += static_cast<char>(b);
    return frame;
}

// The tail holds the kind, the key number low byte first, a length byte and, for setkey, the
// value. Key 414 is 0x019E and goes out as 9E 01; the word -6 goes out as FA FF. Text is fitted to
// its length: "12" in 4 becomes 31 32 00 00, and "123456" is cut to 31 32 33 34. The length has
// one byte, so 256 and -1 give an empty frame.
TEST(KeyFrames, AreBuiltByteForByte)
{
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    const RequestCase cases[] = {
        {"byte 203 = 7", KeyFrameSet(1, KeyNumberDensity, KeyValueByte(7)),
         FrameHead("setkey", {0x01, 0xCB, 0x00, 0x01, 0x07})},
        {"word 208 = -6", KeyFrameSet(1, KeyNumberCutterOffset, KeyValueWord(-6)),
         FrameHead("setkey", {0x01, 0xD0, 0x00, 0x02, 0xFA, 0xFF})},
        {"word 208 = 42", KeyFrameSet(1, KeyNumberCutterOffset, KeyValueWord(42)),
         FrameHead("setkey", {0x01, 0xD0, 0x00, 0x02, 0x2A, 0x00})},
        {"word -32768", KeyFrameSet(1, 208, KeyValueWord(-32768)), FrameHead("setkey", {0x01, 0xD0, 0x00, 0x02, 0x00, 0x80})},
        {"text padded", KeyFrameSet(1, KeyNumberBluetoothPassword, KeyValueText(QStringLiteral("12"), 4)),
         FrameHead("setkey", {0x01, 0x69, 0x00, 0x04, 0x31, 0x32, 0x00, 0x00})},
        {"text cut", KeyFrameSet(1, KeyNumberBluetoothPassword, KeyValueText(QStringLiteral("123456"), 4)),
         FrameHead("setkey", {0x01, 0x69, 0x00, 0x04, 0x31, 0x32, 0x33, 0x34})},
        {"read 12", KeyFrameGet(1, KeyNumberBluetoothName, 12), FrameHead("getkey", {0x01, 0x68, 0x00, 0x0C})},
        {"read byte 414", KeyFrameGet(1, KeyNumberBacklight, 1), FrameHead("getkey", {0x01, 0x9E, 0x01, 0x01})},
        {"read 0", KeyFrameGet(1, 405, 0), FrameHead("getkey", {0x01, 0x95, 0x01, 0x00})},
        {"length too big", KeyFrameGet(1, 104, 256), std::string()},
        {"negative length", KeyFrameGet(1, 104, -1), std::string()},
    };
    for (const RequestCase& c : cases) EXPECT_EQ(c.request.toStdString(), c.expected) << c.name;
    // 15 bytes of head plus kind, two number bytes and length make 19; the 12 value bytes below
    // bring it to 31.
    EXPECT_EQ(KeyFrameGet(1, 104, 12).size(), 19);
    EXPECT_EQ(KeyFrameSet(1, 104, KeyValueText(QStringLiteral("Printer"), 12)).size(), 31);
}

TEST(KeyFrames, WordFromReplyTakesTheLowByteFirstAndAMissingHighByteAsZero)
{
    const uint8_t both[] = {0xFA, 0xFF};
    const uint8_t one[] = {0x2A};
    // A marker value: with no bytes received the function returns false and must leave it alone.
    int16_t value = 99;
    EXPECT_FALSE(KeyWordFromReply(both, 0, value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(KeyWordFromReply(both, 2, value));
    EXPECT_EQ(value, -6);
    // The single byte 2A is read as 0x002A, which is 42. Callers that need both bytes have to
    // check the count themselves.
    EXPECT_TRUE(KeyWordFromReply(one, 1, value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(KeyWordFromReply(nullptr, 2, value));
}

TEST_F(KeyProtocolTest, WriteFramesGoOutInOneWriteOnTheOpenPort)
{
    EXPECT_EQ(KeySetByte(KeyFrameKind, KeyNumberDensity, 7), 0);
    EXPECT_EQ(KeySetWord(KeyFrameKind, KeyNumberCutterOffset, -6), 0);
    EXPECT_EQ(KeySetString(KeyFrameKind, KeyNumberBluetoothName, QStringLiteral("Shop"), 12), 0);
    EXPECT_EQ(Names(), (CallList{"write", "write", "write"}));
    // 19 bytes before the value, then 1 for a byte, 2 for a word and 12 for the name, since "Shop"
    // is padded to the full length.
    EXPECT_EQ(Writes()[0].size(), 20u);
    EXPECT_EQ(Writes()[1].size(), 21u);
    EXPECT_EQ(Writes()[2].size(), 31u);
    ScriptedLibrary::Load({.writeAnswers = {-321}});
    EXPECT_EQ(KeySetByte(KeyFrameKind, KeyNumberBuzzerVolume, 2), -1);
    EXPECT_EQ(LastResult.load(), -321);
    // 300 does not fit the length byte, so no frame can be built and the call answers -1 without
    // reaching the library. The count of 4 below is three good writes plus the failed one, which
    // is recorded as well.
    EXPECT_EQ(KeySetString(KeyFrameKind, 104, QStringLiteral("x"), 300), -1);
    EXPECT_EQ(Writes().size(), 4u);  // the oversized one was not sent
}

TEST_F(KeyProtocolTest, KeyGetStringAsksForTheLengthAndReadsUpToAZeroByte)
{
    Reply(std::string("Shop\0", 5));
    EXPECT_EQ(KeyGetString(KeyFrameKind, KeyNumberBluetoothName, 12), QStringLiteral("Shop"));
    EXPECT_EQ(Writes()[0], Bytes(FrameHead("getkey", {0x01, 0x68, 0x00, 0x0C})));
    const ScriptedLibrary::Call& read = ScriptedLibrary::Get().calls[1];
    EXPECT_EQ(read.name, "readUntil");
    // The 12 goes into the frame as the length asked of the printer; the read itself allows 128
    // bytes and has 0 as its end byte.
    EXPECT_EQ(read.size, 128);
    EXPECT_EQ(read.end, 0);
    EXPECT_EQ(pauses, std::vector<int>{50});
    Reply("Sho", -332);
    QString text = QStringLiteral("old");
    KeyGetString(KeyFrameKind, KeyNumberBluetoothName, 12, text);
    // The cut-off "Sho" is dropped and the old text is cleared, so the caller doesn't mistake its
    // previous value for the printer's.
    EXPECT_EQ(text, QString());
}

struct GetValueCase {
    const char* name;
    ScriptedLibrary::Reply reply;
    int expected;
    int16_t value;  // the out value afterwards, starting from 1234
};

TEST_F(KeyProtocolTest, KeyGetByteAndWordSetTheValueOnlyWhenBytesArrived)
{
    const GetValueCase byteCases[] = {
        {"byte", {{0x03}, 0}, 1, 3},
        {"nothing", {{}, 0}, 0, 1234 & 0xFF},
        {"read error", {{0x07}, -331}, -1, 1234 & 0xFF},
    };
    for (const GetValueCase& c : byteCases) {
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.replies = {c.reply}});
        // 1234 is 0x04D2, so the byte starts as 0xD2, which is 210. The cases without a usable
        // reply expect exactly that value back.
        uint8_t value = 1234 & 0xFF;
        EXPECT_EQ(KeyGetByte(KeyFrameKind, KeyNumberBacklight, value), c.expected) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(Names(), (CallList{"open", "write", "read", "close"})) << c.name;
        // Index 2 is the read after open and write, which holds because the record is cleared for
        // each case.
        EXPECT_EQ(ScriptedLibrary::Get().calls[2].size, 1) << c.name;
    }
    const GetValueCase wordCases[] = {
        {"two bytes", {{0xFA, 0xFF}, 0}, 2, -6},
        {"low byte only", {{0x2A}, 0}, 1, 42},
        {"nothing", {{}, 0}, 0, 1234},
        {"read error", {{0x01, 0x02}, -331}, -1, 1234},
    };
    for (const GetValueCase& c : wordCases) {
        ScriptedLibrary::ClearCalls();
        ScriptedLibrary::Load({.replies = {c.reply}});
        int16_t value = 1234;
        // The return value is the number of bytes received. A lone low byte returns 1 and still
        // sets the value to 42, so a caller that needs a whole word must compare with 2; the K31P
        // settings reading treats such a one-byte position as not read.
        EXPECT_EQ(KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, value), c.expected) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(ScriptedLibrary::Get().calls[2].size, 2) << c.name;
    }
}

TEST_F(KeyProtocolTest, KeyGetByteWithAPortThatWillNotOpenAnswersZeroAndSendsNothing)
{
    ScriptedLibrary::Load({.openAnswers = {-311}});
    uint8_t value = 5;
    // The same 0 as for a printer that sent nothing; the message tells the two apart, and the
    // value keeps its 5.
    EXPECT_EQ(KeyGetByte(KeyFrameKind, KeyNumberDensity, value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Names(), (CallList{"open"}));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(KeyProtocolTest, KeyFrameDoSendsTheTextRequest)
{
    EXPECT_EQ(KeyFrameDo(Key_reset_printer), 0);
    EXPECT_EQ(Names(), (CallList{"open", "write", "close"}));
    EXPECT_EQ(Writes()[0], Bytes(kPrefix + "do \"reset_printer\"\r\n"));
}

// ---- Against the virtual printer, through the real libraries ----

class KeyProtocolOnVirtualPrinter : public ::testing::Test, protected MemPrinter {
protected:
    // Seeds the printer's keys before it starts, then binds the real library instead of the
    // scripted one. The fatal checks end the setup at the first step that fails, so no test runs
    // against a half-built connection.
    void SetUp() override
    {
        ResetTestState();
        SetUiServices(&ui);
        virtualprinter::Profile profile;
        profile.keyProtocol = true;
        profile.keys["ppl"] = "zpl";
        profile.keys["version"] = "V2.1.7";
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "keyproto-e2e"));
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }
    void TearDown() override
    {
        ResetTestState();
        StopMemPrinter();
    }

    RecordingUiServices ui;
};

TEST_F(KeyProtocolOnVirtualPrinter, ReadsAndStoresTextKeys)
{
    // KeyGetVal and the KeySetVal functions work on an open port, so the test opens it for them
    // and closes it before KeyDo, which does its own opening.
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_EQ(KeyGetVal(Key_ppl), QStringLiteral("zpl"));
    EXPECT_EQ(KeyGetVal(Key_version), QStringLiteral("V2.1.7"));
    EXPECT_EQ(KeySetValLower(Key_density, QStringLiteral("12")), 0);
    EXPECT_EQ(KeySetVal(Key_bt_name, QStringLiteral("Shop-A")), 0);
    EXPECT_EQ(KeySetValLower(Key_ppl, QStringLiteral("TSC")), 0);
    ClosePrinterPort();
    EXPECT_EQ(KeyDo(Key_reset_printer), 0);

    // Settings land in the printer as sent; the port reopens on the same printer object.
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_EQ(KeyGetVal(Key_density), QStringLiteral("12"));
    EXPECT_EQ(KeyGetVal(Key_bt_name), QStringLiteral("Shop-A"));
    ClosePrinterPort();
    // Looks at the printer's own store: "TSC" was lower-cased before it was sent. A missing key
    // becomes an empty text and fails the comparison.
    EXPECT_EQ(printer->key("ppl").value_or(""), "tsc");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KeyProtocolOnVirtualPrinter, PacksLengthAsFourRawBytes)
{
    uint8_t buffer[4] = {};
    ASSERT_EQ(KeyGetBytes(Key_pack_length, buffer, 4), 4);
    // Low byte first: 00 04 00 00 is 1024. The last byte is widened to unsigned before the shift,
    // because 0x80 or more shifted by 24 would not fit a signed int.
    const uint32_t length = buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (uint32_t(buffer[3]) << 24);
    EXPECT_EQ(length, printer->profile().packLength);
}

TEST_F(KeyProtocolOnVirtualPrinter, StoresAndReadsNumberedKeys)
{
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_EQ(KeySetByte(KeyFrameKind, KeyNumberDensity, 7), 0);
    EXPECT_EQ(KeySetWord(KeyFrameKind, KeyNumberCutterOffset, -6), 0);
    EXPECT_EQ(KeySetString(KeyFrameKind, KeyNumberBluetoothName, QStringLiteral("Shop"), 12), 0);
    EXPECT_EQ(KeyGetString(KeyFrameKind, KeyNumberBluetoothName, 12), QStringLiteral("Shop"));
    // The byte and word reads below open the port themselves, while the writes and KeyGetString
    // above need it open already.
    ClosePrinterPort();
    EXPECT_EQ(printer->numberedKey(KeyNumberDensity).value_or(std::vector<uint8_t>{}), std::vector<uint8_t>{7});
    uint8_t density = 0;
    EXPECT_EQ(KeyGetByte(KeyFrameKind, KeyNumberDensity, density), 1);
    EXPECT_EQ(density, 7);
    int16_t offset = 0;
    EXPECT_EQ(KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, offset), 2);
    // The sign survives the way through the printer: -6 is stored as FA FF and both bytes come
    // back.
    EXPECT_EQ(offset, -6);
}

TEST_F(KeyProtocolOnVirtualPrinter, ASilentPrinterGivesEmptyText)
{
    virtualprinter::Faults faults;
    faults.silence = true;
    printer->setFaults(faults);
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_EQ(KeyGetVal(Key_ppl), QString());
    // An empty text alone does not say whether the key is empty or no reply came; the nonzero
    // LastResult does.
    EXPECT_NE(LastResult.load(), 0);
    ClosePrinterPort();
}

}  // namespace
