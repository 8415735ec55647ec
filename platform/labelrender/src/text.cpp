// Text: Debian's fonts through FreeType, rendered one bit per dot and sized to the printer's
// character cells; byte texts decoded through iconv.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "internal.h"

namespace labelrender {
namespace {

// Decodes byte texts into characters and draws characters as single dots in a printer cell. Decode
// stands alone; TextWidth and DrawText both step through Advance, which picks a face with FaceFor
// and fetches the glyph with LoadGlyph, so measured and drawn widths follow the same rule. They
// share one Fonts object holding the opened faces and finished glyphs. The two public functions
// take its lock, and the helpers expect it to be held.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

// A glyph as drawn: its bits (one byte per dot), placement and advance, all in dots.
struct Glyph {
    // top counts upward from the baseline to the first row, so drawing subtracts it; left counts
    // from the pen.
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    // Row after row, width * rows entries, 1 for a black dot.
    std::vector<uint8_t> dots;
};

// FreeType faces are not thread-safe: one lock for the faces and the glyph cache.
struct Fonts {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::array<FT_Face, 4> faces{};
    // Set before the first attempt, so a missing font file is not opened again for each character.
    std::array<bool, 4> tried{};
    // Keyed by face, cell width, cell height and character. Spacing, bold and underline are left
    // out because they are applied while drawing.
    std::map<std::tuple<int, int, int, char32_t>, Glyph> cache;

    FT_Face face(Face which)
    {
        // The number of the Face value indexes kFontFiles, faces and tried alike, so the three
        // must keep the same order.
        const int k = int(which);
        if (!tried[k]) {
            tried[k] = true;
            if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
            if (library != nullptr && FT_New_Face(library, kFontFiles[k], 0, &faces[k]) != 0) faces[k] = nullptr;
        }
        return faces[k];
    }
};

Fonts& TheFonts()
{
    // Created on the first call and kept until the program ends; C++ runs the initialiser once
    // even when several threads arrive together.
    static Fonts fonts;
    return fonts;
}

// Pixel sizes that make the face's characters fill a cell: the line height (ascender to
// descender) becomes the cell height; a mono face's advance becomes the cell width.
void SizeFace(FT_Face face, const Font& font, bool mono)
{
    // Face metrics are in font units and the descender is normally negative, so subtracting it
    // adds the part below the baseline. With em 1000, ascender 900 and descender -200 the line
    // height is 1.1, and a 24-dot cell needs 24 / 1.1 = 22 pixels.
    const double em = face->units_per_EM;
    const double lineHeight = double(face->ascender - face->descender) / em;
    const int pixelHeight = std::max(1, int(std::lround(font.height / lineHeight)));
    // Equal width and height keep the face's natural shape. A fallback face inside a mono font
    // stays that way.
    int pixelWidth = pixelHeight;
    if (mono) {
        // DejaVu Sans Mono advances 0.602 em.
        const double advance = face->max_advance_width / em;
        // A 12-dot cell gives 12 / 0.602 = 19.9, so 20 pixels of em width.
        pixelWidth = std::max(1, int(std::lround(font.width / advance)));
    } else if (font.proportional && font.width > 0 && font.height > 0) {
        // Stretches by the ratio of the font's width to its height: 20 by 40 draws letters at half
        // their natural width.
        pixelWidth = std::max(1, int(std::lround(double(pixelHeight) * font.width / font.height)));
    }
    // The size is a setting of the shared face, so it must be set again before each glyph is
    // loaded.
    FT_Set_Pixel_Sizes(face, FT_UInt(std::min(pixelWidth, 4000)), FT_UInt(std::min(pixelHeight, 4000)));
}

// Returns null when the face cannot be opened. A character that fails to load is stored as an
// empty glyph and not tried again while it stays cached. The pointer leads into the cache and may
// die at the next call that empties it, so use it before loading another glyph.
const Glyph* LoadGlyph(Fonts& fonts, Face which, const Font& font, char32_t c)
{
    const auto key = std::make_tuple(int(which), font.width, font.height, c);
    if (auto found = fonts.cache.find(key); found != fonts.cache.end()) return &found->second;
    FT_Face face = fonts.face(which);
    if (face == nullptr) return nullptr;
    SizeFace(face, font, which == Face::Mono);
    Glyph glyph;
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        // This bitmap belongs to the face and is overwritten by the next load, which is why the
        // dots are copied.
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        // FreeType counts advances in 64ths of a pixel: 1184 >> 6 is 18.
        glyph.advance = int(face->glyph->advance.x >> 6);
        glyph.dots.resize(size_t(glyph.width) * size_t(glyph.rows));
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x) {
                // Rows are pitch bytes apart, which can be more than the width needs. In one-bit
                // bitmaps the highest bit is the leftmost dot.
                const uint8_t* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
                glyph.dots[size_t(y) * size_t(glyph.width) + size_t(x)] =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            }
    }
    // A small cache: label text repeats few characters in few sizes.
    if (fonts.cache.size() > 20000) fonts.cache.clear();
    // The insert comes after the clearing, so the returned pointer is to an entry that still
    // exists.
    return &fonts.cache.emplace(key, std::move(glyph)).first->second;
}

