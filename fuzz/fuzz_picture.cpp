// Feeds arbitrary bytes as a picture file through the decoders and the conversion to CPCL
// graphics (the file path of the library reads the file and takes this same path).
#include <cstddef>
#include <cstdint>

#include "graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rendek::DecodeLimits limits;
    limits.maxPixels = uint64_t(1) << 22;  // keeps each run short; the checks are the same
    rendek::GraphicsBitmap bitmap;
    const int32_t result = rendek::PictureMemoryToGraphics(data, size, bitmap, limits);
    if (result == 0) {
        if (bitmap.widthBytes < 1 || bitmap.widthBytes > 999 || bitmap.height < 1 ||
            bitmap.data.size() != size_t(bitmap.widthBytes) * size_t(bitmap.height)) {
            __builtin_trap();
        }
    } else if (!bitmap.data.empty()) {
        __builtin_trap();  // a failure leaves nothing to send
    }
    return 0;
}
