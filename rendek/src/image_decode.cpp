// Picture decoders feeding a row sink. Every decoder works on the file's bytes in memory, checks
// the picture size before it allocates anything that grows with it, and turns every decoder
// failure into a result code: libpng and libjpeg report through error handlers that jump back
// here, giflib and libtiff through return values.
#include "image_decode.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

namespace rendek {
namespace {

// Results fall into two ranges: errno values are positive, this code is negative, and 0 is
// success. It reports failed allocations and also pictures or files beyond the DecodeLimits, so a
// caller cannot tell the two apart.
constexpr int32_t kOutOfMemory = -9;
// Covers damaged data as well as formats and variants the decoders do not handle, such as RLE
// bitmaps. It equals the code DecodePictureFile returns for a null path.
constexpr int32_t kCorrupt = EINVAL;

// Products of each colour component with its weight in hundred-thousandths, so that the grey
// value (29891 R + 58661 G + 11448 B) / 100000 is exact: in floating point the weights are not,
// and 61 neutral levels (7, 150, 255 among them) would truncate to one less.
struct GreyTables {
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];
    // The largest sum of three entries is 255 x 100000 = 25,500,000, so 32 bits hold every total.
    // Changed weights must still add up to 100000, or white no longer maps to 255 and
    // GreyRowOfGrey no longer agrees with Grey.
    GreyTables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            red[i] = 29891 * i;
            green[i] = 58661 * i;
            blue[i] = 11448 * i;
        }
    }
};

// Built on the first call; the language makes that initialisation thread-safe. The pixel loops
// fetch the reference once before they start, which keeps the initialisation check out of the
// per-pixel work.
const GreyTables& Tables()
{
    static const GreyTables tables;
    return tables;
}

// Adds three table entries and divides once, truncating. Pure red gives 7622205 / 100000 = 76,
// pure green 149 and pure blue 29.
inline uint8_t Grey(const GreyTables& t, uint8_t r, uint8_t g, uint8_t b)
{
    // At most 255 x 100000 / 100000: the low 8 bits are the whole value.
    return static_cast<uint8_t>((t.red[r] + t.green[g] + t.blue[b]) / 100000);
}

// Grey values of a row of pixels whose components sit at the given byte offsets.
void GreyRow(const uint8_t* pixels, int32_t width, int stride, int r, int g, int b, uint8_t* out)
{
    const GreyTables& t = Tables();
    // The offsets let one loop serve both component orders: 2, 1, 0 for BMP's blue-first pixels
    // and 0, 1, 2 for RGB from libpng and libjpeg. A stride of 4 steps over a fourth byte without
    // reading it.
    for (int32_t x = 0; x < width; ++x, pixels += stride) {
        out[x] = Grey(t, pixels[r], pixels[g], pixels[b]);
    }
}

// A grey picture's own values: the weights add up to exactly 1.
void GreyRowOfGrey(const uint8_t* pixels, int32_t width, uint8_t* out)
{
    // Equal components v give v x 100000 / 100000 = v in Grey, so a plain copy yields the same
    // result as the colour path.
    std::memcpy(out, pixels, size_t(width));
}

