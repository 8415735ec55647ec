// TSPL jobs drawn and compared with the dots the commands name.
#include <gtest/gtest.h>

#include "render_support.h"

using labelrender::Language;
using namespace labelrender_test;

namespace {

std::string BitmapCommand()
{
    // Two rows of one byte: TSPL prints the 0 bits.
    return std::string("BITMAP 300,40,1,2,0,") + char(0x0F) + char(0xF0) + "\r\n";
}

TEST(Tspl, LabelWithBoxTextBarcodesAndBitmap)
{
    const std::string job =
        "SIZE 50 mm,30 mm\r\nGAP 2 mm,0\r\nCLS\r\nBOX 10,10,389,229,3\r\n"
        "TEXT 20,20,\"3\",0,1,1,\"AB\"\r\nBAR 300,20,40,8\r\nREVERSE 300,20,10,8\r\n" +
        BitmapCommand() +
        "BARCODE 20,60,\"128\",60,0,0,2,4,\"TAG-123\"\r\n"
        "QRCODE 270,60,M,4,A,0,\"hello qr\"\r\nPRINT 2\r\n";
    const labelrender::Result result = RenderText(job, Language::Tspl);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 2u);
    EXPECT_EQ(result.labels[0].bits, result.labels[1].bits);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(label.width, 400);  // 50 mm at 203 dpi
    EXPECT_EQ(label.height, 240);
    // The box: its corners are the dots named, 3 dots thick, nothing outside.
    for (auto [x, y] : {std::pair{10, 10}, {389, 10}, {10, 229}, {389, 229}, {12, 100}, {387, 100}, {200, 12}, {200, 227}})
        EXPECT_TRUE(label.dot(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 10}, {10, 9}, {390, 229}, {389, 230}, {13, 100}, {386, 100}, {200, 13}, {200, 226}})
        EXPECT_FALSE(label.dot(x, y)) << x << "," << y;
    // Font 3 is 16 x 24 dots: two characters inside their cells, none below them.
    EXPECT_GT(BlackDots(label, 20, 20, 16, 24), 20);
    EXPECT_GT(BlackDots(label, 36, 20, 16, 24), 20);
    EXPECT_EQ(BlackDots(label, 14, 14, 6, 40) + BlackDots(label, 20, 44, 40, 16) + BlackDots(label, 52, 14, 30, 40), 0);
    // BAR with its first 10 columns reversed back to white.
    EXPECT_EQ(BlackDots(label, 300, 20, 10, 8), 0);
    EXPECT_EQ(BlackDots(label, 310, 20, 30, 8), 30 * 8);
    // The bitmap's 0 bits are black dots.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(label.dot(300 + x, 40), x < 4) << x;
        EXPECT_EQ(label.dot(300 + x, 41), x >= 4) << x;
    }
    EXPECT_EQ(ReadBarcodes(label, 14, 56, 250, 120), std::vector<std::string>{"TAG-123"});
    EXPECT_EQ(ReadBarcodes(label, 266, 56, 110, 110), std::vector<std::string>{"hello qr"});
    EXPECT_TRUE(result.notDrawn.empty());
}

TEST(Tspl, EveryBarcodeTypeReadsBack)
{
    struct Case {
        const char* type;
        const char* data;
        const char* read;
    };
    const Case cases[] = {
        {"128", "ABC-12345", "ABC-12345"},
        {"39", "CODE39", "CODE39"},
        {"93", "CODE93", "CODE93"},
        {"EAN13", "590123412345", "5901234123457"},
        {"EAN8", "9638507", "96385074"},
        {"UPCA", "03600029145", "036000291452"},
        {"25", "12345678", "12345678"},
    };
    for (const Case& c : cases) {
        const std::string job = std::string("SIZE 60 mm,20 mm\r\nCLS\r\nBARCODE 20,10,\"") + c.type + "\",100,1,0,2,5,\"" + c.data + "\"\r\nPRINT 1\r\n";
        const labelrender::Result result = RenderText(job, Language::Tspl);
        ASSERT_FALSE(result.error) << c.type;
        ASSERT_EQ(result.labels.size(), 1u) << c.type;
        EXPECT_TRUE(result.notDrawn.empty()) << c.type << ": " << (result.notDrawn.empty() ? "" : result.notDrawn[0].reason);
        EXPECT_EQ(ReadBarcodes(result.labels[0]), std::vector<std::string>{c.read}) << c.type;
    }
    // Codabar: zbar reports the start and stop characters the renderer adds.
    const labelrender::Result codabar = RenderText("SIZE 60 mm,20 mm\r\nCLS\r\nBARCODE 20,10,\"CODA\",100,0,0,2,5,\"123456\"\r\nPRINT 1\r\n", Language::Tspl);
    ASSERT_EQ(codabar.labels.size(), 1u);
    EXPECT_EQ(ReadBarcodes(codabar.labels[0]), std::vector<std::string>{"A123456B"});
}

