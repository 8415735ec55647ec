// Port string parsing, the port object life cycle and argument checks common to all transports.
#include "port_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Readable, unique test names: the string's letters and digits, cut short, and the index.
std::string case_name(const std::string& text, size_t index)
{
    // GoogleTest accepts only ASCII letters, digits and underscores in these names, and they must
    // not repeat. The index settles repeats: "NET," and "NET,   " both shorten to NET and become
    // NET_2 and NET_3, while "" and "/" have nothing left and start with empty.
    std::string name;
    for (char c : text) {
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        if (name.size() < 24 && std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return (name.empty() ? "empty" : name) + "_" + std::to_string(index);
}

struct refused_case {
    std::string port_string;
    int32_t code;
};

class RefusedPortString : public ::testing::TestWithParam<refused_case> {};

TEST_P(RefusedPortString, AnswersItsCodeAndNoPort)
{
    void* port = reinterpret_cast<void*>(0x1);  // must be overwritten with null
    EXPECT_EQ(zemo_io_port_creator(&port, GetParam().port_string.c_str()), GetParam().code);
    EXPECT_EQ(port, nullptr);
}

// The code depends on which part is wrong. COM1 without a usable rate answers the baud rate code,
// even for 9600 without its BAUDRATE_ prefix, while COM0 with a good rate answers the setting
// code. Network ports 0 and 70000 lie outside 1 to 65535, and the twenty-digit one would not fit
// in 64 bits. The MEM name of 251 characters is one longer than the 250 accepted below, and
// dev/lp0 lacks its leading slash.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedPortString,
    ::testing::Values(
        refused_case{"", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,   ", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:0", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:70000", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:abc", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:-1", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host:99999999999999999999", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,:9100", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,[::1", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,[::1]9100", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host name", ZEMO_IO_INVALID_SETTING},
        refused_case{"NET,host,9100", ZEMO_IO_INVALID_SETTING},
        refused_case{"COM1", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"COM1,", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"COM1,BAUDRATE_1234", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"COM1,BAUDRATE_", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"COM1,9600", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"/dev/ttyS0,BAUDRATE_0", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"/dev/ttyS0,BAUDRATE_96000000000000", ZEMO_IO_INVALID_BAUDRATE},
        refused_case{"COM0,BAUDRATE_9600", ZEMO_IO_INVALID_SETTING},
        refused_case{"COM,BAUDRATE_9600", ZEMO_IO_INVALID_SETTING},
        refused_case{"COMX,BAUDRATE_9600", ZEMO_IO_INVALID_SETTING},
        refused_case{"LPT0", ZEMO_IO_INVALID_SETTING},
        refused_case{"LPT", ZEMO_IO_INVALID_SETTING},
        refused_case{"LPT1,BAUDRATE_9600", ZEMO_IO_INVALID_SETTING},
        refused_case{"XYZ,1", ZEMO_IO_INVALID_SETTING},
        refused_case{"dev/lp0", ZEMO_IO_INVALID_SETTING},
        refused_case{"/", ZEMO_IO_INVALID_SETTING},
        refused_case{"USB,printer", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"USB,zz:0001", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"USB,12345:1", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"USB,:1", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"USB,1:", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"USB,", ZEMO_IO_INVALID_USB_PATH},
        refused_case{"MEM", ZEMO_IO_INVALID_SETTING},
        refused_case{"MEM,", ZEMO_IO_INVALID_SETTING},
        refused_case{"MEM," + std::string(251, 'x'), ZEMO_IO_NAME_TOO_LONG},
        refused_case{"NET," + std::string(4000, 'a'), ZEMO_IO_NAME_TOO_LONG}),
    [](const auto& info) { return case_name(info.param.port_string, info.index); });

class AcceptedPortString : public ::testing::TestWithParam<std::string> {};

// Accepted strings give a closed port: every operation but open answers "not open".
TEST_P(AcceptedPortString, CreatesAClosedPort)
{
    test_port port(GetParam());
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    ASSERT_NE(port.raw, nullptr);
    std::string received;
    int32_t transferred = -1;
    EXPECT_EQ(port.write("x", &transferred), ZEMO_IO_NOT_OPEN);
    EXPECT_EQ(transferred, 0);
    EXPECT_EQ(port.read(received), ZEMO_IO_NOT_OPEN);
    // test_port has no wrapper for read_eof, so it is called through the port's own table. count
    // starts at -1 to show that the call itself stores 0 when it fails.
    char buffer[4];
    int32_t count = -1;
    EXPECT_EQ(port.port()->read_eof(port.port(), buffer, 0, 4, &count), ZEMO_IO_NOT_OPEN);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);
}

