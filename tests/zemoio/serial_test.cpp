// Serial ports through a pseudo terminal: the port opens the terminal side by its path, the
// test plays the printer on the master side.
#include "port_helpers.h"
#include "virtual_printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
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

// The line settings the port string names are what the terminal holds after the open, whatever
// it held before: the rate, 8 data bits, no parity, 1 stop bit, no flow control, raw bytes. The
// printer list stores a serial printer as "<device>,BAUDRATE_<rate>"; letter case is free.
TEST_F(PseudoTerminal, OpenAppliesTheRateAndEightNOneOfThePortString)
{
    struct Case {
        const char* settings;
        speed_t speed;
    };
    const Case cases[] = {{",BAUDRATE_9600", B9600}, {",BAUDRATE_115200", B115200}, {",baudrate_115200", B115200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Leave the terminal as another program might: 7 data bits, even parity, 2 stop bits,
        // hardware and software flow control, line editing and echo, 1200 baud.
        termios before{};
        ASSERT_EQ(tcgetattr(master, &before), 0);
        before.c_cflag = (before.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | CRTSCTS;
        before.c_iflag |= IXON | IXOFF | ICRNL;
        before.c_lflag |= ICANON | ECHO;
        before.c_oflag |= OPOST | ONLCR;
        cfsetispeed(&before, B1200);
        cfsetospeed(&before, B1200);
        ASSERT_EQ(tcsetattr(master, TCSANOW, &before), 0);

        test_port port(device + c.settings);
        ASSERT_EQ(port.created, ZEMO_IO_OK);
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        termios line{};
        ASSERT_EQ(tcgetattr(master, &line), 0);  // a master reports its terminal's settings
        EXPECT_EQ(cfgetispeed(&line), c.speed);
        EXPECT_EQ(cfgetospeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ(port.close(), ZEMO_IO_OK);
    }
}

// A write returns once its bytes have left the line (ten bit times a byte), so the deadline of a
// reply that follows starts when the printer has the whole request. The last case is more than
// a pseudo terminal buffers (some 20 to 64 KiB): the write also waits while the reader is away,
// and every byte arrives in order.
TEST_F(PseudoTerminal, WriteReturnsOnceItsBytesHaveLeftTheLine)
{
    struct Case {
        int baud;
        size_t bytes;
    };
    const Case cases[] = {{9600, 192}, {115200, 2304}, {230400, 80 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        test_port port(device + ",BAUDRATE_" + std::to_string(c.baud));
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        std::string data(c.bytes, '\0');
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        }
        std::string received;
        std::thread reader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            received = master_receive(data.size());
        });
        const auto start = std::chrono::steady_clock::now();
        int32_t written = 0;
        const int32_t result = port.write(data, &written);
        const double tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        reader.join();
        EXPECT_EQ(result, ZEMO_IO_OK);
        EXPECT_EQ(written, static_cast<int32_t>(data.size()));
        EXPECT_GE(tookMs, c.bytes * 10000.0 / c.baud);
        EXPECT_LT(tookMs, c.bytes * 10000.0 / c.baud + 1000);
        ASSERT_EQ(received.size(), data.size());
        EXPECT_TRUE(received == data);
    }
}

// A reader that never comes back: the write gives up once the terminal has taken nothing for the
// write time-out, and says how much went into the buffer.
TEST_F(PseudoTerminal, WriteIntoAFullTerminalNobodyReadsTimesOut)
{
    setenv("ZEMOIO_WRITE_TIMEOUT_MS", "200", 1);
    test_port port(device + ",BAUDRATE_9600");
    ASSERT_EQ(port.open(), ZEMO_IO_OK);
    const std::string data(512 * 1024, 'x');
    int32_t written = -1;
    EXPECT_EQ(port.write(data, &written), ZEMO_IO_WRITE_TIMEOUT);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int32_t>(data.size()));
}

// The virtual printer behind the terminal at a real rate: a 256-byte block comes byte after byte
// over a quarter of a second at 9600 baud (22 ms at 115200), after the printer's 30 ms. Plain
// reads gather it across many arrivals, and a read with a deadline waits for all of it.
TEST(SerialLine, RepliesArrivingAtTheLinesRateAreReadWhole)
{
    for (const int baud : {9600, 115200}) {
        SCOPED_TRACE(baud);
        virtualprinter::Profile profile;
        profile.link = {baud, 30};
        virtualprinter::VirtualPrinter printer(profile);
        virtualprinter::PtyServer server(printer);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        test_port port(server.portString(baud));
        ASSERT_EQ(port.open(), ZEMO_IO_OK);
        const virtualprinter::Block block = virtualprinter::DefaultBlock();
        const std::string expected(block.begin(), block.end());
        const double floorMs = 30 + (2 + expected.size()) * 10000.0 / baud;

        // Plain reads: each hands over what has come, and the reply comes in many parts.
        ASSERT_EQ(port.write("\x12\x62"), ZEMO_IO_OK);
        port.set_read_timeout(1000);
        std::string all;
        std::string part;
        int parts = 0;
        while (all.size() < expected.size() && port.read(part, 4096) == ZEMO_IO_OK && !part.empty()) {
            all += part;
            ++parts;
        }
        EXPECT_EQ(all, expected);
        EXPECT_GT(parts, 1);

        // A read with a deadline: one call, the whole block, no sooner than the line allows.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(port.write("\x12\x62"), ZEMO_IO_OK);
        std::string buffer(expected.size(), '\0');
        int32_t got = 0;
        ASSERT_EQ(zemo_io_read_until(port.raw, buffer.data(), static_cast<int32_t>(buffer.size()), 3000, -1, &got),
                  ZEMO_IO_OK);
        const double tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(got)), expected);
        EXPECT_GE(tookMs, floorMs - 1);
        EXPECT_LT(tookMs, 3000);  // ended by the last byte, not the deadline
    }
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
