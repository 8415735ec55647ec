// Conversion of decoded picture rows into CPCL graphics bytes. The result is written directly
// in its final form (1 = light, padding light), which equals marking dark dots with 1, clearing
// the padding and inverting every byte.
#include "graphics.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rendek {
namespace {

constexpr int32_t kParameterError = -1;
constexpr int32_t kOutOfMemory = -9;
// The bitmap travels in one command of at most 2 GiB, header and other commands included.
constexpr uint64_t kMaxGraphicsBytes = 0x7FFFFFFFu - 4096;

class GraphicsConverter final : public PictureRowSink {
public:
    explicit GraphicsConverter(GraphicsBitmap& bitmap) : bitmap_(bitmap) {}

    int32_t Begin(const PictureInfo& info) override
    {
        width_ = info.width;
        height_ = info.height;
        oneBit_ = info.oneBit;
        entry1White_ = info.entry1White;
        const int64_t widthBytes = (int64_t(width_) + 7) / 8;
        if (widthBytes > kMaxGraphicsWidthBytes) return kParameterError;
        const uint64_t bytes = uint64_t(widthBytes) * uint64_t(height_);
        if (bytes > kMaxGraphicsBytes) return kOutOfMemory;
        try {
            bitmap_.data.assign(bytes, 0xFF);
            if (!oneBit_) {
                // One slot of room on either side takes the shares that fall off the row ends.
                current_.assign(size_t(width_) + 2, 0);
                next_.assign(size_t(width_) + 2, 0);
            }
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        bitmap_.widthBytes = static_cast<int32_t>(widthBytes);
        bitmap_.height = height_;
        const int padding = static_cast<int>(widthBytes * 8 - width_);
        paddingMask_ = static_cast<uint8_t>((1u << padding) - 1u);
        row_ = 0;
        return 0;
    }

    void Row(const uint8_t* row) override
    {
        if (row_ >= height_) return;
        uint8_t* out = bitmap_.data.data() + size_t(row_) * size_t(bitmap_.widthBytes);
        if (oneBit_) {
            // Set bits mean "palette entry 1"; the data sent wants 1 = light.
            for (int32_t i = 0; i < bitmap_.widthBytes; ++i) {
                out[i] = entry1White_ ? row[i] : static_cast<uint8_t>(~row[i]);
            }
        } else {
            Diffuse(row, out);
        }
        out[bitmap_.widthBytes - 1] |= paddingMask_;
        ++row_;
    }

private:
    // Floyd-Steinberg on integers. Each share is e * k / 16 truncated toward zero; as k / 16 is
    // an exact binary fraction and e stays far below 2^24, this equals the single-precision
    // product truncated.
    void Diffuse(const uint8_t* grey, uint8_t* out)
    {
        const bool lastRow = row_ + 1 == height_;
        int32_t* carried = current_.data() + 1;  // shares received from above and the left
        int32_t* below = next_.data() + 1;
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t value = grey[x] + carried[x];
            const bool dark = value <= 128;
            const int32_t error = dark ? value : value - 255;
            if (dark) out[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
            carried[x + 1] += error * 7 / 16;  // slot width_ is outside the row
            if (!lastRow) {
                below[x - 1] += error * 3 / 16;  // slot -1 is outside the row
                below[x] += error * 5 / 16;
                below[x + 1] += error / 16;
            }
        }
        std::swap(current_, next_);
        std::fill(next_.begin(), next_.end(), 0);
    }

    GraphicsBitmap& bitmap_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t row_ = 0;
    bool oneBit_ = false;
    bool entry1White_ = false;
    uint8_t paddingMask_ = 0;
    std::vector<int32_t> current_;
    std::vector<int32_t> next_;
};

int32_t Finish(int32_t result, const GraphicsConverter&, GraphicsBitmap& bitmap)
{
    if (result != 0) {
        bitmap = GraphicsBitmap();
    }
    return result;
}

}  // namespace

int32_t PictureFileToGraphics(const char* path, GraphicsBitmap& bitmap, const DecodeLimits& limits)
{
    GraphicsConverter converter(bitmap);
    return Finish(DecodePictureFile(path, converter, limits), converter, bitmap);
}

int32_t PictureMemoryToGraphics(const uint8_t* data, size_t size, GraphicsBitmap& bitmap,
                                const DecodeLimits& limits)
{
    GraphicsConverter converter(bitmap);
    return Finish(DecodePictureMemory(data, size, converter, limits), converter, bitmap);
}

}  // namespace rendek