// Both sides arrive widened to 64 bits from values of at most 2^31 or 32 bits, so the product
// cannot wrap. A picture with exactly maxPixels pixels is still accepted.
bool TooLarge(uint64_t width, uint64_t height, const DecodeLimits& limits)
{
    return width * height > limits.maxPixels;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Little-endian, whatever the host's byte order. Each byte is widened to unsigned before the
// shift, as a top byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ---- BMP ------------------------------------------------------------------------------------

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// One colour component of a 16 or 32 bit pixel, described by its mask and scaled to 0..255. For
// mask 0x03E0 the shift is 5 and max is 31.
struct BitField {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit BitField(uint32_t m = 0) : mask(m)
    {
        // A zero mask has no lowest set bit, so the search below would never find one. It leaves
        // max at 0, which Of answers with 0.
        if (mask == 0) return;
        while (((mask >> shift) & 1u) == 0) ++shift;
        max = mask >> shift;
    }
    uint8_t Of(uint32_t pixel) const
    {
        if (max == 0) return 0;
        // 64 bits are needed because a mask may span all 32 bits and the value is then multiplied
        // by 255. Adding max / 2 rounds to nearest: 16 out of 31 becomes (4080 + 15) / 31 = 132.
        // The value never exceeds max, so the result stays within 255.
        uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

int32_t DecodeBmp(const uint8_t* d, size_t n, PictureRowSink& sink, const DecodeLimits& limits)
{
    // 14 bytes of file header plus the smallest info header of 12 bytes. The reads up to offset 25
    // below rely on this test.
    if (n < 26) return kCorrupt;
    const uint32_t offBits = U32(d + 10);
    const uint32_t headerSize = U32(d + 14);
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = 0, colorsUsed = 0;
    size_t paletteStart = 0, entrySize = 4;
    uint32_t masks[3] = {0, 0, 0};
    // The short header has 16-bit unsigned sizes, so such a picture is never top-down, and palette
    // entries of three bytes instead of four. It has no compression field, which stays 0.
    if (headerSize == 12) {
        width = U16(d + 18);
        height = U16(d + 20);
        bpp = U16(d + 24);
        paletteStart = 26;
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 4096 && 14 + size_t(headerSize) <= n) {
        // Width and height are signed here. The cast restores the sign, so a negative width is
        // rejected below and a negative height marks rows stored from the top.
        width = static_cast<int32_t>(U32(d + 18));
        height = static_cast<int32_t>(U32(d + 22));
        bpp = U16(d + 28);
        compression = U32(d + 30);
        colorsUsed = U32(d + 46);
        paletteStart = 14 + size_t(headerSize);
        if (compression == 3 || compression == 6) {
            // Headers of 52 bytes or more contain the masks at offset 54; shorter ones are
            // followed by them. In that case the palette starts after the masks: 12 bytes for
            // three, 16 for compression 6, which adds an alpha mask that is not used.
            size_t maskAt = headerSize >= 52 ? 54 : paletteStart;
            if (maskAt + 12 > n) return kCorrupt;
            for (int i = 0; i < 3; ++i) masks[i] = U32(d + maskAt + 4 * i);
            if (headerSize < 52) paletteStart += compression == 6 ? 16 : 12;
        }
    } else {
        return kCorrupt;
    }
    const bool topDown = height < 0;
    // Negating in 64 bits also works for the lowest 32-bit value, which has no positive
    // counterpart in 32 bits.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) return kCorrupt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return kCorrupt;
    const bool fields = compression == 3 || compression == 6;
    if (!(compression == 0 || (fields && (bpp == 16 || bpp == 32)))) return kCorrupt;  // RLE etc.
    if (TooLarge(uint64_t(width), uint64_t(height), limits)) return kOutOfMemory;

    // Rows are padded to whole 32-bit words. Ten pixels of 24 bits are 240 bits: (240 + 31) / 32 =
    // 8 words, or 32 bytes.
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    // Testing offBits first keeps n - offBits from wrapping. After this check all rows lie inside
    // the buffer, which is why the row loop has no bounds tests of its own.
    if (offBits > n || stride * uint64_t(height) > n - offBits) return kCorrupt;  // truncated

    std::vector<Rgb> palette;
    if (bpp <= 8) {
        size_t count = size_t(1) << bpp;
        if (colorsUsed != 0 && colorsUsed < count) count = colorsUsed;
        // Sized by bit depth and not by the stored count, so any index a pixel can hold is a valid
        // element.
        palette.resize(size_t(1) << bpp);  // indexes beyond the stored palette read black
        for (size_t i = 0; i < count; ++i) {
            size_t at = paletteStart + i * entrySize;
            if (at + 3 > n) break;
            // Palette entries are stored blue, green, red.
            palette[i] = Rgb{d[at + 2], d[at + 1], d[at]};
        }
    }
    BitField red, green, blue;
    if (fields) {
        red = BitField(masks[0]);
        green = BitField(masks[1]);
        blue = BitField(masks[2]);
    } else if (bpp == 16) {
        // Without masks, 16-bit pixels have five bits per component, and the top bit is ignored.
        red = BitField(0x7C00);
        green = BitField(0x03E0);
        blue = BitField(0x001F);
    }

    PictureInfo info;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.oneBit = bpp == 1;
    // Only the blue component of entry 1 decides, so pure blue counts as white too. The bpp test
    // comes first because the palette is empty for depths above 8.
    info.entry1White = bpp == 1 && colorsUsed != 1 && palette[1].b == 255;
    if (int32_t result = sink.Begin(info); result != 0) return result;

    std::vector<uint8_t> grey(bpp == 1 ? 0 : static_cast<size_t>(width));
    const GreyTables& t = Tables();
    for (int64_t y = 0; y < height; ++y) {
        // Rows go to the sink from the top. In a bottom-up file of 3 rows, y = 0 fetches stored
        // row 2.
        const uint8_t* row = d + offBits + stride * uint64_t(topDown ? y : height - 1 - y);
        switch (bpp) {
            case 1:
                // One-bit rows go out as stored, including whatever the padding bits hold; the
                // sink has to deal with those. The continue skips the grey hand-over after the
                // switch.
                sink.Row(row);
                continue;
            case 4:
            case 8:
                for (int64_t x = 0; x < width; ++x) {
                    // With 4 bits the left pixel sits in the high half: byte 0xA3 gives index 10
                    // for even x and 3 for odd x.
                    uint32_t index = bpp == 8 ? row[x] : (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
                    const Rgb& c = palette[index];
                    grey[x] = Grey(t, c.r, c.g, c.b);
                }
                break;
            case 16:
                for (int64_t x = 0; x < width; ++x) {
                    uint32_t pixel = U16(row + 2 * x);
                    grey[x] = Grey(t, red.Of(pixel), green.Of(pixel), blue.Of(pixel));
                }
                break;
            case 24:
                GreyRow(row, info.width, 3, 2, 1, 0, grey.data());
                break;
            case 32:
                if (fields) {
                    for (int64_t x = 0; x < width; ++x) {
                        uint32_t pixel = U32(row + 4 * x);
                        grey[x] = Grey(t, red.Of(pixel), green.Of(pixel), blue.Of(pixel));
                    }
                } else {
                    GreyRow(row, info.width, 4, 2, 1, 0, grey.data());
                }
                break;
        }
        sink.Row(grey.data());
    }
    return 0;
}

// ---- PNG ------------------------------------------------------------------------------------

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // libpng expects the full length or an error. As position never passes size, the subtraction
    // cannot wrap, and png_error does not return, so the copy below never runs short.
    if (length > source->size - source->position) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// libpng requires that its error handler never returns. The jump lands at the setjmp in PngDecode,
// and DecodePng then releases the structures.
[[noreturn]] void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Everything that must survive a jump back from libpng lives here, outside the frame that
// calls setjmp.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> grey;
    std::vector<png_bytep> rowPointers;
    int32_t result = 0;
};

// Leaves its outcome in s.result and releases nothing; DecodePng does that on every way out.
// Objects with destructors must not become locals here, since a jump out of libpng would pass over
// them.
void PngDecode(PngState& s, PngSource& source, PictureRowSink& sink, const DecodeLimits& limits)
{
    // Returns 0 when set up and nonzero when PngError jumps back. It has to precede the libpng
    // calls below, as any of them may fail.
    if (setjmp(png_jmpbuf(s.png))) {
        if (s.result == 0) s.result = kCorrupt;
        return;
    }
    png_set_read_fn(s.png, &source, PngRead);
    png_read_info(s.png, s.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    if (TooLarge(width, height, limits)) {
        s.result = kOutOfMemory;
        return;
    }
    PictureInfo info;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    // Only these two colour types with one bit per pixel keep their packed rows. Grey and palette
    // pictures of 2 or 4 bits are expanded to bytes.
    info.oneBit = bitDepth == 1 && (colorType == PNG_COLOR_TYPE_PALETTE || colorType == PNG_COLOR_TYPE_GRAY);
    if (info.oneBit) {
        if (colorType == PNG_COLOR_TYPE_GRAY) {
            info.entry1White = true;  // grey level 1 of a one-bit grey picture is white
        } else {
            png_colorp palette = nullptr;
            int count = 0;
            // A palette may hold a single colour, so entry 1 is read only when count shows that it
            // exists.
            if (png_get_PLTE(s.png, s.info, &palette, &count) != 0 && count > 1) {
                info.entry1White = palette[1].blue == 255;
            }
        }
    } else {
        // Expansion turns palettes into RGB, small grey depths into 8 bits and transparency chunks
        // into alpha. Removing 16-bit precision and alpha afterwards leaves one or three bytes per
        // pixel. Alpha is dropped without blending, so transparent pixels show their stored
        // colour.
        png_set_expand(s.png);
        png_set_strip_16(s.png);
        png_set_strip_alpha(s.png);
    }
    // Has to be requested before png_read_update_info. The result is 1 for a plain picture and 7
    // for an interlaced one.
    const int passes = png_set_interlace_handling(s.png);
    // Applies the requested transformations to the info structure; the row size and channel count
    // read next describe the converted rows, not the stored ones.
    png_read_update_info(s.png, s.info);
    const size_t rowBytes = png_get_rowbytes(s.png, s.info);
    const int channels = png_get_channels(s.png, s.info);
    if (!info.oneBit && channels != 1 && channels != 3) {
        s.result = kCorrupt;
        return;
    }
    // A refusal by the sink becomes the result. Otherwise the result is 0 again and stays so
    // unless libpng jumps back.
    if ((s.result = sink.Begin(info)) != 0) return;
    if (!info.oneBit) s.grey.resize(width);
    auto emit = [&](const uint8_t* row) {
        if (info.oneBit) {
            sink.Row(row);
        } else if (channels == 1) {
            GreyRowOfGrey(row, info.width, s.grey.data());
            sink.Row(s.grey.data());
        } else {
            GreyRow(row, info.width, 3, 0, 1, 2, s.grey.data());
            sink.Row(s.grey.data());
        }
    };
    if (passes > 1) {
        // Interlaced rows are complete only after the last pass, so the whole picture is held
        // before the first row goes out.
        s.rows.resize(rowBytes * height);
        s.rowPointers.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) s.rowPointers[y] = s.rows.data() + rowBytes * y;
        png_read_image(s.png, s.rowPointers.data());
        for (png_uint_32 y = 0; y < height; ++y) emit(s.rowPointers[y]);
    } else {
        // A single buffer is reused for all rows, so a sink must finish with a row before Row
        // returns.
        s.rows.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(s.png, s.rows.data(), nullptr);
            emit(s.rows.data());
        }
    }
}

int32_t DecodePng(const uint8_t* d, size_t n, PictureRowSink& sink, const DecodeLimits& limits)
{
    PngState s;
    PngSource source{d, n, 0};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (s.png == nullptr) return kOutOfMemory;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        png_destroy_read_struct(&s.png, nullptr, nullptr);
        return kOutOfMemory;
    }
    // The vectors grow between libpng calls, not inside its callbacks, so the exception unwinds
    // C++ frames only. The state lives outside the try block and is still there for the clean-up.
    try {
        PngDecode(s, source, sink, limits);
    } catch (const std::bad_alloc&) {
        s.result = kOutOfMemory;
    }
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return s.result;
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegError {
    // Must remain the first member: libjpeg knows only the address of the manager, and
    // JpegErrorExit casts that address back to the whole structure.
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A file that ends early would be padded with grey by the decoder; treat it as the truncated
// file it is and stop at once.
void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Level -1 marks a warning. Other warnings and trace messages are dropped and decoding carries
    // on.
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
}

void JpegOutputMessage(j_common_ptr) {}

// Progressive files can carry thousands of tiny scans; no real picture needs that many.
void JpegProgress(j_common_ptr cinfo)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    // libjpeg calls this while it works through the scans; the 501st ends the decoding as corrupt.
    if (decompress->input_scan_number > 500) JpegErrorExit(cinfo);
}

struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegError error;
    std::vector<uint8_t> row;
    std::vector<uint8_t> grey;
    // Set once jpeg_create_decompress has returned. If that call itself jumps out, DecodeJpeg must
    // not destroy the object.
    bool created = false;
    int32_t result = 0;
};

