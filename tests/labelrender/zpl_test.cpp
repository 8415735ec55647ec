// ZPL formats drawn and compared with the dots their fields name.
#include <gtest/gtest.h>

#include "render_support.h"

using labelrender::Language;
using namespace labelrender_test;

namespace {

TEST(Zpl, LabelWithBoxTextBarcodesAndGraphics)
{
    // The bar at 300,20 is solid because its thickness equals its height of 8. The second box
    // covers the same first 10 columns, and ^FR inverts them instead of painting them black again.
    const std::string job =
        "^XA\r\n^PW400^LL240\r\n^FO10,10^GB380,220,3^FS\r\n^FO20,20^ADN,18,10^FDAB^FS\r\n"
        "^FO300,20^GB40,8,8^FS^FO300,20^FR^GB10,8,8^FS\r\n^FO300,40^GFA,2,2,1,F00F^FS\r\n"
        "^FO100,200^GFA,6,6,2,IF,:!^FS\r\n"
        "^BY2^FO20,60^BCN,60,N^FDTAG-123^FS\r\n^FO270,60^BQN,2,4^FDMA,hello qr^FS\r\n^PQ2\r\n^XZ\r\n";
    const labelrender::Result result = RenderText(job, Language::Zpl);
    ASSERT_FALSE(result.error) << result.error->message;
    // ^PQ2 asks for two copies of one format. This has to be an ASSERT, since the next line
    // indexes the vector.
    ASSERT_EQ(result.labels.size(), 2u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.width, 400);
    EXPECT_EQ(label.height, 240);
    // ^GB 380 x 220 from 10,10: its last dots are 389 and 229.
    for (auto [x, y] : {std::pair{10, 10}, {389, 10}, {10, 229}, {389, 229}, {12, 100}, {387, 100}})
        EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    // These dots hug the frame from both sides: the left edge fills columns 10 to 12, so 13 must
    // be white, and the right edge fills 387 to 389, so 386 must be white.
    for (auto [x, y] : {std::pair{9, 10}, {390, 229}, {389, 230}, {13, 100}, {386, 100}, {200, 13}})
        EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
    // Font D is 18 x 10 dots.
    EXPECT_GT(BlackDots(label, 20, 20, 10, 18), 10);
    EXPECT_GT(BlackDots(label, 30, 20, 10, 18), 10);
    // The first area lies directly below the two character cells, which end at row 37. The second
    // starts at column 40, where a third character would stand.
    EXPECT_EQ(BlackDots(label, 20, 38, 40, 20) + BlackDots(label, 40, 14, 40, 24), 0);
    EXPECT_EQ(BlackDots(label, 300, 20, 10, 8), 0);  // ^FR turned the start of the bar white
    EXPECT_EQ(BlackDots(label, 310, 20, 30, 8), 30 * 8);
    // F00F at one byte a row is F0, then 0F. Here the 1 bits print, highest bit leftmost, so row
    // 40 is black at 300 to 303 and row 41 at 304 to 307.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(label.dot(300 + x, 40), x < 4) << x;
        EXPECT_EQ(label.dot(300 + x, 41), x >= 4) << x;
    }
    // Compressed hex: "IF," is FFF0, ":" repeats the row, "!" fills a row with ones.
    for (int x = 0; x < 16; ++x) {
        // Six bytes at two a row make three rows of 16 dots. "I" repeats the F three times and the
        // comma fills the rest with zeros, hence 12 black dots and 4 white ones.
        EXPECT_EQ(label.dot(100 + x, 200), x < 12) << x;
        EXPECT_EQ(label.dot(100 + x, 201), x < 12) << x;
        EXPECT_TRUE(label.dot(100 + x, 202)) << x;
    }
    // Each area holds just one of the two symbols, so each read must return exactly one string.
    EXPECT_EQ(ReadBarcodes(label, 14, 56, 250, 120), std::vector<std::string>{"TAG-123"});
    EXPECT_EQ(ReadBarcodes(label, 266, 56, 110, 110), std::vector<std::string>{"hello qr"});
    EXPECT_TRUE(result.notDrawn.empty());
}

TEST(Zpl, BarcodesReadBack)
{
    struct Case {
        const char* field;
        const char* read;
    };
    // The text read can differ from the field data. EAN-13 gains its check digit: the weighted sum
    // of 590123412345 is 83, so 7 is appended. The ">:" start code and the "QA," prefix steer the
    // encoding and are not part of the data.
    const Case cases[] = {
        {"^BY2^B3N,N,80,Y^FDZPL39^FS", "ZPL39"},
        {"^BY2^BEN,80,Y^FD590123412345^FS", "5901234123457"},
        {"^BY3^BCN,80,Y^FD>:ABC123^FS", "ABC123"},
        {"^BQN,2,5^FDQA,zpl qr^FS", "zpl qr"},
    };
    for (const Case& c : cases) {
        const labelrender::Result result = RenderText(std::string("^XA^PW600^LL300^FO30,30") + c.field + "^XZ", Language::Zpl);
        ASSERT_FALSE(result.error) << c.field;
        ASSERT_EQ(result.labels.size(), 1u);
        EXPECT_TRUE(result.notDrawn.empty()) << c.field;
        EXPECT_EQ(ReadBarcodes(result.labels[0]), std::vector<std::string>{c.read}) << c.field;
    }
}

