// Byte-exact output of every command of the builder, as the printer receives it.
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "mem_printer.h"
#include "rendek.h"

namespace {

// One row of the table: a call on a printer handle that must answer 0, and the exact bytes it must
// send. The bytes are a std::string so that they can include zeros.
struct CommandCase {
    const char* name;
    std::function<int32_t(void*)> call;
    std::string expected;
};

// The rows run in order against one printer. Some show how values outside the usual choices are
// treated: text rotations 7 and -1 print like 0, and QR level 9 is written as H. Wide texts are
// expected in code page 1252, so the euro sign becomes the single byte 0x80, while a surrogate
// pair counts as one missing character and gives one "?".
const CommandCase kCommands[] = {
    {"label", [](void* p) { return CPCL_AddLabel(p, 0, 400, 1); }, "! 0 200 200 400 1\r\n"},
    {"label negative offset", [](void* p) { return CPCL_AddLabel(p, -5, 1200, 3); }, "! -5 200 200 1200 3\r\n"},
    {"align left", [](void* p) { return CPCL_AddAlign(p, 0); }, "LEFT\r\n"},
    {"align center", [](void* p) { return CPCL_AddAlign(p, 1); }, "CENTER\r\n"},
    {"align right", [](void* p) { return CPCL_AddAlign(p, 2); }, "RIGHT\r\n"},
    {"text", [](void* p) { return CPCL_AddText(p, 0, 4, 0, 30, 40, "Hello"); }, "TEXT 4 0 30 40 Hello\r\n"},
    {"text 90", [](void* p) { return CPCL_AddText(p, 1, 55, 7, 1, 2, "A"); }, "TEXT90 55 7 1 2 A\r\n"},
    {"text 180", [](void* p) { return CPCL_AddText(p, 2, 0, 0, 0, 0, ""); }, "TEXT180 0 0 0 0 \r\n"},
    {"text 270", [](void* p) { return CPCL_AddText(p, 3, 8, 3, 5, 6, "x y"); }, "TEXT270 8 3 5 6 x y\r\n"},
    {"text rotation 7", [](void* p) { return CPCL_AddText(p, 7, 1, 1, 5, 6, "r"); }, "TEXT 1 1 5 6 r\r\n"},
    {"text rotation -1", [](void* p) { return CPCL_AddText(p, -1, 3, 2, 5, 6, "r"); }, "TEXT 3 2 5 6 r\r\n"},
    {"text W", [](void* p) { return CPCL_AddTextW(p, 0, 5, 1, 10, 20, u"Caf\u00e9"); },
     std::string("TEXT 5 1 10 20 Caf\xE9\r\n")},
    {"barcode", [](void* p) { return CPCL_AddBarCodeA(p, 0, 0, 1, 25, 50, 10, 20, "12345"); },
     "BARCODE 128 1 25 50 10 20 12345\r\n"},
    {"vertical barcode", [](void* p) { return CPCL_AddBarCodeA(p, 1, 41, 2, 4, 60, 0, 0, "0123"); },
     "VBARCODE UPCE5 2 4 60 0 0 0123\r\n"},
    {"barcode ratio 20", [](void* p) { return CPCL_AddBarCodeA(p, 0, 8, 1, 20, 30, 1, 1, "A1"); },
     "BARCODE CODABAR 1 20 30 1 1 A1\r\n"},
    {"barcode ratio 30", [](void* p) { return CPCL_AddBarCodeA(p, 0, 34, 1, 30, 30, 1, 1, "A1"); },
     "BARCODE UCCEAN128 1 30 30 1 1 A1\r\n"},
    {"barcode W", [](void* p) { return CPCL_AddBarCodeW(p, 0, 5, 1, 2, 40, 7, 8, u"ABC"); },
     "BARCODE 39 1 2 40 7 8 ABC\r\n"},
    {"barcode text", [](void* p) { return CPCL_AddBarCodeText(p, 1, 7, 0, 5); }, "BARCODE-TEXT 7 0 5\r\n"},
    {"barcode text off", [](void* p) { return CPCL_AddBarCodeText(p, 0, 7, 0, 5); }, "BARCODE-TEXT OFF\r\n"},
    {"qr level L", [](void* p) { return CPCL_AddQRCodeA(p, 0, 10, 20, 2, 6, 0, "abc"); },
     "B QR 10 20 M 2 U 6 \r\nL,abc\r\nENDQR\r\n"},
    {"qr level M", [](void* p) { return CPCL_AddQRCodeA(p, 0, 10, 20, 2, 6, 1, "abc"); },
     "B QR 10 20 M 2 U 6 \r\nM,abc\r\nENDQR\r\n"},
    {"qr level Q", [](void* p) { return CPCL_AddQRCodeA(p, 0, 10, 20, 1, 6, 2, "abc"); },
     "B QR 10 20 M 1 U 6 \r\nQ,abc\r\nENDQR\r\n"},
    {"qr level 9", [](void* p) { return CPCL_AddQRCodeA(p, 1, 1, 2, 2, 3, 9, "z"); },
     "VB QR 1 2 M 2 U 3 \r\nH,z\r\nENDQR\r\n"},
    {"qr W", [](void* p) { return CPCL_AddQRCodeW(p, 0, 1, 2, 2, 3, 3, u"\u00fc"); },
     std::string("B QR 1 2 M 2 U 3 \r\nH,\xFC\r\nENDQR\r\n")},
    // Characters the code page lacks become "?" and latch nothing: the rows after them still run.
    {"text W lacking characters", [](void* p) { return CPCL_AddTextW(p, 0, 4, 0, 0, 0, u"\u4e2d\u6587 ok"); },
     "TEXT 4 0 0 0 ?? ok\r\n"},
    {"barcode W lacking a character", [](void* p) { return CPCL_AddBarCodeW(p, 0, 0, 1, 1, 9, 0, 0, u"A\u20ac\u4e2d"); },
     std::string("BARCODE 128 1 1 9 0 0 A\x80?\r\n")},
    {"qr W lacking a character", [](void* p) { return CPCL_AddQRCodeW(p, 0, 0, 0, 2, 3, 0, u"\u0416"); },
     "B QR 0 0 M 2 U 3 \r\nL,?\r\nENDQR\r\n"},
    {"pdf417 W surrogate pair", [](void* p) { return CPCL_AddPDF417W(p, 0, 0, 0, 1, 1, 1, 1, 1, u"\U0001F600x"); },
     "BARCODE PDF-417 0 0 XD 1 YD 1 C 1 R 1 S 1 B0\r\n?x\r\nENDPDF\r\n"},
    {"pdf417", [](void* p) { return CPCL_AddPDF417A(p, 0, 5, 6, 2, 8, 30, 90, 8, "data"); },
     "BARCODE PDF-417 5 6 XD 2 YD 8 C 30 R 90 S 8 B0\r\ndata\r\nENDPDF\r\n"},
    {"vertical pdf417", [](void* p) { return CPCL_AddPDF417A(p, 1, 5, 6, 2, 8, 1, 0, 0, "d"); },
     "VBARCODE PDF-417 5 6 XD 2 YD 8 C 1 R 0 S 0 B0\r\nd\r\nENDPDF\r\n"},
    {"pdf417 W", [](void* p) { return CPCL_AddPDF417W(p, 0, 0, 0, 1, 1, 2, 3, 4, u"w"); },
     "BARCODE PDF-417 0 0 XD 1 YD 1 C 2 R 3 S 4 B0\r\nw\r\nENDPDF\r\n"},
    {"box", [](void* p) { return CPCL_AddBox(p, 1, 2, 300, 400, 3); }, "BOX 1 2 300 400 3\r\n"},
    {"line", [](void* p) { return CPCL_AddLine(p, -1, 2, 300, -4, 0); }, "LINE -1 2 300 -4 0\r\n"},
    {"font size", [](void* p) { return CPCL_SetFontSize(p, 16, 127); }, "SETMAG 16 127\r\n"},
    {"density", [](void* p) { return CPCL_SetDensity(p, 3); }, "CONTRAST 3\r\n"},
    {"speed", [](void* p) { return CPCL_SetSpeed(p, 5); }, "SPEED 5\r\n"},
    {"spacing", [](void* p) { return CPCL_SetTextSpacing(p, 999); }, "SETSP 999\r\n"},
    {"left margin", [](void* p) { return CPCL_SetLeftMargin(p, 0); }, "LMARGIN 0\r\n"},
    {"bold", [](void* p) { return CPCL_SetTextBold(p, 5); }, "SETBOLD 5\r\n"},
    {"underline on", [](void* p) { return CPCL_SetTextUnderline(p, 2); }, "UNDERLINE ON\r\n"},
    {"underline off", [](void* p) { return CPCL_SetTextUnderline(p, 0); }, "UNDERLINE OFF\r\n"},
    {"abort", [](void* p) { return CPCL_Abort(p); }, "ABORT\r\n"},
    {"print", [](void* p) { return CPCL_Print(p); }, "PRINT\r\n"},
    {"form", [](void* p) { return CPCL_NextLabelPos(p); }, "FORM\r\n"},
    {"prefeed -4000", [](void* p) { return CPCL_PreFeed(p, -4000); }, "PREFEED -4000\r\n"},
    {"prefeed 4000", [](void* p) { return CPCL_PreFeed(p, 4000); }, "PREFEED 4000\r\n"},
    {"postfeed -4000", [](void* p) { return CPCL_PostFeed(p, -4000); }, "POSTFEED -4000\r\n"},
    {"image data 2 x 3",
     [](void* p) {
         // Includes a zero, a carriage return and a line feed, which must pass through unchanged
         // as picture data. The size is 2 bytes by 3 rows, so 6 bytes. The expected text needs its
         // explicit length of 36, 30 for the command and 6 for the data, or it would end at the
         // zero. No line end follows the data.
         const uint8_t data[6] = {0x00, 0xFF, 0x0D, 0x0A, 0x80, 0x01};
         return CPCL_AddImageData(p, 0, 2, 3, 10, 20, data);
     },
     std::string("COMPRESSED-GRAPHICS 2 3 10 20 \x00\xFF\x0D\x0A\x80\x01", 36)},
    {"vertical image data", [](void* p) { return CPCL_AddImageData(p, 1, 0, 0, 1, 2, nullptr); },
     "VCOMPRESSED-GRAPHICS 0 0 1 2 "},
};

TEST(CpclCommands, EachCommandIsWrittenAtOnceExactly)
{
    // Fixes the code page for the wide rows, so the expected bytes do not depend on the machine's
    // locale.
    setenv("TAGSMITH_ANSI_CODEPAGE", "1252", 1);
    MemPrinter printer("cpcl-commands");
    for (const CommandCase& command : kCommands) {
        SCOPED_TRACE(command.name);
        // Drops the bytes of the previous row, so the comparison below sees one command alone. As
        // each command is checked straight after its call, it must be sent without waiting for a
        // later one.
        printer.clear();
        // The first row that fails ends the test, because an error code can be latched and would
        // then be answered by the rows after it too.
        ASSERT_EQ(command.call(printer.handle()), 0);
        EXPECT_EQ(printer.received(), command.expected);
    }
}

TEST(CpclCommands, WideTextsAreInTheSystemAnsiCodePage)
{
    // A Chinese system: GBK, whatever language the messages are in.
    unsetenv("LC_ALL");
    // The test above sets this variable in the same process; left in place, it would keep the code
    // page at 1252.
    unsetenv("TAGSMITH_ANSI_CODEPAGE");
    // LC_CTYPE names a Chinese system and LANG an English one, so the result shows that the
    // character setting wins over the general language. LC_ALL had to be removed first because it
    // takes precedence over both.
    setenv("LC_CTYPE", "zh_CN.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    MemPrinter printer("cpcl-gbk");
    ASSERT_EQ(CPCL_AddTextW(printer.handle(), 0, 4, 0, 0, 0, u"\u6253\u5370\u673a"), 0);
    // Three characters give six bytes, two for each in GBK.
    EXPECT_EQ(printer.received(), "TEXT 4 0 0 0 \xB4\xF2\xD3\xA1\xBB\xFA\r\n");
}

TEST(CpclCommands, AGraphicsCommandLargerThanTheBufferGrowsIt)
{
    MemPrinter printer("cpcl-grow");
    // 100 bytes a row and 40 rows make 4000 bytes of picture data.
    std::string data(100 * 40, '\0');
    // Since 7 is odd, the products modulo 256 run through all 256 byte values before they repeat.
    // The data thus contains zeros and line ends, and a piece that was lost or moved would show in
    // the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    ASSERT_EQ(CPCL_AddImageData(printer.handle(), 0, 100, 40, 0, 0,
                                reinterpret_cast<const uint8_t*>(data.data())),
              0);
    // Appending the std::string keeps its zeros, so all 4000 bytes are compared and not just those
    // before the first zero.
    EXPECT_EQ(printer.received(), "COMPRESSED-GRAPHICS 100 40 0 0 " + data);
    // The grown buffer serves the commands after it.
    printer.clear();
    // A short command after the long one must not carry leftovers of the picture data.
    ASSERT_EQ(CPCL_Print(printer.handle()), 0);
    EXPECT_EQ(printer.received(), "PRINT\r\n");
}

