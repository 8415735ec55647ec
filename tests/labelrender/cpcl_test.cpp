// CPCL jobs, hand-written and built by Rendek, drawn and compared with the dots they name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mem_printer.h"
#include "render_support.h"
#include "rendek.h"

using labelrender::Language;
using namespace labelrender_test;

namespace {

// Turns CPCL jobs into labels through RenderText and checks them dot by dot, by counting black
// dots in a rectangle, or by reading barcodes back. One job is made by calling the CPCL_ functions
// on a MemPrinter and rendering the bytes it received, which ties what the library emits to what
// the renderer understands. The others are literal strings covering geometry, unit scaling,
// commands listed as not drawn, and jobs that stop with an error. The expected coordinates follow
// from those in the jobs, so a change to one needs the matching change in the other.
TEST(Cpcl, LabelWithBoxTextBarcodesAndGraphics)
{
    // One byte wide and two rows high, so two raw bytes must follow the space; the first fills row
    // 40 and the second row 41.
    const std::string cg = std::string("CG 1 2 300 40 ") + char(0xF0) + char(0x0F) + "\r\n";
    const std::string job =
        "! 0 200 200 240 2\r\nPAGE-WIDTH 400\r\nBOX 10 10 389 229 3\r\nTEXT 7 0 20 20 AB\r\n"
        "LINE 300 20 340 20 8\r\nINVERSE-LINE 300 20 310 20 8\r\n" +
        cg +
        "EG 1 1 320 40 A5\r\n"
        "BARCODE 128 2 1 60 20 60 TAG-123\r\n"
        "B QR 270 60 M 2 U 4\r\nMA,hello qr\r\nENDQR\r\nFORM\r\nPRINT\r\n";
    const labelrender::Result result = RenderText(job, Language::Cpcl);
    ASSERT_FALSE(result.error) << result.error->message;
    // The last header field, 2, asks for two copies, and each copy comes back as a label of its
    // own.
    ASSERT_EQ(result.labels.size(), 2u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.width, 400);
    EXPECT_EQ(label.height, 240);
    for (auto [x, y] : {std::pair{10, 10}, {389, 10}, {10, 229}, {389, 229}, {12, 100}, {387, 100}})
        EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    // Both corners belong to the box and its 3 dots grow inwards: columns 10 to 12 and 387 to 389
    // are black, 13 and 386 white.
    for (auto [x, y] : {std::pair{9, 10}, {390, 229}, {13, 100}, {386, 100}, {200, 13}})
        EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
    // Font 7 size 0 is 12 x 24 dots.
    EXPECT_GT(BlackDots(label, 20, 20, 12, 24), 15);
    EXPECT_GT(BlackDots(label, 32, 20, 12, 24), 15);
    // Two 12-dot cells from x 20 end at x 43, and 24 rows from y 20 end at y 43, so the gap above
    // the barcode at y 60 and the space from x 44 on must stay white.
    EXPECT_EQ(BlackDots(label, 20, 44, 40, 16) + BlackDots(label, 44, 14, 40, 30), 0);
    // The line, 8 dots thick, with its first 11 columns inverted back.
    EXPECT_EQ(BlackDots(label, 300, 20, 11, 8), 0);
    // Both ends of a line count: 300 to 340 is 41 columns, and inverting 300 to 310 takes away 11,
    // leaving 30 from x 311.
    EXPECT_EQ(BlackDots(label, 311, 20, 30, 8), 30 * 8);
    // CPCL graphics print their 1 bits.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(label.dot(300 + x, 40), x < 4) << x;
        EXPECT_EQ(label.dot(300 + x, 41), x >= 4) << x;
        // The leftmost dot is the highest bit: A5 is 10100101, so x 320, 322, 325 and 327 are
        // black.
        EXPECT_EQ(label.dot(320 + x, 40), ((0xA5 >> (7 - x)) & 1) == 1) << x;
    }
    EXPECT_EQ(ReadBarcodes(label, 14, 56, 250, 120), std::vector<std::string>{"TAG-123"});
    EXPECT_EQ(ReadBarcodes(label, 266, 56, 110, 110), std::vector<std::string>{"hello qr"});
    EXPECT_TRUE(result.notDrawn.empty());
}

