/*
 * Builds small picture files on disk from an RGB pixel buffer or from packed one-bit rows. The BMP
 * writers assemble the bytes by hand, headers first, and pass them to WriteBytes, while PNG, TIFF,
 * GIF and JPEG go through their usual libraries. A file that cannot be opened for writing raises
 * an exception, so a test stops there instead of reading a missing picture.
 */
#include "picture_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

Pixels::Pixels(int w, int h, uint8_t r, uint8_t g, uint8_t b) : width(w), height(h)
{
    rgb.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

void Pixels::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    // x must be below width and y below height. In a picture 3 dots wide, the dot at x 1, y 2
    // starts at byte (2 * 3 + 1) * 3 = 21.
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

std::string TempPath(const std::string& name)
{
    // Removed with everything in it when the process ends.
    struct Folder {
        std::filesystem::path path;
        // The process id keeps test cases that run in parallel processes out of each other's
        // folders.
        Folder() : path(std::filesystem::temp_directory_path() / ("cpcl_tests_" + std::to_string(getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            // The overload with an error code is used because an exception leaving a destructor
            // would end the process.
            std::filesystem::remove_all(path, ignored);
        }
    };
    // Created on the first call and destroyed at normal process exit, so every path handed out
    // stays usable until then.
    static const Folder folder;
    return (folder.path / name).string();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Low byte first, as BMP requires: 0x1234 is stored as 34 12.
void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Returns the 14-byte file header and the 40-byte info header. The caller must append exactly
// paletteBytes of palette and then imageBytes of rows, because the file size and the pixel offset
// are worked out from those two numbers.
std::string BmpHeaders(int width, int height, int bpp, uint32_t paletteBytes, uint32_t imageBytes)
{
    std::string s = "BM";
    Put32(s, 14 + 40 + paletteBytes + imageBytes);
    Put32(s, 0);
    // Offset of the first pixel row: 54 without a palette, 62 with the 8 palette bytes of a
    // one-bit picture.
    Put32(s, 14 + 40 + paletteBytes);
    Put32(s, 40);
    Put32(s, uint32_t(width));
    Put32(s, uint32_t(height));  // bottom-up
    Put16(s, 1);
    Put16(s, uint32_t(bpp));
    Put32(s, 0);
    Put32(s, imageBytes);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    return s;
}

}  // namespace

void WriteBmp24(const std::string& path, const Pixels& p)
{
    // BMP rows are padded to a multiple of 4 bytes: 3 dots need 9 bytes and take 12.
    const uint32_t stride = (uint32_t(p.width) * 3 + 3) / 4 * 4;
    std::string s = BmpHeaders(p.width, p.height, 24, 0, stride * p.height);
    // The positive height in the header means the bottom row is stored first, while Pixels keeps
    // its rows from the top.
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            // BMP stores blue, green, red, the reverse of the order in Pixels.
            row[x * 3] = char(c[2]);
            row[x * 3 + 1] = char(c[1]);
            row[x * 3 + 2] = char(c[0]);
        }
        s += row;
    }
    WriteBytes(path, s);
}

void WriteBmp1(const std::string& path, int width, const std::vector<std::vector<uint8_t>>& bits,
               Colour entry0, Colour entry1)
{
    const int height = int(bits.size());
    // One bit per dot, rounded up to whole groups of 32 bits: 33 dots give (33 + 31) / 32 * 4 = 8
    // bytes.
    const uint32_t stride = (uint32_t(width) + 31) / 32 * 4;
    std::string s = BmpHeaders(width, height, 1, 8, stride * height);
    // Each palette entry is blue, green, red and a zero byte, so two entries make the 8 bytes
    // announced in the headers. A 0 bit selects entry0 and a 1 bit entry1.
    for (Colour c : {entry0, entry1}) {
        s += char(c.b);
        s += char(c.g);
        s += char(c.r);
        s += '\0';
    }
    for (int y = height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        // A row shorter than the stride keeps zero padding and a longer one is cut, so the file
        // always matches its headers.
        std::memcpy(row.data(), bits[y].data(), std::min<size_t>(bits[y].size(), stride));
        s += row;
    }
    WriteBytes(path, s);
}

namespace {

// Owns the open file and libpng's two structures for the length of one write. The file is closed
// only when this object goes out of scope, so a picture is complete once its writer function has
// returned.
struct PngFile {
    FILE* file;
    png_structp png;
    png_infop info;
    explicit PngFile(const std::string& path)
    {
        file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) throw std::runtime_error("cannot write " + path);
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info = png_create_info_struct(png);
        png_init_io(png, file);
    }
    ~PngFile()
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
};

}  // namespace

