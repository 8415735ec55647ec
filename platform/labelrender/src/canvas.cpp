// The 1-bit canvas and the placement of turned pieces on it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "internal.h"

namespace labelrender {

// Negative sizes become 0, which gives an empty canvas. The stride rounds up to whole bytes, so 20
// dots take 3 bytes a row. Earlier content is dropped and all dots start white. No upper limit is
// applied here; DecodeBmp, for one, checks its size before it calls this.
void Canvas::reset(int width, int height)
{
    label_.width = std::max(width, 0);
    label_.height = std::max(height, 0);
    label_.stride = (label_.width + 7) / 8;
    label_.bits.assign(size_t(label_.stride) * size_t(label_.height), 0);
}

void Canvas::clear() { std::fill(label_.bits.begin(), label_.bits.end(), uint8_t(0)); }

void Canvas::ensureHeight(int height)
{
    // A request above kMaxSide is cut down, not refused; what is drawn below the last row is then
    // clipped by plot and fill.
    height = std::min(height, kMaxSide);
    if (height <= label_.height) return;
    // Grow in steps so that a receipt of many lines does not copy itself for each.
    const int grown = std::min(kMaxSide, std::max(height, label_.height + label_.height / 2));
    // With 1000 rows, a request for 1010 grows the canvas to 1500 if kMaxSide allows. The width
    // and so the stride stay the same, which is why appending white rows at the end leaves the old
    // rows in place.
    label_.bits.resize(size_t(label_.stride) * size_t(grown), 0);
    label_.height = grown;
}

// Dots outside the canvas are dropped, so callers may pass clipped shapes as they are. For x = 10
// the byte is 1 and the mask 0x20, since the highest bit is the leftmost dot.
void Canvas::plot(int x, int y, Ink ink)
{
    if (x < 0 || y < 0 || x >= label_.width || y >= label_.height) return;
    uint8_t& byte = label_.bits[size_t(y) * size_t(label_.stride) + size_t(x >> 3)];
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    if (ink == Ink::Black)
        byte |= bit;
    else if (ink == Ink::White)
        byte &= uint8_t(~bit);
    else
        byte ^= bit;
}

void Canvas::fill(int64_t x, int64_t y, int64_t width, int64_t height, Ink ink)
{
    // The clipping is done in 64 bits, before anything is narrowed to int. A zero or negative
    // width or height leaves an empty span and returns.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + width, label_.width), y1 = std::min<int64_t>(y + height, label_.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* line = label_.bits.data() + size_t(row) * size_t(label_.stride);
        int64_t column = x0;
        // Whole bytes at once where the span covers them.
        while (column < x1) {
            // A span from 5 to 20 plots columns 5 to 7, writes byte 1 whole for columns 8 to 15,
            // then plots 16 to 19.
            if ((column & 7) == 0 && column + 8 <= x1) {
                uint8_t& byte = line[column >> 3];
                byte = ink == Ink::Black ? 0xFF : ink == Ink::White ? 0x00
                                                                    : uint8_t(~byte);
                column += 8;
            } else {
                plot(int(column), int(row), ink);
                ++column;
            }
        }
    }
}

void Canvas::frame(int64_t x, int64_t y, int64_t width, int64_t height, int64_t thickness, Ink ink)
{
    if (width <= 0 || height <= 0 || thickness <= 0) return;
    // When the two borders meet or overlap, the frame is a solid box; drawn as four bars they
    // would overlap, and Invert would flip the shared dots back.
    if (thickness * 2 >= width || thickness * 2 >= height) return fill(x, y, width, height, ink);
    fill(x, y, width, thickness, ink);
    fill(x, y + height - thickness, width, thickness, ink);
    // The side bars leave out the rows of the top and bottom bars, so no dot is touched twice. A
    // 100 x 50 frame of thickness 3 has side bars 44 rows high.
    fill(x, y + thickness, thickness, height - 2 * thickness, ink);
    fill(x + width - thickness, y + thickness, thickness, height - 2 * thickness, ink);
}