void JpegDecode(JpegState& s, const uint8_t* d, size_t n, PictureRowSink& sink,
                const DecodeLimits& limits)
{
    if (setjmp(s.error.jump)) {
        if (s.result == 0) s.result = kCorrupt;
        return;
    }
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    // Has to follow jpeg_create_decompress, which clears the structure apart from the error
    // manager and client data. The memory manager used on the next line also exists only from then
    // on.
    s.cinfo.progress = &s.error.progress;
    s.cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&s.cinfo, d, static_cast<unsigned long>(n));
    // TRUE makes a file that holds only tables, without an image, an error.
    jpeg_read_header(&s.cinfo, TRUE);
    if (TooLarge(s.cinfo.image_width, s.cinfo.image_height, limits)) {
        s.result = kOutOfMemory;
        return;
    }
    // The output colour space must be chosen between reading the header and starting
    // decompression. libjpeg converts YCCK to CMYK but not CMYK to RGB, so four-component pictures
    // are finished by hand in the row loop.
    const J_COLOR_SPACE space = s.cinfo.jpeg_color_space;
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    if (space == JCS_GRAYSCALE)
        s.cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cmyk)
        s.cinfo.out_color_space = JCS_CMYK;
    else
        s.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&s.cinfo);
    PictureInfo info;
    info.width = static_cast<int32_t>(s.cinfo.output_width);
    info.height = static_cast<int32_t>(s.cinfo.output_height);
    if ((s.result = sink.Begin(info)) != 0) return;
    const int components = s.cinfo.output_components;
    s.row.resize(size_t(info.width) * components);
    s.grey.resize(info.width);
    // Adobe writes CMYK inverted (0 = full ink).
    const bool inverted = s.cinfo.saw_Adobe_marker;
    const GreyTables& t = Tables();
    // jpeg_read_scanlines advances output_scanline itself, so the loop needs no counter.
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        JSAMPROW rows[1] = {s.row.data()};
        if (jpeg_read_scanlines(&s.cinfo, rows, 1) != 1) {
            s.result = kCorrupt;
            return;
        }
        if (components == 1) {
            GreyRowOfGrey(s.row.data(), info.width, s.grey.data());
        } else if (cmyk) {
            for (int32_t x = 0; x < info.width; ++x) {
                const uint8_t* p = &s.row[size_t(x) * 4];
                int c = p[0], m = p[1], y = p[2], k = p[3];
                // Brings both conventions to 255 = no ink, so that the products below act as light
                // values.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // Black scales each component: stored c = 55 and k = 55 in a file without the
                // Adobe marker become 200 each, and 200 x 200 / 255 gives 156.
                s.grey[x] = Grey(t, uint8_t(c * k / 255), uint8_t(m * k / 255), uint8_t(y * k / 255));
            }
        } else {
            GreyRow(s.row.data(), info.width, 3, 0, 1, 2, s.grey.data());
        }
        sink.Row(s.grey.data());
    }
}

