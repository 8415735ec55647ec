// The bindings to the printer libraries: open with its retry, the empty slot, ReadExact, the
// release step and the protocol switch, first against a scripted library, then end to end
// against the real libraries over an in-process port.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <unistd.h>
#include <vector>

#include "Pause.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "zemoio.h"

namespace {

// Each test starts from reset global state and an empty call record. The pause hook and the UI
// recorder both point into this fixture object, so they must not be used once the test object is
// gone.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        ScriptedLibrary::Reset();
        // Keeps each requested wait in milliseconds, so a test can check how many pauses were
        // asked for and how long each one was.
        SetPauseHook([this](int ms) { pauses.push_back(ms); });
        SetUiServices(&ui);
    }
    void TearDown() override { ResetTestState(); }
    static std::vector<std::string> Calls() { return ScriptedLibrary::Names(); }

    std::vector<int> pauses;
    RecordingUiServices ui;
};

TEST_F(BindingTest, OpenWithoutPrinterObjectAnswersMinusSixWithoutCallingTheLibrary)
{
    // No Create has run, so the slot for the printer object is empty and Open has to answer from
    // that alone. The empty call list proves that the library was not asked.
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), kNoPrinterObject);
    EXPECT_TRUE(Calls().empty());

    // The real CPCL binding before any CPCL printer object was created behaves the same.
    EXPECT_EQ(CpclBinding().Open(QStringLiteral("MEM,nothing")), kNoPrinterObject);
}

TEST_F(BindingTest, TsplOpenRetriesOnceAfterAlreadyOpenWithExactlyOneClose)
{
    // The second argument switches on the single retry after kPortAlreadyOpen;
    // OtherBindingsDoNotRetry passes false and gets the first answer back.
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    ASSERT_EQ(binding.Create(QStringLiteral("RX100")), 0);
    // Answers are used up in order: the first open gets kPortAlreadyOpen, the one after the close
    // gets 0.
    ScriptedLibrary::Load({.openAnswers = {kPortAlreadyOpen, 0}});
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "open", "close", "open"}));

    // The second answer is returned as it is, even when it is 5 again: no second retry.
    ScriptedLibrary::ClearCalls();
    // The printer object from the first half is still in place, so the new call list starts with
    // "open" and has no second "create".
    ScriptedLibrary::Load({.openAnswers = {kPortAlreadyOpen, kPortAlreadyOpen}});
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), kPortAlreadyOpen);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"open", "close", "open"}));
}

TEST_F(BindingTest, OtherBindingsDoNotRetry)
{
    PrinterBinding binding(ScriptedLibrary::Api(), false);
    ASSERT_EQ(binding.Create(QStringLiteral("RX100")), 0);
    ScriptedLibrary::Load({.openAnswers = {kPortAlreadyOpen}});
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), kPortAlreadyOpen);
    // Neither "close" nor a second "open" may follow here: without the retry the code goes
    // straight back to the caller.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "open"}));
}

TEST_F(BindingTest, ReadExactAsksOnlyForTheMissingBytes)
{
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    binding.Create(QStringLiteral("RX100"));
    // The library has 300 bytes ready but only 256 are wanted. The first read asks for 256 and
    // gets 200, the second asks for the missing 56 and must leave the other 44 bytes of its reply
    // out of the buffer.
    ScriptedLibrary::Load({.replies = {{.bytes = std::vector<uint8_t>(200, 0x11)}, {.bytes = std::vector<uint8_t>(100, 0x22)}}});

    // Larger than the wanted count and filled with zeros, so a write past byte 255 would show.
    std::vector<uint8_t> buffer(300, 0);
    int32_t received = -1;
    // The last two arguments are the pause in milliseconds and the number of attempts. Both
    // attempts are needed here, with one pause of 100 between them.
    EXPECT_EQ(binding.ReadExact(buffer.data(), 256, &received, 100, 2), 0);
    EXPECT_EQ(received, 256);
    EXPECT_EQ(ScriptedLibrary::ReadSizes(), (std::vector<int32_t>{256, 56}));
    EXPECT_EQ(buffer[199], 0x11);
    EXPECT_EQ(buffer[200], 0x22);
    EXPECT_EQ(buffer[255], 0x22);
    EXPECT_EQ(buffer[256], 0);                   // nothing beyond the wanted count
    EXPECT_EQ(pauses, (std::vector<int>{100}));  // no pause once the bytes are all there
}

