// Byte-exact requests and replies of the virtual printer, fed through receive.
#include "virtual_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace virtualprinter {
namespace {

using namespace std::string_literals;

// Copies each char, zero bytes included, into a byte vector. A plain literal passed here is cut at
// its first zero byte before it becomes a string, so text holding zeros needs the s suffix.
std::vector<uint8_t> B(const std::string& text) { return {text.begin(), text.end()}; }

// Must stay above kExchanges: both are built at start-up in the order they are defined here, and
// the table's rows are made from this prefix.
const std::string kPrefix = "\x1B\x1C& V1 "s;

// Builds a numbered-key request: the word as a text line, then 0x01, the key number low byte
// first, the length byte and the raw value. Frame("getkey", 999, 1) ends in 01 E7 03 01, since 999
// is 0x03E7.
std::string Frame(const std::string& word, uint16_t number, uint8_t length,
                  const std::string& value = {})
{
    return kPrefix + word + "\r\n" + "\x01"s + static_cast<char>(number & 0xFF) +
           static_cast<char>(number >> 8) + static_cast<char>(length) + value;
}

std::string BlockText(const Block& block) { return {block.begin(), block.end()}; }

Profile Default() { return Profile{}; }
Profile Tspl()
{
    Profile profile;
    profile.language = "TSPL";
    profile.version = {1, 2, 3};
    return profile;
}
// The fourth version byte makes the version reply four bytes long instead of three, with no other
// change to the request or reply.
Profile Beta()
{
    Profile profile;
    profile.version = {1, 2, 3, 4};
    return profile;
}
Profile Cpcl()
{
    Profile profile;
    profile.language = "CPCL";
    return profile;
}
Profile Esc()
{
    Profile profile;
    profile.language = "ESC";
    return profile;
}
// With the key protocol off, a getval line is no request: it is recorded as print data, and the
// language set here gives it the kind print-tspl.
Profile Silent()
{
    Profile profile;
    profile.answersProbe = false;
    profile.keyProtocol = false;
    profile.language = "TSPL";
    return profile;
}
// Values whose byte order shows in the reply: journey 10000 is 0x2710 and goes out high byte first
// as 00 00 27 10, while packLength goes out low byte first as 04 03 02 01. The two status bytes
// must match StatusReply.
Profile Counted()
{
    Profile profile;
    profile.journey = 10000;
    profile.serialNumber = "5230012345";
    profile.packLength = 0x01020304;
    profile.status[17] = 0x20;
    profile.status[18] = 0x05;
    return profile;
}

// One row of the exchange table: a request, the exact reply, and the kind expected for the first
// transcript entry. An empty reply means that nothing is sent and that no outgoing entry is
// recorded.
struct ExchangeCase {
    const char* name;
    // A function rather than a Profile, so each test builds its own fresh profile when it runs.
    Profile (*profile)();
    std::string request;
    std::string reply;
    const char* kind;
};

// The expected printer_status answer for the Counted profile: all zero but for the two bytes set
// there. It has a fixed size and, unlike the text values, no closing zero byte.
std::string StatusReply()
{
    std::string status(kStatusSize, '\0');
    status[17] = 0x20;
    status[18] = 0x05;
    return status;
}

// Rows with zero bytes carry the s suffix; without it the config-page request would shrink to its
// first four bytes. Note the differing answers to unknown keys: getval of an unknown name replies
// with a lone zero byte, getkey of an unknown number with nothing. Text read by getkey is filled
// with zeros to the length asked for, so the nine letters of VirtualBT get three zeros to make 12.
const ExchangeCase kExchanges[] = {
    {"probe_any", Default, "\x1B\x1B\x08", "\x01", "probe"},
    {"probe_cpcl", Cpcl, "\x1B\x1B\x08", "\x03", "probe"},
    {"probe_esc", Esc, "\x1B\x1B\x08"s, "\x00"s, "probe"},
    {"probe_unanswered", Silent, "\x1B\x1B\x08", "", "probe"},
    {"version_three", Tspl, "ZZZGETVERSION\r\n", "\x01\x02\x03", "version"},
    {"version_four", Beta, "ZZZGETVERSION\r\n", "\x01\x02\x03\x04", "version"},
    {"journey_big_endian", Counted, "ZZZGETJOURNEY\r\n", "\x00\x00\x27\x10"s, "journey"},
    {"serial_number", Counted, "ZZZGETSN\r\n", "5230012345\r\n", "serial"},
    {"learn", Default, "ZZZLEARN\r\n", "", "zzz"},
    {"density_test", Default, "ZZZDENSITYTST\r\n", "", "zzz"},
    {"dfu_mode", Default, "ZZZDFUMODE\r\n", "", "zzz"},
    {"self_test", Default, "SELFTEST\r\n", "", "selftest"},
    {"config_page_tmr", Default, "\x1D\x28\x41\x02\x00\x00\x01"s, "", "config-page"},
    {"config_page_esc", Default, "\x1D\x28\x41\x02\x00\x00\x02"s, "", "config-page"},
    {"module_test_other", Default, "\x1B\x1B\x04", "", "module-test"},
    {"module_test_dc2", Default, "\x12\x56", "", "module-test"},
    {"factory_reset_tmr", Default, "\x1B\x1B\x20", "", "factory-reset"},
    {"factory_reset", Default, "\x1B\x21\x52", "", "factory-reset"},
    {"block_read_zzz", Default, "ZZZCR\n", BlockText(DefaultBlock()), "block-read"},
    {"block_read_dc2", Default, "\x12\x62", BlockText(DefaultBlock()), "block-read"},
    {"getval_ppl", Default, kPrefix + "getval \"ppl\"\r\n", "tsc"s + '\0', "getval"},
    {"getval_serial", Counted, kPrefix + "getval \"serial_no\"\r\n", "5230012345"s + '\0',
     "getval"},
    {"getval_unknown_key", Default, kPrefix + "getval \"no_such_key\"\r\n", "\0"s, "getval"},
    {"getval_status", Counted, kPrefix + "getval \"printer_status\"\r\n", StatusReply(),
     "getval"},
    {"getval_pack_length", Counted, kPrefix + "getval \"pack_length\"\r\n", "\x04\x03\x02\x01",
     "getval"},
    {"setval_no_reply", Default, kPrefix + "setval \"density\" \"12\"\r\n", "", "setval"},
    {"do_no_reply", Default, kPrefix + "do \"reset_printer\"\r\n", "", "do"},
    {"do_with_arguments", Default, kPrefix + "do \"beep\" \"2\" \"long\"\r\n", "", "do"},
    {"download_start", Default, kPrefix + "do \"download\" \"bitmaps\" \"LOGO.GRF\"\r\n", "OK",
     "download"},
    {"unknown_key_operation", Default, kPrefix + "frobnicate \"x\"\r\n", "", "key-unknown"},
    {"getkey_byte", Default, Frame("getkey", 203, 1), "\x08", "getkey"},
    {"getkey_word", Default, Frame("getkey", 208, 2), "\x00\x00"s, "getkey"},
    {"getkey_text_padded", Default, Frame("getkey", 104, 12), "VirtualBT\0\0\0"s, "getkey"},
    {"getkey_unknown_number", Default, Frame("getkey", 999, 1), "", "getkey"},
    {"setkey_no_reply", Default, Frame("setkey", 203, 1, "\x07"), "", "setkey"},
    {"key_protocol_off_is_print_data", Silent, kPrefix + "getval \"ppl\"\r\n", "", "print-tspl"},
    {"print_tspl", Default, "CLS\r\n", "", "print-tspl"},
    {"print_zpl", Default, "^XA\r\n^FO0,10^FDhi^FS\r\n^XZ\r\n", "", "print-zpl"},
    {"print_epl", Default, "N\r\nA10,10,0,1,2,2,N,\"hi\"\r\nP1\r\n", "", "print-epl"},
    {"print_cpcl_header", Default, "! 0 200 200 210 1\r\nPRINT\r\n", "", "print-cpcl"},
    {"print_escpos_text", Default, "hello\n", "", "print-esc"},
    {"print_cpcl_profile", Cpcl, "hello\r\n", "", "print-cpcl"},
    {"print_esc_profile", Esc, "\x1B@hello\n", "", "print-esc"},
};

// GoogleTest finds this overload through the namespace of the argument and prints the case name in
// its messages; without it the struct would be shown as raw bytes.
void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.name; }

