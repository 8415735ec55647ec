// Pictures as one bit per dot for CPCL's COMPRESSED-GRAPHICS: one-bit pictures are copied with
// their palette rule, all others go through Floyd-Steinberg error diffusion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_decode.h"

namespace rendek {

constexpr int32_t kMaxGraphicsWidthBytes = 999;

struct GraphicsBitmap {
    int32_t widthBytes = 0;     // (picture width + 7) / 8
    int32_t height = 0;         // rows
    std::vector<uint8_t> data;  // widthBytes x height, top row first; 1 = light dot, padding light
};

// Decodes the picture file (UTF-8 path) and converts it. 0, the decoder's code (see
// image_decode.h), -1 when the width in bytes reaches 1000, -9 when memory runs out.
int32_t PictureFileToGraphics(const char* path, GraphicsBitmap& bitmap,
                              const DecodeLimits& limits = DecodeLimits());
int32_t PictureMemoryToGraphics(const uint8_t* data, size_t size, GraphicsBitmap& bitmap,
                                const DecodeLimits& limits = DecodeLimits());

}  // namespace rendek
