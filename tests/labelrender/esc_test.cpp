// ESC receipts drawn and compared with what their commands name.
#include <gtest/gtest.h>

#include "render_support.h"

using labelrender::Language;
using namespace labelrender_test;

namespace {

// A literal's bytes, NULs included.
template <size_t N>
std::string B(const char (&bytes)[N])
{
    return std::string(bytes, N - 1);
}

std::string Qr(const std::string& data)
{
    // GS ( k: model 2, module 4 dots, level M, store the data, print it.
    std::string out = B("\x1D(k\x04\x00\x31\x41\x32\x00") + B("\x1D(k\x03\x00\x31\x43\x04") + B("\x1D(k\x03\x00\x31\x45\x31");
    const size_t length = data.size() + 3;
    out += B("\x1D(k") + char(length & 0xFF) + char(length >> 8) + "\x31\x50\x30" + data;
    return out + B("\x1D(k\x03\x00\x31\x51\x30");
}

TEST(Esc, ReceiptWithTitleRuleBarcodeQrAndPicture)
{
    // What receipt libraries send: init, a centred double-size title, a rule, Code 128, a QR
    // code, a raster picture, a feed and a cut; then a second receipt ended by the data.
    std::string job = B("\x1B@\x1B\x61\x01\x1B!\x30TITLE\n\x1B!\x00\x1B\x61\x00");
    job += std::string(48, '-') + "\n";
    job += B("\x1Dh\x50\x1Dw\x02\x1DH\x02\x1Dk\x49\x09{BRCPT-42");
    job += Qr("receipt qr");
    job += B("\x1Dv0\x00\x01\x00\x02\x00\xF0\x0F");
    job += B("\x1B\x64\x03\x1DV\x42\x00second\n");
    ASSERT_EQ(labelrender::DetectLanguage(std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size())), Language::Esc);
    const labelrender::Result result = RenderText(job, Language::Esc);
    ASSERT_FALSE(result.error) << result.error->message;
    ASSERT_EQ(result.labels.size(), 2u);
    EXPECT_TRUE(result.notDrawn.empty());
    const labelrender::Label& receipt = result.labels[0];
    EXPECT_EQ(receipt.width, 576);
    // The title: 5 characters of 24 x 48 dots centred on the 576 dots, the first line.
    EXPECT_GT(BlackDots(receipt, 228, 0, 120, 48), 300);
    EXPECT_EQ(BlackDots(receipt, 0, 0, 226, 48) + BlackDots(receipt, 350, 0, 226, 48), 0);
    // The rule: 48 characters of font A fill the width on the line below.
    EXPECT_GT(BlackDots(receipt, 0, 48, 288, 30), 100);
    EXPECT_GT(BlackDots(receipt, 288, 48, 288, 30), 100);
    EXPECT_EQ(ReadBarcodes(receipt, 0, 78, 576, 80 + 30), std::vector<std::string>{"RCPT-42"});
    // Code 128 of 80 dots with its text (24 dots) under it from y 78; the QR code (21 modules of 4) below.
    EXPECT_EQ(ReadBarcodes(receipt, 0, 184, 576, 86), std::vector<std::string>{"receipt qr"});
    // The picture (one byte a row, two rows) sits at the left under the QR code, 1 bits black.
    int top = -1;
    for (int y = receipt.height - 1; y >= 0 && top < 0; --y)
        if (BlackDots(receipt, 0, y, 8, 1) > 0) top = y - 1;
    ASSERT_GE(top, 0);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(receipt.dot(x, top), x < 4) << x;
        EXPECT_EQ(receipt.dot(x, top + 1), x >= 4) << x;
    }
    // Three fed lines of 30 dots follow the picture.
    EXPECT_EQ(receipt.height, top + 2 + 90);
    EXPECT_GT(BlackDots(result.labels[1], 0, 0, 72, 24), 30);
}

TEST(Esc, LeftMarginAndAreaWidthPlaceTheLines)
{
    // GS L 64, GS W 200: text starts at dot 64; "C" centred in the area lies around 164.
    const labelrender::Result result = RenderText(B("\x1DL\x40\x00\x1DW\xC8\x00"
                                                    "AB\n\x1B\x61\x01"
                                                    "C\n"),
                                                  Language::Esc);
    ASSERT_EQ(result.labels.size(), 1u);
    const labelrender::Label& label = result.labels[0];
    EXPECT_EQ(BlackDots(label, 0, 0, 64, 60) + BlackDots(label, 88, 0, 488, 30), 0);
    EXPECT_GT(BlackDots(label, 64, 0, 24, 24), 40);
    EXPECT_GT(BlackDots(label, 158, 30, 12, 24), 15);
    EXPECT_EQ(BlackDots(label, 0, 30, 158, 30) + BlackDots(label, 170, 30, 406, 30), 0);
}

TEST(Esc, UnknownCommandsAreListedAndCutShortCommandsStop)
{
    const labelrender::Result listed = RenderText(
        "a\n\x1B{\x01"
        "b\n",
        Language::Esc);
    ASSERT_FALSE(listed.error);
    EXPECT_EQ(NotDrawnList(listed), std::vector<std::string>{"ESC {@2"});
    struct Case {
        std::string data;
        const char* words;
    };
    const Case cases[] = {
        {std::string("\x1Dv0\x00\x02\x00\x02\x00\xFF", 9), "cut short"},
        {std::string("\x1Dk\x04"
                     "ABC",
                     6),
         "no NUL"},
        {std::string("\x1B!", 2), "cut short"},
    };
    for (const Case& c : cases) {
        const std::string job = "line\n" + c.data;
        const labelrender::Result result = RenderText(job, Language::Esc);
        ASSERT_TRUE(result.error);
        EXPECT_NE(result.error->message.find(c.words), std::string::npos) << result.error->message;
        EXPECT_EQ(result.error->offset, 5u);
        EXPECT_EQ(result.error->line, 2);
    }
}

}  // namespace