TEST(CpclCommands, AnInvalidHandleAnswersMinusSixWithoutLatching)
{
    // A valid address that is not a printer, so that the handle check is tested with more than a
    // null pointer.
    int dead = 0;
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&dead)}) {
        EXPECT_EQ(CPCL_AddLabel(handle, 0, 400, 1), -6);
        EXPECT_EQ(CPCL_AddText(handle, 0, 4, 0, 0, 0, "x"), -6);
        EXPECT_EQ(CPCL_AddTextW(handle, 0, 4, 0, 0, 0, u"x"), -6);
        EXPECT_EQ(CPCL_AddBarCodeW(handle, 0, 0, 1, 1, 1, 0, 0, u"1"), -6);
        EXPECT_EQ(CPCL_SetDensity(handle, 9), -6);
        // The handle is judged before the other arguments: the missing data here and the missing
        // files below still answer -6.
        EXPECT_EQ(CPCL_AddImageData(handle, 0, 1, 1, 0, 0, nullptr), -6);
        // With a usable printer a missing file answers ENOENT and latches it, so -6 also shows
        // that the file was not tried first.
        EXPECT_EQ(CPCL_AddImageA(handle, 0, 0, 0, "/nonexistent.png"), -6);
        EXPECT_EQ(CPCL_AddImageW(handle, 0, 0, 0, u"/nonexistent.png"), -6);
        EXPECT_EQ(CPCL_Print(handle), -6);
    }
    // A good printer must still work after all those refusals; a latched -6 would be answered here
    // instead of 0.
    MemPrinter printer("cpcl-handle");
    EXPECT_EQ(CPCL_Print(printer.handle()), 0);
    EXPECT_EQ(printer.received(), "PRINT\r\n");
}

