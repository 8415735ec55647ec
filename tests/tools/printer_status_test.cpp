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

// Builds a status word in which only bytes 17 and 18 carry anything. In byte 18, 0x01 is
// HeadTooHot, 0x02 StandBy and 0x04 Printing; in byte 17, 0x10 is IllegalCommand and 0x20
// CoverOpen. So StatusWith(0x20, 0x05) means too hot, printing and cover open.
Status StatusWith(uint8_t byte17, uint8_t byte18)
{
    // The braces zero the whole array; without them the other bytes would be indeterminate.
    Status status{};
    status[17] = byte17;
    status[18] = byte18;
    return status;
}

// The size is passed explicitly because a status is mostly zero bytes, and a construction from the
// pointer alone would stop at the first of them.
QByteArray Reply(const Status& status) { return QByteArray(reinterpret_cast<const char*>(status.data()), int(status.size())); }

struct FlagCase {
    const char* name;
    QByteArray reply;
    QStringList keys;
};

// Checks the conversion from reply to text keys without a window. The order of the keys counts:
// the bits of byte 18 come first, from the lowest up, then those of byte 17. 0x3F and 0xFF
// together set 6 + 8 bits and so give fourteen keys. A reply one byte short or one byte long gives
// no keys, even though its bytes 17 and 18 hold set bits.
TEST(PrinterStatusFlags, SetBitsOfBytesEighteenThenSeventeenInTableOrder)
{
    Status others{};
    // Fills every byte first and then overwrites the two that matter, so a conversion reading a
    // neighbouring byte by mistake would report conditions here.
    others.fill(0xFF);
    others[17] = 0xC0;  // bits outside the table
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
    // Starts a new printer with this status and opens the window on it. The fixture owns the
    // window, and the next StartPrinter destroys it, so a pointer from an earlier call must not be
    // used after a second one.
    T_frmPrinterStatus* ShowStatus(const Status& status)
    {
        virtualprinter::Profile profile;
        profile.status = status;
        StartPrinter(profile);
        return Show<T_frmPrinterStatus>("T_frmPrinterStatus");
    }
    static QStringList Lines(T_frmPrinterStatus* window)
    {
        const QString text = window->RichEdit1->toPlainText();
        // Splitting an empty text would give one empty line, not none, and an empty list of
        // conditions could then not be told from a blank one.
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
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
    // One request in total: showing the window is enough to ask, and it asks by key although the
    // fixture's current type is PLAIN.
    EXPECT_EQ(Received(), std::vector<Bytes>{B(GetVal("printer_status"))});
    EXPECT_TRUE(ui.messages.empty());
    // Close answers PortNotOpen only if the window has already closed the port after its read.
    EXPECT_EQ(TsplBinding().Close(), PortNotOpen);
    EXPECT_FALSE(window->chkAutoRefresh->isChecked());
}

TEST_F(PrinterStatusWindow, RefreshReplacesTheListInsteadOfAddingToIt)
{
    auto* window = ShowStatus(StatusWith(0x30, 0x00));
    ASSERT_TRUE(window);
    window->btnRefresh->click();
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_IllegalCommand", "FormPrinterStatus_CoverOpen"}));
    // 0x02 replaces both conditions of byte 17, so a leftover line from the earlier read would
    // show up in the comparison.
    printer->setStatus(StatusWith(0x00, 0x02));
    window->btnRefresh->click();
    EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_StandBy"}));
    printer->setStatus(Status{});
    window->btnRefresh->click();
    EXPECT_TRUE(Lines(window).isEmpty());
    // One request from showing the window and one from each of the three clicks.
    EXPECT_EQ(Received().size(), 4u);
}

// A printer shown as ready that can no longer be read: a short reply, silence, a port that no
// longer opens. The conditions become unknown (never the earlier "Ready") until a good read.
TEST_F(PrinterStatusWindow, AFailedReadShowsTheConditionsAsUnknownUntilTheNextGoodRead)
{
    const QString unknown = Lang("FormPrinterStatus_Unknown");
    const struct {
        const char* name;
        std::function<void(virtualprinter::Faults&)> fault;
        bool portGone;
    } cases[] = {
        {"nineteen_bytes", [](virtualprinter::Faults& f) { f.shortReply = 19; }, false},
        {"silent", [](virtualprinter::Faults& f) { f.silence = true; }, false},
        {"port_gone", [](virtualprinter::Faults&) {}, true},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so messages of an earlier case would spoil the counts
        // below.
        ui.messages.clear();
        auto* window = ShowStatus(StatusWith(0x00, 0x02));
        ASSERT_TRUE(window) << c.name;
        ASSERT_EQ(Lines(window), Texts({"FormPrinterStatus_StandBy"})) << c.name;
        // Kept because the port_gone case overwrites it, and the recovery at the end of the loop
        // needs the working port again.
        const QString port = CurPortString;
        virtualprinter::Faults faults;
        c.fault(faults);
        // The fault is set only after a good read has put StandBy on the screen; otherwise there
        // would be no old condition that could wrongly stay.
        printer->setFaults(faults);
        if (c.portGone) CurPortString = QStringLiteral("MEM,no-such-printer");
        window->btnRefresh->click();

        const QStringList shown = Lines(window);
        ASSERT_EQ(shown.size(), 2) << c.name;
        EXPECT_EQ(shown[0], unknown) << c.name;
        EXPECT_FALSE(shown.contains(Lang("FormPrinterStatus_StandBy"))) << c.name;
        if (c.portGone) {
            // The open error comes up once, and the window names the port it could not open.
            EXPECT_EQ(shown[1], SharedText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": MEM,no-such-printer"));
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_TRUE(ui.messages[0].text.startsWith(SharedText(QStringLiteral("_Err_OpenPort")) +
                                                       QStringLiteral(": MEM,no-such-printer")));
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        } else {
            // A failed read is told in the window alone; only a port that does not open also
            // brings up a message box.
            EXPECT_TRUE(shown[1].startsWith(SharedText(QStringLiteral("_Err_ReadData")))) << c.name;
            EXPECT_TRUE(ui.messages.empty()) << c.name;
        }
        EXPECT_EQ(TsplBinding().Close(), PortNotOpen) << c.name;

        // The printer answers again: its conditions come back.
        printer->setFaults({});
        CurPortString = port;
        // Differs from the status before the fault, so the list must come from a new read and
        // cannot be the old one put back.
        printer->setStatus(StatusWith(0x20, 0x02));
        window->btnRefresh->click();
        EXPECT_EQ(Lines(window), Texts({"FormPrinterStatus_StandBy", "FormPrinterStatus_CoverOpen"})) << c.name;
    }
}