TEST(Tspl, RotatedTextTurnsAboutItsPoint)
{
    // At 90 degrees the text runs down from y and lies left of x.
    const labelrender::Result result = RenderText("SIZE 30 mm,30 mm\r\nCLS\r\nTEXT 120,40,\"3\",90,1,1,\"HH\"\r\nPRINT 1\r\n", Language::Tspl);
    ASSERT_EQ(result.labels.size(), 1u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_GT(BlackDots(label, 96, 40, 24, 32), 40);
    EXPECT_EQ(BlackDots(label, 120, 0, 120, 240) + BlackDots(label, 0, 0, 96, 240) + BlackDots(label, 96, 0, 24, 40) + BlackDots(label, 96, 72, 24, 168), 0);
}

TEST(Tspl, TestPrintFontsDrawInTheirLines)
{
    // The tool's test label: the Chinese font "0" at 1,1 and the scalable "9" at 50,50 dots,
    // lines 54 dots apart, text in the ANSI code page (here GBK).
    const std::string gbk = "\xB2\xE2\xCA\xD4";  // two Chinese characters
    for (const char* font : {"\"0\",0,1,1", "\"9\",0,50,50"}) {
        const std::string job = "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10," + std::string(font) + ",\"" + gbk + "AB\"\r\nTEXT 10,64," + font + ",\"x\"\r\nPRINT 1\r\n";
        const labelrender::Result result = RenderText(job, Language::Tspl);
        ASSERT_FALSE(result.error) << font;
        ASSERT_EQ(result.labels.size(), 1u);
        EXPECT_TRUE(result.notDrawn.empty()) << font;
        const labelrender::Label& label = result.labels[0];
        EXPECT_GT(BlackDots(label, 10, 10, 48, 24), 60) << font;  // the two Chinese characters
        EXPECT_EQ(BlackDots(label, 0, 0, 320, 10), 0) << font;
        EXPECT_GT(BlackDots(label, 10, 64, 40, 50), 0) << font;
    }
}

TEST(Tspl, UnknownCommandsAndStoredPicturesAreListed)
{
    const labelrender::Result result = RenderText("SIZE 30 mm,20 mm\r\nCLS\r\nFROBNICATE 1,2\r\nPUTBMP 10,10,\"LOGO.BMP\"\r\nPRINT 1\r\n", Language::Tspl);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.labels.size(), 1u);
    EXPECT_EQ(NotDrawnList(result), (std::vector<std::string>{"FROBNICATE@3", "PUTBMP@4"}));
}

TEST(Tspl, PictureDownloadedInTheJobIsDrawn)
{
    // A 1-bit BMP of 8 x 2 pixels, bottom row first: top row black on the left half.
    std::string bmp = "BM";
    auto le = [&](uint32_t v, int n) { for (int k = 0; k < n; ++k) bmp += char((v >> (8 * k)) & 0xFF); };
    le(62 + 8, 4), le(0, 4), le(62, 4), le(40, 4), le(8, 4), le(2, 4), le(1, 2), le(1, 2), le(0, 4), le(8, 4), le(0, 4), le(0, 4), le(2, 4), le(0, 4);
    le(0x000000, 4), le(0xFFFFFF, 4);      // palette: 0 black, 1 white
    le(0xFFFFFFFF, 4), le(0x0000000F, 4);  // bottom row white, top row 0000 1111
    const std::string job = "SIZE 30 mm,20 mm\r\nDOWNLOAD \"LOGO.BMP\"," + std::to_string(bmp.size()) + "," + bmp + "\r\nCLS\r\nPUTBMP 50,60,\"LOGO.BMP\"\r\nPRINT 1\r\n";
    const labelrender::Result result = RenderText(job, Language::Tspl);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 1u);
    EXPECT_TRUE(result.notDrawn.empty());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(result.labels[0].dot(50 + x, 60), x < 4) << x;
        EXPECT_FALSE(result.labels[0].dot(50 + x, 61)) << x;
    }
}

TEST(Tspl, MalformedJobsStopWithTheirPosition)
{
    struct Case {
        std::string line;
        const char* words;
    };
    const Case cases[] = {
        {"BOX 10,10,x,20,2", "not a number"},
        {"BITMAP 0,0,10,10,0,abc", "bytes of data announced"},
        {"TEXT 10,10,\"3\",45,1,1,\"x\"", "rotation"},
        {"SIZE wide,20 mm", "SIZE"},
        {"BAR 1,2", "needs 4"},
        {"SIZE 100000 mm,100000 mm", "label size"},
    };
    for (const Case& c : cases) {
        const std::string head = "SIZE 30 mm,20 mm\r\nCLS\r\n";
        const labelrender::Result result = RenderText(head + c.line + "\r\nPRINT 1\r\n", Language::Tspl);
        ASSERT_TRUE(result.error) << c.line;
        EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
        EXPECT_EQ(result.error->line, 3) << c.line;
        EXPECT_EQ(result.error->offset, head.size()) << c.line;
        EXPECT_TRUE(result.labels.empty()) << c.line;
    }
}

}  // namespace
