// ESC (receipt and label printers): text lines in fonts A and B with bold, underline, double
// and multiplied sizes, alignment and code pages; GS k barcodes, GS ( k QR codes, GS v 0 raster
// pictures; feeds. A cut (or a form feed) ends one picture; so does the end of the data.
#include <zint.h>

#include <algorithm>
#include <cctype>

#include "internal.h"

namespace labelrender {
namespace {

// Turns a byte stream of printer commands into pictures on a 1-bit canvas that grows downwards.
// run() reads the bytes in order; printable ones gather into runs that text() turns into pieces
// waiting in line_, and newline() then places those pieces on canvas_ and moves y_ down. Barcodes,
// QR codes and raster pictures go through block(), which prints the waiting line first. finish()
// hands the picture to the job and makes ensure() start a fresh canvas the next time something is
// printed. Style settings live in the fields and carry over from one picture to the next until a
// command changes them.
class Esc {
public:
    explicit Esc(Job& job) : job_(job), data_(job.text())
    {
        const Request& r = job.request();
        // Without a requested width the paper prints 72 mm. At 203 dpi that is 575.4 dots, so the
        // whole-byte width of 576 (72 bytes) is given directly instead of being left to rounding.
        width_ = r.widthMm > 0 ? job.mmToDots(r.widthMm) : (job.dpi() == 203 ? 576 : job.mmToDots(72));
        // The style fields declared without initialisers get their first values here, so this must
        // run before any text is measured.
        reset();
    }
    void run();

private:
    struct Piece {
        Canvas canvas;
        int64_t x = 0;
    };
    // Used both at construction and for ESC @. It touches settings only: pieces already waiting in
    // line_, the canvas, y_ and the stored QR data stay as they are.
    void reset()
    {
        fontB_ = bold_ = underline_ = reverse_ = false;
        wide_ = high_ = 1;
        align_ = 0, spacing_ = Scaled(job_, 30), charSpacing_ = 0;
        barHeight_ = 162, barWidth_ = 3, hri_ = 0;
        charset_ = "auto";
        left_ = 0, area_ = 0;
    }
    // The printing area: GS L moves its left edge, GS W sets its width.
    int64_t areaLeft() const { return std::min(left_, width_); }
    // The width left of the paper after the left edge, or the GS W width if that is smaller; area_
    // 0 means "all that is left". On 576 dots with left_ 100, an area_ of 600 gives 476 and an
    // area_ of 300 gives 300. With left_ at 576 or more nothing is left, and the floor of 1 keeps
    // the width positive.
    int64_t areaWidth() const { return std::max<int64_t>(1, area_ > 0 ? std::min(area_, width_ - areaLeft()) : width_ - areaLeft()); }
    // Tells whether count bytes exist from pos on, and fails the job if not. The min keeps the
    // unsigned subtraction from wrapping when pos is past the end. With 10 bytes, pos 8 and count
    // 3, only 2 are left, so it fails.
    bool need(size_t pos, size_t count, const char* command)
    {
        if (data_.size() - std::min(pos, data_.size()) >= count) return true;
        return job_.fail(std::string(command) + ": the command is cut short", pos);
    }
    // The cast keeps bytes from 0x80 up positive where char is signed. There is no bounds check,
    // so call need() or test pos first.
    unsigned byte(size_t pos) const { return static_cast<unsigned char>(data_[pos]); }
    Font font() const
    {
        // The cell is scaled to the job's resolution first and multiplied afterwards, so a
        // double-size cell is exactly twice the plain one. At 300 dpi font A is 18 x 35 dots, and
        // doubled it is 36 x 70.
        Font f{Face::Mono, Scaled(job_, fontB_ ? 9 : 12) * wide_, Scaled(job_, fontB_ ? 17 : 24) * high_};
        // One extra dot per full 203 dpi, and at least one: 1 at 203 and 300 dpi, 2 at 600 dpi.
        f.bold = bold_ ? std::max(1, job_.dpi() / 203) : 0;
        f.underline = underline_;
        f.spacing = charSpacing_ * wide_;
        return f;
    }
    // Starts the picture only when something is about to print, with height 0. Because of this,
    // commands that only change settings produce no picture.
    void ensure()
    {
        if (!started_) canvas_.reset(int(width_), 0), started_ = true;
    }
    void text(const std::u32string& chars, size_t offset);
    void newline(int64_t minimum);
    void block(Canvas&& piece);
    void finish(size_t offset, const char* command);
    void barcode(unsigned type, std::string data, size_t offset);

