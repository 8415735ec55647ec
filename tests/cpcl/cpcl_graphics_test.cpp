// Pictures printed as COMPRESSED-GRAPHICS: decoding of every format, the one-bit palette rule,
// the Floyd-Steinberg conversion and the refusal of bad files.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mem_printer.h"
#include "picture_files.h"
#include "rendek.h"

namespace {

// Takes int values because a braced list of char would reject constants such as 0xFF where char is
// signed. Adding them one by one also keeps zero bytes, at which a string literal would be cut.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

// What the printer receives for the picture at 0, 0.
std::string Printed(const std::string& path, int32_t* result = nullptr)
{
    // A new printer for each call, so the answer holds the bytes of this picture alone.
    MemPrinter printer("graphics");
    const int32_t code = CPCL_AddImageA(printer.handle(), 0, 0, 0, path.c_str());
    // A caller that passes a result pointer judges the code itself; for the others, a code other
    // than 0 fails the test.
    if (result != nullptr)
        *result = code;
    else
        EXPECT_EQ(code, 0) << path;
    return printer.received();
}

// The width is in bytes, not dots: 10 dots take 2 bytes. The closing space belongs to the command,
// and the picture data follows it directly.
std::string Header(int widthBytes, int height)
{
    return "COMPRESSED-GRAPHICS " + std::to_string(widthBytes) + " " + std::to_string(height) + " 0 0 ";
}

using Writer = std::function<void(const std::string&, const Pixels&)>;

// The extension ends the name of the temporary file, and the writer puts the pixels there in that
// format.
struct Format {
    const char* extension;
    Writer write;
};

// These formats give back the exact colours, so one expected result serves them all. JPEG changes
// colours slightly and has a test of its own.
const Format kLosslessFormats[] = {
    {"bmp", WriteBmp24},
    {"png", [](const std::string& path, const Pixels& p) { WritePngRgb(path, p); }},
    {"interlaced.png", [](const std::string& path, const Pixels& p) { WritePngRgb(path, p, true); }},
    {"tif", WriteTiffRgb},
    {"gif", WriteGif},
};

// Floyd-Steinberg as the rules state it: the whole picture as 32-bit integers, the error as a
// single-precision number, every share truncated before it is added; 1 = light on output.
std::string Reference(const Pixels& p)
{
    // Signed 32-bit values, because the spread error can push a dot below 0 or above 255 before
    // its turn comes.
    std::vector<int32_t> v(size_t(p.width) * p.height);
    for (size_t i = 0; i < v.size(); ++i) {
        const uint8_t* c = &p.rgb[i * 3];
        // The weights add up to 100000, so a neutral colour keeps its level exactly: 150 in all
        // three parts gives 150. The integer division drops the rest.
        v[i] = int32_t((29891 * c[0] + 58661 * c[1] + 11448 * c[2]) / 100000);
    }
    auto at = [&](int x, int y) -> int32_t& { return v[size_t(y) * p.width + x]; };
    // The order matters: a dot may be judged only after the shares from its left neighbour and
    // from the row above have been added.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            float e;
            // A dark dot hands on its whole value, a light one the negative distance to 255. For
            // 200 that is -55.
            if (at(x, y) <= 128) {
                e = float(at(x, y));
                at(x, y) = 0;
            } else {
                e = float(at(x, y) - 255);
                at(x, y) = 255;
            }
            // Each share is cut toward zero on its own, so a part of the error can vanish: -55
            // gives -24, -10, -17 and -3, together -54. Shares that would fall outside the picture
            // are dropped.
            if (x + 1 < p.width) at(x + 1, y) += int32_t(std::trunc(e * 0.4375f));
            if (y + 1 < p.height) {
                if (x > 0) at(x - 1, y + 1) += int32_t(std::trunc(e * 0.1875f));
                at(x, y + 1) += int32_t(std::trunc(e * 0.3125f));
                if (x + 1 < p.width) at(x + 1, y + 1) += int32_t(std::trunc(e * 0.0625f));
            }
        }
    }
    // Rows are filled up to whole bytes: 37 dots take 5.
    const int widthBytes = (p.width + 7) / 8;
    std::string out(size_t(widthBytes) * p.height, '\0');
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Every value is 0 or 255 by now. A set bit means dark at this stage, with the
            // leftmost dot in the highest bit.
            if (at(x, y) <= 128) out[size_t(y) * widthBytes + x / 8] |= char(0x80 >> (x % 8));
        }
        // Keeps only the bits of real dots in the last byte; with 37 dots, 5 remain and the mask
        // is 0xF8.
        if (p.width % 8 != 0) out[size_t(y) * widthBytes + widthBytes - 1] &= char(0xFF << (8 - p.width % 8));
    }
    // The printer data uses 1 for light, so everything is inverted. The unused bits at the row end
    // turn into ones, which makes them light as well.
    for (char& c : out) c = char(~c);
    return out;
}

