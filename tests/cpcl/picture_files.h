// Small picture files written by the tests themselves, in every format the library reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows from the top

    Pixels(int w, int h, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0);
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    void SetGrey(int x, int y, uint8_t v) { Set(x, y, v, v, v); }
};

struct Colour {
    uint8_t r, g, b;
};

// A file name in a temporary folder of this process.
std::string TempPath(const std::string& name);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

void WriteBmp24(const std::string& path, const Pixels& pixels);
// One bit per dot; bits[y] holds the packed row (leftmost dot in the top bit).
void WriteBmp1(const std::string& path, int width, const std::vector<std::vector<uint8_t>>& bits,
               Colour entry0, Colour entry1);
void WritePngRgb(const std::string& path, const Pixels& pixels, bool interlaced = false);
void WritePng1(const std::string& path, int width, const std::vector<std::vector<uint8_t>>& bits,
               Colour entry0, Colour entry1);
void WriteTiffRgb(const std::string& path, const Pixels& pixels);
void WriteGif(const std::string& path, const Pixels& pixels);  // at most 256 colours
void WriteJpeg(const std::string& path, const Pixels& pixels);
