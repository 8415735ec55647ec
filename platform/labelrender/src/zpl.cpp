// ZPL: formats between ^XA and ^XZ; fields placed by ^FO/^FT, text in the bitmap fonts and the
// scalable font 0, boxes, circles, graphic fields (hex, binary, compressed hex), barcodes.
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "internal.h"

namespace labelrender {
namespace {

// Settings that change no dot of the label.
constexpr std::string_view kSilent[] = {"MM", "MN", "MT", "PR", "MD", "JM", "SD", "PM", "XB", "PF", "JU", "JZ", "MF",
                                        "TA", "JA", "HS", "HI", "HM", "HB", "HD", "HQ", "WC", "JB", "JC", "JD", "JE",
                                        "JS", "JT", "KL", "KN", "KP", "MA", "MI", "MP", "MW", "NC", "NS", "SZ", "CC",
                                        "CT", "CD", "FX", "PH", "PP", "PS", "SP", "XG", "JL", "ML", "PW_"};

// One row of the table that fontOf searches by upper-cased name. The cell size is scaled from 203
// dpi to the job's resolution there, so the numbers stay resolution-free here.
struct BitmapFont {
    const char* name;
    int height, width;  // dots at 203 dpi, gap included
};
constexpr BitmapFont kBitmapFonts[] = {{"A", 9, 5}, {"B", 11, 7}, {"C", 18, 10}, {"D", 18, 10}, {"E", 28, 15}, {"F", 26, 13}, {"G", 60, 40}, {"H", 21, 13}, {"GS", 24, 24}, {"P", 20, 18}, {"Q", 28, 24}, {"R", 35, 31}, {"S", 40, 35}, {"T", 48, 42}, {"U", 59, 53}, {"V", 80, 71}};

// An unknown letter yields the fallback, so a bad orientation keeps the current default instead of
// failing the job. The cast is needed because toupper is undefined for negative char values.
Turn TurnOf(char c, Turn fallback)
{
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'N':
            return Turn::R0;
        case 'R':
            return Turn::R90;
        case 'I':
            return Turn::R180;
        case 'B':
            return Turn::R270;
        default:
            return fallback;
    }
}

// A font as requested by ^A or ^CF, resolved by fontOf when text is drawn. A height or width of 0
// means "not given". turnGiven tells an explicit N from a missing orientation, since both leave
// turn at R0.
struct FontChoice {
    std::string name = "0";
    Turn turn = Turn::R0;
    bool turnGiven = false;
    int64_t height = 0, width = 0;
};

// Interpreter for one job. Its state has three lifetimes: field state, cleared by resetField at
// ^FS and ^XA; label state (canvas, quantity), renewed at ^XA; and settings such as label size,
// home, default font, character set and ^BY values, which carry over from one label to the next.
// Commands mostly just store state; ^FD, ^GB, ^GC and ^GF draw with whatever is set at that
// moment.
class Zpl {
public:
    explicit Zpl(Job& job) : job_(job)
    {
        const Request& r = job.request();
        // Without a requested size the label is 4 by 6 inches, for example 812 by 1218 dots at 203
        // dpi. ^PW and ^LL can still replace it.
        width_ = r.widthMm > 0 ? job.mmToDots(r.widthMm) : 4 * job.dpi();
        length_ = r.heightMm > 0 ? job.mmToDots(r.heightMm) : 6 * job.dpi();
    }
    void run();

private:
    // Reads one numeric parameter. Empty text gives the fallback and succeeds; false means the
    // failure is already recorded in the job, so callers just return. The fallback is passed by
    // value, so a caller may pass the same variable as value and fallback to keep its current
    // setting.
    bool num(std::string_view text, int64_t& value, int64_t fallback, const std::string& command, size_t offset)
    {
        text = Trim(text);
        if (text.empty()) {
            value = fallback;
            return true;
        }
        double real = 0;
        if (ParseInt(text, value)) return true;
        if (ParseNumber(text, real)) {
            // Decimals are accepted and rounded, halves away from zero: "2.5" becomes 3.
            value = int64_t(std::lround(real));
            return true;
        }
        return job_.fail("^" + command + ": \"" + std::string(text) + "\" is not a number", offset);
    }
    // A parameter past the end of the list reads as empty, so left-out trailing parameters get the
    // same defaults as blank ones.
    std::string_view param(const std::vector<std::string_view>& p, size_t k) const { return k < p.size() ? Trim(p[k]) : std::string_view(); }
    // Makes the canvas at the first need rather than at ^XA, so that ^PW and ^LL inside the format
    // can still set its size. On false there is nothing to draw on and the caller must stop.
    bool ensure(size_t offset)
    {
        if (made_) return true;
        made_ = MakeCanvas(job_, canvas_, width_, length_, offset);
        return made_;
    }
    // Barcode defaults from ^BY and the default font are deliberately outside this reset, since
    // they apply to later fields too.
    void resetField()
    {
        fieldX_ = fieldY_ = 0, fieldTyped_ = false, baseline_ = false, reverse_ = false, block_ = false;
        barcode_.clear();
        fieldFont_.reset();
        hex_ = false;
    }
    Font fontOf(const FontChoice& choice, bool& ok, bool& cjk) const;
    void field(std::string_view data, size_t offset);
    void text(const std::u32string& chars, size_t offset);
    void drawBarcode(const std::string& data, size_t offset);
    bool graphicField(size_t& pos, std::string_view params, size_t offset);
    void emit(size_t offset);