// The rows for the single-byte test. Print data is left out because that test expects one complete
// request whose reply comes with the last byte. The choice goes by the expected kind, so
// key_protocol_off_is_print_data is dropped too, although its bytes look like a key request.
std::vector<ExchangeCase> Requests()
{
    std::vector<ExchangeCase> requests;
    for (const ExchangeCase& c : kExchanges)
        if (!std::string(c.kind).starts_with("print-")) requests.push_back(c);
    return requests;
}

// Two fixtures with the same parameter type, because an instantiation applies to a whole suite and
// the two suites run over different sets of rows.
class Exchange : public ::testing::TestWithParam<ExchangeCase> {};
class SplitExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, WholeRequestGetsExactReplyAndIsRecorded)
{
    const ExchangeCase& c = GetParam();
    VirtualPrinter printer(c.profile());
    EXPECT_EQ(printer.receive(B(c.request)), B(c.reply));

    const auto transcript = printer.transcript();
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript[0].direction, TranscriptEntry::Direction::In);
    EXPECT_EQ(transcript[0].kind, c.kind);
    EXPECT_EQ(transcript[0].bytes, B(c.request));
    // A reply adds exactly one outgoing entry after the incoming one. With no reply there is a
    // single entry, which also proves that print data of several lines fed in one call is recorded
    // as one piece.
    if (!c.reply.empty()) {
        ASSERT_EQ(transcript.size(), 2u);
        EXPECT_EQ(transcript[1].direction, TranscriptEntry::Direction::Out);
        EXPECT_EQ(transcript[1].bytes, B(c.reply));
    } else {
        EXPECT_EQ(transcript.size(), 1u);
    }
}

