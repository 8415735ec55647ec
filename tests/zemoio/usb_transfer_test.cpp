// Lengths of the bulk IN transfers of USB reads, for every buffer size a caller may pass.
#include "usb_transfer.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using zemoio::bulk_in_length;

TEST(UsbTransfer, WholePacketsForTheBufferUpToTheCap)
{
    struct Case {
        int32_t size;
        int32_t packet;
        int32_t length;
    } cases[] = {
        {1, 64, 64},
        {64, 64, 64},
        {65, 64, 128},
        {512, 512, 512},
        {70000, 512, 65536},
        // Sizes near the top of the range once overflowed size + packet - 1.
        {INT32_MAX, 512, 65536},
        {INT32_MAX - 100, 1023, 66495},  // 65 packets of 1023
        {INT32_MAX, 1, 65536},
        {0, 64, 0},
        {-5, 64, 0},
        {10, 0, 10},  // a packet size below 1 counts as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bulk_in_length(c.size, c.packet), c.length) << c.size << " / " << c.packet;
    }
}

}  // namespace
