// Printer status: the condition table, and the window against a virtual printer whose status
// word the test sets.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "FormPrinterStatus.h"
#include "PrinterStatus.h"
#include "tools_fixture.h"
#include "IniTexts.h"

namespace toolstest {
namespace {

using Status = std::array<uint8_t, virtualprinter::kStatusSize>;

// All other bytes stay zero, so any condition a test sees comes from these two. The indexes count
// from 0.
Status StatusWith(uint8_t byte17, uint8_t byte18)
{
    Status status{};
    status[17] = byte17;
    status[18] = byte18;
    return status;
}

// The length is passed explicitly because a status is mostly zero bytes, and without it the copy
// would stop at the first one.
QByteArray Reply(const Status& status) { return QByteArray(reinterpret_cast<const char*>(status.data()), int(status.size())); }

struct FlagCase {
    const char* name;
    QByteArray reply;
    QStringList keys;
};

// Byte 18 is listed before byte 17, and within a byte the lowest bit comes first. 0x05 in byte 18
// has bits 0 and 2 set, giving HeadTooHot and Printing; 0x20 in byte 17 then adds CoverOpen. With
// 0x3F and 0xFF, eight keys of byte 18 come before six of byte 17. A reply one byte short or long
// gives no keys, even with bits set.
TEST(PrinterStatusFlags, SetBitsOfBytesEighteenThenSeventeenInTableOrder)
{
    Status others{};
    others.fill(0xFF);
    others[17] = 0xC0;  // bits outside the table
    // All eight bits of this byte have a key, so it has to be zero for the expected list to be
    // empty. In byte 17 only the two top bits are free.
    others[18] = 0x00;
    const FlagCase cases[] = {
        {"hot_printing_cover", Reply(StatusWith(0x20, 0x05)), {"FormPrinterStatus_HeadTooHot", "FormPrinterStatus_Printing", "FormPrinterStatus_CoverOpen"}},
        {"two_of_byte_17", Reply(StatusWith(0x30, 0x00)), {"FormPrinterStatus_IllegalCommand", "FormPrinterStatus_CoverOpen"}},
        {"every_bit", Reply(StatusWith(0x3F, 0xFF)), {"FormPrinterStatus_HeadTooHot", "FormPrinterStatus_StandBy", "FormPrinterStatus_Printing", "FormPrinterStatus_TOF_Error", "FormPrinterStatus_LabelEnd", "FormPrinterStatus_RibbonEnd", "FormPrinterStatus_LabelSeizing", "FormPrinterStatus_LabelJumpping", "FormPrinterStatus_LabelCalibrating", "FormPrinterStatus_CutterError", "FormPrinterStatus_FormError", "FormPrinterStatus_MemoryWriteError", "FormPrinterStatus_IllegalCommand", "FormPrinterStatus_CoverOpen"}},
        {"other_bytes_and_bits_carry_nothing", Reply(others), {}},
        {"nothing_set", Reply(Status{}), {}},
        {"nineteen_bytes", Reply(StatusWith(0x20, 0x05)).left(19), {}},
        {"twenty_one_bytes", Reply(StatusWith(0x20, 0x05)) + '\x01', {}},
    };
    for (const FlagCase& c : cases) EXPECT_EQ(StatusFlagKeys(c.reply), c.keys) << c.name;
}

class PrinterStatusWindow : public ToolTest {
protected:
    // Showing the window already makes one status request, so the returned window has its first
    // list and Received() holds one entry.
    T_frmPrinterStatus* ShowStatus(const Status& status)
    {
        virtualprinter::Profile profile;
        profile.status = status;
        StartPrinter(profile);
        return Show<T_frmPrinterStatus>("T_frmPrinterStatus");
    }
    static QStringList Lines(T_frmPrinterStatus* window)
    {
        // Splitting an empty text would give a list with one empty string, so no conditions has to
        // be turned into an empty list by hand.
        const QString text = window->RichEdit1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    // Looks the texts up by key, so the tests hold for whatever wording the language file has. The
    // order of the keys is the expected order of the lines.
    static QStringList Texts(std::initializer_list<const char*> keys)
    {
        QStringList texts;
        for (const char* key : keys) texts.append(Lang(key));
        return texts;
    }
};

TEST_F(PrinterStatusWindow, ShowingAsksOnceAndListsTheConditionsByteForByte)
{
    auto* window = ShowStatus(StatusWith(0x20, 0x05));
    ASSERT_TRUE(window);
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_HeadTooHot", "FormPrinterStatus_Printing",
                                    "FormPrinterStatus_CoverOpen"}));
    // Compares the whole record, so a second request or a stray byte fails as well.
    EXPECT_EQ(Received(), std::vector<Bytes>{B(GetVal("printer_status"))});
    EXPECT_TRUE(ui.messages.empty());
    // PortNotOpen shows that the window had already closed the port after its exchange.
    EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    EXPECT_FALSE(window->chkAutoRefresh->isChecked());
}