TEST(Cpcl, RendeksOwnJobRendersEndToEnd)
{
    setenv("TAGSMITH_ANSI_CODEPAGE", "1252", 1);
    MemPrinter printer("labelrender-cpcl");
    void* p = printer.handle();
    const uint8_t picture[] = {0xFF, 0x00, 0x81, 0x7E};  // 2 bytes x 2 rows
    // ASSERT stops at the first call that does not return 0, since the job would then lack a part
    // the checks below rely on.
    ASSERT_EQ(CPCL_AddLabel(p, 0, 600, 1), 0);
    ASSERT_EQ(CPCL_SetDensity(p, 1), 0);
    ASSERT_EQ(CPCL_SetSpeed(p, 3), 0);
    ASSERT_EQ(CPCL_PreFeed(p, 0), 0);
    ASSERT_EQ(CPCL_AddAlign(p, 0), 0);
    ASSERT_EQ(CPCL_SetLeftMargin(p, 0), 0);
    ASSERT_EQ(CPCL_SetTextBold(p, 1), 0);
    ASSERT_EQ(CPCL_SetTextUnderline(p, 1), 0);
    ASSERT_EQ(CPCL_SetTextSpacing(p, 1), 0);
    ASSERT_EQ(CPCL_SetFontSize(p, 1, 1), 0);
    ASSERT_EQ(CPCL_AddText(p, 0, 4, 0, 10, 10, "Rendek"), 0);
    // Size, underline and bold are put back before the next text, whose expected area is worked
    // out for plain characters.
    ASSERT_EQ(CPCL_SetFontSize(p, 0, 0), 0);
    ASSERT_EQ(CPCL_SetTextUnderline(p, 0), 0);
    ASSERT_EQ(CPCL_SetTextBold(p, 0), 0);
    ASSERT_EQ(CPCL_AddText(p, 1, 0, 2, 500, 200, "turned"), 0);
    ASSERT_EQ(CPCL_AddBox(p, 5, 80, 400, 120, 2), 0);
    ASSERT_EQ(CPCL_AddLine(p, 5, 130, 400, 130, 3), 0);
    ASSERT_EQ(CPCL_AddBarCodeText(p, 1, 7, 0, 5), 0);
    ASSERT_EQ(CPCL_AddBarCodeA(p, 0, 0, 2, 1, 60, 20, 150, "RDK-42"), 0);
    ASSERT_EQ(CPCL_AddBarCodeText(p, 0, 0, 0, 0), 0);
    ASSERT_EQ(CPCL_AddQRCodeA(p, 0, 20, 260, 2, 5, 1, "rendek qr"), 0);
    ASSERT_EQ(CPCL_AddPDF417A(p, 0, 250, 260, 2, 6, 3, 0, 2, "rendek pdf"), 0);
    ASSERT_EQ(CPCL_AddImageData(p, 0, 2, 2, 300, 500, picture), 0);
    ASSERT_EQ(CPCL_PostFeed(p, 0), 0);
    ASSERT_EQ(CPCL_NextLabelPos(p), 0);
    ASSERT_EQ(CPCL_Print(p), 0);
    const std::string job = printer.received();
    ASSERT_EQ(labelrender::DetectLanguage(std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size())), Language::Cpcl);
    const labelrender::Result result = RenderText(job, Language::Cpcl);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 1u);
    // The text after << is evaluated only on failure, when the list has an entry to index.
    EXPECT_TRUE(result.notDrawn.empty()) << result.notDrawn[0].command << ": " << result.notDrawn[0].reason;
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.height, 600);
    EXPECT_GT(BlackDots(label, 10, 10, 200, 47), 200);  // the magnified text
    // TEXT90 turns counter-clockwise: font 0 size 2 (24 x 27 dots) runs up from 500,200, right of x.
    EXPECT_GT(BlackDots(label, 500, 56, 27, 144), 100);
    // The strips left of, right of and below that area must be white, which catches text turned
    // the other way or placed on the wrong side of x.
    EXPECT_EQ(BlackDots(label, 470, 40, 30, 200) + BlackDots(label, 527, 40, 49, 200) + BlackDots(label, 500, 200, 76, 50), 0);
    for (auto [x, y] : {std::pair{5, 80}, {400, 120}, {6, 100}, {200, 130}, {200, 132}})
        EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{7, 100}, {200, 129}, {200, 133}}) EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
    EXPECT_EQ(ReadBarcodes(label, 0, 140, 300, 100), std::vector<std::string>{"RDK-42"});
    // The search area ends at x 239, short of the PDF417 symbol at x 250.
    EXPECT_EQ(ReadBarcodes(label, 0, 250, 240, 240), std::vector<std::string>{"rendek qr"});
    EXPECT_GT(BlackDots(label, 250, 260, 200, 100), 500);  // the PDF417 symbol
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(label.dot(300 + x, 500), ((0xFF00 >> (15 - x)) & 1) == 1) << x;
        // The two bytes of a row are joined with the first on the left: 0x817E gives black dots at
        // x 300, 307 and 309 to 314.
        EXPECT_EQ(label.dot(300 + x, 501), ((0x817E >> (15 - x)) & 1) == 1) << x;
    }
}

