// Sizes of the bulk IN transfers of USB reads.
#ifndef ZEMOIO_USB_TRANSFER_H
#define ZEMOIO_USB_TRANSFER_H

#include <algorithm>
#include <cstdint>

namespace zemoio {

// A read returns what has arrived and never waits to fill the caller's buffer, so one transfer
// of at most this much serves any buffer size; the area for it is kept with the port.
constexpr int32_t max_bulk_in_bytes = 64 * 1024;

// The length of the bulk IN transfer for a read into size bytes: whole packets (a packet larger
// than the request would be an overflow error and its bytes lost), enough for size, but no more
// than max_bulk_in_bytes rounded up to a packet. 64-bit arithmetic, so no size overflows; 0 for
// a size of 0 or less; a packet size below 1 counts as 1.
inline int32_t bulk_in_length(int32_t size, int32_t packet_size)
{
    if (size <= 0) {
        return 0;
    }
    const int64_t packet = std::max<int32_t>(packet_size, 1);
    const int64_t wanted = std::min<int64_t>(size, max_bulk_in_bytes);
    return static_cast<int32_t>((wanted + packet - 1) / packet * packet);
}

}  // namespace zemoio

#endif