TEST_P(SplitExchange, RequestSplitIntoSingleBytesGetsTheSameReply)
{
    const ExchangeCase& c = GetParam();
    VirtualPrinter printer(c.profile());
    std::vector<uint8_t> reply;
    for (size_t i = 0; i < c.request.size(); ++i) {
        const auto part = printer.receive(reinterpret_cast<const uint8_t*>(&c.request[i]), 1);
        // Nothing may come back before the request is complete. For ZZZGETVERSION with its line
        // end, 15 bytes, the calls at index 0 to 13 must return nothing and the one at 14 the
        // whole reply.
        if (i + 1 < c.request.size()) {
            EXPECT_TRUE(part.empty()) << "early reply at byte " << i;
        }
        reply.insert(reply.end(), part.begin(), part.end());
    }
    EXPECT_EQ(reply, B(c.reply));
    const auto transcript = printer.transcript();
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript[0].kind, c.kind);
    // The pieces must be joined again: the first entry holds the whole request, not its first
    // byte.
    EXPECT_EQ(transcript[0].bytes, B(c.request));
}

// The lambda uses the row's name as the test name suffix in place of an index. GoogleTest accepts
// only letters, digits and underscores there, and each name must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Formats, Exchange, ::testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, SplitExchange, ::testing::ValuesIn(Requests()),
                         [](const auto& info) { return std::string(info.param.name); });

// One write mixes print data with two requests. The parser must cut the print data exactly where a
// request begins, and the replies are joined in request order: 01 02 03 for the version, then 01
// for the probe.
TEST(Stream, PrintDataAroundRequestsIsRecordedInOrder)
{
    VirtualPrinter printer(Tspl());
    const auto reply = printer.receive(B("CLS\r\nZZZGETVERSION\r\nPRINT 1\r\n\x1B\x1B\x08"));
    EXPECT_EQ(reply, B("\x01\x02\x03\x01"));
    const auto transcript = printer.transcript();
    std::vector<std::string> kinds;
    for (const auto& entry : transcript) kinds.push_back(entry.kind);
    // Each answered request gives two entries of the same kind, in then out, while print data
    // gives one. That puts the second piece of print data at index 3.
    EXPECT_EQ(kinds, (std::vector<std::string>{"print-tspl", "version", "version", "print-tspl",
                                               "probe", "probe"}));
    EXPECT_EQ(transcript[0].bytes, B("CLS\r\n"));
    EXPECT_EQ(transcript[3].bytes, B("PRINT 1\r\n"));
}

// The key line is left open after 2000 letters. If the parser went on waiting for its end, the
// line end of the version request would close it and that request would be lost, so an overlong
// line has to be given up.
TEST(Stream, KeyLineWithoutLineEndDoesNotSwallowLaterRequests)
{
    VirtualPrinter printer(Tspl());
    EXPECT_TRUE(printer.receive(B(kPrefix + "getval \"" + std::string(2000, 'a'))).empty());
    EXPECT_EQ(printer.receive(B("ZZZGETVERSION\r\n")), B("\x01\x02\x03"));
}