void Canvas::line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t thickness, Ink ink)
{
    thickness = std::max<int64_t>(thickness, 1);
    // Both end points belong to the line, hence the + 1. Thickness grows downwards from a
    // horizontal line and to the right of a vertical one.
    if (y0 == y1) return fill(std::min(x0, x1), y0, std::llabs(x1 - x0) + 1, thickness, ink);
    if (x0 == x1) return fill(x0, std::min(y0, y1), thickness, std::llabs(y1 - y0) + 1, ink);
    // A slanted line: a square pen along the Bresenham path, clipped to a sane length.
    const int64_t limit = 4 * int64_t(kMaxSide);
    x0 = std::clamp(x0, -limit, limit), x1 = std::clamp(x1, -limit, limit);
    y0 = std::clamp(y0, -limit, limit), y1 = std::clamp(y1, -limit, limit);
    thickness = std::min<int64_t>(thickness, kMaxSide);
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t error = dx + dy;
    // Invert would cancel itself where the pen overlaps: draw a mask first.
    Canvas mask;
    const bool invert = ink == Ink::Invert;
    if (invert) mask.reset(label_.width, label_.height);
    Canvas& target = invert ? mask : *this;
    const Ink pen = invert ? Ink::Black : ink;
    while (true) {
        // Clamping before the cast to int keeps a far-off point from wrapping round into the
        // picture: -1 is refused by plot, and kMaxSide lies beyond a canvas of at most that size.
        if (thickness == 1)
            target.plot(int(std::clamp<int64_t>(x0, -1, kMaxSide)), int(std::clamp<int64_t>(y0, -1, kMaxSide)), pen);
        else
            target.fill(x0, y0, thickness, thickness, pen);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the value taken before either update, so one pass can step in x and y
        // together. From 0,0 to 3,1 the path is 0,0, then 1,0, then 2,1, then 3,1.
        const int64_t twice = 2 * error;
        if (twice >= dy) error += dy, x0 += sx;
        if (twice <= dx) error += dx, y0 += sy;
    }
    // The mask has the size and stride of this canvas, so the bytes match one to one and a covered
    // dot flips once, however often the pen passed over it.
    if (invert)
        for (size_t k = 0; k < label_.bits.size(); ++k) label_.bits[k] ^= mask.label_.bits[k];
}

// x,y is the top-left corner of the square around the ring. Each row is worked out by itself as
// one span, or as two where it crosses the hole.
void Canvas::ring(int64_t x, int64_t y, int64_t diameter, int64_t thickness, Ink ink)
{
    if (diameter <= 0 || thickness <= 0) return;
    diameter = std::min<int64_t>(diameter, 2 * int64_t(kMaxSide));
    const double r = diameter / 2.0, inner = std::max(0.0, r - double(thickness));
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(y + diameter, label_.height);
    for (int64_t row = top; row < bottom; ++row) {
        // The distance is measured from the middle of the row. With diameter 10 and x = y = 0, row
        // 0 has dy = -4.5 and a half width of about 2.18, so dots 3 to 6 are drawn.
        const double dy = double(row - y) + 0.5 - r;
        const double outerHalf = std::sqrt(std::max(0.0, r * r - dy * dy));
        // -1 marks a row that misses the hole. A thickness of at least the radius makes inner 0,
        // so all rows take that path and the ring becomes a disc.
        const double innerHalf = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : -1;
        const double centre = double(x) + r;
        auto span = [&](double from, double to) {
            const int64_t a = int64_t(std::lround(from)), b = int64_t(std::lround(to));
            if (b > a) fill(a, row, b - a, 1, ink);
        };
        if (innerHalf < 0) {
            span(centre - outerHalf, centre + outerHalf);
        } else {
            span(centre - outerHalf, centre - innerHalf);
            span(centre + innerHalf, centre + outerHalf);
        }
    }
}

// Only the black dots of src are drawn, with the given ink; its white dots leave dst as it was.
// Without Anchor::Pivot, x,y is the top-left corner of the turned piece.
void Place(Canvas& dst, const Canvas& src, int64_t x, int64_t y, Turn turn, Anchor anchor, Ink ink)
{
    const int w = src.width(), h = src.height();
    // Where the source's (u, v) lands: origin plus the turned offset.
    int64_t ox = x, oy = y;
    if (anchor == Anchor::Pivot) {
        // The unturned top-left corner stays at x,y; the piece turns about it.
        switch (turn) {
            case Turn::R0:
                break;
            case Turn::R90:
                // A 30 x 10 piece pivoted at 100,50 covers x 90 to 99 and y 50 to 79 here; its own
                // top-left dot lands on 99,50. With R270 it covers x 100 to 109 and y 20 to 49
                // instead.
                ox = x - h, oy = y;
                break;
            case Turn::R180:
                ox = x - w, oy = y - h;
                break;
            case Turn::R270:
                ox = x, oy = y - w;
                break;
        }
    }
    const int tw = TurnedWidth(src, turn), th = TurnedHeight(src, turn);
    // A piece wholly off the canvas is skipped before the loop over its dots.
    if (ox >= dst.width() || oy >= dst.height() || ox + tw <= 0 || oy + th <= 0) return;
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            if (!src.dot(u, v)) continue;
            int64_t px = 0, py = 0;
            switch (turn) {
                case Turn::R0:
                    px = u, py = v;
                    break;
                case Turn::R90:
                    px = h - 1 - v, py = u;
                    break;
                case Turn::R180:
                    px = w - 1 - u, py = h - 1 - v;
                    break;
                case Turn::R270:
                    px = v, py = w - 1 - u;
                    break;
            }
            px += ox, py += oy;
            if (px < 0 || py < 0 || px >= dst.width() || py >= dst.height()) continue;
            dst.plot(int(px), int(py), ink);
        }
    }
}

}  // namespace labelrender