TEST_F(BindingTest, ReadExactWithNothingArrivingPausesAfterEveryAttempt)
{
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    binding.Create(QStringLiteral("RX100"));
    // No replies are loaded, so each read brings no bytes and answers -332.
    ScriptedLibrary::Load({.readResult = -332});

    uint8_t buffer[16];
    int32_t received = -1;
    // When the attempts run out, the library's own code comes back and the count is set to 0,
    // replacing the -1 from above.
    EXPECT_EQ(binding.ReadExact(buffer, 16, &received, 30, 3), -332);
    EXPECT_EQ(received, 0);
    // Nothing arrived, so the missing count stays at 16 for all three attempts. The pause also
    // follows the last one, which makes 3 x 30 = 90 ms in all.
    EXPECT_EQ(ScriptedLibrary::ReadSizes(), (std::vector<int32_t>{16, 16, 16}));
    EXPECT_EQ(pauses, (std::vector<int>{30, 30, 30}));
}

TEST_F(BindingTest, ReleaseStepKeepsThePrinterObject)
{
    PrinterBinding binding(ScriptedLibrary::Api(), false);
    binding.Create(QStringLiteral("RX100"));
    // Remembered before the open, close and release sequence, to compare with the handle
    // afterwards.
    void* handle = binding.Handle();
    ASSERT_EQ(binding.Open(QStringLiteral("USB")), 0);
    binding.Close();
    binding.Release();
    EXPECT_EQ(binding.Handle(), handle);
    // Opening again without a new Create works only because Release left the object in its slot;
    // LastHandle then shows that the library was given that same object.
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), 0);
    EXPECT_EQ(ScriptedLibrary::LastHandle(), handle);
}

TEST_F(BindingTest, ANewCreationDestroysTheObjectItReplacesAfterCreatingTheNewOne)
{
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    binding.Create(QStringLiteral("RX100"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create"}));  // nothing to replace yet
    void* first = binding.Handle();
    binding.Create(QStringLiteral("RX100"));
    // The old object is destroyed only after the new one has been created, hence "create" before
    // "destroy".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "create", "destroy"}));
    // The last call was the destroy, so the last handle seen by the library must be the replaced
    // object and not the new one.
    EXPECT_EQ(ScriptedLibrary::LastHandle(), first);
}

TEST_F(BindingTest, ProtocolSwitchPicksTheBindingOfTheCurrentProtocol)
{
    struct Case {
        int32_t protocol;
        PrinterBinding* expected;
    };
    // ZPL and EPL have no binding of their own and share the TSPL one, which also serves as the
    // fallback for an unknown value such as 42.
    const Case cases[] = {{ProtocolEsc, &EscBinding()}, {ProtocolTspl, &TsplBinding()}, {ProtocolCpcl, &CpclBinding()}, {ProtocolZpl, &TsplBinding()}, {ProtocolEpl, &TsplBinding()}, {42, &TsplBinding()}};
    for (const Case& c : cases) {
        CurProtocol = c.protocol;
        // Comparing addresses is enough, because each accessor hands out a reference to the same
        // binding object on every call.
        EXPECT_EQ(&ProtocolBinding(), c.expected) << "protocol " << c.protocol;
    }
}

TEST_F(BindingTest, ResultCodeMessagesCarryTheCode)
{
    ShowCreateError(-8);
    // Set before the two open errors are shown, because their functions take only the code and get
    // the port's name from this global.
    CurPortString = QStringLiteral("MEM,connection-nobody");
    ShowOpenError(-6);
    ShowOpenErrorCodeFirst(-6);
    // An ASSERT, since the lines below index into the list and must not run when a message is
    // missing.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral(":-8")));
    // One form for every open error, the port named, the code in brackets at the end.
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("MEM,connection-nobody"))) << ui.messages[1].text.toStdString();
    EXPECT_TRUE(ui.messages[1].text.endsWith(QStringLiteral("(-6)"))) << ui.messages[1].text.toStdString();
    EXPECT_EQ(ui.messages[2].text, ui.messages[1].text);
    for (const auto& message : ui.messages) EXPECT_EQ(message.icon, MessageIcon::Error);
}