    Job& job_;
    std::string_view data_;
    Canvas canvas_;
    bool started_ = false;
    // y_ is the top of the line being built, and lineWidth_ the dots already used on it, counting
    // tabs as well as text.
    int64_t width_, y_ = 0, lineWidth_ = 0;
    // Pieces wait here because their place depends on the whole line: its total width decides the
    // alignment and its tallest piece the bottom edge.
    std::vector<Piece> line_;
    bool fontB_, bold_, underline_, reverse_;
    int wide_, high_, align_, spacing_, charSpacing_;
    int barHeight_, barWidth_, hri_;
    int64_t left_ = 0, area_ = 0;
    std::string charset_;
    // Filled by one GS ( k command and drawn by a later one, so it has to outlive both. It is not
    // cleared after drawing, which lets the same code be printed again.
    std::string qrData_;
    int qrSize_ = 3, qrLevel_ = 1;
};

// Splits the characters into pieces that fit the rest of the line and queues them. In font A at
// 203 dpi a 576-dot line holds 48 characters, so 50 characters become a full line, a newline and a
// piece of 2 that stays waiting for more text.
void Esc::text(const std::u32string& chars, size_t offset)
{
    ensure();
    const Font f = font();
    size_t start = 0;
    while (start < chars.size()) {
        // As many characters as fit on the line; the rest wraps.
        size_t end = start;
        int64_t used = 0;
        while (end < chars.size()) {
            const int64_t w = TextWidth(chars.substr(end, 1), f);
            // The second condition lets an empty line take one character even if it is wider than
            // the area; otherwise such a character would never be picked.
            if (lineWidth_ + used + w > areaWidth() && (end > start || lineWidth_ > 0)) break;
            used += w, ++end;
        }
        if (end == start) {
            newline(0);
            continue;
        }
        Canvas piece;
        std::string why;
        // If the text cannot be drawn, the rest of this run is dropped and listed, and the job
        // goes on.
        if (!DrawText(chars.substr(start, end - start), f, piece, why)) return job_.notDrawn("text", offset, why);
        // Place() draws only the black dots of a piece, so white-on-black text is made by filling
        // a box black and placing the glyphs on it in white.
        if (reverse_) {
            Canvas box(piece.width(), piece.height());
            box.fill(0, 0, box.width(), box.height(), Ink::Black);
            Place(box, piece, 0, 0, Turn::R0, Anchor::Box, Ink::White);
            piece = std::move(box);
        }
        // x is the offset from the start of the line, before alignment; newline() adds the shift
        // later.
        line_.push_back({std::move(piece), lineWidth_});
        lineWidth_ += used;
        start = end;
        if (start < chars.size()) newline(0);
    }
}

// Prints the waiting pieces, or feeds a blank line if there are none. The line is as high as the
// spacing or its tallest piece, whichever is more: with spacing 30, a 24-dot line takes 30 dots
// and a 48-dot line takes 48. The argument minimum counts only for a line without pieces.
void Esc::newline(int64_t minimum)
{
    ensure();
    int64_t height = line_.empty() ? std::max<int64_t>(spacing_, minimum) : spacing_;
    for (const Piece& piece : line_) height = std::max<int64_t>(height, piece.canvas.height());
    // Tested in 64 bits before the height is narrowed to int for the canvas.
    if (y_ + height > kMaxSide) return (void)job_.fail("the receipt is longer than " + std::to_string(kMaxSide) + " dots", 0);
    canvas_.ensureHeight(int(y_ + height));
    // The alignment in force at the line's end applies to all its pieces, even those read before
    // it changed. In an area of 576 dots, a line of 120 shifts by 228 when centred and by 456 when
    // set right.
    const int64_t shift = areaLeft() + (align_ == 1 ? (areaWidth() - lineWidth_) / 2 : align_ == 2 ? areaWidth() - lineWidth_
                                                                                                   : 0);
    // Pieces of one line share their bottom edge.
    int64_t tallest = 0;
    // Taken apart from height, which includes the spacing, so that extra spacing falls below the
    // text. Beside a 48-dot piece, a 24-dot one starts 24 dots lower.
    for (const Piece& piece : line_) tallest = std::max<int64_t>(tallest, piece.canvas.height());
    for (const Piece& piece : line_) Place(canvas_, piece.canvas, shift + piece.x, y_ + tallest - piece.canvas.height(), Turn::R0, Anchor::Box, Ink::Black);
    line_.clear();
    lineWidth_ = 0;
    y_ += height;
}

// Places a finished picture at y_ and moves down by exactly its height, with no line spacing
// added.
void Esc::block(Canvas&& piece)
{
    // Barcodes and pictures start a line of their own.
    if (!line_.empty()) newline(0);
    ensure();
    if (y_ + piece.height() > kMaxSide) return (void)job_.fail("the receipt is longer than " + std::to_string(kMaxSide) + " dots", 0);
    canvas_.ensureHeight(int(y_ + piece.height()));
    // A piece wider than the area gets a negative shift when centred, so it sticks out on both
    // sides; what falls off the canvas is clipped.
    const int64_t x = areaLeft() + (align_ == 1 ? (areaWidth() - piece.width()) / 2 : align_ == 2 ? areaWidth() - piece.width()
                                                                                                  : 0);
    Place(canvas_, piece, x, y_, Turn::R0, Anchor::Box, Ink::Black);
    y_ += piece.height();
}

// Prints the waiting line and emits the picture. Nothing is emitted while y_ is 0, so a cut
// straight after another, or the end of the data straight after a cut, gives no empty picture.
void Esc::finish(size_t offset, const char* command)
{
    if (!line_.empty()) newline(0);
    if (!started_ || y_ == 0) return;
    // Copied so that the emitted picture is exactly y_ dots high, whatever height canvas_ has.
    Canvas out{int(width_), int(y_)};
    Place(out, canvas_, 0, 0, Turn::R0, Anchor::Box, Ink::Black);
    job_.emit(out, 1, command, offset);
    // Makes the next ensure() wipe canvas_. Together with y_ = 0 this separates two pictures; both
    // have to be reset.
    started_ = false;
    y_ = 0;
}

void Esc::barcode(unsigned type, std::string data, size_t offset)
{
    // The position in this table is the barcode system number, and the tests for 4 and 8 below
    // rely on it, so the order must not change.
    static const char* const kNames[] = {"UPCA", "UPCE", "EAN13", "EAN8", "39", "25", "CODABAR", "93", "128"};
    // Folds the numbering from 65 onto the one from 0: 4 and 69 both mean "39", and 73 means
    // "128".
    const unsigned index = type >= 65 ? type - 65 : type;
    if (index > 8) return job_.notDrawn("GS k", offset, "barcode system " + std::to_string(type) + " not drawn");
    if (index == 8) {
        // Code 128 data names its code set first ("{B"); "{{" is a brace.
        std::string plain;
        // A brace and the character after it are dropped as a pair, except that a doubled brace
        // leaves one. "{BAB{{1" becomes "AB{1". A lone brace at the very end is kept.
        for (size_t k = 0; k < data.size(); ++k) {
            if (data[k] == '{' && k + 1 < data.size()) {
                if (data[k + 1] == '{') plain += '{';
                ++k;
            } else {
                plain += data[k];
            }
        }
        data = plain;
    }
    // Code 39 start and stop signs are removed because zint adds its own: "*AB*" is encoded as
    // "AB". The size test keeps a single "*" from counting as both signs.
    if (index == 4 && data.size() >= 2 && data.front() == '*' && data.back() == '*') data = data.substr(1, data.size() - 2);
    bool twoWidths = false;
    SymbolOptions options;
    const int symbology = SymbologyByName(kNames[index], twoWidths, options);
    const Symbol symbol = Encode(symbology, data, options);
    if (!symbol.error.empty()) return job_.notDrawn("GS k", offset, "barcode not encoded: " + symbol.error);
    LinearStyle style;
    style.narrow = std::clamp(barWidth_, 1, 6);
    // Wide elements are two and a half times the narrow ones, rounded down: 2 gives 5, 3 gives 7.
    // Zero means that the code has no two-width elements and is drawn by modules.
    style.wide = twoWidths ? style.narrow * 5 / 2 : 0;
    style.height = std::max(1, barHeight_);
    // 1 puts the text above the bars, 2 and 3 put it below, and any other value prints none.
    style.text = hri_ == 1 || hri_ == 2 || hri_ == 3;
    style.textAbove = hri_ == 1;
    style.font = Font{Face::Mono, Scaled(job_, 12), Scaled(job_, 24)};
    block(DrawLinear(symbol, style));
}

// Reads the data once from front to back. Each branch must move pos past its whole command,
// arguments included, or leftover bytes would be read as text or as new commands. A failed need()
// returns at once, without emitting the unfinished picture.
void Esc::run()
{
    size_t pos = 0;
    std::string run;
    size_t runStart = 0;
    // Decodes the gathered bytes together, because a character may take several of them. The bytes
    // of UTF-8 and GB 18030 characters never fall among the control codes, so a run does not end
    // inside a character.
    auto flushText = [&] {
        if (run.empty()) return;
        // With "auto", valid GB 18030 text is recognised too; a code page that was set explicitly
        // is used as it is.
        text(Decode(run, charset_, charset_ == "auto"), runStart);
        run.clear();
    };
    while (pos < data_.size() && !job_.failed()) {
        const unsigned c = byte(pos);
        if (c >= 0x20 && c != 0x7F) {
            if (run.empty()) runStart = pos;
            run += char(c);
            ++pos;
            continue;
        }
        // Text is drawn before the control byte is acted on, so it gets the settings in force when
        // it was sent.
        flushText();
        if (job_.failed()) return;
        // Kept for messages, since some branches move pos before they report.
        const size_t offset = pos;
        if (c == 0x0A) {
            newline(0);
            ++pos;
        } else if (c == 0x0D || c == 0x00 || c == 0x7F) {
            ++pos;
        } else if (c == 0x09) {
            // Tab stops lie every eight characters of the current font. With 12-dot characters
            // they are 96 dots apart: position 100 moves to 192, and so does 96, since a tab moves
            // at least one dot. The test guards the division against a width of 0.
            const int64_t tab = TextWidth(U"        ", font());
            if (tab > 0) lineWidth_ = (lineWidth_ / tab + 1) * tab;
            ++pos;
        } else if (c == 0x0C) {
            finish(offset, "FF");
            ++pos;
        } else if (c == 0x10) {  // DLE EOT / DLE ENQ / DLE DC4: status and real-time requests
            if (!need(pos, 3, "DLE")) return;
            // DLE DC4 takes five bytes, the others three. Only three were checked, so pos may pass
            // the end of the data, which simply ends the loop.
            pos += byte(pos + 1) == 0x14 ? 5 : 3;
        } else if (c == 0x1B) {
            if (!need(pos, 2, "ESC")) return;
            const char k = data_[pos + 1];
            // Checks for count argument bytes after the two-byte command; call it before reading
            // any of them.
            auto arg = [&](int count) { return need(pos, size_t(2 + count), (std::string("ESC ") + k).c_str()); };
            switch (k) {
                case '@':
                    reset();
                    pos += 2;
                    break;
                case '!':
                    if (!arg(1)) return;
                    // One byte sets font, bold, height, width and underline together, so a clear
                    // bit switches its setting off. 0x38 is 0x20 + 0x10 + 0x08: double width,
                    // double height and bold, in font A without underline. It also replaces a size
                    // set by GS !.
                    fontB_ = byte(pos + 2) & 0x01, bold_ = byte(pos + 2) & 0x08, high_ = byte(pos + 2) & 0x10 ? 2 : 1;
                    wide_ = byte(pos + 2) & 0x20 ? 2 : 1, underline_ = byte(pos + 2) & 0x80;
                    pos += 3;
                    break;
                case 'E':
                case 'G':
                    if (!arg(1)) return;
                    // Only the lowest bit counts, so 1 and the digit '1' switch bold on, 0 and '0'
                    // switch it off.
                    bold_ = byte(pos + 2) & 1;
                    pos += 3;
                    break;
                case '-':
                    if (!arg(1)) return;
                    underline_ = (byte(pos + 2) & 3) != 0 && byte(pos + 2) != '0';
                    pos += 3;
                    break;
                case 'M':
                    if (!arg(1)) return;
                    fontB_ = (byte(pos + 2) & 1) != 0;
                    pos += 3;
                    break;
                case 'a':
                    if (!arg(1)) return;
                    // The argument may be a number or its digit: 2 and '2' both align right. The
                    // clamp turns larger values into 2.
                    align_ = int(byte(pos + 2) >= '0' ? byte(pos + 2) - '0' : byte(pos + 2));
                    align_ = std::clamp(align_, 0, 2);
                    pos += 3;
                    break;
                case '2':
                    spacing_ = Scaled(job_, 30);
                    pos += 2;
                    break;
                case '3':
                    if (!arg(1)) return;
                    // Taken as dots of the job's resolution, whereas the default spacing is scaled
                    // from 203 dpi.
                    spacing_ = int(byte(pos + 2));
                    pos += 3;
                    break;
                case ' ':
                    if (!arg(1)) return;
                    charSpacing_ = int(byte(pos + 2));
                    pos += 3;
                    break;
                case 'd':
                    if (!arg(1)) return;
                    if (!line_.empty()) newline(0);
                    for (unsigned n = 0; n < byte(pos + 2); ++n) newline(0);
                    pos += 3;
                    break;
                case 'J':
                    if (!arg(1)) return;
                    if (!line_.empty()) newline(0);
                    // Starts the canvas even if nothing was printed yet, because finish() ignores
                    // a picture that was not started. A feed followed by a cut therefore gives a
                    // blank picture.
                    ensure();
                    y_ += byte(pos + 2);
                    canvas_.ensureHeight(int(y_));
                    pos += 3;
                    break;
                case 't': {
                    if (!arg(1)) return;
                    const unsigned page = byte(pos + 2);
                    // Pages not listed here fall back to "auto", where the bytes themselves decide
                    // the encoding.
                    charset_ = page == 0 ? "cp437" : page == 2 ? "cp850"
                                                 : page == 3   ? "cp860"
                                                 : page == 4   ? "cp863"
                                                 : page == 5   ? "cp865"
                                                 : page == 16  ? "cp1252"
                                                 : page == 17  ? "cp866"
                                                 : page == 18  ? "cp852"
                                                 : page == 19  ? "cp858"
                                                               : "auto";
                    pos += 3;
                    break;
                }
                case 'R':
                case 'c':
                case 'U':
                case '=':
                case 'r':
                case 'V':
                case 'T':
                    // These settings change nothing in the picture, but the argument byte must be
                    // skipped with them or it would be read as data.
                    if (!arg(1)) return;
                    pos += 3;
                    break;
                case 'S':
                    pos += 2;
                    break;  // standard mode
                case 'p':
                    if (!arg(3)) return;
                    pos += 5;
                    break;  // cash drawer
                case 'i':
                case 'm':
                    // Both cut commands are reported to the job under the one name "ESC i".
                    finish(offset, "ESC i");
                    pos += 2;
                    break;
                case '*': {
                    if (!arg(3)) return;
                    const unsigned mode = byte(pos + 2);
                    const size_t columns = byte(pos + 3) + 256u * byte(pos + 4);
                    // Modes from 32 up send three bytes a column, the others one. Mode 33 with
                    // bytes 44 and 1 has 44 + 256 = 300 columns, so 900 bytes. They are skipped as
                    // a block because image bytes can look like commands.
                    const size_t bytes = columns * (mode >= 32 ? 3 : 1);
                    if (!need(pos, 5 + bytes, "ESC *")) return;
                    job_.notDrawn("ESC *", offset, "column bit images are not drawn");
                    pos += 5 + bytes;
                    break;
                }
                default:
                    // The length of an unknown command cannot be told, so just its two bytes are
                    // skipped and reading goes on right after them. The letter is shown if
                    // printable, else its number.
                    job_.notDrawn(std::string("ESC ") + (std::isprint(static_cast<unsigned char>(k)) ? std::string(1, k) : std::to_string(byte(pos + 1))), offset, "command not drawn by the preview");
                    pos += 2;
            }
        } else if (c == 0x1D) {
            if (!need(pos, 2, "GS")) return;
            const char k = data_[pos + 1];
            auto arg = [&](int count) { return need(pos, size_t(2 + count), (std::string("GS ") + k).c_str()); };
            switch (k) {
                case '!':
                    if (!arg(1)) return;
                    // The high four bits hold the width and the low four the height, each one less
                    // than the factor: 0x11 is double both ways, 0x30 is four times wide. Factors
                    // stop at 8.
                    wide_ = int(byte(pos + 2) >> 4) + 1, high_ = int(byte(pos + 2) & 15) + 1;
                    wide_ = std::min(wide_, 8), high_ = std::min(high_, 8);
                    pos += 3;
                    break;
                case 'B':
                    if (!arg(1)) return;
                    reverse_ = byte(pos + 2) & 1;
                    pos += 3;
                    break;
                case 'h':
                    if (!arg(1)) return;
                    barHeight_ = int(byte(pos + 2));
                    pos += 3;
                    break;
                case 'w':
                    if (!arg(1)) return;
                    barWidth_ = int(byte(pos + 2));
                    pos += 3;
                    break;
                case 'H':
                    if (!arg(1)) return;
                    // Not clamped, since barcode() prints text only for 1, 2 and 3.
                    hri_ = int(byte(pos + 2) >= '0' ? byte(pos + 2) - '0' : byte(pos + 2));
                    pos += 3;
                    break;
                case 'f':
                case 'r':
                case 'I':
                case 'a':
                case 'E':
                case 'b':
                    if (!arg(1)) return;
                    pos += 3;
                    break;
                case 'L':
                case 'W':
                    // The value comes low byte first: 64 and 2 make 64 + 512 = 576 dots. For GS W,
                    // 0 gives back the full width right of the left edge.
                    if (!arg(2)) return;
                    (k == 'L' ? left_ : area_) = int64_t(byte(pos + 2) + 256u * byte(pos + 3));
                    pos += 4;
                    break;
                case 'P':
                    if (!arg(2)) return;
                    pos += 4;
                    break;
                case 'V': {
                    if (!arg(1)) return;
                    const unsigned m = byte(pos + 2);
                    finish(offset, "GS V");
                    // These modes carry one more byte, a feed amount, which is skipped without
                    // feeding.
                    pos += (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) ? 4 : 3;
                    break;
                }
                case 'k': {
                    if (!arg(1)) return;
                    const unsigned m = byte(pos + 2);
                    std::string barcodeData;
                    // Systems 0 to 6 end their data with a NUL; the others give its length in one
                    // byte, so that data may contain NUL itself. For 73 with length 4, the command
                    // takes 4 + 4 = 8 bytes.
                    if (m <= 6) {
                        const size_t end = data_.find('\0', pos + 3);
                        if (end == std::string_view::npos) return (void)job_.fail("GS k: the barcode data has no NUL at its end", offset);
                        barcodeData = std::string(data_.substr(pos + 3, end - pos - 3));
                        pos = end + 1;
                    } else {
                        if (!arg(2)) return;
                        const size_t n = byte(pos + 3);
                        if (!need(pos, 4 + n, "GS k")) return;
                        barcodeData = std::string(data_.substr(pos + 4, n));
                        pos += 4 + n;
                    }
                    barcode(m, barcodeData, offset);
                    break;
                }
                case '(': {
                    if (!arg(3)) return;
                    const char fn = data_[pos + 2];
                    const size_t length = byte(pos + 3) + 256u * byte(pos + 4);
                    if (!need(pos, 5 + length, "GS (")) return;
                    const std::string_view body = data_.substr(pos + 5, length);
                    // Moved past the whole body first, so that each break below leaves the reader
                    // at the next command.
                    pos += 5 + length;
                    if (fn != 'k') {
                        if (fn == 'L') job_.notDrawn("GS ( L", offset, "stored graphics are not drawn");
                        break;
                    }
                    if (body.size() < 2) break;
                    const unsigned cn = static_cast<unsigned char>(body[0]), function = static_cast<unsigned char>(body[1]);
                    if (cn != 49) {
                        // Only the print function is listed; the setup commands before it would
                        // repeat the same message.
                        if (function == 81) job_.notDrawn("GS ( k", offset, "2-D symbol " + std::to_string(cn) + " not drawn (QR codes are)");
                        break;
                    }
                    if (function == 67 && body.size() >= 3) qrSize_ = std::clamp(int(static_cast<unsigned char>(body[2])), 1, 16);
                    // The level comes as a digit from '0' to '3', 48 to 51, and is kept as 0 to 3.
                    if (function == 69 && body.size() >= 3) qrLevel_ = std::clamp(int(static_cast<unsigned char>(body[2])) - 48, 0, 3);
                    // The third byte is a parameter and not part of the data. The size test keeps
                    // substr(3) within the body; a body of exactly three bytes stores an empty
                    // string.
                    if (function == 80 && body.size() >= 3) qrData_ = std::string(body.substr(3));
                    if (function == 81) {
                        SymbolOptions options;
                        // zint counts QR error levels from 1 (L) to 4 (H), so the stored 0 to 3
                        // moves up by one.
                        options.option1 = qrLevel_ + 1;
                        const Symbol symbol = Encode(BARCODE_QRCODE, qrData_, options);
                        if (!symbol.error.empty()) {
                            job_.notDrawn("GS ( k", offset, "barcode not encoded: " + symbol.error);
                            break;
                        }
                        block(DrawMatrix(symbol, qrSize_, qrSize_));
                    }
                    break;
                }
                case 'v': {
                    if (!need(pos, 8, "GS v 0")) return;
                    // Masking accepts both 0 to 3 and the digits '0' to '3'. Bit 0 doubles the
                    // width, bit 1 the height.
                    const unsigned m = byte(pos + 3) & 3;
                    const size_t widthBytes = byte(pos + 4) + 256u * byte(pos + 5), height = byte(pos + 6) + 256u * byte(pos + 7);
                    if (!need(pos, 8 + widthBytes * height, "GS v 0")) return;
                    const int sx = (m & 1) ? 2 : 1, sy = (m & 2) ? 2 : 1;
                    // Checked in 64 bits before the canvas is made, as the header can ask for up
                    // to 65535 bytes a row. At single width the limit is 6000 bytes, 48000 dots.
                    if (int64_t(widthBytes) * 8 * sx > kMaxSide || int64_t(height) * sy > kMaxSide) return (void)job_.fail("GS v 0: picture too large", offset);
                    Canvas picture(int(widthBytes * 8) * sx, int(height) * sy);
                    // Rows run top to bottom, and the highest bit of a byte is its leftmost dot.
                    // With 72 bytes a row, byte 73 is the second byte of row 1, so its top bit
                    // lands at x = 8, y = 1 before doubling.
                    for (size_t k2 = 0; k2 < widthBytes * height; ++k2)
                        for (int b = 0; b < 8; ++b)
                            if ((byte(pos + 8 + k2) >> (7 - b)) & 1) picture.fill(int64_t((k2 % widthBytes) * 8 + size_t(b)) * sx, int64_t(k2 / widthBytes) * sy, sx, sy, Ink::Black);
                    pos += 8 + widthBytes * height;
                    block(std::move(picture));
                    break;
                }
                default:
                    job_.notDrawn(std::string("GS ") + (std::isprint(static_cast<unsigned char>(k)) ? std::string(1, k) : std::to_string(byte(pos + 1))), offset, "command not drawn by the preview");
                    pos += 2;
            }
        } else if (c == 0x1C) {
            if (!need(pos, 2, "FS")) return;
            const char k = data_[pos + 1];
            // Affects the text that follows; what came before was already decoded when this
            // command began.
            if (k == '&')
                charset_ = "gb18030", pos += 2;
            else if (k == '.')
                charset_ = "auto", pos += 2;
            else if (k == '!' || k == 'C' || k == 'S' || k == 'W')
                pos += 3;
            else {
                job_.notDrawn(std::string("FS ") + (std::isprint(static_cast<unsigned char>(k)) ? std::string(1, k) : std::to_string(byte(pos + 1))), offset, "command not drawn by the preview");
                pos += 2;
            }
        } else {
            ++pos;  // other control bytes print nothing
        }
    }
    // Text after the last control byte is still waiting here and would be lost without this call.
    flushText();
    // After a failure the unfinished picture is not emitted; pictures already cut stay with the
    // job.
    if (!job_.failed()) finish(data_.size(), "end of data");
}

}  // namespace

// A new Esc for each job, so no settings or stored QR data pass from one job to another.
void RenderEsc(Job& job) { Esc(job).run(); }

}  // namespace labelrender
