// EPL labels drawn and compared with the dots their commands name.
#include <gtest/gtest.h>

#include "render_support.h"

using labelrender::Language;
using namespace labelrender_test;

namespace {

// Renders EPL jobs through RenderText and compares the labels with positions worked out from the
// command arguments. The first test covers drawing, copies and barcodes in one job, the second
// text spacing and a command that is listed instead of drawn, and the last the errors that end a
// job. Expected dots depend on fixed font cell sizes and on the job's line order, so inserting a
// line also shifts the expected line numbers.
TEST(Epl, LabelWithBoxTextBarcodesAndGraphics)
{
    // GW prints 0 bits, as TSPL's BITMAP.
    const std::string gw = std::string("GW300,40,1,2,") + char(0x0F) + char(0xF0) + "\r\n";
    // LO and LE take a width and a height, not an end point: 40 columns from x 300 less the 10
    // inverted ones leave 30 from x 310.
    const std::string job = "N\r\nq400\r\nQ240,24\r\nX10,10,3,389,229\r\nA20,20,0,3,1,1,N,\"AB\"\r\nLO300,20,40,8\r\nLE300,20,10,8\r\n" + gw +
                            "B20,60,0,1,2,4,60,N,\"TAG-123\"\r\nb270,60,Q,s4,eM,\"hello qr\"\r\nP2\r\n";
    ASSERT_EQ(labelrender::DetectLanguage(std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size())), Language::Epl);
    const labelrender::Result result = RenderText(job, Language::Epl);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 2u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.width, 400);
    EXPECT_EQ(label.height, 240);
    for (auto [x, y] : {std::pair{10, 10}, {389, 10}, {10, 229}, {389, 229}, {12, 100}, {387, 100}})
        EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 10}, {390, 229}, {13, 100}, {386, 100}, {200, 13}})
        EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
    // Font 3 is 14 x 20 dots.
    EXPECT_GT(BlackDots(label, 20, 20, 14, 20), 15);
    EXPECT_GT(BlackDots(label, 34, 20, 14, 20), 15);
    // Two 14-dot characters from x 20 end at x 47 and their 20 rows at y 39; around them it stays
    // white down to the barcode at y 60.
    EXPECT_EQ(BlackDots(label, 20, 40, 40, 18) + BlackDots(label, 48, 14, 40, 30), 0);
    EXPECT_EQ(BlackDots(label, 300, 20, 10, 8), 0);
    EXPECT_EQ(BlackDots(label, 310, 20, 30, 8), 30 * 8);
    for (int x = 0; x < 8; ++x) {
        // With 0 bits printing, 0x0F blackens the left four dots of row 40 and 0xF0 the right four
        // of row 41.
        EXPECT_EQ(label.dot(300 + x, 40), x < 4) << x;
        EXPECT_EQ(label.dot(300 + x, 41), x >= 4) << x;
    }
    EXPECT_EQ(ReadBarcodes(label, 14, 56, 250, 120), std::vector<std::string>{"TAG-123"});
    EXPECT_EQ(ReadBarcodes(label, 266, 56, 110, 110), std::vector<std::string>{"hello qr"});
    EXPECT_TRUE(result.notDrawn.empty());
}

TEST(Epl, TestPrintLinesAndUnknownCommands)
{
    // The tool's test text: font 1 doubled (20 x 24 dots), lines 54 dots apart.
    const labelrender::Result result = RenderText("N\r\nA10,10,0,1,2,2,N,\"AB\"\r\nA10,64,0,1,2,2,N,\"C\"\r\nZZ9\r\nP1\r\n", Language::Epl);
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.labels.size(), 1u);
    EXPECT_GT(BlackDots(result.labels[0], 10, 10, 40, 24), 40);
    // Rows 10 to 33 hold the first text and the second starts at 64, so the 30 rows between are
    // white.
    EXPECT_EQ(BlackDots(result.labels[0], 0, 34, 400, 30), 0);
    EXPECT_GT(BlackDots(result.labels[0], 10, 64, 20, 24), 20);
    // The name is cut before its digits, so ZZ9 is listed as ZZ, and the rest of the label is
    // still drawn.
    EXPECT_EQ(NotDrawnList(result), std::vector<std::string>{"ZZ@4"});
}

TEST(Epl, MalformedJobsStopWithTheirPosition)
{
    struct Case {
        std::string line;
        const char* words;
    };
    // GW announces 10 x 10 = 100 bytes where 12 remain, counting the P1 line; the other cases have
    // a bad number, a bad rotation and too few arguments.
    const Case cases[] = {
        {"LO10,x,5,5", "not a number"},
        {"GW0,0,10,10,abc", "bytes of data announced"},
        {"A10,10,7,1,1,1,N,\"x\"", "rotation"},
        {"B10,10,0,1,2", "needs"},
    };
    for (const Case& c : cases) {
        const std::string head = "N\r\nq200\r\n";
        const labelrender::Result result = RenderText(head + c.line + "\r\nP1\r\n", Language::Epl);
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
        EXPECT_EQ(result.error->line, 3) << c.line;
        // P1 follows the bad line, yet no label may come out once an error is set.
        EXPECT_TRUE(result.labels.empty()) << c.line;
    }
}

}  // namespace