void WritePngRgb(const std::string& path, const Pixels& p, bool interlaced)
{
    PngFile f(path);
    png_set_IHDR(f.png, f.info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(p.height);
    // libpng takes non-const row pointers, hence the cast. The rows are used in place, without a
    // copy.
    for (int y = 0; y < p.height; ++y) rows[y] = const_cast<png_bytep>(&p.rgb[size_t(y) * p.width * 3]);
    png_set_rows(f.png, f.info, rows.data());
    png_write_png(f.png, f.info, PNG_TRANSFORM_IDENTITY, nullptr);
}

void WritePng1(const std::string& path, int width, const std::vector<std::vector<uint8_t>>& bits,
               Colour entry0, Colour entry1)
{
    PngFile f(path);
    png_set_IHDR(f.png, f.info, width, int(bits.size()), 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{entry0.r, entry0.g, entry0.b}, {entry1.r, entry1.g, entry1.b}};
    png_set_PLTE(f.png, f.info, palette, 2);
    // The copy lets each row be resized to the exact packed length, 2 bytes for 9 dots, without
    // touching the caller's data. The row pointers stay valid because no row changes size after
    // its pointer is taken.
    std::vector<std::vector<uint8_t>> copy = bits;
    std::vector<png_bytep> rows;
    for (auto& row : copy) {
        row.resize((width + 7) / 8);
        rows.push_back(row.data());
    }
    png_set_rows(f.png, f.info, rows.data());
    png_write_png(f.png, f.info, PNG_TRANSFORM_IDENTITY, nullptr);
}

void WriteTiffRgb(const std::string& path, const Pixels& p)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) throw std::runtime_error("cannot write " + path);
    // TIFFSetField takes variable arguments, so the casts here and below must match the type
    // libtiff reads for each tag.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // Pictures taller than 4 rows are split into several strips: 10 rows become 4, 4 and 2.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
    for (int y = 0; y < p.height; ++y) {
        TIFFWriteScanline(tif, const_cast<uint8_t*>(&p.rgb[size_t(y) * p.width * 3]), uint32_t(y), 0);
    }
    TIFFClose(tif);
}

void WriteGif(const std::string& path, const Pixels& p)
{
    std::map<uint32_t, int> indexOf;
    std::vector<GifColorType> colours;
    std::vector<GifByteType> indexes(size_t(p.width) * p.height);
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint8_t* c = &p.rgb[i * 3];
        // Packs the colour into one number as the map key, so equal colours share an index.
        // Indexes are given out in order of first appearance.
        uint32_t key = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
        auto found = indexOf.find(key);
        if (found == indexOf.end()) {
            found = indexOf.emplace(key, int(colours.size())).first;
            colours.push_back(GifColorType{c[0], c[1], c[2]});
        }
        indexes[i] = GifByteType(found->second);
    }
    // An index above 255 would already have wrapped in the byte above, so this check has to come
    // before any file is opened. The palette is then filled up to 256 entries, as giflib accepts
    // only powers of two.
    if (colours.size() > 256) throw std::runtime_error("too many colours for a GIF");
    while (colours.size() < 256) colours.push_back(GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) throw std::runtime_error("cannot write " + path);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    // The null map makes the image use the screen's global palette.
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, false, nullptr);
    for (int y = 0; y < p.height; ++y) EGifPutLine(gif, &indexes[size_t(y) * p.width], p.width);
    EGifCloseFile(gif, &error);
    // giflib keeps its own copy of the palette, so this one still has to be freed here.
    GifFreeMapObject(map);
}

// JPEG is lossy, so pixels read back are close to the given ones but not necessarily equal.
void WriteJpeg(const std::string& path, const Pixels& p)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The error handler must be in place before the compressor is created, since creating it can
    // already report an error.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(p.width);
    cinfo.image_height = JDIMENSION(p.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first, and the quality
    // afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < p.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[size_t(y) * p.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}
