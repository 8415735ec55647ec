// Profiles read from key=value files.
#include "virtual_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace virtualprinter {
namespace {

// Checks how LoadProfile turns key=value text into a Profile, and what it does with text it
// refuses. The fixture gives each test its own temporary file: Write fills it, the test loads it
// and compares fields or the error, and TearDown removes it. The last test needs no fixture; it
// loads the example profiles, builds a VirtualPrinter from each and sends it a probe to see that
// the loaded settings govern its answers.
class ProfileFile : public ::testing::Test {
protected:
    // The process id and test name keep parallel runs apart, as in vp_profile_1234_EveryKeyIsRead.
    // The initializer runs when the fixture is built for a test, so current_test_info() is not
    // null.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vp_profile_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override
    {
        // The error_code overload does not throw, and a file that was never written, as in the
        // missing-file test, is no problem either.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadProfile runs. Opening it truncates the file, which lets a loop write one case after
    // another.
    void Write(const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(ProfileFile, EveryKeyIsRead)
{
    // The spellings vary on purpose: spaces around "=", lower-case "zpl" stored as "ZPL", yes, no
    // and on as switches, hex 0x2710 for 10000, and hex bytes with or without spaces.
    Write(
        "# a comment\n"
        "\n"
        "type = VP-G420\n"
        "language=zpl\n"
        "key_protocol=yes\n"
        "probe=no\n"
        "version=3.1.4.2\n"
        "serial=5250077777\n"
        "journey=0x2710\n"
        "dpi=300\n"
        "pack_length=512\n"
        "block_file=/tmp/somewhere.bin\n"
        "block=78 05\n"
        "block.10=AABB\n"
        "key.ppl=zpl\n"
        "key.Bt_Name=Front Desk\n"
        "numkey.203=0C\n"
        "status=00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 20 05 00\n"
        "fault.short_reply=4\n"
        "fault.drop_after=3\n"
        "fault.corrupt_checksum=on\n"
        "fault.late_ms=250\n"
        "fault.late_requests=2, 5\n"
        "fault.late_key.Density=300\n"
        "fault.late_numkey.203=120\n"
        "fault.answer_first=4\n"
        "fault.stray=0D 0A\n"
        "fault.stray_after_ms=40\n"
        "link=Serial:9600\n"
        "answer_ms=30\n");
    Profile profile;
    std::string error;
    ASSERT_TRUE(LoadProfile(path.string(), profile, error)) << error;
    EXPECT_EQ(profile.printerType, "VP-G420");
    EXPECT_EQ(profile.language, "ZPL");
    EXPECT_TRUE(profile.keyProtocol);
    EXPECT_FALSE(profile.answersProbe);
    EXPECT_EQ(profile.version, (std::vector<uint8_t>{3, 1, 4, 2}));
    EXPECT_EQ(profile.serialNumber, "5250077777");
    EXPECT_EQ(profile.journey, 10000u);
    EXPECT_EQ(profile.dpi, 300);
    EXPECT_EQ(profile.packLength, 512u);
    EXPECT_EQ(profile.blockFile, "/tmp/somewhere.bin");
    // "block=78 05" starts at offset 0, so 05 lands at 1; "block.10=AABB" starts at offset 10 and
    // fills 10 and 11.
    EXPECT_EQ(profile.block[1], 0x05);
    EXPECT_EQ(profile.block[10], 0xAA);
    EXPECT_EQ(profile.block[11], 0xBB);
    EXPECT_TRUE(BlockIsValid(profile.block));             // checksum computed after the overlays
    EXPECT_EQ(profile.keys.at("Bt_Name"), "Front Desk");  // key names keep their case
    // The number in the key name is decimal, while the value is hex bytes.
    EXPECT_EQ(profile.numberedKeys.at(203), std::vector<uint8_t>{0x0C});
    EXPECT_EQ(profile.status[17], 0x20);
    EXPECT_EQ(profile.status[18], 0x05);
    EXPECT_EQ(profile.faults.shortReply, 4);
    EXPECT_EQ(profile.faults.dropAfterRequests, 3);
    EXPECT_TRUE(profile.faults.corruptBlockChecksum);
    EXPECT_EQ(profile.faults.lateMs, 250);
    EXPECT_EQ(profile.faults.lateRequests, (std::set<int>{2, 5}));
    EXPECT_EQ(profile.faults.lateKeys, (std::map<std::string, int>{{"Density", 300}}));
    EXPECT_EQ(profile.faults.lateNumberedKeys, (std::map<uint16_t, int>{{203, 120}}));
    EXPECT_EQ(profile.faults.answerFirst, 4);
    EXPECT_EQ(profile.faults.stray, (std::vector<uint8_t>{0x0D, 0x0A}));
    EXPECT_EQ(profile.faults.strayAfterMs, 40);
    EXPECT_EQ(profile.link.baudRate, 9600);
    EXPECT_EQ(profile.link.answerMs, 30);
}

TEST_F(ProfileFile, BadLinesAreRefusedWithTheirLineNumber)
{
    // Each entry breaks one rule: 300 does not fit a byte, "block=7" is half a byte, seven bytes
    // from offset 250 would reach offset 256, 70000 is above the 16-bit limit of 65535, and late
    // requests count from 1, so 0 is refused.
    const char* bad[] = {
        "version=1.2\n",
        "version=1.2.300\n",
        "language=PCL\n",
        "journey=-5\n",
        "block=7\n",
        "block.250=00 00 00 00 00 00 00\n",
        "status=00 01\n",
        "no equals sign\n",
        "colour=red\n",
        "probe=maybe\n",
        "numkey.70000=01\n",
        "dpi=\n",
        "link=serial:\n",
        "link=usb:12\n",
        "link=serial:-9600\n",
        "link=serial:10\n",
        "answer_ms=-1\n",
        "fault.late_requests=0\n",
        "fault.late_requests=2,x\n",
        "fault.late_key.density=-300\n",
        "fault.late_numkey.x=300\n",
        "fault.answer_first=-1\n",
        "fault.stray=\n",
        "fault.stray=ABC\n",
    };
    for (const char* line : bad) {
        Write(std::string("type=x\n") + line);
        Profile profile;
        // The first line alone would set the type to "x". Finding "untouched" afterwards shows
        // that a refused file changes nothing in the caller's profile, not even through the lines
        // before the bad one.
        profile.printerType = "untouched";
        std::string error;
        EXPECT_FALSE(LoadProfile(path.string(), profile, error)) << line;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error;
        EXPECT_EQ(profile.printerType, "untouched");
    }
}

TEST_F(ProfileFile, MissingFileGivesTheDefaultProfileAndAReason)
{
    std::string error;
    // This overload returns a profile even on failure, so the error text is the only sign that the
    // defaults were used.
    const Profile profile = LoadProfile(path.string() + ".missing", &error);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(profile.language, "any");
    EXPECT_TRUE(profile.keyProtocol);
}

TEST(ExampleProfiles, AllLoadAndDescribeTheirPrinter)
{
    struct Expected {
        const char* file;
        const char* language;
        bool keyProtocol;
        bool probe;
        // Compared only where probe is true; the 0 in the other rows is a filler.
        uint8_t probeReply;
    };
    const Expected examples[] = {
        {"tspl-block.profile", "TSPL", false, false, 0},
        {"esc-block.profile", "ESC", false, false, 0},
        {"gds-two-language.profile", "ZPL", true, false, 0},
        {"probe-two-language.profile", "CPCL", false, true, 3},
        {"cpcl.profile", "CPCL", false, false, 0},
    };
    for (const Expected& example : examples) {
        Profile profile;
        std::string error;
        ASSERT_TRUE(LoadProfile(std::string(VP_PROFILE_DIR "/") + example.file, profile, error))
            << error;
        EXPECT_EQ(profile.language, example.language) << example.file;
        EXPECT_EQ(profile.keyProtocol, example.keyProtocol) << example.file;
        VirtualPrinter printer(profile);
        const uint8_t probe[] = {0x1B, 0x1B, 0x08};
        const auto reply = printer.receive(probe, sizeof probe);
        // A printer that does not answer the probe must stay silent, so the reply is empty rather
        // than an error byte.
        EXPECT_EQ(reply.size(), example.probe ? 1u : 0u) << example.file;
        // The size check above does not stop the test, so an empty reply has to be ruled out
        // before reply[0] is read.
        if (example.probe && !reply.empty()) {
            EXPECT_EQ(reply[0], example.probeReply);
        }
        EXPECT_TRUE(BlockIsValid(printer.parameterBlock())) << example.file;
    }
}

}  // namespace
}  // namespace virtualprinter