// Open errors in words, from the shipped language file: the port library's record of why an
// open failed, else what the code itself says.
class OpenErrorTextTest : public BindingTest {
protected:
    // The base class resets the shared state, so it has to run before the program folder and the
    // language section are set.
    void SetUp() override
    {
        BindingTest::SetUp();
        SetProgramFolder(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR));
        SetLanguageSection(QStringLiteral("1033"));
    }
    // Opens the port string through the port library as the printer libraries do.
    static int32_t OpenOnce(const QString& portString)
    {
        // Starts as null so that the cleanup below can tell whether the creator delivered a port.
        void* port = nullptr;
        // A string refused here returns the creator's code and open is not tried. The temporary
        // UTF-8 copy lives until the end of this statement, long enough for the call.
        int32_t result = zemo_io_port_creator(&port, portString.toUtf8().constData());
        if (result == 0) result = static_cast<zemo_io_port*>(port)->open(static_cast<zemo_io_port*>(port));
        // The port goes away whether or not it opened. The cause can still be looked up
        // afterwards, because it is kept under the port string and not in the port object.
        if (port) zemo_io_port_destroy(port);
        return result;
    }
};

TEST_F(OpenErrorTextTest, FailedOpensSayWhy)
{
    // A new, empty folder guarantees that the device paths built from it do not exist.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each row fails for a reason that needs no hardware: a loopback port where nothing is
    // expected to listen, a name under the reserved .invalid domain, a memory port nobody
    // registered, and two missing device files. The two NET rows share one code and differ only in
    // the recorded cause.
    const struct {
        QString port;
        int32_t code;
        const char* cause;
    } cases[] = {
        {QStringLiteral("NET,127.0.0.1:1"), ZEMO_IO_NET_UNREACHABLE, "connection refused"},
        {QStringLiteral("NET,no-such-printer.invalid"), ZEMO_IO_NET_UNREACHABLE, "host not found"},
        {QStringLiteral("MEM,connection-nobody"), ZEMO_IO_OPEN_FAILED, "no such device"},
        {folder.filePath(QStringLiteral("ttyGone")) + QStringLiteral(",BAUDRATE_9600"), ZEMO_IO_OPEN_FAILED, "no such device"},
        {folder.filePath(QStringLiteral("lpGone")), ZEMO_IO_OPEN_FAILED, "no such device"},
    };
    for (const auto& c : cases) {
        // The open has to come before OpenErrorText, which takes the wording from the cause
        // recorded by this very attempt.
        const int32_t code = OpenOnce(c.port);
        EXPECT_EQ(code, c.code) << c.port.toStdString();
        const QString text = OpenErrorText(code, c.port);
        // The two-argument arg() fills %1 and %2 in one step, so a percent sign in the port string
        // cannot be taken for a marker; the code then goes into %3.
        EXPECT_EQ(text, QStringLiteral("The port could not be opened: %1 \u2013 %2 (%3)").arg(c.port, QLatin1String(c.cause)).arg(code));
    }
}

