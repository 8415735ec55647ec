// USB ports against an emulated printer (umockdev): the real libusb and usblp code, a virtual
// printer behind the bulk endpoints. Each case runs in a process of its own, one testbed each.
#include "FakeUsbPrinter.h"
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kNoDevice = -1104;  // libusb's "no device": the printer was unplugged
const std::string kSerialRequest = "ZZZGETSN\r\n";
const std::string kSerialReply = "VP25230001\r\n";

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class UsbDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!FakeUsbPrinter::Available(&why)) GTEST_SKIP() << why;
    }

    void Start(FakeUsbOptions options = {}, virtualprinter::Profile profile = {})
    {
        printer = std::make_unique<virtualprinter::VirtualPrinter>(std::move(profile));
        usb = std::make_unique<FakeUsbPrinter>(*printer, std::move(options));
        ASSERT_TRUE(usb->ok()) << usb->error();
    }

    // read_until into a fresh buffer of size bytes.
    int32_t ReadUntil(test_port& port, std::string& received, int32_t size, int32_t waitMs, int32_t endByte)
    {
        std::string buffer(static_cast<size_t>(size), '\0');
        int32_t count = -1;
        const int32_t result = zemo_io_read_until(port.raw, buffer.data(), size, waitMs, endByte, &count);
        received = buffer.substr(0, static_cast<size_t>(std::max(count, 0)));
        return result;
    }

    std::string Received() const
    {
        const std::vector<uint8_t> bytes = usb->receivedBytes();
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<FakeUsbPrinter> usb;
};

// Both ways to a USB printer: libusb by id and the first printer, the kernel driver by node.
class UsbExchange : public UsbDevice, public ::testing::WithParamInterface<const char*> {};

TEST_P(UsbExchange, RequestAndReplyCrossWhole)
{
    Start({.usblp = true});
    const std::string which = GetParam();
    const std::string portString = which == "id" ? usb->portString() : which == "first" ? "USB"
                                                                                        : usb->usblpPortString();
    test_port port(portString);
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    ASSERT_EQ(port.open(), ZEMO_IO_OK) << portString;
    int32_t written = 0;
    ASSERT_EQ(port.write(kSerialRequest, &written), ZEMO_IO_OK);
    EXPECT_EQ(written, static_cast<int32_t>(kSerialRequest.size()));
    std::string reply;
    EXPECT_EQ(ReadUntil(port, reply, 64, 1000, '\n'), ZEMO_IO_OK);
    EXPECT_EQ(reply, kSerialReply);
    EXPECT_EQ(Received(), kSerialRequest);
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_FALSE(usb->interfaceClaimed());
}