    Job& job_;
    Canvas canvas_;
    // made_ tells whether canvas_ belongs to the current label; inFormat_ is true between ^XA and
    // ^XZ and gates both ^FD and printing.
    bool made_ = false, inFormat_ = false;
    int64_t width_, length_, homeX_ = 0, homeY_ = 0, shiftX_ = 0, shiftY_ = 0, quantity_ = 1;
    // A height and width of 0 select the plain cell of font A, unscaled by any multiple.
    FontChoice defaultFont_{"A", Turn::R0, false, 0, 0};
    // Empty until ^A is seen in the field; text() then falls back to defaultFont_ as it stands at
    // drawing time.
    std::optional<FontChoice> fieldFont_;
    Turn defaultTurn_ = Turn::R0;
    int64_t fieldX_ = 0, fieldY_ = 0;
    bool fieldTyped_ = false, baseline_ = false, reverse_ = false, labelReverse_ = false, inverted_ = false, hex_ = false;
    char hexIndicator_ = '_';
    bool block_ = false;
    int64_t blockWidth_ = 0, blockLines_ = 1, blockSpacing_ = 0;
    char blockJustify_ = 'L';
    // Set by ^BY and shared by the barcode commands, which use them as defaults when their own
    // parameters are left out.
    int64_t moduleWidth_ = 2, barHeight_ = 10;
    double ratio_ = 3.0;
    std::string barcode_;  // the pending barcode command with its parameters
    // Owns the characters that barcodeParams_ points into. It must be assigned before the split
    // and left alone while the views are in use.
    std::string barcodeStore_;
    std::vector<std::string_view> barcodeParams_;
    // Lets messages about a symbol point at its barcode command, although drawing happens later at
    // ^FD.
    size_t barcodeOffset_ = 0;
    std::string charset_ = "auto";
    bool cjk_ = false;
};

// Turns a request into a drawable font. The scalable family takes the asked size directly, with a
// missing dimension copied from the other; bitmap fonts snap to multiples of their cell. ok is
// false when the name matches neither.
Font Zpl::fontOf(const FontChoice& choice, bool& ok, bool& cjk) const
{
    ok = true;
    cjk = cjk_;
    const std::string name = Upper(choice.name);
    if (name == "0" || name.starts_with("@") || name.find('.') != std::string::npos || (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))) {
        // The scalable font; downloaded TrueType fonts alike (their characters from Debian's fonts).
        int64_t h = choice.height > 0 ? choice.height : (choice.width > 0 ? choice.width : Scaled(job_, 15));
        // A height alone gives equal width and height: 30 with no width becomes 30 by 30.
        int64_t w = choice.width > 0 ? choice.width : h;
        if (name != "0") cjk = true;
        return Font{Face::Sans, int(std::clamp<int64_t>(w, 1, 4000)), int(std::clamp<int64_t>(h, 1, 4000)), true};
    }
    for (const BitmapFont& f : kBitmapFonts)
        if (name == f.name) {
            // Adding half a cell before dividing rounds to the nearest multiple, and the clamp
            // lifts 0 to 1. With a cell 9 high and 5 wide, a height of 30 gives (30 + 4) / 9 = 3,
            // so 27 dots.
            const int baseH = Scaled(job_, f.height), baseW = Scaled(job_, f.width);
            // Bitmap fonts grow by whole multiples of their cell.
            const int64_t mh = choice.height > 0 ? std::clamp<int64_t>((choice.height + baseH / 2) / baseH, 1, 10) : 1;
            // Without a width the height's multiple is reused, which keeps the cell's proportions:
            // 3 times 5 gives 15 dots in the same case.
            const int64_t mw = choice.width > 0 ? std::clamp<int64_t>((choice.width + baseW / 2) / baseW, 1, 10) : mh;
            return Font{Face::Mono, int(baseW * mw), int(baseH * mh)};
        }
    ok = false;
    return Font{};
}