TEST_F(OpenErrorTextTest, DeniedDeviceSaysPermissionDeniedWithTheRemedy)
{
    // Root ignores the permission bits, so the open below would not be denied.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens every device";
    QTemporaryDir folder;
    const QString node = folder.filePath(QStringLiteral("lp0"));
    QFile file(node);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty permission set removes every bit. The file still exists, so the failure has to be
    // reported as denied access and not as a missing device.
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    const int32_t code = OpenOnce(node);
    EXPECT_EQ(code, ZEMO_IO_OPEN_FAILED);
    const QString text = OpenErrorText(code, node);
    // Unlike the other causes, this one goes on after the code: a line break follows, then the
    // hint.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The port could not be opened: %1 \u2013 permission denied (%2)\n").arg(node).arg(code)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(node + QStringLiteral(".")));  // the hint names the node
}

TEST_F(OpenErrorTextTest, CodesSayWhatTheyMeanWhenThePortLibraryKeptNoCause)
{
    // Nothing is opened in this test, so the wording has to come from the code alone.
    // ZEMO_IO_NET_UNREACHABLE therefore gives the general "printer not reachable" here, while
    // FailedOpensSayWhy gets the exact reason for the same code.
    const struct {
        int32_t code;
        const char* port;
        const char* cause;  // empty: only the number is known
    } cases[] = {
        {ZEMO_IO_USB_BUSY, "USB", "device busy (another program is using it)"},
        {-1106, "USB", "device busy (another program is using it)"},  // libusb's busy
        {-1103, "USB", "permission denied"},                          // libusb's access denied
        {ZEMO_IO_USB_NOT_FOUND, "USB", "no such device"},
        {ZEMO_IO_INVALID_BAUDRATE, "COM1", "baud rate missing or not supported"},
        {ZEMO_IO_INVALID_SETTING, "NET,", "not a valid port string"},
        {ZEMO_IO_NET_UNREACHABLE, "NET,192.0.2.7", "printer not reachable"},
        {kNoPrinterObject, "USB", "no printer object (the printer library does not know the model)"},
        {-399, "USB", ""},
    };
    for (const auto& c : cases) {
        const QString port = QString::fromLatin1(c.port);
        // An empty cause drops the dash together with the words, so -399 on USB reads "The port
        // could not be opened: USB (-399)".
        const QString expected = *c.cause ? QStringLiteral("The port could not be opened: %1 \u2013 %2 (%3)").arg(port, QLatin1String(c.cause)).arg(c.code)
                                          : QStringLiteral("The port could not be opened: %1 (%2)").arg(port).arg(c.code);
        EXPECT_EQ(OpenErrorText(c.code, port), expected) << c.code;
    }
}

TEST_F(OpenErrorTextTest, ACauseLastsUntilTheNextOpenOfThatPortSucceeds)
{
    // This peer only has to exist so that the open succeeds; its receive callback throws the data
    // away.
    static const zemo_io_mem_peer peer{nullptr, nullptr, nullptr, [](void*, const uint8_t*, int32_t) {}};
    const QString port = QStringLiteral("MEM,connection-later");
    // Nobody has registered the name yet, so this open fails and leaves a cause behind. The next
    // two checks show that it is kept for this port string only.
    EXPECT_EQ(OpenOnce(port), ZEMO_IO_OPEN_FAILED);
    EXPECT_EQ(zemo_io_open_cause("MEM,connection-later"), ZEMO_IO_CAUSE_NO_DEVICE);
    EXPECT_EQ(zemo_io_open_cause("MEM,connection-other"), ZEMO_IO_CAUSE_UNKNOWN);
    ASSERT_EQ(zemo_io_mem_register("connection-later", &peer), 0);
    EXPECT_EQ(OpenOnce(port), 0);
    // The successful open has cleared the earlier cause, so an old reason cannot turn up in a
    // later message.
    EXPECT_EQ(zemo_io_open_cause("MEM,connection-later"), ZEMO_IO_CAUSE_UNKNOWN);
    // Frees the name again, because the registration would otherwise outlast this test.
    zemo_io_mem_unregister("connection-later");
}