TEST_F(PrinterStatusWindow, RefreshReplacesTheListInsteadOfAddingToIt)
{
    auto* window = ShowStatus(StatusWith(0x30, 0x00));
    ASSERT_TRUE(window);
    // The status has not changed, so a window that appended would now show four lines instead of
    // two.
    window->btnRefresh->click();
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_IllegalCommand", "FormPrinterStatus_CoverOpen"}));
    printer->setStatus(StatusWith(0x00, 0x02));
    window->btnRefresh->click();
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_StandBy"}));
    printer->setStatus(Status{});
    window->btnRefresh->click();
    EXPECT_TRUE(Lines(window).isEmpty());
    // One request from showing the window and one from each of the three clicks.
    EXPECT_EQ(Received().size(), 4u);
}

TEST_F(PrinterStatusWindow, AReplyOfOtherThanTwentyBytesShowsTheReadErrorOnly)
{
    const std::function<void(virtualprinter::Faults&)> faults[] = {
        [](virtualprinter::Faults& f) { f.shortReply = 19; },
        [](virtualprinter::Faults& f) { f.silence = true; },
    };
    for (const auto& fault : faults) {
        auto* window = ShowStatus(StatusWith(0x20, 0x05));
        ASSERT_TRUE(window);
        virtualprinter::Faults f;
        fault(f);
        // Set only after the window is shown, so the first exchange succeeds and fills the list.
        // The refresh then has to replace those three lines with the read error.
        printer->setFaults(f);
        window->btnRefresh->click();
        EXPECT_EQ(Lines(window), QStringList{SharedText(QStringLiteral("_Err_ReadData"))});
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    }
}

TEST_F(PrinterStatusWindow, OpenFailureShowsTheOpenTextAndKeepsTheList)
{
    auto* window = ShowStatus(StatusWith(0x20, 0x00));
    ASSERT_TRUE(window);
    const QStringList before = Lines(window);
    ASSERT_EQ(before, Texts({"FormPrinterStatus_CoverOpen"}));
    // Changed after the first list is there. The window opens the port again for each refresh, so
    // the next click meets the bad name.
    CurPortString = QStringLiteral("MEM,no-such-printer");
    window->btnRefresh->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": MEM,no-such-printer")));
    EXPECT_EQ(ui.messages[0].caption, SharedText(QStringLiteral("_MSG_Title_Error")));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    // Unlike a spoilt reply, a port that does not open leaves the last known conditions standing.
    EXPECT_EQ(Lines(window), before);
}

TEST_F(PrinterStatusWindow, AutoRefreshFollowsThePrinterWhileTicked)
{
    auto* window = ShowStatus(StatusWith(0x00, 0x02));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->timAutoRefresh->interval(), 1000);
    EXPECT_FALSE(window->timAutoRefresh->isActive());
    // Must come before the tick: setting the interval of a stopped timer does not start it, so the
    // check box still decides when it runs.
    window->timAutoRefresh->setInterval(5);  // the test does not wait whole seconds
    window->chkAutoRefresh->click();
    printer->setStatus(StatusWith(0x00, 0x04));
    EXPECT_TRUE(WaitFor([&] { return Lines(window) == Texts({"FormPrinterStatus_Printing"}); }));
    window->chkAutoRefresh->click();
    EXPECT_FALSE(window->timAutoRefresh->isActive());
    // Counted after the box is unticked. A timer still running at 5 ms would raise the number
    // while Settle() runs, and the new CoverOpen status would replace the Printing line.
    const size_t asked = Received().size();
    printer->setStatus(StatusWith(0x20, 0x00));
    Settle();
    EXPECT_EQ(Received().size(), asked);
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_Printing"}));
}

TEST_F(PrinterStatusWindow, AnUnreachablePrinterStopsAutoRefreshWithOneMessage)
{
    auto* window = ShowStatus(StatusWith(0x00, 0x02));
    ASSERT_TRUE(window);
    window->timAutoRefresh->setInterval(5);
    window->chkAutoRefresh->click();
    CurPortString = QStringLiteral("MEM,no-such-printer");
    // Nothing in the test unticks the box here; the window has to do it itself when the port fails
    // to open.
    EXPECT_TRUE(WaitFor([&] { return !window->chkAutoRefresh->isChecked(); }));
    Settle();
    // Settle() leaves time for further ticks, so a timer that kept running would have added a
    // message for each failed attempt.
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(window->timAutoRefresh->isActive());
}

}  // namespace
}  // namespace toolstest