TEST(CpclGraphics, WhiteAndBlackTenDotsInEveryFormat)
{
    for (const Format& format : kLosslessFormats) {
        SCOPED_TRACE(format.extension);
        const std::string white = TempPath(std::string("white10.") + format.extension);
        const std::string black = TempPath(std::string("black10.") + format.extension);
        format.write(white, Pixels(10, 1, 255, 255, 255));
        format.write(black, Pixels(10, 1, 0, 0, 0));
        EXPECT_EQ(Printed(white), Header(2, 1) + Bytes({0xFF, 0xFF}));
        // Ten dark dots are ten zero bits; the six bits left over in the second byte are ones,
        // hence 0x3F.
        EXPECT_EQ(Printed(black), Header(2, 1) + Bytes({0x00, 0x3F}));
    }
}

TEST(CpclGraphics, GreyValue128IsDarkAnd129Light)
{
    // Components chosen so that the weighted sum lies clearly inside 128 and 129.
    struct Case {
        Colour colour;
        // One dot sits in the top bit and the other seven are filler ones, so dark is 0x7F and
        // light 0xFF. The colour 129, 128, 128 gives 128.29891, which is cut to 128 and stays
        // dark.
        int expected;
    } cases[] = {{{128, 128, 128}, 0x7F}, {{129, 128, 128}, 0x7F}, {{129, 129, 129}, 0xFF}, {{130, 129, 129}, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.colour.r));
        const std::string path = TempPath("grey.png");
        WritePngRgb(path, Pixels(1, 1, c.colour.r, c.colour.g, c.colour.b));
        EXPECT_EQ(Printed(path), Header(1, 1) + Bytes({c.expected}));
    }
}

TEST(CpclGraphics, ANeutralLevelKeepsItsExactGrey)
{
    // Grey 150 spreads e = -105 and its right neighbour gets -45, so 174 becomes 129: light.
    // A grey computed one too low (149) would spread -46 and make the neighbour dark.
    Pixels pixels(2, 1);
    // The share is -105 * 0.4375 = -45.9375, cut to -45. From 149 it would be -46.375, cut to -46,
    // leaving 128.
    pixels.SetGrey(0, 0, 150);
    pixels.SetGrey(1, 0, 174);
    const std::string path = TempPath("neutral.png");
    WritePngRgb(path, pixels);
    EXPECT_EQ(Printed(path), Header(1, 1) + Bytes({0xFF}));
}

TEST(CpclGraphics, ErrorOfGrey200IsSpreadTruncatedTowardZero)
{
    // e = 200 - 255 = -55: the right neighbour gets -24 (not -25), the one below -17 (not -18).
    struct Case {
        int width, height;
        std::vector<uint8_t> grey;
        std::string expected;
    } cases[] = {
        {2, 1, {200, 153}, Bytes({0xFF})},        // 153 - 24 = 129: light
        {2, 1, {200, 152}, Bytes({0xBF})},        // 152 - 24 = 128: dark
        {1, 2, {200, 146}, Bytes({0xFF, 0xFF})},  // 146 - 17 = 129: light
        {1, 2, {200, 145}, Bytes({0xFF, 0x7F})},  // 145 - 17 = 128: dark
    };
    for (const Case& c : cases) {
        Pixels pixels(c.width, c.height);
        // Turns the running index into column and row, so the same two values lie side by side or
        // one above the other depending on the size.
        for (int i = 0; i < c.width * c.height; ++i) pixels.SetGrey(i % c.width, i / c.width, c.grey[i]);
        const std::string path = TempPath("spread.bmp");
        WriteBmp24(path, pixels);
        // No case is wider than 2 dots, so each row is a single byte. A dark second dot clears the
        // second bit and gives 0xBF.
        EXPECT_EQ(Printed(path), Header(1, c.height) + c.expected) << int(c.grey[1]);
    }
}