// Checks the text function on its own. The failed results are handed a filled list on purpose, to
// prove that the conditions are dropped and not merely absent.
TEST(PrinterStatusText, OnlyAGoodReadShowsConditions)
{
    const QStringList ready = {QStringLiteral("Ready")};
    EXPECT_EQ(PrinterStatusText(StatusReadResult::Read, ready), QStringLiteral("Ready"));
    EXPECT_EQ(PrinterStatusText(StatusReadResult::Read, {}), QString());
    for (const StatusReadResult failed : {StatusReadResult::ReadFailed, StatusReadResult::OpenFailed}) {
        const QString text = PrinterStatusText(failed, ready);
        EXPECT_FALSE(text.contains(QStringLiteral("Ready")));
        EXPECT_TRUE(text.startsWith(LangText(QStringLiteral("FormPrinterStatus_Unknown"))));
    }
}

TEST_F(PrinterStatusWindow, AutoRefreshFollowsThePrinterWhileTicked)
{
    auto* window = ShowStatus(StatusWith(0x00, 0x02));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->timAutoRefresh->interval(), 1000);
    EXPECT_FALSE(window->timAutoRefresh->isActive());
    // Set before the box is ticked, so the timer already starts with the short interval.
    window->timAutoRefresh->setInterval(5);  // the test does not wait whole seconds
    window->chkAutoRefresh->click();
    printer->setStatus(StatusWith(0x00, 0x04));
    EXPECT_TRUE(WaitFor([&] { return Lines(window) == Texts({"FormPrinterStatus_Printing"}); }));
    window->chkAutoRefresh->click();
    EXPECT_FALSE(window->timAutoRefresh->isActive());
    // Counted after the box is unticked. The status is then changed and Settle lets events run for
    // at least 25 ms, several intervals of 5 ms, so a timer still running would add requests and
    // show CoverOpen.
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
    // The window unticks the box itself when the port does not open; nothing in the test clicks it
    // a second time.
    EXPECT_TRUE(WaitFor([&] { return !window->chkAutoRefresh->isChecked(); }));
    // Gives a further tick the time to bring up a second message before they are counted.
    Settle();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(window->timAutoRefresh->isActive());
    // value(0) gives an empty string for an empty list, so a missing line fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(Lines(window).value(0), Lang("FormPrinterStatus_Unknown"));
}

// The counterpart of the unreachable port: here the port still opens and only the answer is
// missing, so the refresh goes on and recovers without a click.
TEST_F(PrinterStatusWindow, AutoRefreshOfAPrinterGoneSilentShowsUnknownAndKeepsAsking)
{
    auto* window = ShowStatus(StatusWith(0x00, 0x02));
    ASSERT_TRUE(window);
    window->timAutoRefresh->setInterval(5);
    window->chkAutoRefresh->click();
    virtualprinter::Faults silent;
    silent.silence = true;
    printer->setFaults(silent);
    EXPECT_TRUE(WaitFor([&] { return Lines(window).value(0) == Lang("FormPrinterStatus_Unknown"); }));
    // No box for a read that failed; the next good read brings the conditions back.
    EXPECT_TRUE(ui.messages.empty());
    printer->setFaults({});
    EXPECT_TRUE(WaitFor([&] { return Lines(window) == Texts({"FormPrinterStatus_StandBy"}); }));
    window->chkAutoRefresh->click();
}

}  // namespace
}  // namespace toolstest
