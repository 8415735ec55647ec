// Pieces more than one language uses: lines, BMP pictures, text placement, barcode names.
#include <zint.h>

#include <algorithm>
#include <cstring>

#include "internal.h"

namespace labelrender {

// Returns a view into text, not a copy, and moves pos past the line feed. For "A\r\nB" the first
// call gives "A" and sets pos to 3. At the end pos equals the size of text, which ends the
// callers' loops; a last line without a line feed is still returned.
std::string_view NextLine(std::string_view text, size_t& pos)
{
    const size_t start = std::min(pos, text.size());
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    pos = end < text.size() ? end + 1 : end;
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

namespace {

// Reads from the highest byte down, so the bytes 36 00 00 00 (hex) give 54. There is no bounds
// check: the caller must know that the bytes exist, and length may be at most 4 to fit the result.
uint32_t Little(std::string_view bytes, size_t at, int length)
{
    uint32_t value = 0;
    for (int k = length - 1; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(k)]);
    return value;
}

}  // namespace

// Takes uncompressed pictures of 1, 4, 8, 24 or 32 bits and turns them to black and white by
// brightness. All checks come before out is reset, so a refusal leaves out unchanged and puts the
// cause in why.
bool DecodeBmp(std::string_view bytes, Canvas& out, std::string& why)
{
    // 54 bytes are the file header of 14 and the usual info header of 40, which covers all the
    // fixed offsets read below.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        why = "not a BMP picture";
        return false;
    }
    const uint32_t dataOffset = Little(bytes, 10, 4);
    const uint32_t headerSize = Little(bytes, 14, 4);
    const int32_t width = int32_t(Little(bytes, 18, 4));
    int32_t height = int32_t(Little(bytes, 22, 4));
    const int bits = int(Little(bytes, 28, 2));
    const uint32_t compression = Little(bytes, 30, 4);
    // A negative height in a BMP means that the rows are stored from the top down; otherwise the
    // bottom row comes first.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // The sides are limited before the stride is worked out from them, and the area is multiplied
    // in 64 bits so that it cannot overflow.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxArea ||
        compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        why = "BMP picture of an unsupported kind (" + std::to_string(bits) + " bits, compression " +
              std::to_string(compression) + ")";
        return false;
    }
    // BMP rows are padded to a multiple of 4 bytes: 10 dots take 4 bytes at 1 bit and 32 bytes at
    // 24 bits.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    // dataOffset is tested first because the unsigned subtraction after it would wrap round for an
    // offset past the end.
    if (dataOffset > bytes.size() || stride * size_t(height) > bytes.size() - dataOffset) {
        why = "BMP picture cut short";
        return false;
    }
    // Palette entries as brightness.
    std::vector<int> palette;
    if (bits <= 8) {
        // The palette follows the file header and an info header of the size the file states. An
        // entry takes 4 bytes: blue, green, red and one that is not used.
        const size_t paletteAt = 14 + size_t(headerSize);
        const size_t entries = size_t(1) << bits;
        for (size_t k = 0; k < entries; ++k) {
            const size_t at = paletteAt + 4 * k;
            if (at + 3 > bytes.size()) {
                // Entries missing from the file are filled in, the first as black and the others
                // as white. The palette so has an entry for every index the pixel bits can form.
                palette.push_back(k == 0 ? 0 : 255);
                continue;
            }
            const auto b = static_cast<unsigned char>(bytes[at]), g = static_cast<unsigned char>(bytes[at + 1]),
                       r = static_cast<unsigned char>(bytes[at + 2]);
            // The weights add up to 100, so the result stays within 0 to 255. Pure red gives 76
            // and prints black; pure green gives 150 and stays white.
            palette.push_back((r * 30 + g * 59 + b * 11) / 100);
        }
    }
    out.reset(width, height);
    for (int32_t y = 0; y < height; ++y) {
        // The rows are turned over here when the file starts with the bottom one, so y counts from
        // the top of the canvas either way.
        const size_t row = dataOffset + size_t(topDown ? y : height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            int brightness = 0;
            if (bits <= 8) {
                const size_t bit = size_t(x) * size_t(bits);
                const unsigned char byte = static_cast<unsigned char>(bytes[row + bit / 8]);
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 is the high half
                // of byte 1 (shift 4) and pixel 3 the low half (shift 0).
                const int index = (byte >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
                brightness = palette[size_t(index)];
            } else {
                const size_t at = row + size_t(x) * size_t(bits / 8);
                brightness = (static_cast<unsigned char>(bytes[at + 2]) * 30 + static_cast<unsigned char>(bytes[at + 1]) * 59 +
                              static_cast<unsigned char>(bytes[at]) * 11) /
                             100;
            }
            if (brightness < 128) out.plot(x, y, Ink::Black);
        }
    }
    return true;
}

// The text is drawn on a canvas of its own first, so that Place can turn it as one piece. If
// DrawText refuses, the cause is listed under command and the job goes on.
void PutText(Job& job, Canvas& canvas, const std::u32string& text, const Font& font, int64_t x, int64_t y, Turn turn,
             Anchor anchor, Ink ink, std::string_view command, size_t offset)
{
    if (text.empty()) return;
    Canvas piece;
    std::string why;
    if (!DrawText(text, font, piece, why)) return job.notDrawn(std::string(command), offset, why);
    Place(canvas, piece, x, y, turn, anchor, ink);
}

