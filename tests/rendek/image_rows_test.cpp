// Pictures as COMPRESSED-GRAPHICS keep every row in its place. A picture whose rows all differ,
// stored in each row order the formats allow (bottom-up and top-down BMP, interlaced PNG and
// GIF, TIFF in strips and with a bottom-up orientation), must print the rows from the top in
// the order they are seen.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include "mem_printer.h"
#include "picture_files.h"
#include "rendek.h"

namespace {

constexpr int kWidth = 10;
constexpr int kHeight = 13;

using Rows = std::vector<std::vector<uint8_t>>;

// Row y: a dark run of y % 10 + 1 dots from the left, and dot 9 dark on every third row. Set
// bits are dark; every row differs from every other.
bool Dark(int x, int y) { return x <= y % kWidth || (x == 9 && y % 3 == 0); }

Rows DarkBits()
{
    Rows rows(kHeight, std::vector<uint8_t>((kWidth + 7) / 8, 0));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Dark(x, y)) rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
    return rows;
}

Pixels DarkPixels()
{
    Pixels pixels(kWidth, kHeight, 255, 255, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Dark(x, y)) pixels.Set(x, y, 0, 0, 0);
    return pixels;
}

// What the printer must get: the header, then the rows from the top, 1 = light, padding light.
std::string Expected()
{
    std::string out = "COMPRESSED-GRAPHICS 2 " + std::to_string(kHeight) + " 0 0 ";
    for (const auto& row : DarkBits()) {
        out += char(~row[0]);
        out += char(~row[1] | 0x3F);
    }
    return out;
}

std::string Printed(const std::string& path)
{
    MemPrinter printer("rows");
    EXPECT_EQ(CPCL_AddImageA(printer.handle(), 0, 0, 0, path.c_str()), 0) << path;
    return printer.received();
}

uint32_t Get32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// A bottom-up BMP made top-down: the height negated and the rows put in the other order.
void MakeTopDown(const std::string& path)
{
    std::string bmp = ReadBytes(path);
    const uint32_t offset = Get32(bmp, 10);
    const int32_t height = int32_t(Get32(bmp, 22));
    const size_t stride = (bmp.size() - offset) / size_t(height);
    std::string rows;
    for (int32_t y = height - 1; y >= 0; --y) rows += bmp.substr(offset + size_t(y) * stride, stride);
    const uint32_t negative = uint32_t(-height);
    for (int i = 0; i < 4; ++i) bmp[22 + i] = char((negative >> (8 * i)) & 0xFF);
    bmp.replace(offset, rows.size(), rows);
    WriteBytes(path, bmp);
}

void WritePng1Interlaced(const std::string& path, const Rows& bits)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Grey, one bit: 0 black, 1 white, so a dark dot is a clear bit.
    png_set_IHDR(png, info, kWidth, int(bits.size()), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    Rows light = bits;
    for (auto& row : light)
        for (auto& byte : row) byte = uint8_t(~byte);
    std::vector<png_bytep> rows;
    for (auto& row : light) rows.push_back(row.data());
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A bilevel TIFF, min-is-white (set bits dark), in strips of rowsPerStrip rows; with
// bottomUp the rows are stored from the bottom and the orientation tag says so.
void WriteTiffBilevel(const std::string& path, const Rows& bits, uint32_t rowsPerStrip, bool bottomUp)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bits.size()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (bottomUp) TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_BOTLEFT));
    for (size_t y = 0; y < bits.size(); ++y) {
        std::vector<uint8_t> row = bits[bottomUp ? bits.size() - 1 - y : y];
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
}

void WriteGifInterlaced(const std::string& path, const Pixels& pixels)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, pixels.width, pixels.height, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, pixels.width, pixels.height, true, nullptr);
    // Interlaced: rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ...
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < pixels.height; y += step[pass]) {
            std::vector<GifPixelType> line(size_t(pixels.width));
            for (int x = 0; x < pixels.width; ++x) line[x] = pixels.rgb[(size_t(y) * pixels.width + x) * 3] == 0 ? 0 : 1;
            EGifPutLine(gif, line.data(), pixels.width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

}  // namespace

TEST(ImageRows, EveryRowKeepsItsPlaceInEveryRowOrderTheFormatsAllow)
{
    const Colour black{0, 0, 0}, white{255, 255, 255};
    // One-bit files store a set bit for palette entry 1; here entry 0 is black, so the file's
    // bits are the light dots.
    Rows lightBits = DarkBits();
    for (auto& row : lightBits)
        for (auto& byte : row) byte = uint8_t(~byte);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    const Case cases[] = {
        {"one-bit BMP, bottom-up", [&](const std::string& p) { WriteBmp1(p, kWidth, lightBits, black, white); }},
        {"one-bit BMP, top-down",
         [&](const std::string& p) {
             WriteBmp1(p, kWidth, lightBits, black, white);
             MakeTopDown(p);
         }},
        {"one-bit PNG", [&](const std::string& p) { WritePng1(p, kWidth, lightBits, black, white); }},
        {"one-bit PNG, interlaced", [&](const std::string& p) { WritePng1Interlaced(p, DarkBits()); }},
        {"bilevel TIFF in strips of four rows", [&](const std::string& p) { WriteTiffBilevel(p, DarkBits(), 4, false); }},
        {"bilevel TIFF stored from the bottom", [&](const std::string& p) { WriteTiffBilevel(p, DarkBits(), 4, true); }},
        {"colour BMP, bottom-up", [&](const std::string& p) { WriteBmp24(p, DarkPixels()); }},
        {"colour BMP, top-down",
         [&](const std::string& p) {
             WriteBmp24(p, DarkPixels());
             MakeTopDown(p);
         }},
        {"colour PNG, interlaced", [&](const std::string& p) { WritePngRgb(p, DarkPixels(), true); }},
        {"colour TIFF", [&](const std::string& p) { WriteTiffRgb(p, DarkPixels()); }},
        {"GIF", [&](const std::string& p) { WriteGif(p, DarkPixels()); }},
        {"GIF, interlaced", [&](const std::string& p) { WriteGifInterlaced(p, DarkPixels()); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("rows" + std::to_string(index++) + ".img");
        c.write(path);
        EXPECT_EQ(Printed(path), Expected());
    }
}
