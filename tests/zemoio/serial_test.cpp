// Serial ports through a pseudo terminal: the port opens the terminal side by its path, the
// test plays the printer on the master side.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        device = ptsname(master);
    }
    void TearDown() override
    {
        if (master >= 0) {
            close(master);
        }
    }

    std::string master_receive(size_t count)
    {
        std::string received;
        char buffer[4096];
        while (received.size() < count) {
            pollfd entry{master, POLLIN, 0};
            if (poll(&entry, 1, 5000) <= 0) {
                break;
            }
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<size_t>(got));
        }
        return received;
    }

    int master = -1;
    std::string device;
};

TEST_F(PseudoTerminal, BytesTravelBothWaysUnchanged)
{
    test_port port(device + ",BAUDRATE_115200");
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    ASSERT_EQ(port.open(), ZEMO_IO_OK);

    // Raw line: carriage returns, line feeds and control bytes pass as they are.
    const std::string request = std::string("ZZZCR\n\r\x03\x11\x13", 10) + '\0' + "\xff";
    int32_t written = 0;
    ASSERT_EQ(port.write(request, &written), ZEMO_IO_OK);
    EXPECT_EQ(written, static_cast<int32_t>(request.size()));
    EXPECT_EQ(master_receive(request.size()), request);

    const std::string reply = std::string("x\r\n\x04", 4) + '\0';
    ASSERT_EQ(write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    port.set_read_timeout(5000);
    std::string received;
    std::string all;
    for (int attempt = 0; attempt < 5 && all.size() < reply.size(); ++attempt) {
        ASSERT_EQ(port.read(received), ZEMO_IO_OK);
        all += received;
    }
    EXPECT_EQ(all, reply);
}

TEST_F(PseudoTerminal, ReadWaitsForTheFirstByteAndAnswersNothingAfterTheTimeout)
{
    test_port port(device + ",BAUDRATE_9600");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    port.set_read_timeout(20);
    std::string received = "stale";
    EXPECT_EQ(port.read(received), ZEMO_IO_OK);
    EXPECT_EQ(received, "");

    port.set_read_timeout(10000);
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        write(master, "OK", 2);
    });
    std::string all;
    while (all.size() < 2 && port.read(received) == ZEMO_IO_OK && !received.empty()) {
        all += received;
    }
    late.join();
    EXPECT_EQ(all, "OK");
}

TEST_F(PseudoTerminal, ClosingTheMasterFailsTheRead)
{
    test_port port(device + ",BAUDRATE_9600");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    close(master);
    master = -1;
    port.set_read_timeout(1000);
    std::string received;
    EXPECT_EQ(port.read(received), ZEMO_IO_READ_FAILED);
}

TEST(SerialPort, MissingDeviceFailsToOpen)
{
    test_port port("/dev/zemoio-no-such-tty,BAUDRATE_9600");
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    EXPECT_EQ(port.open(), ZEMO_IO_OPEN_FAILED);
    EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);
}

TEST(SerialPort, DeviceThatIsNoTerminalIsRefused)
{
    char path[] = "/tmp/zemoio-serial-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    close(file);
    test_port port(std::string(path) + ",BAUDRATE_9600");
    EXPECT_EQ(port.open(), ZEMO_IO_GET_ATTRIBUTES);
    EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);
    unlink(path);
}

// COM<n> counts in the order zemo_io_list_serial_ports shows; one past the end is missing.
TEST(SerialPort, ListedPortsNumberTheComNames)
{
    std::vector<char> buffer(64 * 1024);
    const int32_t count = zemo_io_list_serial_ports(buffer.data(), static_cast<int32_t>(buffer.size()));
    ASSERT_GE(count, 0);
    const std::string listing(buffer.data());
    const auto lines = count == 0 ? 0 : std::count(listing.begin(), listing.end(), '\n') + 1;
    EXPECT_EQ(lines, count);

    test_port beyond("COM" + std::to_string(count + 1) + ",BAUDRATE_9600");
    ASSERT_EQ(beyond.created, ZEMO_IO_OK);
    EXPECT_EQ(beyond.open(), ZEMO_IO_OPEN_FAILED);

    EXPECT_EQ(zemo_io_list_serial_ports(nullptr, 10), ZEMO_IO_INVALID_HANDLE);
    char tiny[1] = {'x'};
    const int32_t small = zemo_io_list_serial_ports(tiny, 1);
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(small, count == 0 ? 0 : ZEMO_IO_ERROR);
}

}  // namespace
