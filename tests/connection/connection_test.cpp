// The bindings to the printer libraries: open with its retry, the empty slot, ReadExact, the
// release step and the protocol switch, first against a scripted library, then end to end
// against the real libraries over an in-process port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pause.h"
#include "ScriptedLibrary.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "zemoio.h"

namespace {

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        ScriptedLibrary::Reset();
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
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), kNoPrinterObject);
    EXPECT_TRUE(Calls().empty());

    // The real CPCL binding before any CPCL printer object was created behaves the same.
    EXPECT_EQ(CpclBinding().Open(QStringLiteral("MEM,nothing")), kNoPrinterObject);
}

TEST_F(BindingTest, TsplOpenRetriesOnceAfterAlreadyOpenWithExactlyOneClose)
{
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    ASSERT_EQ(binding.Create(QStringLiteral("RX100")), 0);
    ScriptedLibrary::Load({.openAnswers = {kPortAlreadyOpen, 0}});
    EXPECT_EQ(binding.Open(QStringLiteral("USB")), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "open", "close", "open"}));

    // The second answer is returned as it is, even when it is 5 again: no second retry.
    ScriptedLibrary::ClearCalls();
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
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "open"}));
}

TEST_F(BindingTest, ReadExactAsksOnlyForTheMissingBytes)
{
    PrinterBinding binding(ScriptedLibrary::Api(), true);
    binding.Create(QStringLiteral("RX100"));
    ScriptedLibrary::Load({.replies = {{.bytes = std::vector<uint8_t>(200, 0x11)}, {.bytes = std::vector<uint8_t>(100, 0x22)}}});

    std::vector<uint8_t> buffer(300, 0);
    int32_t received = -1;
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
    ScriptedLibrary::Load({.readResult = -332});

    uint8_t buffer[16];
    int32_t received = -1;
    EXPECT_EQ(binding.ReadExact(buffer, 16, &received, 30, 3), -332);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(ScriptedLibrary::ReadSizes(), (std::vector<int32_t>{16, 16, 16}));
    EXPECT_EQ(pauses, (std::vector<int>{30, 30, 30}));
}

TEST_F(BindingTest, ReleaseStepKeepsThePrinterObject)
{
    PrinterBinding binding(ScriptedLibrary::Api(), false);
    binding.Create(QStringLiteral("RX100"));
    void* handle = binding.Handle();
    ASSERT_EQ(binding.Open(QStringLiteral("USB")), 0);
    binding.Close();
    binding.Release();
    EXPECT_EQ(binding.Handle(), handle);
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
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "create", "destroy"}));
    EXPECT_EQ(ScriptedLibrary::LastHandle(), first);
}

TEST_F(BindingTest, ProtocolSwitchPicksTheBindingOfTheCurrentProtocol)
{
    struct Case {
        int32_t protocol;
        PrinterBinding* expected;
    };
    const Case cases[] = {{ProtocolEsc, &EscBinding()}, {ProtocolTspl, &TsplBinding()}, {ProtocolCpcl, &CpclBinding()}, {ProtocolZpl, &TsplBinding()}, {ProtocolEpl, &TsplBinding()}, {42, &TsplBinding()}};
    for (const Case& c : cases) {
        CurProtocol = c.protocol;
        EXPECT_EQ(&ProtocolBinding(), c.expected) << "protocol " << c.protocol;
    }
}

TEST_F(BindingTest, ResultCodeMessagesCarryTheCode)
{
    ShowCreateError(-8);
    ShowOpenError(-6);
    ShowOpenErrorCodeFirst(-352);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[0].text.endsWith(QStringLiteral(":-8")));
    EXPECT_TRUE(ui.messages[1].text.endsWith(QStringLiteral(":-6")));
    EXPECT_TRUE(ui.messages[2].text.startsWith(QStringLiteral("-352:")));
    for (const auto& message : ui.messages) EXPECT_EQ(message.icon, MessageIcon::Error);
}

// An in-process printer that answers every write with the same bytes, split in two pushes.
struct EchoPeer {
    std::string name;
    static void Received(void* context, const uint8_t* data, int32_t count)
    {
        auto* peer = static_cast<EchoPeer*>(context);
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
        EchoPeer peer{std::string("connection-") + c.label};
        zemo_io_mem_peer description{&peer, nullptr, nullptr, &EchoPeer::Received};
        ASSERT_EQ(zemo_io_mem_register(peer.name.c_str(), &description), 0);

        ASSERT_EQ(c.binding->Create(QStringLiteral("unknown")), 0);
        ASSERT_EQ(c.binding->Open(QStringLiteral("MEM,") + QString::fromStdString(peer.name)), 0);
        const char request[] = "ZZZGETVERSION\r\n";
        ASSERT_EQ(c.binding->Write(request, 15), 0);
        char reply[32] = {};
        int32_t received = 0;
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
