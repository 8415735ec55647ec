// Failures of the builder and the process-wide latched error. gtest_discover_tests runs each
// case (each row of the table too) in a process of its own, so the latch starts at 0 in each.
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "mem_printer.h"
#include "picture_files.h"
#include "rendek.h"

namespace {

// One row of the table: the model given to the first printer, a builder call that must be refused,
// and the code it must return. The same code is expected again from the later commands, so it is
// the latched value too.
struct Rejected {
    const char* name;
    const char* model;
    std::function<int32_t(void*)> call;
    int32_t expected;
};

// Lives for the whole process, so the pointer its row passes is still valid when the test body
// finally runs the lambda.
const std::string kLongText(300, 'x');
const uint8_t kData[4] = {1, 2, 3, 4};

// Each row ends in one of three codes: -1 for an argument that is refused, -2 for the
// 300-character text, -3 for a command the model RP58 does not have. Neighbouring rows change one
// argument at a time: font size 17 by 1 tests the width, 1 by 128 the height. The null image row
// and the RP58 image row both ask for 2 by 2, so only the pointer and the model tell them apart.
const Rejected kRejected[] = {
    {"text_font_2", "unknown", [](void* p) { return CPCL_AddText(p, 0, 2, 0, 0, 0, "a"); }, -1},
    {"text_font_6", "unknown", [](void* p) { return CPCL_AddText(p, 0, 6, 0, 0, 0, "a"); }, -1},
    {"text_size_8", "unknown", [](void* p) { return CPCL_AddText(p, 0, 4, 8, 0, 0, "a"); }, -1},
    {"text_null", "unknown", [](void* p) { return CPCL_AddText(p, 0, 4, 0, 0, 0, nullptr); }, -1},
    {"text_300_characters", "unknown", [](void* p) { return CPCL_AddText(p, 0, 4, 0, 0, 0, kLongText.c_str()); }, -2},
    {"textW_null", "unknown", [](void* p) { return CPCL_AddTextW(p, 0, 4, 0, 0, 0, nullptr); }, -1},
    {"barcode_type_42_ratio_0", "unknown", [](void* p) { return CPCL_AddBarCodeA(p, 0, 42, 1, 0, 50, 0, 0, "1"); }, -1},
    {"barcode_type_42_ratio_25", "unknown", [](void* p) { return CPCL_AddBarCodeA(p, 0, 42, 1, 25, 50, 0, 0, "1"); }, -1},
    {"barcode_type_minus_1", "unknown", [](void* p) { return CPCL_AddBarCodeA(p, 0, -1, 1, 1, 50, 0, 0, "1"); }, -1},
    {"barcode_ratio_5", "unknown", [](void* p) { return CPCL_AddBarCodeA(p, 0, 0, 1, 5, 50, 0, 0, "1"); }, -1},
    {"barcode_ratio_19", "unknown", [](void* p) { return CPCL_AddBarCodeA(p, 0, 0, 1, 19, 50, 0, 0, "1"); }, -1},
    {"barcode_ratio_31", "unknown", [](void* p) { return CPCL_AddBarCodeW(p, 0, 0, 1, 31, 50, 0, 0, u"1"); }, -1},
    {"qr_model_3", "unknown", [](void* p) { return CPCL_AddQRCodeA(p, 0, 0, 0, 3, 6, 1, "q"); }, -1},
    {"pdf417_columns_0", "unknown", [](void* p) { return CPCL_AddPDF417A(p, 0, 0, 0, 1, 1, 0, 10, 1, "d"); }, -1},
    {"pdf417_columns_31", "unknown", [](void* p) { return CPCL_AddPDF417A(p, 0, 0, 0, 1, 1, 31, 10, 1, "d"); }, -1},
    {"pdf417_rows_91", "unknown", [](void* p) { return CPCL_AddPDF417A(p, 0, 0, 0, 1, 1, 5, 91, 1, "d"); }, -1},
    {"pdf417_security_9", "unknown", [](void* p) { return CPCL_AddPDF417W(p, 0, 0, 0, 1, 1, 5, 10, 9, u"d"); }, -1},
    {"align_3", "unknown", [](void* p) { return CPCL_AddAlign(p, 3); }, -1},
    {"font_size_17", "unknown", [](void* p) { return CPCL_SetFontSize(p, 17, 1); }, -1},
    {"font_size_height_128", "unknown", [](void* p) { return CPCL_SetFontSize(p, 1, 128); }, -1},
    {"density_4", "unknown", [](void* p) { return CPCL_SetDensity(p, 4); }, -1},
    {"speed_6", "unknown", [](void* p) { return CPCL_SetSpeed(p, 6); }, -1},
    {"spacing_1000", "unknown", [](void* p) { return CPCL_SetTextSpacing(p, 1000); }, -1},
    {"margin_minus_1", "unknown", [](void* p) { return CPCL_SetLeftMargin(p, -1); }, -1},
    {"bold_6", "unknown", [](void* p) { return CPCL_SetTextBold(p, 6); }, -1},
    {"prefeed_minus_4001", "unknown", [](void* p) { return CPCL_PreFeed(p, -4001); }, -1},
    {"postfeed_4001", "unknown", [](void* p) { return CPCL_PostFeed(p, 4001); }, -1},
    {"image_data_width_1000", "unknown", [](void* p) { return CPCL_AddImageData(p, 0, 1000, 1, 0, 0, kData); }, -1},
    {"image_data_height_negative", "unknown", [](void* p) { return CPCL_AddImageData(p, 0, 2, -2, 0, 0, kData); }, -1},
    {"image_data_null", "unknown", [](void* p) { return CPCL_AddImageData(p, 0, 2, 2, 0, 0, nullptr); }, -1},
    {"model_without_cpcl_label", "RP58", [](void* p) { return CPCL_AddLabel(p, 0, 400, 1); }, -3},
    {"model_without_cpcl_image_data", "RP58", [](void* p) { return CPCL_AddImageData(p, 0, 2, 2, 0, 0, kData); }, -3},
    {"model_without_cpcl_textW", "RP58", [](void* p) { return CPCL_AddTextW(p, 0, 4, 0, 0, 0, u"a"); }, -3},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Rejected. Without it a failure would print the raw bytes of the row instead of its name.
void PrintTo(const Rejected& rejected, std::ostream* out) { *out << rejected.name; }

class LatchedFailure : public ::testing::TestWithParam<Rejected> {};

TEST_P(LatchedFailure, FailsWritesNothingAndBlocksEveryPrinterUntilAnImageIsAdded)
{
    setenv("TAGSMITH_ANSI_CODEPAGE", "1252", 1);
    const Rejected& rejected = GetParam();
    // Only the first printer gets the row's model. The second keeps the default, so when it
    // returns -3 in the RP58 rows, the code can only have come from the latch and not from its own
    // model.
    MemPrinter first("latch-first", rejected.model);
    MemPrinter second("latch-second");

    EXPECT_EQ(rejected.call(first.handle()), rejected.expected);
    EXPECT_EQ(first.received(), "");

    // Any later command on any printer returns the same code and sends nothing.
    EXPECT_EQ(CPCL_AddLabel(second.handle(), 0, 400, 1), rejected.expected);
    EXPECT_EQ(CPCL_Print(first.handle()), rejected.expected);
    // The file does not exist, yet the latched code comes back and not a file error. Unlike
    // CPCL_AddImageA below, the wide variant leaves the latch as it was.
    EXPECT_EQ(CPCL_AddImageW(second.handle(), 0, 0, 0, u"/nonexistent.png"), rejected.expected);
    EXPECT_EQ(second.received(), "");
    // Handle and port checks come first.
    EXPECT_EQ(CPCL_Print(nullptr), -6);

    // The path conversion of CPCL_AddImageA replaces the latched error.
    const std::string picture = TempPath("white.bmp");
    WriteBmp24(picture, Pixels(3, 1, 255, 255, 255));
    EXPECT_EQ(CPCL_AddImageA(second.handle(), 0, 4, 5, picture.c_str()), 0);
    // Three dots fit in one byte, hence width 1, height 1, then the position 4 and 5 from the
    // call. White dots are 1 bits and the five unused bits are 1 as well, which gives FF. The
    // label refused earlier does not appear, so it was dropped and not queued.
    EXPECT_EQ(second.received(), std::string("COMPRESSED-GRAPHICS 1 1 4 5 \xFF"));
    EXPECT_EQ(CPCL_Print(second.handle()), 0);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cpcl, LatchedFailure, ::testing::ValuesIn(kRejected),
                         [](const ::testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

TEST(CpclLatch, BytesOfAFailedWriteGoOutWithTheNextAllowedCommand)
{
    MemPrinter printer("latch-write");
    ASSERT_EQ(CPCL_AddLabel(printer.handle(), 0, 400, 1), 0);
    printer.Disconnect();
    // With the peer gone the write fails, and the exact code depends on the port library. It is
    // kept in a variable so the checks below can show that the same value is latched.
    const int32_t failure = CPCL_Print(printer.handle());
    EXPECT_LE(failure, -300);  // the port library's write failure
    EXPECT_EQ(CPCL_Abort(printer.handle()), failure);
    ASSERT_EQ(printer.Reconnect(), 0);
    EXPECT_EQ(CPCL_Abort(printer.handle()), failure);  // still latched
    // Drops the label bytes recorded before the disconnect, so the last check sees only what was
    // sent after the reconnect.
    printer.clear();

    const std::string picture = TempPath("black.bmp");
    WriteBmp24(picture, Pixels(2, 1, 0, 0, 0));
    EXPECT_EQ(CPCL_AddImageA(printer.handle(), 0, 0, 0, picture.c_str()), 0);
    // PRINT was already in the buffer when its write failed, so it leaves ahead of the image. The
    // two refused Abort calls added nothing. Two black dots are 0 bits and the six unused bits are
    // 1: 00111111 is 3F.
    EXPECT_EQ(printer.received(), std::string("PRINT\r\nCOMPRESSED-GRAPHICS 1 1 0 0 \x3F"));
}

TEST(CpclLatch, AnImagePathTooLongForTheConversionIsLatched)
{
    MemPrinter printer("latch-path");
    // The slash and 259 letters make a path of 260 characters.
    const std::string path = "/" + std::string(259, 'a');
    // The conversion's errno value is returned unchanged, so a latched code can be positive as
    // well as negative.
    EXPECT_EQ(CPCL_AddImageA(printer.handle(), 0, 0, 0, path.c_str()), ENAMETOOLONG);
    EXPECT_EQ(CPCL_Print(printer.handle()), ENAMETOOLONG);
    // A null path gives -1 even while ENAMETOOLONG is latched.
    EXPECT_EQ(CPCL_AddImageA(printer.handle(), 0, 0, 0, nullptr), -1);
    EXPECT_EQ(printer.received(), "");
}

}  // namespace