// Lays the lines out upright on a canvas of their own, then places that canvas on the label.
// Turning and inverting therefore act once on the whole block instead of on each line.
void Zpl::text(const std::u32string& chars, size_t offset)
{
    const FontChoice choice = fieldFont_.value_or(defaultFont_);
    bool ok = false, cjk = false;
    const Font font = fontOf(choice, ok, cjk);
    // A missing font is reported and the field skipped; the rest of the label is still drawn.
    if (!ok) return job_.notDrawn("^A" + choice.name, offset, "font " + choice.name + " is not built in");
    // An orientation written in ^A wins over the ^FW default, even when it is N.
    const Turn turn = choice.turnGiven ? choice.turn : defaultTurn_;
    // The two reverse switches cancel out: ^FR inside a label with ^LRY prints plain black again.
    const Ink ink = (reverse_ != labelReverse_) ? Ink::Invert : Ink::Black;
    // The lines of a field block: wrapped to its width, "\&" breaks, at most its line count.
    std::vector<std::u32string> lines;
    if (block_) {
        std::u32string current, word;
        // Moves the finished word onto the current line, or starts a new line if the joined text
        // would exceed the block width. A word too wide by itself still gets a line of its own,
        // unbroken. An empty word is ignored, so runs of spaces collapse into one.
        auto flush = [&] {
            if (word.empty()) return;
            const std::u32string joined = current.empty() ? word : current + U" " + word;
            if (!current.empty() && TextWidth(joined, font) > blockWidth_) {
                lines.push_back(current);
                current = word;
            } else {
                current = joined;
            }
            word.clear();
        };
        for (size_t k = 0; k < chars.size(); ++k) {
            if (chars.compare(k, 2, U"\\&") == 0) {
                // The pending word must land on its line before the break closes it; otherwise it
                // would slip to the next one.
                flush();
                lines.push_back(current);
                current.clear();
                // Skips the ampersand; the loop itself steps over the backslash. A lone backslash
                // at the end of the data is no break and is kept as text.
                ++k;
            } else if (chars[k] == U' ') {
                flush();
            } else {
                word += chars[k];
            }
        }
        flush();
        // Pushed even when empty, so a block has at least one line.
        lines.push_back(current);
        // Lines beyond the limit are dropped, and a limit below 1 counts as 1.
        if (int64_t(lines.size()) > std::max<int64_t>(blockLines_, 1)) lines.resize(size_t(std::max<int64_t>(blockLines_, 1)));
    } else {
        lines.push_back(chars);
    }
    // block_ acts as 0 or 1 here, so a spacing left from an earlier ^FB has no effect on text
    // outside a block.
    const int64_t step = font.height + blockSpacing_ * block_;
    const int64_t areaWidth = block_ ? std::clamp<int64_t>(blockWidth_, 1, kMaxSide) : TextWidth(chars, font);
    const int64_t areaHeight = step * int64_t(lines.size());
    // A negative spacing as large as the font height makes the step zero or less; such a field
    // draws nothing. The area limit bounds the memory of the temporary canvas.
    if (areaWidth <= 0 || areaHeight <= 0 || areaWidth * areaHeight > kMaxArea) return;
    Canvas area(int(areaWidth), int(std::min<int64_t>(areaHeight, kMaxSide)));
    for (size_t k = 0; k < lines.size(); ++k) {
        const int64_t w = TextWidth(lines[k], font);
        // With an area of 300 dots and a line of 200, C starts at 50 and R at 100. Other letters
        // align left. An overlong word gives a negative start when centred or right-aligned.
        const int64_t x = blockJustify_ == 'C' && block_ ? (areaWidth - w) / 2 : blockJustify_ == 'R' && block_ ? areaWidth - w
                                                                                                                : 0;
        // Drawn in plain black here; the real ink is applied when the area is placed on the label.
        PutText(job_, area, lines[k], font, x, step * int64_t(k), Turn::R0, Anchor::Box, Ink::Black, "^FD", offset);
    }
    int64_t x = homeX_ + shiftX_ + fieldX_, y = homeY_ + shiftY_ + fieldY_;
    // ^FT names the baseline of the (first) line.
    if (baseline_ && turn == Turn::R0) y -= std::lround(font.height * 0.78);
    Place(canvas_, area, x, y, turn, Anchor::Box, ink);
}