// Lower case works for the prefixes and for BAUDRATE_, and blanks around an address are allowed.
// An IPv6 address may stand bare, as in fe80::1, or in brackets with a port after it. 65535 and
// the 250 character name sit at the upper limits.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, AcceptedPortString,
    ::testing::Values("NET,127.0.0.1", "NET,printer.example:9101", "net, 10.0.0.5 ",
                      "NET,[::1]:9100", "NET,fe80::1", "NET,host:65535", "COM3,BAUDRATE_9600",
                      "com1,baudrate_230400", "/dev/ttyUSB0,BAUDRATE_115200",
                      "COM2,BAUDRATE_1200", "LPT1", "lpt2", "/dev/lp0", "USB", "USB,0a5f:00D3",
                      "USB,0x1234:0xABCD", "USB,/dev/usb/lp0", "MEM,printer",
                      "MEM," + std::string(250, 'x')),
    [](const auto& info) { return case_name(info.param, info.index); });

TEST(PortObject, NullArgumentsAreRefused)
{
    EXPECT_EQ(zemo_io_port_creator(nullptr, "USB"), ZEMO_IO_INVALID_HANDLE);
    void* port = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(zemo_io_port_creator(&port, nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(zemo_io_port_destroy(nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_set_read_timeout(nullptr, 10), ZEMO_IO_INVALID_HANDLE);

    // A valid but closed port supplies the function table. Bad arguments answer
    // ZEMO_IO_INVALID_HANDLE here and not ZEMO_IO_NOT_OPEN, so they take precedence over the
    // closed state.
    test_port created("LPT1");
    zemo_io_port* ops = created.port();
    int32_t count = 0;
    char buffer[8];
    EXPECT_EQ(ops->open(nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->close(nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->write(nullptr, "x", 0, 1, &count), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->write(ops, nullptr, 0, 1, &count), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->write(ops, "x", 0, 1, nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->write(ops, "x", 0, -1, &count), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->read(ops, nullptr, 0, 8, &count), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->read(ops, buffer, 0, 8, nullptr), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(ops->read_eof(ops, buffer, 0, -8, &count), ZEMO_IO_INVALID_HANDLE);
    // The timeout can be set on a closed port, and 0 is the smallest value accepted.
    EXPECT_EQ(created.set_read_timeout(-1), ZEMO_IO_INVALID_SETTING);
    EXPECT_EQ(created.set_read_timeout(0), ZEMO_IO_OK);
}

TEST(PortObject, DestroyingTwiceIsRefusedNotAFault)
{
    // A raw handle, since test_port would add a destroy of its own. After the first destroy the
    // value no longer names a port, and both later calls must refuse the stale pointer.
    void* port = nullptr;
    ASSERT_EQ(zemo_io_port_creator(&port, "MEM,twice"), ZEMO_IO_OK);
    EXPECT_EQ(zemo_io_port_destroy(port), ZEMO_IO_OK);
    EXPECT_EQ(zemo_io_port_destroy(port), ZEMO_IO_INVALID_HANDLE);
    EXPECT_EQ(zemo_io_set_read_timeout(port, 10), ZEMO_IO_INVALID_HANDLE);
}

TEST(PortObject, TraceReportsOperationsToTheCallback)
{
    std::vector<std::string> lines;
    // The callback has no captures and gets the vector through context, so lines must outlive the
    // tracing. push_back builds a std::string, which keeps the text after the callback returns.
    zemo_io_set_trace(
        [](const char* line, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        },
        &lines, 1);
    {
        test_port port("LPT9");
        port.open();
    }
    void* refused = nullptr;
    zemo_io_port_creator(&refused, "XYZ,1");
    zemo_io_set_trace(nullptr, nullptr, 0);

    // Joining the lines lets find match anywhere and a failure print the whole trace. The numbers
    // are raw result codes: 0 for the created port, negative for the failed open and the refused
    // string.
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    EXPECT_NE(all.find("create \"LPT9\" -> 0"), std::string::npos) << all;
    EXPECT_NE(all.find("LPT9 open -> -311"), std::string::npos) << all;
    EXPECT_NE(all.find("create \"XYZ,1\" -> -301"), std::string::npos) << all;

    // Switched off: nothing more arrives.
    const size_t seen = lines.size();
    // Creating a port traced a line above, so the same call would add one if tracing were still
    // on.
    test_port quiet("LPT9");
    EXPECT_EQ(lines.size(), seen);
}

}  // namespace