TEST(Stream, GarbageNeverBreaksTheParser)
{
    VirtualPrinter printer(Tspl());
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> garbage(20000);
    for (auto& byte : garbage) byte = static_cast<uint8_t>(random());
    printer.receive(garbage.data(), garbage.size());
    // An empty call with a null pointer must be accepted as well.
    printer.receive(nullptr, 0);
    // The garbage may end in the middle of something that looks like a request. Dropping that
    // remainder lets the version request be read from its first byte.
    printer.resetStream();
    EXPECT_EQ(printer.receive(B("ZZZGETVERSION\r\n")), B("\x01\x02\x03"));
    // Garbage may happen to contain a block write, but only a valid block may replace the stored
    // one.
    EXPECT_TRUE(BlockIsValid(printer.parameterBlock()));
}

// The first session holds half a request while the second sends a whole one. With a shared buffer
// the two would run together as ZZZGETZZZGETJOURNEY. Both sessions still answer from the same
// printer's profile.
TEST(Stream, SessionsKeepTheirPartialRequestsApart)
{
    VirtualPrinter printer(Counted());
    auto first = printer.openSession();
    auto second = printer.openSession();
    EXPECT_TRUE(first->receive(reinterpret_cast<const uint8_t*>("ZZZGET"), 6).empty());
    const std::string journey = "ZZZGETJOURNEY\r\n";
    EXPECT_EQ(second->receive(reinterpret_cast<const uint8_t*>(journey.data()), journey.size()),
              B("\x00\x00\x27\x10"s));
    // Completes the ZZZGET sent earlier on the first session. Counted sets no version, so the
    // default 1.0.0 is the answer.
    const std::string rest = "VERSION\r\n";
    EXPECT_EQ(first->receive(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()),
              B("\x01\x00\x00"s));
}

// ---- parameter block ----

Block SampleBlock(uint8_t density)
{
    Block block = DefaultBlock();
    block[1] = density;
    // A pattern that differs from byte to byte, so shifted or missing bytes show up; i = 37 gives
    // 259, stored as 3. Bytes 0 and 1 keep the magic and the density, and the last two are left
    // for the checksum.
    for (size_t i = 2; i < 254; ++i) block[i] = static_cast<uint8_t>(i * 7);
    // Has to come last, since the checksum covers the bytes set above.
    SealBlock(block);
    return block;
}

TEST(ParameterBlock, ChecksumIsLittleEndianByteSum)
{
    Block block{};
    block[0] = kBlockMagic;
    for (size_t i = 1; i < 254; ++i) block[i] = 0xFF;  // the largest sum: 120 + 253 * 255
    // Even this largest sum, 64635, fits into the 16 bits of the checksum, so a valid block never
    // makes it wrap around.
    SealBlock(block);
    EXPECT_EQ(block[254], 0x7B);  // 64635 = 0xFC7B
    EXPECT_EQ(block[255], 0xFC);
    EXPECT_TRUE(BlockIsValid(block));
    // Turns the high byte FC into FD, so the stored sum is 256 too large while the data is
    // unchanged.
    block[255] ^= 1;
    EXPECT_FALSE(BlockIsValid(block));
}

// One spelling of the block commands. The write text is only the start of the request; the bytes
// of the block must follow it directly.
struct WriteForm {
    const char* name;
    std::string write;
    std::string read;
};

void PrintTo(const WriteForm& form, std::ostream* out) { *out << form.name; }

class BlockWrite : public ::testing::TestWithParam<WriteForm> {};

// Whichever form wrote the block, both read forms must return it, so the two share one stored
// block. A write gets no reply, neither after its opening bytes nor after the block.
TEST_P(BlockWrite, WrittenBlockIsReadBackInBothForms)
{
    VirtualPrinter printer;
    const Block block = SampleBlock(12);
    // The tool sends the request and the block as two writes.
    EXPECT_TRUE(printer.receive(B(GetParam().write)).empty());
    EXPECT_TRUE(printer.receive(block.data(), block.size()).empty());
    EXPECT_EQ(printer.parameterBlock(), block);
    EXPECT_EQ(printer.receive(B("ZZZCR\n")), B(BlockText(block)));
    EXPECT_EQ(printer.receive(B("\x12\x62")), B(BlockText(block)));
    // The opening bytes and the block, though received apart, make one entry, and its kind is the
    // same for both forms.
    EXPECT_EQ(printer.transcript().front().kind, "block-write");
}