TEST(CpclGraphics, ColourPicturesMatchTheDiffusionRulesInEveryFormat)
{
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::vector<Colour> palette;
    // The picture draws on 200 colours because a GIF colour table holds at most 256; with more,
    // GIF could not keep them exactly.
    for (int i = 0; i < 200; ++i) palette.push_back(Colour{uint8_t(random()), uint8_t(random()), uint8_t(random())});
    // A width of 37 is not a multiple of 8, so each row also tests the three filler bits at its
    // end.
    Pixels pixels(37, 23);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const Colour& c = palette[random() % palette.size()];
            pixels.Set(x, y, c.r, c.g, c.b);
        }
    }
    const std::string expected = Header(5, 23) + Reference(pixels);
    for (const Format& format : kLosslessFormats) {
        SCOPED_TRACE(format.extension);
        const std::string path = TempPath(std::string("colour.") + format.extension);
        format.write(path, pixels);
        EXPECT_EQ(Printed(path), expected);
    }
}

TEST(CpclGraphics, JpegPicturesAreDecoded)
{
    Pixels pixels(20, 4, 255, 255, 255);
    // The black part is exactly 8 columns wide, the size of a JPEG block, so the sharp edge falls
    // between two blocks and does not blur either side.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) pixels.Set(x, y, 0, 0, 0);
    const std::string path = TempPath("half.jpg");
    WriteJpeg(path, pixels);
    // Each row has 8 dark dots, 12 light ones and 4 filler bits, which gives 0x00, 0xFF, 0xFF.
    EXPECT_EQ(Printed(path), Header(3, 4) + Bytes({0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
                                                   0x00, 0xFF, 0xFF}));
}

TEST(CpclGraphics, OneBitPicturesFollowPaletteEntryOne)
{
    // Dot 0 has palette entry 0, dots 1 to 9 entry 1; the padding bits of the file are garbage.
    const std::vector<std::vector<uint8_t>> bits = {{0x7F, 0xC5}};
    const Colour black{0, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0};
    struct Case {
        const char* name;
        Colour entry0, entry1;
        // The file's garbage in the last six bits must not show: they are expected as ones in
        // every case. Yellow has a grey of 225 and would be light under the diffusion rule, so the
        // dark result proves that one-bit pictures do not go through it.
        std::string expected;
    } cases[] = {
        {"black white", black, white, Bytes({0x7F, 0xFF})},    // first dot dark
        {"white black", white, black, Bytes({0x80, 0x3F})},    // entry 1 is not white
        {"white yellow", white, yellow, Bytes({0x80, 0x3F})},  // yellow has no blue: counts as dark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = TempPath("one.bmp");
        const std::string png = TempPath("one.png");
        // Both formats get the same bits and palette and must print alike.
        WriteBmp1(bmp, 10, bits, c.entry0, c.entry1);
        WritePng1(png, 10, bits, c.entry0, c.entry1);
        EXPECT_EQ(Printed(bmp), Header(2, 1) + c.expected);
        EXPECT_EQ(Printed(png), Header(2, 1) + c.expected);
    }
}

TEST(CpclGraphics, TheWidestAcceptedPictureIs7992Dots)
{
    const std::string path = TempPath("wide.png");
    // 7992 dots are 999 bytes. The next full byte, at 8000 dots, is refused with -1 in the table
    // of bad pictures.
    WritePngRgb(path, Pixels(7992, 1, 255, 255, 255));
    EXPECT_EQ(Printed(path), Header(999, 1) + std::string(999, char(0xFF)));
}

TEST(CpclGraphics, PositionAndVerticalFlagReachTheCommand)
{
    const std::string path = TempPath("dot.bmp");
    WriteBmp24(path, Pixels(1, 1, 0, 0, 0));
    MemPrinter printer("graphics-position");
    // Each byte of the path becomes one UTF-16 unit, which is right only while the temporary path
    // is plain ASCII. The flag 1 must bring the V prefix, and the negative position must arrive
    // unchanged.
    ASSERT_EQ(CPCL_AddImageW(printer.handle(), 1, -3, 77, std::u16string(path.begin(), path.end()).c_str()), 0);
    EXPECT_EQ(printer.received(), "VCOMPRESSED-GRAPHICS 1 1 -3 77 " + Bytes({0x7F}));
}

// Each refused file latches its code, so each runs as its own case.
struct BadPicture {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::function<std::string()> make;  // writes the file, answers its path
    int32_t expected;
};