TEST(Cpcl, HalfResolutionHeaderDoublesEachUnit)
{
    // "! 0 100 100 ...": a unit is two dots each way; the box 10..19 covers dots 20..39.
    const labelrender::Result result = RenderText("! 0 100 100 50 1\r\nPW 200\r\nBOX 10 10 19 19 1\r\nPRINT\r\n", Language::Cpcl);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 1u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.width, 200);
    // The header's 50 units become 100 dots, while PW 200 gives a width of 200.
    EXPECT_EQ(label.height, 100);
    for (auto [x, y] : {std::pair{20, 20}, {21, 21}, {39, 39}, {20, 39}}) EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    // The border of 1 unit is 2 dots thick and lies inside the corners: 20 and 21 are black, 22 is
    // white, and so is 37 on the far side.
    for (auto [x, y] : {std::pair{19, 20}, {22, 22}, {40, 39}, {37, 37}}) EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
}

TEST(Cpcl, UnknownCommandsAndLabelsWithoutPrintAreListed)
{
    const labelrender::Result result = RenderText("! 0 200 200 100 1\r\nFROBNICATE 1\r\nB FOO 1 1 1 1 1 X\r\nPRINT\r\n! 0 200 200 100 1\r\nT 7 0 1 1 x\r\n", Language::Cpcl);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.labels.size(), 1u);
    EXPECT_EQ(NotDrawnList(result), (std::vector<std::string>{"FROBNICATE@2", "B@3", "!@6"}));
}

TEST(Cpcl, MalformedJobsStopWithTheirPosition)
{
    struct Case {
        std::string line;
        const char* words;
        // The two lines of head put the tested line third; only a case that fails further on names
        // another number.
        int errorLine = 3;
    };
    // CG announces 10 x 10 = 100 bytes but only 12 are left, counting the PRINT line, so the data
    // runs out.
    const Case cases[] = {
        {"BOX 10 10 x 20 2", "not a number"},
        {"CG 10 10 0 0 abc", "data bytes announced"},
        {"EG 1 1 0 0 ZZ", "hex digit"},
        {"TEXT 7 0 10", "needs font"},
        {"CONCAT 0 0\r\n7 0 0 a", "ENDCONCAT", 5},  // PRINT comes where a piece or ENDCONCAT should
    };
    for (const Case& c : cases) {
        const std::string head = "! 0 200 200 100 1\r\nPW 200\r\n";
        const labelrender::Result result = RenderText(head + c.line + "\r\nPRINT\r\n", Language::Cpcl);
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
        EXPECT_EQ(result.error->line, c.errorLine) << c.line;
        // The PRINT after the bad line must not produce a label, because the error ends the job.
        EXPECT_TRUE(result.labels.empty()) << c.line;
    }
}

}  // namespace
