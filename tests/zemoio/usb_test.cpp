// USB ports without a printer attached: every form answers "not found" (or, on a machine
// without a usable USB bus, one of the libusb codes), and nothing crashes.
#include "port_helpers.h"

#include <gtest/gtest.h>

namespace {

bool is_usb_failure(int32_t code)
{
    return code == ZEMO_IO_USB_NOT_FOUND || (code <= -1101 && code >= -1112) || code == -1199;
}

TEST(UsbPort, NoPrinterAnswersNotFound)
{
    for (const char* port_string : {"USB", "USB,fffe:fffd"}) {
        test_port port(port_string);
        ASSERT_EQ(port.created, ZEMO_IO_OK) << port_string;
        const int32_t opened = port.open();
        EXPECT_TRUE(is_usb_failure(opened)) << port_string << " answered " << opened;
        EXPECT_EQ(port.close(), ZEMO_IO_NOT_OPEN);
        // A second attempt behaves the same (the library context is kept or retried).
        EXPECT_EQ(port.open(), opened);
    }
}

TEST(UsbPort, MissingUsblpDeviceAnswersNotFound)
{
    test_port port("USB,/dev/usb/zemoio-no-such-lp");
    ASSERT_EQ(port.created, ZEMO_IO_OK);
    EXPECT_EQ(port.open(), ZEMO_IO_USB_NOT_FOUND);
}

}  // namespace
