// Byte layouts of the firmware packets and their answers, how a file splits into packets, and
// the walk over an update package, including packages that are cut short or lie about sizes.
#include <cstring>

#include "FirmwareUpdate.h"
#include "UpdatePackage.h"
#include "firmware_fixture.h"

using namespace firmware;

namespace {

std::vector<uint8_t> Bytes(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<uint8_t> Line()
{
    // The escape for 1C ends at the ampersand because that is no hex digit; a digit or a letter
    // from A to F in its place would be swallowed into the escape. The line is 17 bytes with CR
    // and LF.
    const std::string line = "\x1B\x1C& V1 do \"ota\"\r\n";
    return {line.begin(), line.end()};
}

}  // namespace

TEST(FirmwarePacket, IsTheOtaLineThenOffsetLengthAndCrcLittleEndianThenTheData)
{
    struct Case {
        const char* name;
        QByteArray file;
        qint64 offset;
        int length;
        std::vector<uint8_t> header;  // offset, length, CRC
    };
    // The CRC covers the packet's own data alone: in the second case the four x bytes ahead of
    // offset 4 leave no trace in 0xD202D277, stored as 77 D2 02 D2. Without data the register
    // stays 0 and the final inversion gives FF FF FF FF.
    const Case cases[] = {
        // The CRC register starts at 0: "abc" gives 0x359A672F, not the common 0x352441C2.
        {"abc", QByteArrayLiteral("abc"), 0, 3, {0, 0, 0, 0, 3, 0, 0, 0, 0x2F, 0x67, 0x9A, 0x35}},
        {"second packet of 123456789", QByteArrayLiteral("xxxx123456789"), 4, 9, {4, 0, 0, 0, 9, 0, 0, 0, 0x77, 0xD2, 0x02, 0xD2}},
        {"empty file", QByteArray(), 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected = Line();
        ASSERT_EQ(expected.size(), 17u);
        expected.insert(expected.end(), c.header.begin(), c.header.end());
        // The data follows the 12 header bytes directly, so "abc" makes a packet of 17 + 12 + 3 =
        // 32 bytes and the empty file one of 29.
        expected.insert(expected.end(), c.file.begin() + c.offset, c.file.begin() + c.offset + c.length);
        EXPECT_EQ(Bytes(BuildFirmwarePacket(c.file, c.offset, c.length)), expected);
    }
}

TEST(FirmwarePlan, SplitsTheFileIntoPacketsAndCountsKilobytesPerPacketRoundedUp)
{
    struct Case {
        qint64 fileSize;
        uint32_t packetLength;
        int packets;
        int sent;  // packets written: an empty file still sends one
        std::vector<int> lengths;
        qint64 kilobytes;  // "{2}" after the last packet
        qint64 fileKilobytes;
    };
    // 10000 bytes are two full packets and 1808 bytes over, and 1808 rounds up to 2 KB. The exact
    // multiples 8192 and 65536 must not gain an empty packet at the end. A full packet here is
    // four whole kilobytes, so the sum over the packets equals the file's own rounded figure.
    const Case cases[] = {
        {10000, 4096, 3, 3, {4096, 4096, 1808}, 4 + 4 + 2, 10},
        {8192, 4096, 2, 2, {4096, 4096}, 8, 8},
        {1, 4096, 1, 1, {1}, 1, 1},
        {0, 4096, 0, 1, {0}, 0, 0},
        {65536, 4096, 16, 16, std::vector<int>(16, 4096), 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSize);
        const FirmwarePlan plan{c.fileSize, c.packetLength};
        EXPECT_EQ(plan.PacketCount(), c.packets);
        EXPECT_EQ(plan.PacketsToSend(), c.sent);
        std::vector<int> lengths;
        for (int index = 0; index < plan.PacketsToSend(); ++index) {
            // Widening the index first keeps the product in 64 bits; int times uint32_t would wrap
            // at 4 GiB.
            EXPECT_EQ(plan.Offset(index), qint64(index) * c.packetLength);
            lengths.push_back(plan.Length(index));
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(plan.KilobytesAfter(plan.PacketsToSend()), c.kilobytes);
        EXPECT_EQ(plan.FileKilobytes(), c.fileKilobytes);
    }
}

TEST(FirmwareAcknowledgement, NeedsEightBytesThePrefix1B1C26ThePacketsOffsetAndStatusZero)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> ack;
        uint32_t offset;  // of the packet answered
        FirmwareAck expected;
    };
    const Case cases[] = {
        {"accepted at offset 0", {0x1B, 0x1C, 0x26, 0, 0, 0, 0, 0}, 0, FirmwareAck::Accepted},
        {"accepted at offset 0x00012000", {0x1B, 0x1C, 0x26, 0x00, 0x20, 0x01, 0x00, 0}, 0x12000, FirmwareAck::Accepted},
        {"the answer to the packet before", {0x1B, 0x1C, 0x26, 0x00, 0x10, 0, 0, 0}, 0x2000, FirmwareAck::WrongOffset},
        {"offset bytes in the wrong order", {0x1B, 0x1C, 0x26, 0, 0, 0x20, 0x00, 0}, 0x2000, FirmwareAck::WrongOffset},
        {"garbage in the offset", {0x1B, 0x1C, 0x26, 9, 9, 9, 9, 0}, 0, FirmwareAck::WrongOffset},
        {"seven bytes", {0x1B, 0x1C, 0x26, 0, 0, 0, 0}, 0, FirmwareAck::Missing},
        {"nothing", {}, 0, FirmwareAck::Missing},
        {"wrong prefix", {0x1B, 0x1C, 0x27, 0, 0, 0, 0, 0}, 0, FirmwareAck::WrongPrefix},
        {"status 1", {0x1B, 0x1C, 0x26, 0, 0, 0, 0, 1}, 0, FirmwareAck::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t ack[8] = {};
        std::copy(c.ack.begin(), c.ack.end(), ack);
        EXPECT_EQ(CheckFirmwareAck(ack, static_cast<int>(c.ack.size()), c.offset), c.expected);
    }
}

namespace {

// A header with the given size field; bytes 0..3 carry a marker that must pass unchanged.
QByteArray Header(uint32_t size, uint32_t type, const char* name, const char* version)
{
    QByteArray header(PackageHeaderSize, '\0');
    header[0] = '\xA5';
    // Both fields are little endian: a size of 2500, 0x09C4, becomes C4 09 00 00 at bytes 4 to 7,
    // and the type follows at 8 to 11.
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<char>(size >> (8 * i));
        header[8 + i] = static_cast<char>(type >> (8 * i));
    }
    // Neither copy checks a length. The name has bytes 12 to 43 and the version 44 to 75, so a
    // longer name would run into the version and a version over 32 characters would write past the
    // header.
    std::memcpy(header.data() + 12, name, std::strlen(name));
    std::memcpy(header.data() + 44, version, std::strlen(version));
    return header;
}

QByteArray Entry(uint32_t size, const char* name, const char* version = "1.0.0", uint32_t type = 1)
{
    return Header(size, type, name, version) + ToBytes(PatternBytes(size));
}

}  // namespace

TEST(PackageWalk, ListsEntriesAndCountsAHeaderStepPlusOneStepPerKilobyte)
{
    struct Case {
        const char* name;
        QByteArray package;
        std::vector<qint64> headerOffsets;
        qint64 steps;
    };
    // A header is 76 bytes, so behind 100 bytes of data the next one starts at 176, and behind an
    // empty entry at 76. A started kilobyte counts as a whole step: 100 bytes take 1 + 1 steps,
    // 3000 bytes 1 + 3.
    const Case cases[] = {
        {"one entry of 2500 bytes", Entry(2500, "FW"), {0}, 1 + 3},
        {"entries of 100 and 3000 bytes", Entry(100, "A") + Entry(3000, "B"), {0, 176}, 2 + 4},
        {"an entry of 0 bytes is one step", Entry(0, "EMPTY") + Entry(1024, "K"), {0, 76}, 1 + 2},
        {"exactly one kilobyte", Entry(1024, "K"), {0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackageLayout layout = WalkPackage(c.package);
        ASSERT_TRUE(layout.Sendable());
        std::vector<qint64> offsets;
        for (const PackageEntryInfo& entry : layout.entries) offsets.push_back(entry.headerOffset);
        EXPECT_EQ(offsets, c.headerOffsets);
        EXPECT_EQ(layout.stepCount, c.steps);
    }
}

TEST(PackageWalk, ReadsNameVersionTypeAndSizeOfEachEntry)
{
    const PackageLayout layout = WalkPackage(Entry(100, "FIRMWARE.BIN", "2.1.7 beta", 1) + Entry(5, "FONT", "", 2));
    ASSERT_EQ(layout.entries.size(), 2);
    EXPECT_EQ(layout.entries[0].name, QStringLiteral("FIRMWARE.BIN"));
    // A text field ends at its first byte of 0x20 or less.
    EXPECT_EQ(layout.entries[0].version, QStringLiteral("2.1.7"));
    EXPECT_EQ(layout.entries[0].size, 100u);
    EXPECT_EQ(layout.entries[1].type, 2u);
    EXPECT_EQ(layout.entries[1].version, QString());
}

class PackageDamageTest : public UpdateTest {};

TEST_F(PackageDamageTest, CutOrOversizedPackagesAreRefusedNamingTheEntry)
{
    struct Case {
        const char* name;
        QByteArray package;
        PackageDamage damage;
        // Counted from 1; 0 means that the damage belongs to no entry, as with the empty package.
        int entry;
        // Bytes left for the part that was cut: the data behind a complete header, or the header
        // itself.
        qint64 available;
        QStringList named;  // pieces the message must hold
    };
    // For HUGE, a 32-bit sum of size and header would wrap to 4294967280 + 76 - 4294967296 = 60,
    // which fits into the 86 bytes present and would let the entry pass. The comparison has to
    // hold for sizes up to the top of the 32-bit range.
    const Case cases[] = {
        {"second entry's data runs past the end", Entry(100, "A") + Entry(3000, "BIGGER").left(76 + 2000), PackageDamage::DataCut, 2, 2000, {QStringLiteral("2"), QStringLiteral("BIGGER"), QStringLiteral("3000"), QStringLiteral("2000")}},
        {"size near 4 GiB must not wrap", Header(0xFFFFFFF0u, 1, "HUGE", "1") + QByteArray(10, 'x'), PackageDamage::DataCut, 1, 10, {QStringLiteral("HUGE"), QStringLiteral("4294967280")}},
        {"ends inside the second header", Entry(10, "A") + Header(5, 1, "B", "1").left(40), PackageDamage::HeaderCut, 2, 40, {QStringLiteral("2"), QStringLiteral("40"), QStringLiteral("76")}},
        {"shorter than one header", QByteArray(75, '\1'), PackageDamage::HeaderCut, 1, 75, {QStringLiteral("75")}},
        {"empty", QByteArray(), PackageDamage::Empty, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackageLayout layout = WalkPackage(c.package);
        EXPECT_FALSE(layout.Sendable());
        EXPECT_EQ(layout.damage, c.damage);
        EXPECT_EQ(layout.entry, c.entry);
        EXPECT_EQ(layout.available, c.available);
        const QString text = PackageDamageText(layout);
        EXPECT_FALSE(text.isEmpty());
        for (const QString& piece : c.named) EXPECT_TRUE(text.contains(piece)) << text.toStdString();
    }
}

TEST_F(PackageDamageTest, EachStatusByteHasItsOwnTextAndUnknownOnesTheirNumber)
{
    // A key's place in the list is its status minus one, so the order here matters.
    const char* keys[] = {"FormGDL_err_Type", "FormGDL_err_Head", "FormGDL_err_Crc", "FormGDL_err_Storage ",
                          "FormGDL_err_StorageCheck", "FormGDL_err_Name"};
    for (uint8_t status = 1; status <= 6; ++status) {
        const QString text = LangText(QString::fromLatin1(keys[status - 1]));
        // Checked first, since a text missing on both sides would compare equal below.
        EXPECT_FALSE(text.isEmpty()) << int(status);
        EXPECT_EQ(PackageStatusText(status), text);
    }
    EXPECT_TRUE(PackageStatusText(0x42).contains(QStringLiteral("66")));
}