TEST(CpclCommands, APrinterWithoutAnOpenPortAnswersMinus309WithoutLatching)
{
    // The last argument leaves the port closed, while the handle itself is valid. That is why the
    // answer is -309 and not -6.
    MemPrinter closed("cpcl-closed", "unknown", false);
    EXPECT_EQ(CPCL_AddLabel(closed.handle(), 0, 400, 1), -309);
    EXPECT_EQ(CPCL_SetDensity(closed.handle(), 9), -309);
    // The port is checked before the picture is opened, otherwise this would answer ENOENT and
    // latch it.
    EXPECT_EQ(CPCL_AddImageA(closed.handle(), 0, 0, 0, "/nonexistent.png"), -309);
    // The refused commands must leave no bytes behind.
    EXPECT_EQ(closed.received(), "");

    // Uses a second printer because a latched code also reaches other printers; an answer of 0
    // proves that -309 was not kept.
    MemPrinter open("cpcl-open");
    EXPECT_EQ(CPCL_Print(open.handle()), 0);
    EXPECT_EQ(open.received(), "PRINT\r\n");
    // Closed again: -309, and the command is not kept for later.
    ASSERT_EQ(PrtPortClose(open.handle()), 0);
    // The handle outlives the closing of its port, so it still counts as valid and the answer is
    // -309, not -6.
    EXPECT_EQ(CPCL_Abort(open.handle()), -309);
}

}  // namespace