int32_t DecodeJpeg(const uint8_t* d, size_t n, PictureRowSink& sink, const DecodeLimits& limits)
{
    JpegState s;
    std::memset(&s.cinfo, 0, sizeof s.cinfo);
    std::memset(&s.error, 0, sizeof s.error);
    // Fills in all default handlers, so the three replacements must come after it. The defaults
    // would end the process on an error and print messages.
    s.cinfo.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = JpegErrorExit;
    s.error.manager.emit_message = JpegEmitMessage;
    s.error.manager.output_message = JpegOutputMessage;
    s.error.progress.progress_monitor = JpegProgress;
    try {
        JpegDecode(s, d, n, sink, limits);
    } catch (const std::bad_alloc&) {
        s.result = kOutOfMemory;
    }
    if (s.created) jpeg_destroy_decompress(&s.cinfo);
    return s.result;
}

// ---- GIF ------------------------------------------------------------------------------------

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    // Near the end of the data this returns fewer bytes than asked for, which giflib treats as a
    // read error.
    size_t count = std::min(size_t(length), source->size - source->position);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// The first image of the file on its logical screen, outside the image the background colour.
int32_t GifDecodeFirstImage(GifFileType* gif, PictureRowSink& sink, const DecodeLimits& limits)
{
    // Walks the records until the first image and returns from inside the loop; later images are
    // never read.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return kCorrupt;
        if (type == TERMINATE_RECORD_TYPE) return kCorrupt;  // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) return kCorrupt;
            // The sub-blocks of an extension must be read to the end before the next record can
            // be. Their content is ignored, transparency included, so a transparent index is drawn
            // in its palette colour.
            while (extension != nullptr) {
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) return kCorrupt;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return kCorrupt;
        const GifImageDesc& desc = gif->Image;
        // The image's own colour map takes precedence over the one shared by the file.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || desc.Width <= 0 || desc.Height <= 0) return kCorrupt;
        int64_t width = gif->SWidth, height = gif->SHeight;
        int64_t left = desc.Left, top = desc.Top;
        // Without a usable logical screen, the image itself becomes the screen, placed at its
        // origin.
        if (width <= 0 || height <= 0) {
            width = desc.Width;
            height = desc.Height;
            left = top = 0;
        }
        // Screen and image sizes are independent, and either can be the larger: the raster follows
        // the image, the output the screen. Both are therefore checked before the raster is
        // allocated.
        if (TooLarge(uint64_t(width), uint64_t(height), limits) ||
            TooLarge(uint64_t(desc.Width), uint64_t(desc.Height), limits)) {
            return kOutOfMemory;
        }
        std::vector<uint8_t> raster(size_t(desc.Width) * size_t(desc.Height));
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9; each is written straight to its final place.
            static const int kStart[4] = {0, 4, 2, 1};
            static const int kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
                    if (DGifGetLine(gif, &raster[size_t(y) * desc.Width], desc.Width) == GIF_ERROR)
                        return kCorrupt;
                }
            }
        } else {
            for (int y = 0; y < desc.Height; ++y) {
                if (DGifGetLine(gif, &raster[size_t(y) * desc.Width], desc.Width) == GIF_ERROR)
                    return kCorrupt;
            }
        }
        const GreyTables& t = Tables();
        // One entry for each value an index byte can take, so the pixel loop needs no range check.
        // Indexes beyond the colour map become black.
        uint8_t greyOf[256];
        for (int i = 0; i < 256; ++i) {
            if (i < map->ColorCount) {
                const GifColorType& c = map->Colors[i];
                greyOf[i] = Grey(t, c.Red, c.Green, c.Blue);
            } else {
                greyOf[i] = 0;
            }
        }
        uint8_t background = 0;
        // The background index refers to the shared colour map only. If that is absent or too
        // short, the background stays black.
        if (gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
            const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
            background = Grey(t, c.Red, c.Green, c.Blue);
        }
        PictureInfo info;
        info.width = static_cast<int32_t>(width);
        info.height = static_cast<int32_t>(height);
        // Begin is called only after the whole image has been read, so a truncated GIF fails
        // before the sink sees anything.
        if (int32_t result = sink.Begin(info); result != 0) return result;
        std::vector<uint8_t> grey(static_cast<size_t>(width));
        for (int64_t y = 0; y < height; ++y) {
            std::fill(grey.begin(), grey.end(), background);
            const int64_t imageRow = y - top;
            if (imageRow >= 0 && imageRow < desc.Height) {
                const uint8_t* source = &raster[size_t(imageRow) * desc.Width];
                // Clips the image to the screen. With left = 2, an image width of 5 and a screen
                // width of 6, x runs from 2 to 5 and takes source pixels 0 to 3.
                for (int64_t x = std::max<int64_t>(left, 0); x < std::min<int64_t>(left + desc.Width, width); ++x) {
                    grey[x] = greyOf[source[x - left]];
                }
            }
            sink.Row(grey.data());
        }
        return 0;
    }
}