TEST(Zpl, DataMatrixModulesLandOnTheirDots)
{
    // zbar reads no Data Matrix: its finder pattern shows instead. Left column and bottom row
    // are solid, the top row alternates, 6 dots a module from the field origin.
    const labelrender::Result result = RenderText("^XA^PW400^LL300^FO30,30^BXN,6,200^FDdm^FS^XZ", Language::Zpl);
    ASSERT_EQ(result.labels.size(), 1u);
    const labelrender::Label& label = result.labels[0];
    const int size = 10 * 6;  // "dm" fits the 10 x 10 symbol
    EXPECT_EQ(BlackDots(label, 30, 30, 6, size), 6 * size);
    EXPECT_EQ(BlackDots(label, 30, 30 + size - 6, size, 6), 6 * size);
    // Samples the middle of each module: x = 33 is black, 39 is white, and so on to 87, which is
    // white.
    for (int module = 0; module < 10; ++module) EXPECT_EQ(label.dot(30 + module * 6 + 3, 33), module % 2 == 0) << module;
    EXPECT_EQ(BlackDots(label, 0, 0, 400, 30) + BlackDots(label, 0, 0, 30, 300) + BlackDots(label, 30 + size, 0, 100, 300), 0);
}

TEST(Zpl, TestPrintTextInTheChineseFontLandsInItsLines)
{
    // Kept apart from the "AB" that follows because a hex escape takes in every hex digit after
    // it, so "\xD4AB" in one literal would be read as a single character.
    const std::string gbk = "\xB2\xE2\xCA\xD4";
    const std::string job = "^XA\r\n^FO0,10^CI14^A@N,24,24,SIMSUN.TTF^FD" + gbk + "AB^FS\r\n^FO0,64^CI14^A@N,24,24,SIMSUN.TTF^FDx^FS\r\n^XZ\r\n";
    const labelrender::Result result = RenderText(job, Language::Zpl);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.labels.size(), 1u);
    EXPECT_TRUE(result.notDrawn.empty());
    EXPECT_GT(BlackDots(result.labels[0], 0, 10, 48, 24), 60);
    // The second area covers rows 36 to 61, between the first line's 24-dot cells, which end at
    // row 33, and the second line at 64.
    EXPECT_EQ(BlackDots(result.labels[0], 0, 0, 800, 10) + BlackDots(result.labels[0], 0, 36, 800, 26), 0);
    EXPECT_GT(BlackDots(result.labels[0], 0, 64, 30, 24), 0);
}

TEST(Zpl, UnknownCommandsAndUnfinishedFormatsAreListed)
{
    const labelrender::Result result = RenderText("^XA\r\n^ZZ1\r\n^FO10,10^GE50,30,2^FS\r\n^XZ\r\n^XA\r\n^FO1,1^GB5,5,1^FS\r\n", Language::Zpl);
    ASSERT_FALSE(result.error);
    // Two formats are opened but only the first reaches ^XZ, so one label comes out. The commands
    // that could not be drawn do not hold it back.
    EXPECT_EQ(result.labels.size(), 1u);
    EXPECT_EQ(NotDrawnList(result), (std::vector<std::string>{"^ZZ@2", "^GE@3", "^XA@6"}));
}

TEST(Zpl, MalformedJobsStopWithTheirPosition)
{
    struct Case {
        std::string line;
        const char* words;
    };
    // The binary case announces 100 bytes, but even with the job's closing lines only 10 follow.
    // The last case fails on its zero bytes per row, although its data is valid hex.
    const Case cases[] = {
        {"^FOabc,10^FS", "not a number"},
        {"^FO0,0^GFB,100,100,1,abc", "binary bytes announced"},
        {"^FO0,0^GFA,2,2,1,ZZ^FS", "not hex data"},
        {"^FO0,0^GFA,2,2,0,FF^FS", "out of range"},
    };
    for (const Case& c : cases) {
        const std::string head = "^XA\r\n^PW200\r\n";
        const labelrender::Result result = RenderText(head + c.line + "\r\n^XZ\r\n", Language::Zpl);
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
        EXPECT_EQ(result.error->line, 3) << c.line;
        // An error must leave no partly drawn label behind, even though the format had already
        // begun.
        EXPECT_TRUE(result.labels.empty()) << c.line;
    }
}

}  // namespace