// Draws the pending symbol with the data of ^FD. The matrix codes each read their own parameters
// and return early; what remains is a linear code sharing one parameter layout and one style.
void Zpl::drawBarcode(const std::string& data, size_t offset)
{
    const std::string& kind = barcode_;
    const std::vector<std::string_view>& p = barcodeParams_;
    // The orientation comes first in the parameters of every code handled here; left out, it
    // follows ^FW.
    const Turn turn = param(p, 0).empty() ? defaultTurn_ : TurnOf(param(p, 0)[0], defaultTurn_);
    const int64_t x = homeX_ + shiftX_ + fieldX_;
    int64_t y = homeY_ + shiftY_ + fieldY_;
    const std::string command = "^" + kind;
    if (kind == "BQ") {
        // ^BQo,model,magnification; data "<level><mode>,<data>".
        int64_t magnification = 0;
        if (!num(param(p, 2), magnification, job_.dpi() >= 300 ? 3 : 2, kind, offset)) return;
        SymbolOptions options;
        // Level used when the data carries no prefix; it matches the M case below.
        options.option1 = 2;
        std::string payload = data;
        const size_t comma = payload.find(',');
        // A comma counts as the end of the prefix within the first three characters, so one
        // further on is ordinary data. "QA,12345" selects level 3 and leaves "12345".
        if (comma != std::string::npos && comma <= 2) {
            const std::string head = Upper(std::string_view(payload).substr(0, comma));
            const char level = head.empty() ? 'Q' : head[0];
            options.option1 = level == 'L' ? 1 : level == 'M' ? 2
                                             : level == 'H'   ? 4
                                                              : 3;
            payload.erase(0, comma + 1);
            // In manual mode the data starts with a character mode letter that is not part of the
            // content. B is followed by a four-digit length, so five characters go:
            // "MM,B0005hello" leaves "hello", while "HM,N123" leaves "123".
            if (head.size() == 2 && head[1] == 'M' && !payload.empty()) payload.erase(0, payload[0] == 'B' ? std::min<size_t>(5, payload.size()) : 1);
        }
        const int module = int(std::clamp<int64_t>(magnification, 1, 100));
        return PutMatrix(job_, canvas_, BARCODE_QRCODE, options, payload, module, module, x, y, turn, Anchor::Box, command, offset);
    }
    if (kind == "BX") {
        int64_t module = 0;
        // Without its own module size the symbol takes the ^BY height if that lies between 1 and
        // 49, else 5 dots.
        if (!num(param(p, 1), module, barHeight_ > 0 && barHeight_ < 50 ? barHeight_ : 5, kind, offset)) return;
        const int m = int(std::clamp<int64_t>(module, 1, 100));
        return PutMatrix(job_, canvas_, BARCODE_DATAMATRIX, {}, data, m, m, x, y, turn, Anchor::Box, command, offset);
    }
    if (kind == "B7") {
        int64_t rowHeight = 0, security = 0, columns = 0;
        // Rows default to three modules high. The defaults -1 and 0 mark security level and
        // columns as not chosen.
        if (!num(param(p, 1), rowHeight, moduleWidth_ * 3, kind, offset) || !num(param(p, 2), security, -1, kind, offset) ||
            !num(param(p, 3), columns, 0, kind, offset))
            return;
        SymbolOptions options;
        // Values outside the valid range fall back to automatic choice instead of failing.
        options.option1 = security >= 0 && security <= 8 ? int(security) : -1;
        options.option2 = columns > 0 && columns <= 30 ? int(columns) : 0;
        return PutMatrix(job_, canvas_, BARCODE_PDF417, options, data, int(std::clamp<int64_t>(moduleWidth_, 1, 100)),
                         int(std::clamp<int64_t>(rowHeight, 1, 200)), x, y, turn, Anchor::Box, command, offset);
    }
    // Linear codes: ^BCo,h,f,g  ^B3o,e,h,f,g  ^BEo,h,f,g  ^B8/^BU/^BA o,h,f,g  ^B2o,h,f,g,e.
    const bool code39 = kind == "B3";
    int64_t height = 0;
    if (!num(param(p, code39 ? 2 : 1), height, barHeight_, kind, offset)) return;
    const std::string_view interpretation = param(p, code39 ? 3 : 2), above = param(p, code39 ? 4 : 3);
    // The last choice, "25", stands for B2, the one kind left of those that run() stores.
    std::string name = kind == "BC" ? "128" : code39     ? "39"
                                          : kind == "BE" ? "EAN13"
                                          : kind == "B8" ? "EAN8"
                                          : kind == "BU" ? "UPCA"
                                          : kind == "BA" ? "93"
                                                         : "25";
    if (code39 && Upper(param(p, 1)) == "Y") name = "39C";
    bool twoWidths = false;
    SymbolOptions options;
    const int symbology = SymbologyByName(name, twoWidths, options);
    // Works on a copy, as data is const. The index stays put after an erase, so neighbouring codes
    // all go: ">:>;12" becomes "12".
    std::string payload = data;
    // Code 128 subset and function codes (">:", ">;", ">9" ...) are the printer's business.
    if (kind == "BC")
        for (size_t k = 0; k + 1 < payload.size();)
            if (payload[k] == '>' && std::strchr(":;956789", payload[k + 1]))
                payload.erase(k, 2);
            else
                ++k;
    LinearStyle style;
    style.narrow = int(std::clamp<int64_t>(moduleWidth_, 1, 10));
    // Derived from the clamped narrow width so both stay in proportion: 2 dots at ratio 3.0 give
    // 6, and 3 dots at 2.5 give 8.
    style.wide = int(std::lround(style.narrow * ratio_));
    style.height = int(std::clamp<int64_t>(height, 1, kMaxSide));
    // The readable text is on unless switched off with N, while placing it above needs an explicit
    // Y.
    style.text = Upper(interpretation) != "N";
    style.textAbove = Upper(above) == "Y";
    style.font = HriFont(job_);
    // ^FT names the bars' bottom-left corner.
    if (baseline_ && turn == Turn::R0) y -= style.height;
    PutLinear(job_, canvas_, symbology, twoWidths, options, payload, style, x, y, turn, Anchor::Box, command, offset);
}