int32_t DecodeGif(const uint8_t* d, size_t n, PictureRowSink& sink, const DecodeLimits& limits)
{
    GifSource source{d, n, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (gif == nullptr) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? kOutOfMemory : kCorrupt;
    int32_t result;
    try {
        result = GifDecodeFirstImage(gif, sink, limits);
    } catch (const std::bad_alloc&) {
        result = kOutOfMemory;
    }
    // Reached after success, failure and a caught exception alike, so the giflib handle is
    // released on each of these paths.
    DGifCloseFile(gif, &error);
    return result;
}

// ---- TIFF -----------------------------------------------------------------------------------

struct TiffSource {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

tmsize_t TiffRead(thandle_t handle, void* out, tmsize_t length)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0 || source->position >= source->size) return 0;
    uint64_t count = std::min<uint64_t>(uint64_t(length), source->size - source->position);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    uint64_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size
                                                                               : 0;
    // The arithmetic is unsigned 64-bit, so a backward move passed as a wrapped offset still gives
    // the right position.
    source->position = base + offset;  // reads past the end simply return nothing
    return source->position;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Returning 0 says that no mapping is available, so libtiff uses TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// The nonzero return tells libtiff that the message is handled, which keeps its global handlers
// from printing.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

int32_t TiffDecodeOpen(TIFF* tif, PictureRowSink& sink, const DecodeLimits& limits)
{
    uint32_t width = 0, height = 0;
    // The upper bounds matter because PictureInfo receives the sizes as signed 32-bit numbers.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return kCorrupt;
    }
    if (TooLarge(width, height, limits)) return kOutOfMemory;
    uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0xFFFF;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    // Photometric has no default value, so its presence is remembered. Without it the picture
    // cannot take the one-bit path.
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    // Rows are stored from the top or from the bottom; any other orientation (mirrored or
    // turned) goes through the colour path, which puts the picture upright.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT;
    // Only untiled single-sample pictures can be read as packed scanlines here; all others go
    // through libtiff's RGBA conversion below.
    const bool bilevel = hasPhotometric && bitsPerSample == 1 && samplesPerPixel == 1 &&
                         !TIFFIsTiled(tif) && (orientation == ORIENTATION_TOPLEFT || bottomUp) &&
                         (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                          photometric == PHOTOMETRIC_PALETTE);
    PictureInfo info;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    if (bilevel) {
        info.oneBit = true;
        if (photometric == PHOTOMETRIC_MINISBLACK) {
            info.entry1White = true;
        } else if (photometric == PHOTOMETRIC_PALETTE) {
            uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || blue == nullptr) return kCorrupt;
            // TIFF colour maps hold 16-bit components, so the high byte is compared. As in the BMP
            // and PNG decoders, only blue of entry 1 decides.
            info.entry1White = (blue[1] >> 8) == 255;
        }
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        // The sink reads (width + 7) / 8 bytes per row; a shorter scanline would make it read
        // beyond the buffer.
        if (lineSize < (tmsize_t(width) + 7) / 8) return kCorrupt;
        // Scanlines of compressed strips can only be read in their stored order, so a picture
        // stored from the bottom is read whole and handed on from its top row.
        std::vector<uint8_t> lines(static_cast<size_t>(lineSize) * (bottomUp ? height : 1));
        if (int32_t result = sink.Begin(info); result != 0) return result;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* line = lines.data() + (bottomUp ? size_t(y) * size_t(lineSize) : 0);
            if (TIFFReadScanline(tif, line, y, 0) < 0) return kCorrupt;
            if (!bottomUp) sink.Row(line);
        }
        for (uint32_t y = bottomUp ? height : 0; y > 0; --y) sink.Row(lines.data() + size_t(y - 1) * size_t(lineSize));
        return 0;
    }
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return kCorrupt;
    std::vector<uint32_t> raster(size_t(width) * height);
    // Asks for row 0 at the top, the order the sink expects; the plain TIFFReadRGBAImage would put
    // the origin at the bottom left.
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) return kCorrupt;
    if (int32_t result = sink.Begin(info); result != 0) return result;
    std::vector<uint8_t> grey(width);
    const GreyTables& t = Tables();
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = &raster[size_t(y) * width];
        for (uint32_t x = 0; x < width; ++x) {
            // The macros unpack red, green and blue from libtiff's 32-bit pixel on any byte order.
            // Alpha is ignored.
            grey[x] = Grey(t, uint8_t(TIFFGetR(row[x])), uint8_t(TIFFGetG(row[x])), uint8_t(TIFFGetB(row[x])));
        }
        sink.Row(grey.data());
    }
    return 0;
}