INSTANTIATE_TEST_SUITE_P(Ports, UsbExchange, ::testing::Values("id", "first", "usblp"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(UsbDevice, LargeWriteGoesOutInChunksWithEveryByte)
{
    Start();
    test_port port(usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    std::string data(40000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 23);
    int32_t written = 0;
    ASSERT_EQ(port.write(data, &written), ZEMO_IO_OK);
    EXPECT_EQ(written, 40000);
    EXPECT_EQ(usb->outTransferLengths(), (std::vector<int>{16384, 16384, 7232}));
    EXPECT_EQ(Received(), data);
}

TEST_F(UsbDevice, ReadsWholePacketsAndKeepsWhatWasNotAskedFor)
{
    Start();
    test_port port(usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    ASSERT_EQ(port.write(kSerialRequest), ZEMO_IO_OK);
    std::string first, second, third;
    ASSERT_EQ(port.set_read_timeout(500), ZEMO_IO_OK);
    ASSERT_EQ(port.read(first, 5), ZEMO_IO_OK);
    EXPECT_EQ(first, kSerialReply.substr(0, 5));
    // A 5-byte read asks the device for a whole packet; the other 7 bytes wait in the port.
    EXPECT_EQ(usb->inTransferLengths(), std::vector<int>{64});
    ASSERT_EQ(port.read(second, 100), ZEMO_IO_OK);
    EXPECT_EQ(second, kSerialReply.substr(5));
    EXPECT_EQ(usb->inTransferLengths(), std::vector<int>{64});
    ASSERT_EQ(port.set_read_timeout(30), ZEMO_IO_OK);
    EXPECT_EQ(port.read(third, 100), ZEMO_IO_OK);
    EXPECT_EQ(third, "");
}

// The printer takes its time (the link's answer time): the reply still ends the wait at once.
TEST_F(UsbDevice, ReadUntilEndsAtTheEndByteOrTheDeadline)
{
    virtualprinter::Profile slow;
    slow.link.answerMs = 60;
    Start({.usblp = true}, slow);
    for (const std::string& portString : {usb->portString(), usb->usblpPortString()}) {
        test_port port(portString);
        ASSERT_EQ(port.open(), ZEMO_IO_OK) << portString;
        ASSERT_EQ(port.write(kSerialRequest), ZEMO_IO_OK);
        std::string reply;
        Clock::time_point start = Clock::now();
        EXPECT_EQ(ReadUntil(port, reply, 64, 2000, '\n'), ZEMO_IO_OK);
        EXPECT_EQ(reply, kSerialReply) << portString;
        // The answer time runs from the request's arrival, a moment before the write returned.
        EXPECT_GE(MsSince(start), 50) << portString << ": the printer's answer time";
        EXPECT_LT(MsSince(start), 1000) << portString << ": the end byte ends the wait";
        // Nothing more comes: the wait lasts its whole time and answers no bytes.
        start = Clock::now();
        EXPECT_EQ(ReadUntil(port, reply, 64, 150, '\n'), ZEMO_IO_OK);
        EXPECT_EQ(reply, "");
        EXPECT_GE(MsSince(start), 150) << portString;
        EXPECT_EQ(port.close(), ZEMO_IO_OK);
    }
}

// Full-speed timing: 64-byte packets, at most packetsPerFrame of them in each 1 ms frame, a
// transfer seen complete at the end of the frame of its last packet.
TEST_F(UsbDevice, FullSpeedTimingKeepsPacketsToTheirFrames)
{
    Start({.fullSpeed = true, .packetsPerFrame = 1});
    test_port port(usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(port.write(std::string(50 * 64, 'x')), ZEMO_IO_OK);
    EXPECT_GE(MsSince(start), 49) << "50 packets take 50 frames";
    EXPECT_EQ(Received(), std::string(50 * 64, 'x'));
}

TEST_F(UsbDevice, StalledPrinterEndsTheWriteWithTheWriteTimeout)
{
    Start();
    setenv("ZEMOIO_WRITE_TIMEOUT_MS", "200", 1);
    test_port port(usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    usb->setStalled(true);
    int32_t written = -1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(port.write(kSerialRequest, &written), ZEMO_IO_WRITE_TIMEOUT);
    EXPECT_EQ(written, 0);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_EQ(Received(), "");
    // The printer takes bytes again: the port goes on.
    usb->setStalled(false);
    EXPECT_EQ(port.write(kSerialRequest), ZEMO_IO_OK);
    EXPECT_EQ(Received(), kSerialRequest);
}

TEST_F(UsbDevice, KernelDriverIsDetachedForTheOpenAndAttachedAgainOnClose)
{
    Start({.kernelDriverBound = true});
    test_port port(usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    EXPECT_EQ(usb->kernelDriverDetaches(), 1);
    EXPECT_TRUE(usb->interfaceClaimed());
    EXPECT_FALSE(usb->kernelDriverBound());
    ASSERT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_EQ(usb->kernelDriverAttaches(), 1);
    EXPECT_TRUE(usb->kernelDriverBound());
}

TEST_F(UsbDevice, InterfaceClaimedElsewhereAnswersBusy)
{
    Start();
    usb->setClaimedElsewhere(true);
    test_port port(usb->portString());
    EXPECT_EQ(port.open(), ZEMO_IO_USB_BUSY);
    EXPECT_EQ(zemo_io_open_cause(usb->portString().c_str()), ZEMO_IO_CAUSE_BUSY);
    usb->setClaimedElsewhere(false);
    EXPECT_EQ(port.open(), ZEMO_IO_OK);
}

// Unplugged while a transfer is under way: that operation and the next answer "no device" well
// within their time, and the port lets go of the device.
struct UnplugCase {
    const char* name;
    bool usblp;
    bool duringWrite;
};

class UsbUnplug : public UsbDevice, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UsbUnplug, OperationUnderWayAndTheNextAnswerNoDevice)
{
    const UnplugCase& c = GetParam();
    Start({.usblp = c.usblp});
    setenv("ZEMOIO_WRITE_TIMEOUT_MS", "3000", 1);
    virtualprinter::Faults silent;
    silent.silence = true;
    printer->setFaults(silent);
    test_port port(c.usblp ? usb->usblpPortString() : usb->portString());
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    if (c.duringWrite) usb->setStalled(true);
    const Clock::time_point start = Clock::now();
    auto underWay = std::async(std::launch::async, [&] {
        std::string reply;
        return c.duringWrite ? port.write(kSerialRequest) : ReadUntil(port, reply, 64, 3000, '\n');
    });
    if (c.usblp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        ASSERT_TRUE(usb->waitForPendingTransfer(!c.duringWrite, 2000));
    }
    usb->unplug();
    EXPECT_EQ(underWay.get(), kNoDevice);
    EXPECT_LT(MsSince(start), 2500);
    std::string reply;
    EXPECT_EQ(c.duringWrite ? ReadUntil(port, reply, 64, 1000, '\n') : port.write(kSerialRequest), kNoDevice);
    EXPECT_EQ(port.close(), ZEMO_IO_OK);
    EXPECT_EQ(port.open(), ZEMO_IO_USB_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Transfers, UsbUnplug,
                         ::testing::Values(UnplugCase{"LibusbRead", false, false}, UnplugCase{"LibusbWrite", false, true},
                                           UnplugCase{"UsblpRead", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
