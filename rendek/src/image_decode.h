// Picture decoding for the graphics commands: BMP (own reader), GIF (giflib), JPEG
// (libjpeg-turbo), PNG (libpng) and TIFF (libtiff). Decoders hand the picture to a row sink
// from the top row down, either as one-bit rows with the picture's palette rule or as grey
// values, so the converter never needs the whole picture in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rendek {

struct PictureInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool oneBit = false;       // rows are packed bits, leftmost dot in the most significant bit
    bool entry1White = false;  // one-bit only: the blue component of palette entry 1 is 255
};

class PictureRowSink {
public:
    virtual ~PictureRowSink() = default;
    // Called once before the first row. A non-zero answer stops decoding with that result.
    virtual int32_t Begin(const PictureInfo& info) = 0;
    // One row: (width + 7) / 8 bytes for one-bit pictures, else width grey values 0..255.
    virtual void Row(const uint8_t* row) = 0;
};

struct DecodeLimits {
    uint64_t maxPixels = uint64_t(1) << 26;     // width x height; larger pictures answer -9
    uint64_t maxFileBytes = uint64_t(1) << 28;  // larger files answer -9
};

// Results: 0; errno values for files that cannot be read (ENOENT, EACCES, EISDIR, ...);
// EINVAL for data that is not a picture of a supported format, or is corrupt or truncated;
// -9 (out of memory) for pictures beyond the limits; any non-zero answer of the sink's Begin.
int32_t DecodePictureFile(const char* path, PictureRowSink& sink, const DecodeLimits& limits);
int32_t DecodePictureMemory(const uint8_t* data, size_t size, PictureRowSink& sink,
                            const DecodeLimits& limits);

// Grey value of a colour: (29891 R + 58661 G + 11448 B) / 100000, truncated (0 to 255).
uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace rendek