// Returns 0 for an unknown name and then leaves options untouched, so callers must test for 0
// before they encode. The name matches in any case but must be complete.
int SymbologyByName(std::string_view given, bool& twoWidths, SymbolOptions& options)
{
    const std::string name = Upper(given);
    twoWidths = false;
    struct Entry {
        const char* name;
        int symbology;
        bool twoWidths;
        int option2;
    };
    // twoWidths marks the codes for which PutLinear keeps the wide bar width. Names may share a
    // symbology: "39" and "39C" differ only in option2, and for "EAN8" and "EAN13" zint goes by
    // the number of digits.
    static const Entry kEntries[] = {
        {"128", BARCODE_CODE128, false, 0},
        {"128M", BARCODE_CODE128, false, 0},
        {"128A", BARCODE_CODE128, false, 0},
        {"128B", BARCODE_CODE128B, false, 0},
        {"128C", BARCODE_CODE128, false, 0},
        {"EAN128", BARCODE_GS1_128, false, 0},
        {"UCCEAN128", BARCODE_GS1_128, false, 0},
        {"39", BARCODE_CODE39, true, 0},
        {"39C", BARCODE_CODE39, true, 1},
        {"39S", BARCODE_CODE39, true, 0},
        {"F39", BARCODE_EXCODE39, true, 0},
        {"F39C", BARCODE_EXCODE39, true, 1},
        {"93", BARCODE_CODE93, false, 0},
        {"EAN13", BARCODE_EANX, false, 0},
        {"EAN8", BARCODE_EANX, false, 0},
        {"UPCA", BARCODE_UPCA, false, 0},
        {"UPC", BARCODE_UPCA, false, 0},
        {"UPCE", BARCODE_UPCE, false, 0},
        {"CODA", BARCODE_CODABAR, true, 0},
        {"CODABAR", BARCODE_CODABAR, true, 0},
        {"NW7", BARCODE_CODABAR, true, 0},
        {"25", BARCODE_C25INTER, true, 0},
        {"ITF", BARCODE_C25INTER, true, 0},
        {"I2OF5", BARCODE_C25INTER, true, 0},
        {"ITF14", BARCODE_ITF14, true, 0},
        {"25C", BARCODE_C25INTER, true, 1},
        {"I2OF5C", BARCODE_C25INTER, true, 1},
        {"MSI", BARCODE_MSI_PLESSEY, false, 0},
        {"PLESSEY", BARCODE_PLESSEY, false, 0},
        {"POST", BARCODE_POSTNET, false, 0},
        {"POSTNET", BARCODE_POSTNET, false, 0},
        {"INDUST2OF5", BARCODE_C25IND, true, 0},
        {"LOGMARS", BARCODE_LOGMARS, true, 0},
        {"FIM", BARCODE_FIM, false, 0},
    };
    for (const Entry& entry : kEntries)
        if (name == entry.name) {
            twoWidths = entry.twoWidths;
            options.option2 = entry.option2;
            options.gs1 = entry.symbology == BARCODE_GS1_128;
            return entry.symbology;
        }
    return 0;
}

}  // namespace labelrender

namespace labelrender {

// Encodes, draws and places in that order; a failure in the first two is listed in notDrawn and
// does not stop the job. style is a copy, so the change to its wide bars does not reach the
// caller.
void PutLinear(Job& job, Canvas& canvas, int symbology, bool twoWidths, const SymbolOptions& options,
               std::string_view data, LinearStyle style, int64_t x, int64_t y, Turn turn, Anchor anchor,
               std::string_view command, size_t offset)
{
    std::string text(data);
    if (symbology == BARCODE_CODABAR && !text.empty()) {
        const auto isStop = [](char c) { return std::strchr("ABCDabcd", c) != nullptr; };
        // Codabar data needs a start and a stop letter, and missing ones are added: "1234" becomes
        // "A1234B". A lone "A" counts as the start, so it still gets its "B".
        if (!isStop(text.front())) text.insert(text.begin(), 'A');
        if (text.size() < 2 || !isStop(text.back())) text.push_back('B');
    }
    const Symbol symbol = Encode(symbology, text, options);
    if (!symbol.error.empty()) return job.notDrawn(std::string(command), offset, "barcode not encoded: " + symbol.error);
    if (!twoWidths) style.wide = 0;
    const Canvas piece = DrawLinear(symbol, style);
    // An empty piece is how DrawLinear says that the picture would be too large.
    if (piece.width() == 0) return job.notDrawn(std::string(command), offset, "barcode too large");
    Place(canvas, piece, x, y, turn, anchor, Ink::Black);
}

// Works like PutLinear, but with module width and height apart, which lets PDF417 rows be taller
// than a module is wide. The data goes to the encoder unchanged.
void PutMatrix(Job& job, Canvas& canvas, int symbology, const SymbolOptions& options, std::string_view data,
               int moduleWidth, int moduleHeight, int64_t x, int64_t y, Turn turn, Anchor anchor,
               std::string_view command, size_t offset)
{
    const Symbol symbol = Encode(symbology, data, options);
    if (!symbol.error.empty()) return job.notDrawn(std::string(command), offset, "barcode not encoded: " + symbol.error);
    const Canvas piece = DrawMatrix(symbol, moduleWidth, moduleHeight);
    if (piece.width() == 0) return job.notDrawn(std::string(command), offset, "barcode too large");
    Place(canvas, piece, x, y, turn, anchor, Ink::Black);
}

}  // namespace labelrender