TEST(PortStrings, WhatThePortLibraryRefusesBeforeAnyOpen)
{
    // Only the text is judged, so 0 does not mean that a device is there. A COM port needs a
    // supported baud rate, while LPT1 and a NET host without a port number pass as they are. 99999
    // is refused because TCP ports end at 65535.
    const std::pair<const char*, int32_t> cases[] = {
        {"NET,127.0.0.1:9100", 0},
        {"NET,printer.example", 0},
        {"USB", 0},
        {"USB,2d37:62a1", 0},
        {"COM1,BAUDRATE_9600", 0},
        {"LPT1", 0},
        {"MEM,a", 0},
        {"", ZEMO_IO_INVALID_SETTING},
        {"NET,host:99999", ZEMO_IO_INVALID_SETTING},
        {"NET,", ZEMO_IO_INVALID_SETTING},
        {"COM1", ZEMO_IO_INVALID_BAUDRATE},
        {"COM1,BAUDRATE_1000", ZEMO_IO_INVALID_BAUDRATE},
        {"USB,zz", ZEMO_IO_INVALID_USB_PATH},
        {"PRINTER", ZEMO_IO_INVALID_SETTING},
    };
    for (const auto& [port, code] : cases) EXPECT_EQ(CheckPortString(QString::fromLatin1(port)), code) << port;
}

// An in-process printer that answers every write with the same bytes, split in two pushes.
struct EchoPeer {
    // Must equal the name the port is registered under, because the pushes address the port by it.
    std::string name;
    // Static so that it fits the library's plain function pointer; the peer itself comes back
    // through the context pointer.
    static void Received(void* context, const uint8_t* data, int32_t count)
    {
        auto* peer = static_cast<EchoPeer*>(context);
        // For the 15-byte request the pushes carry 7 and 8 bytes, and the subtraction below keeps
        // the odd byte. The reader has to put the two pieces together.
        int32_t half = count / 2;
        zemo_io_mem_push(peer->name.c_str(), data, half);
        zemo_io_mem_push(peer->name.c_str(), data + half, count - half);
    }
};

TEST(BindingEndToEnd, EveryLibraryWritesAndReadsThroughAnInProcessPort)
{
    struct Case {
        const char* label;
        PrinterBinding* binding;
    };
    const Case cases[] = {{"tspl", &TsplBinding()}, {"esc", &EscBinding()}, {"cpcl", &CpclBinding()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The peer and its description live for one pass of the loop only, so the port is closed
        // and unregistered at the end of the pass.
        EchoPeer peer{std::string("connection-") + c.label};
        zemo_io_mem_peer description{&peer, nullptr, nullptr, &EchoPeer::Received};
        ASSERT_EQ(zemo_io_mem_register(peer.name.c_str(), &description), 0);

        // All three libraries are expected to create an object even for a model name they are not
        // given a real value for.
        ASSERT_EQ(c.binding->Create(QStringLiteral("unknown")), 0);
        ASSERT_EQ(c.binding->Open(QStringLiteral("MEM,") + QString::fromStdString(peer.name)), 0);
        const char request[] = "ZZZGETVERSION\r\n";
        // 13 letters plus CR and LF make 15 bytes; the terminating zero of the array is not sent.
        ASSERT_EQ(c.binding->Write(request, 15), 0);
        char reply[32] = {};
        int32_t received = 0;
        // The CPCL binding is read up to a line feed instead of by count. The line feed is the
        // 15th byte of the echo, so both ways must report 15.
        if (c.binding != &CpclBinding()) {
            EXPECT_EQ(c.binding->ReadExact(reply, 15, &received, 10, 5), 0);
        } else {
            EXPECT_EQ(c.binding->ReadUntil(reply, 0, 32, 0, '\n', &received), 0);
        }
        EXPECT_EQ(received, 15);
        EXPECT_EQ(std::string(reply, 15), std::string(request));
        EXPECT_EQ(c.binding->Close(), 0);
        zemo_io_mem_unregister(peer.name.c_str());
    }
}

}  // namespace