// Writes a whole picture and then keeps only its first bytes. The file must be longer than the
// number kept, otherwise it stays complete and would be accepted.
std::string Truncated(const std::string& name, const Writer& write, size_t keep)
{
    Pixels pixels(64, 64);
    // The colours repeat every 97 dots, few enough for a GIF palette, and the rows of 64 do not
    // line up with them, so the content stays varied when compressed.
    for (int i = 0; i < 64 * 64; ++i) pixels.Set(i % 64, i / 64, uint8_t(i % 97 * 13), uint8_t(i % 97 * 7), uint8_t(i % 97));
    const std::string path = TempPath(name);
    write(path, pixels);
    WriteBytes(path, ReadBytes(path).substr(0, keep));
    return path;
}

std::string BmpHeaderClaiming(int width, int height)
{
    const std::string path = TempPath("claims.bmp");
    WriteBmp24(path, Pixels(1, 1));
    std::string bytes = ReadBytes(path);
    for (int i = 0; i < 4; ++i) {
        // A BMP file holds its width at offset 18 and its height at offset 22, each as four bytes
        // with the lowest first. The rest stays that of a picture of one dot, so the file is tiny
        // whatever size it claims.
        bytes[18 + i] = char((uint32_t(width) >> (8 * i)) & 0xFF);
        bytes[22 + i] = char((uint32_t(height) >> (8 * i)) & 0xFF);
    }
    WriteBytes(path, bytes);
    return path;
}

// Failures to open or read a file answer positive errno values, while the size limits answer
// negative codes. The last row claims 7000 by 100000, which is 700 million dots: its width is
// within the limit, so the -9 comes from the size as a whole.
const BadPicture kBadPictures[] = {
    {"missing", [] { return TempPath("does-not-exist.png"); }, ENOENT},
    {"folder", [] { return TempPath(""); }, EISDIR},
    {"empty", [] { WriteBytes(TempPath("empty.png"), ""); return TempPath("empty.png"); }, EINVAL},
    {"not_a_picture", [] { WriteBytes(TempPath("text.png"), "hello, this is text"); return TempPath("text.png"); }, EINVAL},
    {"png_signature_then_garbage",
     [] { WriteBytes(TempPath("garbage.png"), "\x89PNG\r\n\x1a\n" + std::string(100, '\x55')); return TempPath("garbage.png"); },
     EINVAL},
    {"truncated_png", [] { return Truncated(
                               "cut.png", [](auto& p, auto& x) { WritePngRgb(p, x); }, 200); }, EINVAL},
    {"truncated_bmp", [] { return Truncated("cut.bmp", WriteBmp24, 1000); }, EINVAL},
    {"truncated_jpeg", [] { return Truncated("cut.jpg", WriteJpeg, 700); }, EINVAL},
    {"truncated_gif", [] { return Truncated("cut.gif", WriteGif, 900); }, EINVAL},
    {"truncated_tiff", [] { return Truncated("cut.tif", WriteTiffRgb, 300); }, EINVAL},
    {"too_wide", [] { const std::string p = TempPath("8000.png"); WritePngRgb(p, Pixels(8000, 1, 255, 255, 255)); return p; }, -1},
    {"too_many_dots", [] { return BmpHeaderClaiming(7000, 100000); }, -9},
};

// Found by GoogleTest through the namespace of BadPicture, so it must stay in the same one;
// without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const BadPicture& bad, std::ostream* out) { *out << bad.name; }

class RefusedPicture : public ::testing::TestWithParam<BadPicture> {};

TEST_P(RefusedPicture, AnswersItsCodeAndSendsNothing)
{
    const std::string path = GetParam().make();
    int32_t result = 0;
    // Passing the result pointer keeps Printed from failing the test on the expected code. Not
    // even the command header may be sent.
    EXPECT_EQ(Printed(path, &result), "");
    EXPECT_EQ(result, GetParam().expected);
    // This printer has had no failure of its own, so getting the picture's code from it shows that
    // the latch is not tied to the printer that refused the file.
    MemPrinter other("graphics-other");
    EXPECT_EQ(CPCL_Print(other.handle()), GetParam().expected);  // latched
}

// Names each case after its row instead of by number, so one kind of bad file can be picked out
// and run alone.
INSTANTIATE_TEST_SUITE_P(Cpcl, RefusedPicture, ::testing::ValuesIn(kBadPictures),
                         [](const ::testing::TestParamInfo<BadPicture>& info) { return std::string(info.param.name); });

}  // namespace