TEST_P(BlockWrite, BlockWithBadChecksumOrMagicIsRefused)
{
    VirtualPrinter printer;
    // Each bad block breaks one rule only: this one has the right magic and a wrong checksum.
    Block badSum = SampleBlock(12);
    badSum[255] ^= 1;
    Block badMagic = SampleBlock(12);
    badMagic[0] = 0x79;
    // Sealed again so that the checksum is right and only the magic can be the reason for the
    // refusal.
    SealBlock(badMagic);
    for (const Block& bad : {badSum, badMagic}) {
        // The same printer takes both blocks, so the transcript is emptied to make entry 0 belong
        // to the current one.
        printer.clearTranscript();
        printer.receive(B(GetParam().write + BlockText(bad)));
        EXPECT_EQ(printer.parameterBlock(), DefaultBlock());
        EXPECT_EQ(printer.transcript().at(0).kind, "block-write-rejected");
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BlockWrite,
                         ::testing::Values(WriteForm{"zzz", "ZZZCW ", "ZZZCR\n"},
                                           WriteForm{"dc2", "\x12\x63", "\x12\x62"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each test its own file path and removes the file afterwards. The path is only a name: the
// file exists once the printer under test has created it.
class TempFile : public ::testing::Test {
protected:
    // The process id keeps test runs in parallel processes apart, the test name keeps tests within
    // one process apart. The test name is available here because GoogleTest builds the fixture
    // while that test is current.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vp_test_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override
    {
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // Reads the file as it is on disk at that moment, in binary so that line ends stay as written.
    // A missing file gives an empty string.
    std::string Contents() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

using BlockFile = TempFile;

// The inner scope ends the first printer before the second starts, so the second can have the
// block only from the file.
TEST_F(BlockFile, WrittenBlockPersistsInTheFileAndAcrossPrinters)
{
    Profile profile;
    profile.blockFile = path.string();
    const Block block = SampleBlock(9);
    {
        VirtualPrinter printer(profile);
        EXPECT_EQ(printer.parameterBlock(), DefaultBlock());  // no file yet: profile's block
        printer.receive(B("\x12\x63" + BlockText(block)));
        // Checked while the printer still exists: the block must be in the file as soon as the
        // write is taken, not only when the printer is destroyed.
        EXPECT_EQ(Contents(), BlockText(block));
    }
    VirtualPrinter restarted(profile);
    EXPECT_EQ(restarted.receive(B("ZZZCR\n")), B(BlockText(block)));
}

TEST_F(BlockFile, RefusedBlockLeavesTheFileAlone)
{
    Profile profile;
    profile.blockFile = path.string();
    VirtualPrinter printer(profile);
    // A good block first, so the file has contents that a refused write could damage.
    printer.receive(B("\x12\x63" + BlockText(SampleBlock(3))));
    Block bad = SampleBlock(4);
    // Changes the low checksum byte by one, which is enough for the block to be refused.
    bad[254] ^= 1;
    printer.receive(B("\x12\x63" + BlockText(bad)));
    EXPECT_EQ(Contents(), BlockText(SampleBlock(3)));
}

// ---- keys ----

TEST(Keys, SetvalIsAnsweredByTheNextGetval)
{
    VirtualPrinter printer;
    // The value contains spaces, so it must be taken up to its closing quote and not split into
    // words. The getval reply adds a zero byte that key() does not return.
    printer.receive(B(kPrefix + "setval \"bt_name\" \"Shop Front 2\"\r\n"));
    EXPECT_EQ(printer.receive(B(kPrefix + "getval \"bt_name\"\r\n")), B("Shop Front 2"s + '\0'));
    EXPECT_EQ(printer.key("bt_name"), "Shop Front 2");
}

// The ppl value is written in small letters but read back from language() in capitals. The change
// shows in both places that depend on the language: the probe answer becomes 05 and plain text is
// now recorded as print-epl.
TEST(Keys, SettingPplSwitchesTheLanguage)
{
    VirtualPrinter printer;
    printer.receive(B(kPrefix + "setval \"ppl\" \"epl\"\r\n"));
    EXPECT_EQ(printer.language(), "EPL");
    EXPECT_EQ(printer.receive(B("\x1B\x1B\x08")), B("\x05"));
    printer.receive(B("hello\r\n"));
    EXPECT_EQ(printer.transcript().back().kind, "print-epl");
}

// The value is stored exactly as sent, and the length in a getkey shapes only that reply. Four
// stored bytes, 12 and two zeros, come back as six bytes with two more zeros, or as the single
// byte 1, and the stored four stay as they were.
TEST(Keys, SetkeyIsAnsweredByGetkeyCutOrPaddedToTheRequestedLength)
{
    VirtualPrinter printer;
    printer.receive(B(Frame("setkey", 208, 2, "\xFA\xFF")));
    EXPECT_EQ(printer.receive(B(Frame("getkey", 208, 2))), B("\xFA\xFF"));
    printer.receive(B(Frame("setkey", 105, 4, "12\0\0"s)));
    EXPECT_EQ(printer.receive(B(Frame("getkey", 105, 6))), B("12\0\0\0\0"s));
    EXPECT_EQ(printer.receive(B(Frame("getkey", 105, 1))), B("1"));
    EXPECT_EQ(printer.numberedKey(105), B("12\0\0"s));
}

// ---- faults ----

struct FaultCase {
    const char* name;
    Faults faults;
    std::string request;
    // The number of bytes that still arrive, not the number cut off.
    size_t replySize;
};

Faults Silence()
{
    Faults faults;
    faults.silence = true;
    return faults;
}
// The size is an upper limit: 2 cuts a three-byte version reply to two bytes, while 10 leaves it
// at three.
Faults ShortReply(int size)
{
    Faults faults;
    faults.shortReply = size;
    return faults;
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultReply : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultReply, ReplyIsCutButStateAndTranscriptRecordTheRequest)
{
    const FaultCase& c = GetParam();
    VirtualPrinter printer(Tspl());
    printer.setFaults(c.faults);
    EXPECT_EQ(printer.receive(B(c.request)).size(), c.replySize);
    // The fault touches only what is sent back; the request itself is recorded in full even when
    // the printer stays silent.
    EXPECT_EQ(printer.transcript().front().bytes, B(c.request));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultReply,
    ::testing::Values(FaultCase{"silent_version", Silence(), "ZZZGETVERSION\r\n", 0},
                      FaultCase{"silent_block", Silence(), "\x12\x62", 0},
                      FaultCase{"short_version", ShortReply(2), "ZZZGETVERSION\r\n", 2},
                      FaultCase{"short_block", ShortReply(180), "ZZZCR\n", 180},
                      FaultCase{"short_longer_than_reply", ShortReply(10), "ZZZGETVERSION\r\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The fault must spoil the copy that is sent and leave the stored block valid; otherwise turning
// the fault off would not bring back good replies.
TEST(Faults, CorruptChecksumSpoilsOnlyTheReply)
{
    VirtualPrinter printer;
    Faults faults;
    faults.corruptBlockChecksum = true;
    printer.setFaults(faults);
    const auto reply = printer.receive(B("\x12\x62"));
    // Stops the test on a wrong size, because the copy below would otherwise write past the end of
    // the fixed-size block.
    ASSERT_EQ(reply.size(), kBlockSize);
    Block received{};
    std::copy(reply.begin(), reply.end(), received.begin());
    EXPECT_EQ(received[0], kBlockMagic);
    EXPECT_FALSE(BlockIsValid(received));
    EXPECT_TRUE(BlockIsValid(printer.parameterBlock()));
}

// The version and the probe are answered, and everything after them is ignored, in the same write
// and in later ones, until the stream is reset.
TEST(Faults, DroppedConnectionAfterTwoRequests)
{
    VirtualPrinter printer(Tspl());
    Faults faults;
    faults.dropAfterRequests = 2;
    printer.setFaults(faults);
    // Both requests in one write: the third in that write is already past the drop.
    EXPECT_EQ(printer.receive(B("ZZZGETVERSION\r\n\x1B\x1B\x08ZZZGETVERSION\r\n")),
              B("\x01\x02\x03\x01"));
    EXPECT_TRUE(printer.receive(B("ZZZGETVERSION\r\n")).empty());
    printer.resetStream();  // a new connection
    EXPECT_EQ(printer.receive(B("ZZZGETVERSION\r\n")), B("\x01\x02\x03"));
}

// The late-request fault numbers requests as the printer takes them whole: a block write whose
// block comes apart, a key line in single bytes and a package entry's data in pieces are one
// request each; print data is none.
TEST(Faults, RequestsAreCountedWholeWhateverPiecesTheyCameIn)
{
    const std::vector<uint8_t> package = MakePackage({{1, "fw", "2.0.1", std::vector<uint8_t>(100, 0x5A)}});
    const std::string packageText(package.begin(), package.end());
    // One string per byte, so that each byte becomes a receive call of its own.
    std::vector<std::string> getvalBytes;
    for (char c : kPrefix + "getval \"density\"\r\n") getvalBytes.push_back(std::string(1, c));
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        int versionRequest;  // the number of the version request that follows them
    };
    // The dfu line is one request and the package after it counts as two more, although it arrives
    // in four pieces, so the version request is number 4. In the other cases a single request
    // comes first, which makes it number 2; the CLS and PRINT lines do not count.
    const Case cases[] = {
        {"block write in two writes", {"\x12\x63", BlockText(SampleBlock(4))}, 2},
        {"key line in single bytes", getvalBytes, 2},
        {"package data in pieces",
         {kPrefix + "do \"dfu\"\r\n", packageText.substr(0, kPackageHeaderSize),
          packageText.substr(kPackageHeaderSize, 30), packageText.substr(kPackageHeaderSize + 30, 30),
          packageText.substr(kPackageHeaderSize + 60)},
         4},
        {"print data around a request", {"CLS\r\n", kPrefix + "getval \"density\"\r\n", "PRINT 1\r\n"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new printer for each case, so the numbering starts again at 1.
        VirtualPrinter printer(Tspl());
        Faults faults;
        faults.lateMs = 50;
        // Delays only the request with the expected number, which turns the count into something
        // visible: a miscount would mark another reply as late, or none.
        faults.lateRequests = {c.versionRequest};
        printer.setFaults(faults);
        for (const std::string& write : c.writes) printer.receive(B(write));
        EXPECT_EQ(printer.receive(B("ZZZGETVERSION\r\n")).size(), 3u);  // the package may have changed it
        std::vector<std::string> late;
        for (const TranscriptEntry& entry : printer.transcript())
            if (entry.lateMs) late.push_back(entry.kind + " " + std::to_string(entry.lateMs));
        // Exactly one late reply, and it must be the version's.
        EXPECT_EQ(late, std::vector<std::string>{"version 50"});
    }
}

// ---- transcript file ----

using TranscriptFile = TempFile;

// Each line holds the direction, the kind and the bytes in capital hex, separated by spaces. The
// file is read while the printer still has it open, so entries must reach the disk as they are
// made.
TEST_F(TranscriptFile, EveryEntryIsAppendedAsALine)
{
    VirtualPrinter printer(Tspl());
    ASSERT_TRUE(printer.openTranscriptFile(path.string()));
    printer.receive(B("CLS\r\nZZZGETVERSION\r\n"));
    EXPECT_EQ(Contents(),
              "in print-tspl 43 4C 53 0D 0A\n"
              "in version 5A 5A 5A 47 45 54 56 45 52 53 49 4F 4E 0D 0A\n"
              "out version 01 02 03\n");
}

// Fed straight in, a late reply and stray bytes come back at once, in order; the transcript
// file marks them.
TEST_F(TranscriptFile, LateRepliesAndStrayBytesAreMarked)
{
    VirtualPrinter printer(Tspl());
    Faults faults;
    // Late by key name rather than by request number, so only the density reply is marked and the
    // version reply after it is not.
    faults.lateKeys["density"] = 300;
    faults.stray = {0xAA};
    printer.setFaults(faults);
    ASSERT_TRUE(printer.openTranscriptFile(path.string()));
    // Stray bytes follow each reply, late or not: 38 00 and AA for the density, then 01 02 03 and
    // AA for the version.
    EXPECT_EQ(printer.receive(B(kPrefix + "getval \"density\"\r\nZZZGETVERSION\r\n")),
              B("8\0\xAA\x01\x02\x03\xAA"s));
    EXPECT_EQ(Contents(),
              "in getval 1B 1C 26 20 56 31 20 67 65 74 76 61 6C 20 22 64 65 6E 73 69 74 79 22 0D 0A\n"
              "out getval+late300ms 38 00\n"
              "out stray AA\n"
              "in version 5A 5A 5A 47 45 54 56 45 52 53 49 4F 4E 0D 0A\n"
              "out version 01 02 03\n"
              "out stray AA\n");
}

}  // namespace
}  // namespace virtualprinter
