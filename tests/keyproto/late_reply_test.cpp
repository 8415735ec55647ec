// Every reply belongs to its request: a printer that answers each request late (a Bluetooth
// serial link, a busy printer), or leaves one key unanswered, never gets one key's value shown
// as another's. The real libraries against the virtual printer behind a MEM port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AnswerTiming.h"
#include "CMD_Key.h"
#include "MemPrinter.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "TestState.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

using virtualprinter::Faults;
using virtualprinter::KeyFault;

class LateReplyTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        CurProtocol = ProtocolTspl;
        ASSERT_EQ(TsplBinding().Create(QStringLiteral("RX100")), 0);
    }
    void TearDown() override
    {
        ClosePrinterPort();
        StopMemPrinter();
        ResetTestState();
    }

    void StartKeyPrinter(const Faults& faults)
    {
        virtualprinter::Profile profile;
        profile.keys = {{"version", "1.00.12"}, {"density", "10"}, {"speed", "6"}, {"print_mode", "tear"}, {"ppl", "tsc"}};
        profile.numberedKeys = {{0x0102, {0x0C, 0x00}}, {0x0103, {0x34, 0x12}}};
        profile.faults = faults;
        StartMemPrinter(profile, "late-reply");
    }
};

struct LateCase {
    const char* name;
    int delayMs;              // every reply this late
    const char* silentKey;    // a key that is never answered, or null
    void (*more)(Faults&);    // other faults, or null
    const char* expected[3];  // density, speed, print_mode as read; "" for not read
};

TEST_F(LateReplyTest, EachTextKeyGetsItsOwnValueOrNone)
{
    const LateCase cases[] = {
        {"at once", 0, nullptr, nullptr, {"10", "6", "tear"}},
        {"300 ms late", 300, nullptr, nullptr, {"10", "6", "tear"}},
        {"a second late", 1000, nullptr, nullptr, {"10", "6", "tear"}},
        {"300 ms late, speed never answered", 300, "speed", nullptr, {"10", "", "tear"}},
        {"at once, density never answered", 0, "density", nullptr, {"", "6", "tear"}},
        // Later than any deadline: the late answer comes ahead of the next key's.
        {"density answered after 2.5 s", 0, nullptr, [](Faults& f) { f.lateKeys["density"] = 2500; }, {"", "6", "tear"}},
        {"noise after every reply", 0, nullptr, [](Faults& f) {
             f.stray = {0xAA, 0x55};
             f.strayAfterMs = 10;  // there before the next request
         },
         {"10", "6", "tear"}},
        {"answers its first two requests only", 0, nullptr, [](Faults& f) { f.answerFirst = 2; }, {"10", "", ""}},
    };
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAnswerTiming();
        Faults faults;
        faults.delayMs = c.delayMs;
        if (c.silentKey) faults.keyFaults[c.silentKey] = KeyFault::Silent;
        if (c.more) c.more(faults);
        StartKeyPrinter(faults);
        ASSERT_TRUE(OpenPrinterPort());
        // The version first, as every read of settings asks it.
        EXPECT_EQ(KeyGetVal(QString::fromLatin1(Key_version)).toStdString(), "1.00.12");
        const char* keys[] = {Key_density, Key_speed, Key_print_mode};
        for (int i = 0; i < 3; ++i) {
            // Some work of the tool between two requests, as a window's or a command's.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            const QString value = KeyGetVal(QString::fromLatin1(keys[i]));
            EXPECT_EQ(value.toStdString(), c.expected[i]) << keys[i];
            // Not read is a failed read, never an empty value that reads as success.
            EXPECT_EQ(LastResult == 0, c.expected[i][0] != '\0') << keys[i];
        }
        ClosePrinterPort();
        StopMemPrinter();
    }
}

TEST_F(LateReplyTest, NumberedKeysGetTheirOwnBytes)
{
    for (const int delayMs : {0, 400, 1000}) {
        SCOPED_TRACE(delayMs);
        ResetAnswerTiming();
        Faults faults;
        faults.delayMs = delayMs;
        StartKeyPrinter(faults);
        int16_t first = 0;
        int16_t second = 0;
        EXPECT_EQ(KeyGetWord(1, 0x0102, first), 2);
        EXPECT_EQ(KeyGetWord(1, 0x0103, second), 2);
        EXPECT_EQ(first, 0x000C);
        EXPECT_EQ(second, 0x1234);
        StopMemPrinter();
    }
}

TEST_F(LateReplyTest, APrinterThatAnswersNothingIsRecognisedAfterItsFirstSilentRequests)
{
    Faults faults;
    faults.silence = true;
    StartKeyPrinter(faults);
    ASSERT_TRUE(OpenPrinterPort());
    EXPECT_FALSE(AnswersNothing(CurPortString));
    KeyGetVal(QString::fromLatin1(Key_version));
    KeyGetVal(QString::fromLatin1(Key_ppl));
    EXPECT_TRUE(AnswersNothing(CurPortString));
    EXPECT_NE(ReadFailureText(CurPortString).indexOf(QStringLiteral("--timeout")), -1)
        << ReadFailureText(CurPortString).toStdString();
}

}  // namespace