int32_t DecodeTiff(const uint8_t* d, size_t n, PictureRowSink& sink, const DecodeLimits& limits)
{
    TiffSource source{d, n, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return kOutOfMemory;
    // Caps each single allocation made inside libtiff at 256 MiB. The raster and line buffers
    // above are not covered; the pixel limit governs those.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 * 1024 * 1024);
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    // Mode "r" opens for reading and "m" turns memory mapping off. The options are needed only
    // during this call, so they are freed before the result is tested.
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                  TiffSize, TiffMap, TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return kCorrupt;
    int32_t result;
    try {
        result = TiffDecodeOpen(tif, sink, limits);
    } catch (const std::bad_alloc&) {
        result = kOutOfMemory;
    }
    TIFFClose(tif);
    return result;
}

}  // namespace

// Gives callers outside the decoders the same weights and truncation as decoded pixels.
uint8_t GreyOf(uint8_t red, uint8_t green, uint8_t blue)
{
    return Grey(Tables(), red, green, blue);
}

int32_t DecodePictureMemory(const uint8_t* data, size_t size, PictureRowSink& sink,
                            const DecodeLimits& limits)
{
    // Four bytes are the longest signature compared below, so those tests need no length checks.
    if (data == nullptr || size < 4) return kCorrupt;
    // The decoders catch their own allocation failures; this is the last line for any other,
    // as nothing may unwind into the C exports.
    try {
        // The content alone selects the decoder; a file name plays no part. "GIF8" covers both
        // GIF87a and GIF89a, and the two TIFF marks stand for the two byte orders, with the rest
        // of the header left to libtiff.
        if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, sink, limits);
        if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return DecodePng(data, size, sink, limits);
        if (data[0] == 0xFF && data[1] == 0xD8) return DecodeJpeg(data, size, sink, limits);
        if (std::memcmp(data, "GIF8", 4) == 0) return DecodeGif(data, size, sink, limits);
        if ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')) return DecodeTiff(data, size, sink, limits);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kCorrupt;
}

int32_t DecodePictureFile(const char* path, PictureRowSink& sink, const DecodeLimits& limits)
{
    if (path == nullptr) return EINVAL;
    FILE* file = std::fopen(path, "rb");
    // EIO stands in when errno is unset, as returning 0 would look like success.
    if (file == nullptr) return errno != 0 ? errno : EIO;
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) {
        // Saved first because fclose may change errno.
        int error = errno;
        std::fclose(file);
        return error;
    }
    // On Linux, opening a directory for reading succeeds and only the read fails, so this case is
    // reported here with its own code.
    if (S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return EISDIR;
    }
    if (uint64_t(status.st_size) > limits.maxFileBytes) {
        std::fclose(file);
        return kOutOfMemory;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(status.st_size));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return kOutOfMemory;
    }
    // An empty vector may have a null data pointer, so the read is skipped. DecodePictureMemory
    // then answers with kCorrupt.
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag belongs to the stream and has to be read before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return EIO;
    // If the file shrank after fstat, only the bytes actually read are decoded; bytes added since
    // then are not read at all.
    bytes.resize(got);
    return DecodePictureMemory(bytes.data(), bytes.size(), sink, limits);
}

}  // namespace rendek