// Draws the data of ^FD or ^FV as a barcode if one is pending, else as text. Hex escapes are
// resolved on bytes before character decoding, so under UTF-8 "_C3_A9" becomes one letter.
// Barcodes receive the bytes undecoded.
void Zpl::field(std::string_view data, size_t offset)
{
    if (!ensure(offset)) return;
    std::string bytes(data);
    if (hex_) {
        // ^FH: an indicator and two hex digits stand for that byte.
        std::string decoded;
        for (size_t k = 0; k < bytes.size(); ++k) {
            // Both digits must be present; an indicator without them is kept as an ordinary
            // character.
            if (bytes[k] == hexIndicator_ && k + 2 < bytes.size() + 0 && std::isxdigit(static_cast<unsigned char>(bytes[k + 1])) &&
                std::isxdigit(static_cast<unsigned char>(bytes[k + 2]))) {
                // The two characters are known hex digits, so stoi cannot throw. "_41" yields the
                // letter A.
                decoded += char(std::stoi(bytes.substr(k + 1, 2), nullptr, 16));
                k += 2;
            } else {
                decoded += bytes[k];
            }
        }
        bytes = decoded;
    }
    // Uses the barcode command's offset so messages point there and not at the data.
    if (!barcode_.empty()) return drawBarcode(bytes, barcodeOffset_);
    // The last argument is true for a CJK character set or for a field font that is neither "0"
    // nor named by a letter, such as another digit or an "@" font.
    text(Decode(bytes, charset_, cjk_ || (fieldFont_ && fieldFont_->name != "0" && !std::isalpha(static_cast<unsigned char>(fieldFont_->name[0])))), offset);
}

// Reads and draws one graphic. params must be a view into the job's text, because the start of the
// data is found from its address. On success, skipped formats included, pos stands behind the
// data; false ends the run.
bool Zpl::graphicField(size_t& pos, std::string_view params, size_t offset)
{
    // ^GFa,b,c,d,data: format (A hex, B binary, C compressed binary), data bytes, graphic bytes, bytes a row.
    const std::string_view all = job_.text();
    const std::vector<std::string_view> p = SplitParameters(params);
    const std::string format = Upper(param(p, 0));
    int64_t dataBytes = 0, total = 0, row = 0;
    if (p.size() < 4 || !num(param(p, 1), dataBytes, 0, "GF", offset) || !num(param(p, 2), total, 0, "GF", offset) ||
        !num(param(p, 3), row, 0, "GF", offset))
        return job_.fail("^GF needs format, data bytes, graphic bytes and bytes a row", offset);
    // The row test comes first, so the division is not reached with zero. The bounds also keep the
    // piece within kMaxSide and limit the memory reserved below.
    if (row <= 0 || total < 0 || row > kMaxSide / 8 || total / row > kMaxSide) return job_.fail("^GF: " + std::to_string(total) + " bytes in rows of " + std::to_string(row) + " is out of range", offset);
    // Rounds up, so a partial last row counts: 25 bytes in rows of 10 make 3 rows.
    const int64_t rows = (total + row - 1) / row;
    // Where the data starts: after the fourth comma.
    size_t at = size_t(params.data() - all.data());
    // Leaves at one past the fourth comma, the first data character.
    for (int commas = 0; at < all.size() && commas < 4; ++at) commas += all[at] == ',';
    std::vector<uint8_t> bits;
    bits.reserve(size_t(total));
    size_t end = at;
    if (format == "B" || format == "C") {
        if (format == "C") {
            job_.notDrawn("^GF", offset, "compressed binary graphics are not drawn");
            // Skips by the announced count, since binary data may itself contain ^ or ~. The count
            // is cut to what the text still holds.
            end = std::min(all.size(), at + size_t(std::max<int64_t>(dataBytes, 0)));
            pos = end;
            return true;
        }
        // The sign is tested before the cast, as a negative count would turn into a huge unsigned
        // one.
        if (dataBytes < 0 || all.size() - at < size_t(dataBytes))
            return job_.fail("^GF: " + std::to_string(dataBytes) + " binary bytes announced, " + std::to_string(all.size() - at) + " present", offset);
        bits.assign(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + size_t(dataBytes)));
        end = at + size_t(dataBytes);
    } else if (format == "A") {
        while (end < all.size() && all[end] != '^' && all[end] != '~') ++end;
        const std::string_view hex = all.substr(at, end - at);
        if (hex.find(":Z64:") != std::string_view::npos || hex.find(":B64:") != std::string_view::npos) {
            job_.notDrawn("^GF", offset, "base64 graphics are not drawn");
            pos = end;
            return true;
        }
        // Hex digits with the repeat letters (G-Y 1-19, g-z 20-400), "," (rest of the row 0),
        // "!" (rest of the row 1) and ":" (the row before again).
        std::vector<uint8_t> rowBits, previous;
        // Repeat letters add up until a digit uses them: "gHF" means 20 + 2, so 22 times F. Zero
        // means no repeat was given.
        int count = 0;
        // Repeats that reach past the end of the row are dropped and not carried into the next
        // one.
        auto nibbleDone = [&](int nibble, int repeat) {
            for (int k = 0; k < repeat; ++k) {
                if (int64_t(rowBits.size()) >= row * 2) break;
                rowBits.push_back(uint8_t(nibble));
            }
        };
        // Fills the row up, packs digit pairs with the first in the high half, so A and 5 give
        // 0xA5, and remembers the row for ":".
        auto finishRow = [&](int fill) {
            while (int64_t(rowBits.size()) < row * 2) rowBits.push_back(uint8_t(fill));
            for (size_t k = 0; k < rowBits.size(); k += 2) bits.push_back(uint8_t(rowBits[k] << 4 | rowBits[k + 1]));
            previous = rowBits;
            rowBits.clear();
        };
        // Characters after the last expected row are ignored.
        for (size_t k = 0; k < hex.size() && int64_t(bits.size()) < rows * row; ++k) {
            const char c = hex[k];
            if (c == '\r' || c == '\n' || c == ' ') continue;
            if (c >= 'G' && c <= 'Y') {
                count += c - 'F';
            } else if (c >= 'g' && c <= 'z') {
                count += (c - 'f') * 20;
            } else if (std::isxdigit(static_cast<unsigned char>(c))) {
                const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
                nibbleDone(nibble, count > 0 ? count : 1);
                count = 0;
            } else if (c == ',' || c == '!') {
                // In rows of two bytes, "F," gives F0 00. On a row not yet begun, the sign yields
                // a whole row of zeros or ones.
                finishRow(c == ',' ? 0 : 15);
                count = 0;
                continue;
            } else if (c == ':') {
                // A partly filled row is closed first and then becomes the one repeated.
                if (!rowBits.empty()) finishRow(0);
                // With no row before it, ":" gives a blank row.
                rowBits = previous.empty() ? std::vector<uint8_t>(size_t(row * 2), 0) : previous;
                finishRow(0);
                count = 0;
                continue;
            } else {
                return job_.fail(std::string("^GF: \"") + c + "\" is not hex data", size_t(hex.data() - all.data()) + k);
            }
            // A full row closes itself, so plain hex needs no separators.
            if (int64_t(rowBits.size()) >= row * 2) finishRow(0);
        }
        if (!rowBits.empty()) finishRow(0);
    } else {
        return job_.fail("^GF: format \"" + format + "\" is not A, B or C", offset);
    }
    // Set before drawing so that run() resumes after the data and does not read it as commands.
    pos = end;
    if (!ensure(offset)) return false;
    Canvas piece(int(row * 8), int(rows));
    // The bound matters because ":" can add one row too many and binary data may be longer than
    // the graphic. The highest bit is the leftmost dot: in rows of 4, byte 5 with value 0x81 sets
    // dots 8 and 15 of row 1.
    for (size_t k = 0; k < bits.size() && int64_t(k) < rows * row; ++k)
        for (int b = 0; b < 8; ++b)
            if (bits[k] & (0x80 >> b)) piece.plot(int((int64_t(k) % row) * 8 + b), int(int64_t(k) / row), Ink::Black);
    const Ink ink = (reverse_ != labelReverse_) ? Ink::Invert : Ink::Black;
    // With ^FT, y names the bottom edge, so the graphic moves up by its height.
    Place(canvas_, piece, homeX_ + shiftX_ + fieldX_, homeY_ + shiftY_ + fieldY_ - (baseline_ ? rows : 0), Turn::R0, Anchor::Box, ink);
    return true;
}