// The face that has the character: the font's own, else the CJK face.
Face FaceFor(Fonts& fonts, Face wanted, char32_t c)
{
    FT_Face face = fonts.face(wanted);
    if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(c)) != 0) return wanted;
    FT_Face cjk = fonts.face(Face::Cjk);
    if (cjk != nullptr && FT_Get_Char_Index(cjk, FT_ULong(c)) != 0) return Face::Cjk;
    // Neither face has the character, so the wanted face draws its own missing-character sign.
    return wanted;
}

// Ranges of characters that take two cells. U+4E2D lies in 2E80 to A4CF and is wide; half-width
// katakana such as U+FF71 lie past FF60 and take one cell.
bool IsWide(char32_t c) { return c >= 0x1100 && (c <= 0x115F || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000); }

// The advance of one character: the cell (double for wide CJK characters) in mono fonts.
int Advance(Fonts& fonts, const Font& font, char32_t c, Face* used, const Glyph** glyph)
{
    const Face face = FaceFor(fonts, font.face, c);
    const Glyph* g = LoadGlyph(fonts, face, font, c);
    // Both outputs are optional: measuring passes null, drawing needs them.
    if (used) *used = face;
    if (glyph) *glyph = g;
    int advance = 0;
    // With a 12-dot cell and spacing 2, a Latin letter advances 14 dots and a wide character 26,
    // whatever the glyph itself measures.
    if (!font.proportional)
        advance = font.width * (IsWide(c) ? 2 : 1);
    else
        advance = g ? g->advance : font.width;
    // Bold thickens the strokes; in a mono font the cell stays, as on the printer.
    return advance + font.spacing + (font.proportional ? font.bold : 0);
}

}  // namespace

// Takes the lock itself, and std::mutex must not be locked twice by one thread. DrawText therefore
// repeats this sum instead of calling here.
int TextWidth(const std::u32string& text, const Font& font)
{
    Fonts& fonts = TheFonts();
    std::lock_guard lock(fonts.mutex);
    int64_t width = 0;
    for (char32_t c : text) width += Advance(fonts, font, c, nullptr, nullptr);
    return int(std::min<int64_t>(width, kMaxSide));
}

bool DrawText(const std::u32string& text, const Font& given, Canvas& out, std::string& why)
{
    Font font = given;
    font.width = std::clamp(font.width, 1, 4000);
    font.height = std::clamp(font.height, 1, 4000);
    Fonts& fonts = TheFonts();
    std::lock_guard lock(fonts.mutex);
    // The font's own face must open even if all the characters come from the CJK face, because the
    // baseline is taken from its metrics.
    FT_Face face = fonts.face(font.face);
    if (face == nullptr) {
        why = std::string("font file missing: ") + kFontFiles[int(font.face)];
        return false;
    }
    int64_t width = 0;
    for (char32_t c : text) width += Advance(fonts, font, c, nullptr, nullptr);
    width = std::min<int64_t>(width, kMaxSide);
    // Checked before the canvas is sized, so on failure out is left as it was.
    if (width * font.height > kMaxArea) {
        why = "text too large";
        return false;
    }
    out.reset(int(width), font.height);
    // The baseline sits where the line height puts the face's ascender.
    const double em = face->units_per_EM;
    // With ascender 900, descender -200 and a height of 24 this is 24 * 900 / 1100 = 19.6, so row
    // 20.
    const int baseline = int(std::lround(font.height * double(face->ascender) / double(face->ascender - face->descender)));
    int pen = 0;
    for (char32_t c : text) {
        Face used = font.face;
        const Glyph* glyph = nullptr;
        const int advance = Advance(fonts, font, c, &used, &glyph);
        if (glyph != nullptr) {
            // A proportional glyph is centred in a mono cell when it comes from another face.
            int left = glyph->left;
            // A glyph advancing 20 dots in a 24-dot cell starts 2 dots in; one wider than its cell
            // starts at 0.
            if (!font.proportional && used != font.face) left = std::max(0, (advance - font.spacing - glyph->advance) / 2);
            // Bold repeats each dot to the right: with bold 2, a dot at column 10 also fills 11
            // and 12.
            for (int y = 0; y < glyph->rows; ++y)
                for (int x = 0; x < glyph->width; ++x)
                    if (glyph->dots[size_t(y) * size_t(glyph->width) + size_t(x)])
                        for (int b = 0; b <= font.bold; ++b) out.plot(pen + left + x + b, baseline - glyph->top + y, Ink::Black);
        }
        pen += advance;
        if (pen >= kMaxSide) break;
    }
    (void)em;
    // At height 24 with the baseline on row 20, the line starts at row 22 and is 1 dot thick. The
    // outer min keeps its first row inside the canvas.
    if (font.underline) out.fill(0, std::min(font.height - 1, baseline + std::max(1, font.height / 12)), width, std::max(1, font.height / 16), Ink::Black);
    return true;
}

// Tries decoders from strict to lenient. "auto" tries UTF-8, then GB18030 if cjk is set; a named
// charset is tried alone. What fails goes to CP1252 and last to Latin-1, so a text always comes
// back. "latin1" goes straight to the last step.
std::u32string Decode(std::string_view bytes, const std::string& charset, bool cjk)
{
    auto utf8 = [](std::string_view in, std::u32string& out) {
        out.clear();
        for (size_t k = 0; k < in.size();) {
            const unsigned char c = static_cast<unsigned char>(in[k]);
            // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a
            // character.
            int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1
                                   : (c & 0xF0) == 0xE0   ? 2
                                   : (c & 0xF8) == 0xF0   ? 3
                                                          : -1;
            // Refuses a sequence cut off by the end of the text; for a single byte the length test
            // cannot fail.
            if (extra < 0 || k + size_t(extra) >= in.size() + (extra == 0 ? 1 : 0)) return false;
            // The shifted mask keeps the lead byte's payload bits. E4 B8 AD starts as 4, becomes
            // 0x138 and ends as 0x4E2D.
            char32_t value = extra == 0 ? c : c & (0x3F >> extra);
            for (int n = 1; n <= extra; ++n) {
                const unsigned char next = static_cast<unsigned char>(in[k + size_t(n)]);
                if ((next & 0xC0) != 0x80) return false;
                value = (value << 6) | (next & 0x3F);
            }
            // Refuses characters written with more bytes than they need and values past the end of
            // Unicode.
            if ((extra == 1 && value < 0x80) || (extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF))) return false;
            out += value;
            k += size_t(extra) + 1;
        }
        return true;
    };
    auto convert = [&](const char* from, std::u32string& out) {
        iconv_t cd = iconv_open("UTF-32LE", from);
        // A charset name that iconv does not know counts as a failed conversion, and the caller
        // moves on to the next decoder.
        if (cd == iconv_t(-1)) return false;
        std::string input(bytes);
        // Room for one 4-byte character per input byte plus 8 spare bytes. If that were too
        // little, iconv would report an error and convert would return false.
        std::vector<char> output(input.size() * 4 + 8);
        char* in = input.data();
        size_t inLeft = input.size();
        char* outPtr = output.data();
        size_t outLeft = output.size();
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        if (done == size_t(-1)) return false;
        out.clear();
        // Putting the bytes together by hand, highest first, makes the result independent of the
        // machine's byte order.
        for (const char* p = output.data(); p + 4 <= outPtr; p += 4) {
            uint32_t v = 0;
            for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(p[b]);
            out += char32_t(v);
        }
        return true;
    };
    std::u32string out;
    const std::string name = charset.empty() ? "auto" : charset;
    if (name == "utf-8" || name == "auto") {
        if (utf8(bytes, out)) return out;
        if (name == "auto" && cjk && convert("GB18030", out)) return out;
    } else if (name != "latin1" && convert(name.c_str(), out)) {
        return out;
    }
    // CP1252 leaves a few byte values undefined, so this step can fail too.
    if (name != "latin1" && convert("CP1252", out)) return out;
    // Latin-1 never fails.
    out.clear();
    for (char c : bytes) out += char32_t(static_cast<unsigned char>(c));
    return out;
}

}  // namespace labelrender