// Finishes a label. A format that drew nothing still gets a canvas here and comes out blank.
void Zpl::emit(size_t offset)
{
    if (!ensure(offset)) return;
    Canvas out = canvas_;
    if (inverted_) {
        // The turn needs a second canvas, since source and target would otherwise overwrite each
        // other.
        Canvas turned(out.width(), out.height());
        Place(turned, out, 0, 0, Turn::R180, Anchor::Box, Ink::Black);
        out = std::move(turned);
    }
    // The copies are passed on as a number; the label is drawn once.
    job_.emit(out, quantity_, "^XZ", offset);
}

// Reads the text command by command until its end or the first failure. Commands it cannot draw
// are reported and skipped. Each pass moves pos forward, so the loop ends.
void Zpl::run()
{
    const std::string_view all = job_.text();
    size_t pos = 0;
    while (pos < all.size() && !job_.failed()) {
        const char c = all[pos];
        if (c != '^' && c != '~') {
            // Text outside commands: blanks and line breaks between them are fine.
            if (!std::isspace(static_cast<unsigned char>(c)) && !(c == 0x1B && pos + 1 < all.size() && all[pos + 1] == 'S')) {
                const size_t start = pos;
                while (pos < all.size() && all[pos] != '^' && all[pos] != '~') ++pos;
                // A whole run of stray text gives one message, quoting at most its first 16
                // characters.
                job_.notDrawn(std::string(Trim(all.substr(start, std::min<size_t>(pos - start, 16)))), start, "text outside a ZPL command");
                continue;
            }
            // ESC followed by S is skipped as a pair; blanks go one at a time.
            pos += c == 0x1B ? 2 : 1;
            continue;
        }
        const size_t offset = pos;
        // Upper-casing makes commands case-insensitive. At the very end of the text the name may
        // be shorter than two letters.
        std::string name = Upper(all.substr(pos + 1, 2));
        size_t paramStart = pos + 3;
        // ^A takes its font name as part of the command (^A0, ^AD, ^A@).
        if (!name.empty() && name[0] == 'A' && c == '^') {
            paramStart = pos + 2;
            name = "A";
        }
        size_t end = paramStart;
        if (name == "FD" || name == "FV" || name == "FX") {
            while (end < all.size() && all[end] != '^' && all[end] != '~') ++end;
        } else if (name == "GF") {
            // The data is read by the field itself; the parameters end at the fourth comma.
            end = paramStart;
        } else {
            while (end < all.size() && all[end] != '^' && all[end] != '~') ++end;
        }
        // The limits cover a command cut off by the end of the text, where paramStart lies past
        // it. Trailing line breaks are removed so they do not become part of the field data.
        std::string_view params = all.substr(std::min(paramStart, all.size()), end > paramStart ? end - paramStart : 0);
        while (!params.empty() && (params.back() == '\r' || params.back() == '\n')) params.remove_suffix(1);
        pos = std::max(end, std::min(paramStart, all.size()));
        const std::vector<std::string_view> p = SplitParameters(params);
        int64_t n[4] = {};
        if (name == "XA") {
            inFormat_ = true;
            // The next drawing command makes a fresh canvas, using the size in force by then.
            made_ = false;
            quantity_ = 1;
            resetField();
        } else if (name == "XZ") {
            // A ^XZ without an opening ^XA prints nothing.
            if (inFormat_) emit(offset);
            inFormat_ = false;
        } else if (name == "PW") {
            if (!num(param(p, 0), n[0], width_, name, offset)) return;
            if (n[0] <= 0 || n[0] > kMaxSide) return (void)job_.fail("^PW: width " + std::to_string(n[0]) + " is out of range", offset);
            // The canvas already has its size, so a real change is reported; repeating the same
            // width is not.
            if (made_ && n[0] != width_) job_.notDrawn("^PW", offset, "the width changes after drawing started; the new width applies to the next label");
            width_ = n[0];
        } else if (name == "LL") {
            if (!num(param(p, 0), n[0], length_, name, offset)) return;
            if (n[0] <= 0 || n[0] > kMaxSide) return (void)job_.fail("^LL: length " + std::to_string(n[0]) + " is out of range", offset);
            if (made_ && n[0] != length_) job_.notDrawn("^LL", offset, "the length changes after drawing started; the new length applies to the next label");
            length_ = n[0];
        } else if (name == "LH") {
            if (!num(param(p, 0), homeX_, 0, name, offset) || !num(param(p, 1), homeY_, 0, name, offset)) return;
        } else if (name == "LS") {
            if (!num(param(p, 0), n[0], 0, name, offset)) return;
            // The sign is turned round: ^LS20 moves everything 20 dots to the left.
            shiftX_ = -n[0];
        } else if (name == "LT") {
            if (!num(param(p, 0), shiftY_, 0, name, offset)) return;
        } else if (name == "LR") {
            labelReverse_ = Upper(param(p, 0)) == "Y";
        } else if (name == "PO") {
            inverted_ = Upper(param(p, 0)) == "I";
        } else if (name == "PQ") {
            if (!num(param(p, 0), quantity_, 1, name, offset)) return;
            // Zero or negative counts still print one label.
            quantity_ = std::max<int64_t>(quantity_, 1);
        } else if (name == "CI") {
            if (!num(param(p, 0), n[0], 0, name, offset)) return;
            // Numbers not listed select cp1252. For 14 and 26 the encoding stays "auto" and Decode
            // gets the CJK flag set below as a hint.
            charset_ = n[0] == 28 ? "utf-8" : n[0] == 29               ? "utf-16le"
                                          : n[0] == 30                 ? "utf-16be"
                                          : n[0] == 15                 ? "shift_jis"
                                          : n[0] == 24                 ? "big5"
                                          : (n[0] == 14 || n[0] == 26) ? "auto"
                                                                       : "cp1252";
            cjk_ = n[0] == 14 || n[0] == 26 || n[0] == 24;
        } else if (name == "FW") {
            if (!param(p, 0).empty()) defaultTurn_ = TurnOf(param(p, 0)[0], defaultTurn_);
        } else if (name == "CF") {
            // Edited as a copy, so a parameter that fails to parse leaves the default font
            // untouched. A missing height keeps the old one, while a missing width becomes 0 and
            // is derived later.
            FontChoice f = defaultFont_;
            if (!param(p, 0).empty()) f.name = std::string(param(p, 0));
            if (!num(param(p, 1), f.height, f.height, name, offset) || !num(param(p, 2), f.width, 0, name, offset)) return;
            defaultFont_ = f;
        } else if (name == "A") {
            // ^Afo,h,w (f the font, o the orientation) or ^A@o,h,w,name.
            FontChoice f;
            const std::string_view head = param(p, 0);
            if (head.empty()) return (void)job_.fail("^A needs a font name", offset);
            // In ^A0N,30 the head is "0N": the first character is the font, the second the
            // orientation.
            f.name = std::string(1, head[0]);
            if (head.size() > 1) f.turn = TurnOf(head[1], defaultTurn_), f.turnGiven = true;
            if (!num(param(p, 1), f.height, defaultFont_.height, "A", offset) || !num(param(p, 2), f.width, 0, "A", offset)) return;
            // The stored font file name follows the "@", and fontOf recognises the prefix as a
            // scalable font.
            if (f.name == "@") f.name = "@" + std::string(param(p, 3));
            fieldFont_ = f;
        } else if (name == "FO" || name == "FT") {
            if (!num(param(p, 0), fieldX_, 0, name, offset) || !num(param(p, 1), fieldY_, 0, name, offset)) return;
            // The same coordinates mean the top edge after ^FO, but the baseline or bottom edge
            // after ^FT.
            baseline_ = name == "FT";
            fieldTyped_ = true;
        } else if (name == "FR") {
            reverse_ = true;
        } else if (name == "FH") {
            hex_ = true;
            if (!param(p, 0).empty()) hexIndicator_ = param(p, 0)[0];
        } else if (name == "FB") {
            if (!num(param(p, 0), blockWidth_, 0, name, offset) || !num(param(p, 1), blockLines_, 1, name, offset) ||
                !num(param(p, 2), blockSpacing_, 0, name, offset))
                return;
            blockJustify_ = param(p, 3).empty() ? 'L' : char(std::toupper(static_cast<unsigned char>(param(p, 3)[0])));
            block_ = true;
        } else if (name == "FD" || name == "FV") {
            // Field data outside a format is ignored without a message.
            if (inFormat_) field(params, offset);
        } else if (name == "FS") {
            resetField();
        } else if (name == "GB") {
            int64_t w = 0, h = 0, t = 0;
            if (!num(param(p, 0), w, 1, name, offset) || !num(param(p, 1), h, 1, name, offset) || !num(param(p, 2), t, 1, name, offset) || !ensure(offset)) return;
            t = std::max<int64_t>(t, 1);
            // Sides are raised to the line thickness, which is how rules are drawn: ^GB200,0,4
            // becomes a solid bar of 200 by 4.
            w = std::max(w, t), h = std::max(h, t);
            const bool white = Upper(param(p, 3)) == "W";
            // Reversing takes precedence over the colour, so W has no effect in a reversed field.
            const Ink ink = (reverse_ != labelReverse_) ? Ink::Invert : white ? Ink::White
                                                                              : Ink::Black;
            const int64_t x = homeX_ + shiftX_ + fieldX_, y = homeY_ + shiftY_ + fieldY_ - (baseline_ ? h : 0);
            canvas_.frame(x, y, w, h, t, ink);
            int64_t rounding = 0;
            // Read after the box is drawn. If it is not a number, the recorded failure ends the
            // main loop.
            if (num(param(p, 4), rounding, 0, name, offset) && rounding > 0) job_.notDrawn("^GB", offset, "rounded corners drawn square");
        } else if (name == "GC") {
            int64_t d = 0, t = 0;
            if (!num(param(p, 0), d, 3, name, offset) || !num(param(p, 1), t, 1, name, offset) || !ensure(offset)) return;
            const Ink ink = (reverse_ != labelReverse_) ? Ink::Invert : Upper(param(p, 2)) == "W" ? Ink::White
                                                                                                  : Ink::Black;
            canvas_.ring(homeX_ + shiftX_ + fieldX_, homeY_ + shiftY_ + fieldY_ - (baseline_ ? d : 0), d, t, ink);
        } else if (name == "GF") {
            // Parameters up to the data; graphicField reads the data and moves pos past it.
            size_t commaEnd = paramStart;
            // The general scan above left the parameters empty for ^GF, so their extent is found
            // here, up to and including the fourth comma.
            for (int commas = 0; commaEnd < all.size() && commas < 4; ++commaEnd) commas += all[commaEnd] == ',';
            if (!graphicField(pos, all.substr(paramStart, commaEnd - paramStart), offset)) return;
        } else if (name == "BY") {
            double ratio = 0;
            if (!num(param(p, 0), moduleWidth_, moduleWidth_, name, offset)) return;
            // The ratio is held between 2.0 and 3.0. Unlike the widths and heights, one that
            // cannot be read is ignored and the old value kept.
            if (!param(p, 1).empty() && ParseNumber(param(p, 1), ratio)) ratio_ = std::clamp(ratio, 2.0, 3.0);
            if (!num(param(p, 2), barHeight_, barHeight_, name, offset)) return;
        } else if (name == "BC" || name == "B3" || name == "BE" || name == "BQ" || name == "BX" || name == "B7" || name == "B8" ||
                   name == "BU" || name == "BA" || name == "B2") {
            // Nothing is drawn yet: the symbol waits for ^FD, so a ^BY or ^FO placed in between
            // still counts.
            barcode_ = name;
            barcodeStore_ = std::string(params);
            // Splits the stored copy, because the resulting views must stay valid until ^FD.
            barcodeParams_ = SplitParameters(barcodeStore_);
            barcodeOffset_ = offset;
        } else if (std::find(std::begin(kSilent), std::end(kSilent), name) != std::end(kSilent)) {
        } else {
            job_.notDrawn(std::string(1, c) + name, offset, "command not drawn by the preview");
        }
    }
    // A label left open is reported, not printed; after a failure the message would add nothing.
    if (!job_.failed() && inFormat_) job_.notDrawn("^XA", all.size() ? all.size() - 1 : 0, "the last format has no ^XZ and is not printed");
}

}  // namespace

// Entry point. A new interpreter per job means no settings pass from one job to another.
void RenderZpl(Job& job) { Zpl(job).run(); }

}  // namespace labelrender
