// CPCL: the "!" header, text fonts and CONCAT, lines, boxes, barcodes with QR and PDF417,
// compressed and expanded graphics, justification, PRINT. Every command Rendek's builder emits
// is drawn or, for printer settings, taken without a picture of its own.
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "internal.h"

namespace labelrender {
namespace {

// Settings and paper movements: nothing to draw.
constexpr std::string_view kSilent[] = {"CONTRAST", "SPEED", "PREFEED", "POSTFEED", "TONE", "JOURNAL", "ON-FEED",
                                        "FORM", "PACE", "NO-PACE", "WAIT", "BEEP", "SETFF", "ON-OUT-OF-PAPER",
                                        "PRESENT-AT", "BAR-SENSE", "MCR", "TIMEOUT", "LABEL", "COUNT", "CUT", "PARTIAL-CUT"};

// Splits at blanks and tabs; several in a row give no empty words. The words are views into line
// and last no longer than its text.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        const size_t start = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
        if (k > start) words.push_back(line.substr(start, k - start));
    }
    return words;
}

// The rest of the line after n words (the text of a TEXT command keeps its blanks).
std::string_view AfterWords(std::string_view line, int n)
{
    // For "T 4 0 10 20  Hi" and n = 5 the result is " Hi": one blank is dropped as the separator
    // and the second belongs to the text.
    size_t k = 0;
    for (int w = 0; w < n; ++w) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
    }
    if (k < line.size()) ++k;  // one blank separates the text
    return line.substr(std::min(k, line.size()));
}

// Reads one job from start to end. run picks the commands and hands them to the drawing methods,
// which share the label's settings below and one canvas. Errors are kept in the Job, and run stops
// once it has failed; what merely cannot be drawn goes to notDrawn and reading continues.
class Cpcl {
public:
    explicit Cpcl(Job& job) : job_(job) {}
    void run();

private:
    // Reads count numbers from word number from onwards into out, which must have room for them.
    // On false the job has already failed with a message, so callers just return. Words after the
    // last number are ignored.
    bool ints(const std::vector<std::string_view>& w, size_t from, size_t count, int64_t* out, std::string_view command, size_t offset)
    {
        if (w.size() < from + count)
            return job_.fail(std::string(command) + " needs " + std::to_string(count) + " numbers, got " + std::to_string(w.size() > from ? w.size() - from : 0), offset);
        for (size_t k = 0; k < count; ++k)
            if (!ParseInt(w[from + k], out[k]))
                return job_.fail(std::string(command) + ": \"" + std::string(w[from + k]) + "\" is not a number", offset);
        return true;
    }
    // Has to succeed before anything touches canvas_. The canvas is made on first need and not in
    // header, so a PAGE-WIDTH right after the "!" line still sets its width.
    bool ensure(size_t offset)
    {
        if (!inLabel_) return job_.fail("a drawing command comes before the \"!\" line that starts a label", offset);
        if (made_) return true;
        // width_ is in dots but the canvas is in units, so 575 dots at two dots a unit give 288
        // units, rounded up. height_ is in units already, and PRINT enlarges the result.
        made_ = MakeCanvas(job_, canvas_, (width_ + unitX_ - 1) / unitX_, height_, offset);
        return made_;
    }
    Font font(int64_t number, int64_t size, bool& ok) const;
    // With an end of 576, a field 200 wide starts at 188 when centred and at 376 when
    // right-justified; x and the margin count only for left. A field wider than the range gets a
    // negative start and is clipped on the left.
    int64_t justify(int64_t x, int64_t fieldWidth) const
    {
        const int64_t end = justifyEnd_ > 0 ? justifyEnd_ : width_;
        if (justify_ == 1) return (end - fieldWidth) / 2;
        if (justify_ == 2) return end - fieldWidth;
        return x + margin_;
    }
    void header(const std::vector<std::string_view>& w, size_t offset);
    void text(const std::vector<std::string_view>& w, std::string_view line, Turn turn, size_t offset);
    void concat(const std::vector<std::string_view>& w, Turn turn, size_t& pos, size_t offset);
    void barcode(const std::vector<std::string_view>& w, std::string_view line, Turn turn, size_t& pos, size_t offset);
    bool graphics(size_t& pos, size_t wordEnd, bool hex, Turn turn, size_t offset);
    std::string blockLines(size_t& pos, std::string_view end);

    Job& job_;
    Canvas canvas_;
    // inLabel_ holds from a "!" header to PRINT, END or ABORT. made_ tells whether canvas_ belongs
    // to the current label or is still to be made.
    bool inLabel_ = false, made_ = false;
    // offsetX_ comes from the header and is added to the x of everything drawn, justified fields
    // too.
    int64_t width_ = 0, height_ = 0, quantity_ = 1, offsetX_ = 0;
    // A resolution of 100 in the header makes each unit two dots that way.
    int unitX_ = 1, unitY_ = 1;
    // Zero in magW_ or magH_ means that no magnification is set in that direction and the font's
    // size decides.
    int64_t magW_ = 0, magH_ = 0, bold_ = 0, spacing_ = 0, margin_ = 0;
    bool underline_ = false;
    int justify_ = 0;  // 0 left, 1 centre, 2 right
    // 0 stands for no range given, and justify then uses width_.
    int64_t justifyEnd_ = 0;
    bool barcodeText_ = false;
    int64_t barcodeTextFont_ = 7, barcodeTextSize_ = 0, barcodeTextOffset_ = 5;
    // header does not reset this, so a COUNTRY or ENCODING command also holds for the later labels
    // of the job.
    std::string charset_ = "auto";
};

// Sets ok to false for a font number outside the table or a size outside 0 to 7. The caller then
// reports it or takes another font; the returned one is not meant for use.
Font Cpcl::font(int64_t number, int64_t size, bool& ok) const
{
    // Cells at 203 dpi of size 0; larger sizes multiply the cell.
    struct Cell {
        int number, width, height;
        Face face;
    };
    static const Cell kCells[] = {{0, 8, 9, Face::Mono}, {1, 12, 24, Face::Mono}, {2, 12, 20, Face::Mono}, {3, 14, 24, Face::Mono}, {4, 24, 47, Face::Mono}, {5, 12, 24, Face::Mono}, {6, 14, 27, Face::Mono}, {7, 12, 24, Face::Mono}, {8, 12, 24, Face::Mono}, {55, 8, 16, Face::Mono}};
    ok = false;
    Font f;
    for (const Cell& cell : kCells)
        if (cell.number == number) {
            // Sizes 0 to 7 stand for factors 1 to 8.
            ok = size >= 0 && size <= 7;
            // SETMAG's factors replace the size's.
            const int factor = int(std::clamp<int64_t>(size, 0, 7)) + 1;
            // Width and height are decided apart. Font 7 at size 1 has a cell of 24 x 48 before
            // scaling to the resolution; SETMAG 3 0 makes it 36 x 48.
            f = Font{cell.face, Scaled(job_, cell.width) * int(magW_ > 0 ? magW_ : factor),
                     Scaled(job_, cell.height) * int(magH_ > 0 ? magH_ : factor)};
        }
    f.width = std::min(f.width, 4000), f.height = std::min(f.height, 4000);
    // SETBOLD and SETSP store their numbers unchecked, so the limits are applied here, where they
    // are used.
    f.bold = int(std::clamp<int64_t>(bold_, 0, 5));
    f.underline = underline_;
    f.spacing = int(std::clamp<int64_t>(spacing_, 0, 999));
    return f;
}

// Starts a label from "! offset xres yres height quantity". On a bad value the job fails and run
// ends, so the settings are replaced only by a header that passed the checks.
void Cpcl::header(const std::vector<std::string_view>& w, size_t offset)
{
    int64_t n[5] = {};
    if (!ints(w, 1, 5, n, "!", offset)) return;
    if (n[3] <= 0 || n[3] > kMaxSide) return (void)job_.fail("\"!\": label height " + std::to_string(n[3]) + " is outside 1 to " + std::to_string(kMaxSide) + " dots", offset);
    offsetX_ = n[0];
    unitX_ = n[1] == 100 ? 2 : 1;
    unitY_ = n[2] == 100 ? 2 : 1;
    // The height counts units, so it must also fit after doubling. The check above bounds it
    // first, which keeps this product small.
    if (n[3] * unitY_ > kMaxSide) return (void)job_.fail("\"!\": label height " + std::to_string(n[3]) + " is out of range", offset);
    height_ = n[3];
    // A quantity of zero or less prints one label.
    quantity_ = std::max<int64_t>(n[4], 1);
    const Request& r = job_.request();
    // The header carries no width. It comes from the request, or else is 72 mm, until a PAGE-WIDTH
    // command changes it.
    width_ = r.widthMm > 0 ? job_.mmToDots(r.widthMm) : job_.mmToDots(72);
    inLabel_ = true, made_ = false;
    // Justification, margin, bold and the like do not carry over from the label before.
    magW_ = magH_ = bold_ = spacing_ = margin_ = 0;
    underline_ = false, justify_ = 0, justifyEnd_ = 0, barcodeText_ = false;
}

// Malformed numbers stop the job, while a font that is not built in costs just this line of text.
// If nothing follows y, PutText has nothing to draw and returns.
void Cpcl::text(const std::vector<std::string_view>& w, std::string_view line, Turn turn, size_t offset)
{
    int64_t n[4] = {};
    const std::string command = Upper(w[0]);
    // The font may carry its size after a hyphen ("4-1"); the text is the rest of the line.
    if (w.size() < 5) return (void)job_.fail(command + " needs font, size, x, y and the text", offset);
    if (!ints(w, 1, 4, n, command, offset)) return;
    bool ok = false;
    const Font f = font(n[0], n[1], ok);
    if (!ok) return job_.notDrawn(command, offset, "font " + std::to_string(n[0]) + " size " + std::to_string(n[1]) + " is not built in");
    if (!ensure(offset)) return;
    const std::u32string chars = Decode(AfterWords(line, 5), charset_, true);
    // Justification needs the width of the decoded text and applies to unturned text; turned text
    // stays at its x plus the margin.
    const int64_t x = turn == Turn::R0 ? justify(n[2], TextWidth(chars, f)) : n[2] + margin_;
    PutText(job_, canvas_, chars, f, offsetX_ + x, n[3], turn, Anchor::Pivot, Ink::Black, command, offset);
}

// Leaves pos behind the end line, so run goes on with the next command. The end word may be
// indented and in any case, but end itself must be given in capitals. If it is missing, the rest
// of the job is taken as data.
std::string Cpcl::blockLines(size_t& pos, std::string_view end)
{
    // The data lines of a block up to its END line, joined by line feeds.
    std::string data;
    const std::string_view all = job_.text();
    while (pos < all.size()) {
        const std::string_view line = NextLine(all, pos);
        if (Upper(Trim(line)) == end) return data;
        // "MA,12" and "34" give "MA,12\n34". Empty lines before the first data add nothing, since
        // data is still empty then.
        if (!data.empty()) data += '\n';
        data += line;
    }
    return data;
}

// Reads its pieces straight from the job text and moves pos along, so the lines up to ENDCONCAT do
// not reach run as commands. Justification is not applied here.
void Cpcl::concat(const std::vector<std::string_view>& w, Turn turn, size_t& pos, size_t offset)
{
    int64_t n[2] = {};
    if (!ints(w, 1, 2, n, "CONCAT", offset) || !ensure(offset)) return;
    // Each line is font size y-offset text; the pieces follow one another along the line.
    int64_t along = 0;
    const std::string_view all = job_.text();
    while (pos < all.size()) {
        const size_t lineOffset = pos;
        const std::string_view line = NextLine(all, pos);
        const std::vector<std::string_view> parts = Words(line);
        if (!parts.empty() && Upper(parts[0]) == "ENDCONCAT") return;
        int64_t p[3] = {};
        if (parts.size() < 4 || !ints(parts, 0, 3, p, "CONCAT", lineOffset)) {
            // ints may have failed the job already with a more exact message, so this one is for a
            // line with too few words. An empty line inside the block ends up here too.
            if (!job_.failed()) job_.fail("CONCAT: a piece needs font, size, offset and text (or ENDCONCAT ends the pieces)", lineOffset);
            return;
        }
        bool ok = false;
        const Font f = font(p[0], p[1], ok);
        if (!ok) {
            job_.notDrawn("CONCAT", lineOffset, "font " + std::to_string(p[0]) + " is not built in");
            // along is not advanced, so the next piece takes the place of the one left out.
            continue;
        }
        const std::u32string chars = Decode(AfterWords(line, 3), charset_, true);
        const int64_t x = offsetX_ + n[0] + margin_, y = n[1];
        // Turned text runs up the label, so the distance covered is taken from y and the piece's
        // own offset moves it in x.
        if (turn == Turn::R0)
            PutText(job_, canvas_, chars, f, x + along, y + p[2], turn, Anchor::Pivot, Ink::Black, "CONCAT", lineOffset);
        else
            PutText(job_, canvas_, chars, f, x + p[2], y - along, turn, Anchor::Pivot, Ink::Black, "CONCAT", lineOffset);
        // With a start at x = 10 and pieces 48 and 60 dots wide, the second begins at 58 and a
        // third at 118.
        along += TextWidth(chars, f);
    }
    job_.fail("CONCAT without ENDCONCAT", offset);
}

// Handles three forms: QR and PDF-417 read their data from the lines that follow, up to an end
// word, while the other types have it on the command line. pos moves only for the first two.
void Cpcl::barcode(const std::vector<std::string_view>& w, std::string_view line, Turn turn, size_t& pos, size_t offset)
{
    const std::string command = Upper(w[0]);
    if (w.size() < 2) return (void)job_.fail(command + " needs a type", offset);
    const std::string type = Upper(w[1]);
    if (type == "QR") {
        // B QR x y [M n] [U n], then the data line(s), then ENDQR.
        int64_t n[2] = {};
        if (!ints(w, 2, 2, n, "B QR", offset)) return;
        int64_t unit = 6;
        // Options come in pairs after x and y. A pair other than U with a number is passed over,
        // and a single word left at the end is ignored.
        for (size_t k = 4; k + 1 < w.size(); k += 2) {
            int64_t value = 0;
            if (Upper(w[k]) == "U" && ParseInt(w[k + 1], value)) unit = value;
        }
        std::string data = blockLines(pos, "ENDQR");
        SymbolOptions options;
        // zint numbers the levels 1 for L, 2 for M, 3 for Q and 4 for H, so M is the default.
        options.option1 = 2;
        // "<level><mode>,<data>": level H, Q, M or L; mode A (automatic) or M (manual, with the kind of data first).
        const size_t comma = data.find(',');
        // A comma counts as the end of the prefix only within the first three characters: "MA,12"
        // encodes "12" at level M, but "HELLO,1" is encoded whole at the default level.
        if (comma != std::string::npos && comma <= 2) {
            const std::string head = Upper(std::string_view(data).substr(0, comma));
            const char level = head.empty() ? 'M' : head[0];
            options.option1 = level == 'L' ? 1 : level == 'Q' ? 3
                                             : level == 'H'   ? 4
                                                              : 2;
            data.erase(0, comma + 1);
            // In manual mode the data opens with its kind. "HM,N123" leaves "123"; kind B also
            // carries a four-digit count, so "HM,B0003abc" leaves "abc". The limit covers data
            // shorter than five characters.
            if (head.size() == 2 && head[1] == 'M' && !data.empty()) data.erase(0, data[0] == 'B' ? std::min<size_t>(5, data.size()) : 1);
        }
        if (!ensure(offset)) return;
        const int module = int(std::clamp<int64_t>(unit, 1, 32));
        PutMatrix(job_, canvas_, BARCODE_QRCODE, options, data, module, module, offsetX_ + n[0] + margin_, n[1], turn == Turn::R0 ? Turn::R0 : Turn::R270,
                  Anchor::Pivot, "B QR", offset);
        return;
    }
    if (type == "PDF-417") {
        int64_t n[2] = {};
        if (!ints(w, 2, 2, n, "B PDF-417", offset)) return;
        int64_t xd = 2, yd = 6, columns = 0, security = -1;
        for (size_t k = 4; k + 1 < w.size(); k += 2) {
            int64_t value = 0;
            // A pair whose value is not a number is skipped as a pair, so the keys after it are
            // still found.
            if (!ParseInt(w[k + 1], value)) continue;
            const std::string key = Upper(w[k]);
            if (key == "XD") xd = value;
            if (key == "YD") yd = value;
            if (key == "C") columns = value;
            if (key == "S") security = value;
        }
        const std::string data = blockLines(pos, "ENDPDF");
        if (!ensure(offset)) return;
        SymbolOptions options;
        // Values out of range are not errors: -1 leaves the security level to zint, and 0 columns
        // leaves it the shape of the symbol.
        options.option1 = security >= 0 && security <= 8 ? int(security) : -1;
        options.option2 = columns > 0 && columns <= 30 ? int(columns) : 0;
        PutMatrix(job_, canvas_, BARCODE_PDF417, options, data, int(std::clamp<int64_t>(xd, 1, 32)), int(std::clamp<int64_t>(yd, 1, 64)),
                  offsetX_ + n[0] + margin_, n[1], turn, Anchor::Pivot, "B PDF-417", offset);
        return;
    }
    // B type width ratio height x y data
    int64_t n[5] = {};
    // The eighth word is the first one of the data, so a barcode without data fails here.
    if (w.size() < 8) return (void)job_.fail(command + " needs type, width, ratio, height, x, y and the data", offset);
    if (!ints(w, 2, 5, n, command, offset)) return;
    bool twoWidths = false;
    SymbolOptions options;
    const int symbology = SymbologyByName(type, twoWidths, options);
    if (symbology == 0) return job_.notDrawn(command, offset, "barcode type " + type + " not drawn");
    if (!ensure(offset)) return;
    // Ratio codes 0-4 are 1.5:1 to 3.5:1, 20-30 are 2.0:1 to 3.0:1.
    const int64_t ratioCode = n[1];
    // Code 2 gives 1.5 + 2 x 0.5 = 2.5, the same as code 25. A code in neither range, such as 7,
    // gives 2.0.
    const double ratio = ratioCode >= 20 && ratioCode <= 30 ? ratioCode / 10.0 : ratioCode >= 0 && ratioCode <= 4 ? 1.5 + 0.5 * double(ratioCode)
                                                                                                                  : 2.0;
    LinearStyle style;
    style.narrow = int(std::clamp<int64_t>(n[0], 1, 100));
    // A narrow bar of 2 dots at ratio 2.5 has a wide one of 5. PutLinear sets this back to 0 for
    // codes without wide bars.
    style.wide = int(std::lround(style.narrow * ratio));
    style.height = int(std::clamp<int64_t>(n[2], 1, kMaxSide));
    if (barcodeText_) {
        bool ok = false;
        style.text = true;
        style.font = font(barcodeTextFont_, barcodeTextSize_, ok);
        // An unknown text font does not lose the line under the bars; it is drawn in the default
        // font for such text.
        if (!ok) style.font = HriFont(job_);
        style.textGap = int(std::clamp<int64_t>(barcodeTextOffset_, 0, 1000));
    }
    const std::string data(AfterWords(line, 7));
    int64_t x = n[3] + margin_;
    if (turn == Turn::R0 && justify_ != 0) {
        // The field's width is known only once the symbol is drawn, so it is encoded here for
        // measuring and again in PutLinear. If encoding fails, x stays as given and PutLinear
        // reports the cause.
        const Symbol symbol = Encode(symbology, data, options);
        if (symbol.error.empty()) x = justify(n[3], DrawLinear(symbol, style).width());
    }
    PutLinear(job_, canvas_, symbology, twoWidths, options, data, style, offsetX_ + x, n[4], turn, Anchor::Pivot, command, offset);
}

// Works on the whole job text and not on a line, because binary data may contain line feeds. On
// success pos is just past the data; on failure it is unchanged and the job has failed.
bool Cpcl::graphics(size_t& pos, size_t wordEnd, bool hex, Turn turn, size_t offset)
{
    // CG wbytes height x y <binary data>, EG ... <hex data>: the data follows one blank.
    const std::string_view all = job_.text();
    size_t at = wordEnd;
    int64_t n[4] = {};
    for (int k = 0; k < 4; ++k) {
        while (at < all.size() && all[at] == ' ') ++at;
        const size_t start = at;
        while (at < all.size() && all[at] != ' ' && all[at] != '\r' && all[at] != '\n') ++at;
        if (!ParseInt(all.substr(start, at - start), n[k]))
            return job_.fail("graphics need width in bytes, height, x and y before the data", offset);
    }
    // Exactly one blank is skipped. A second one would already be the first data byte, 0x20.
    if (at < all.size() && all[at] == ' ') ++at;
    // These limits keep the piece within kMaxSide dots each way and the products below small.
    if (n[0] < 0 || n[1] < 0 || n[0] > kMaxSide / 8 || n[1] > kMaxSide) return job_.fail("graphics size out of range", offset);
    const size_t bytes = size_t(n[0]) * size_t(n[1]);
    const size_t needed = hex ? 2 * bytes : bytes;
    // at cannot be past the end of the text, so the subtraction does not wrap. After this check
    // the loop can read all its data without testing the position again.
    if (all.size() - at < needed)
        return job_.fail("graphics: " + std::to_string(needed) + " data bytes announced, " + std::to_string(all.size() - at) + " present", offset);
    if (!ensure(offset)) return false;
    Canvas piece(int(n[0] * 8), int(n[1]));
    for (size_t k = 0; k < bytes; ++k) {
        unsigned value = 0;
        if (hex) {
            for (int d = 0; d < 2; ++d) {
                const char c = char(std::toupper(static_cast<unsigned char>(all[at + 2 * k + size_t(d)])));
                if (!std::isxdigit(static_cast<unsigned char>(c))) return job_.fail("EXPANDED-GRAPHICS: \"" + std::string(1, c) + "\" is not a hex digit", at + 2 * k + size_t(d));
                // c is a capital or a digit by now, and digits sort before letters. "3F" gives 3 x
                // 16 + 15 = 63.
                value = value * 16 + unsigned(c <= '9' ? c - '0' : c - 'A' + 10);
            }
        } else {
            value = static_cast<unsigned char>(all[at + k]);
        }
        // With 2 bytes a row, byte 5 lies in row 2 and covers x 8 to 15. A width of 0 cannot
        // divide by zero here, as there are then no bytes to loop over.
        for (int b = 0; b < 8; ++b)
            if (value & (0x80u >> b)) piece.plot(int((k % size_t(n[0])) * 8 + size_t(b)), int(k / size_t(n[0])), Ink::Black);
    }
    Place(canvas_, piece, offsetX_ + n[2] + margin_, n[3], turn, Anchor::Pivot, Ink::Black);
    pos = at + needed;
    return true;
}

// Each pass starts at pos and takes a blank, a graphics block or a whole line. The order of the
// tests matters: graphics come before line splitting, and session and label state before the
// drawing commands.
void Cpcl::run()
{
    const std::string_view all = job_.text();
    size_t pos = 0;
    bool utility = false;
    while (pos < all.size() && !job_.failed()) {
        // Skips empty lines, indents and the line end left behind a graphics block.
        if (all[pos] == '\r' || all[pos] == '\n' || all[pos] == ' ' || all[pos] == '\t') {
            ++pos;
            continue;
        }
        // Just these two bytes are skipped, so a command that follows them on the same line is
        // still read.
        if (all[pos] == 0x1B && pos + 1 < all.size() && all[pos + 1] == 'S') {
            pos += 2;
            continue;
        }
        // Kept because reading the line moves pos, while errors and notDrawn entries should point
        // to the start of the command.
        const size_t offset = pos;
        size_t wordEnd = pos;
        while (wordEnd < all.size() && all[wordEnd] != ' ' && all[wordEnd] != '\r' && all[wordEnd] != '\n') ++wordEnd;
        const std::string word = Upper(all.substr(pos, wordEnd - pos));
        if (inLabel_ && (word == "CG" || word == "COMPRESSED-GRAPHICS" || word == "EG" || word == "EXPANDED-GRAPHICS" ||
                         word == "VCG" || word == "VCOMPRESSED-GRAPHICS" || word == "VEG" || word == "VEXPANDED-GRAPHICS")) {
            // "COMPRESSED-GRAPHICS" and "CG" contain neither "EG" nor "EXPANDED", so they are read
            // as binary, with or without the V in front.
            const bool hex = word.find("EG") != std::string::npos || word.find("EXPANDED") != std::string::npos;
            if (!graphics(pos, wordEnd, hex, word[0] == 'V' ? Turn::R270 : Turn::R0, offset)) return;
            continue;
        }
        const std::string_view line = NextLine(all, pos);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) continue;
        if (word.starts_with(";")) continue;  // comment
        if (word == "!") {
            // Has to be tested before header, which would fail the job because "U1" is not a
            // number.
            if (w.size() > 1 && (Upper(w[1]) == "U1" || Upper(w[1]) == "U" || Upper(w[1]) == "UTILITIES")) {
                utility = true;  // settings session, ends with PRINT or END
                continue;
            }
            utility = false;
            header(w, offset);
            continue;
        }
        if (word.starts_with("!U1") || word == "!U") {
            utility = true;
            continue;
        }
        // Lines of a settings session are neither drawn nor listed. PRINT or END closes the
        // session without printing, and a new "!" header ends it as well.
        if (utility) {
            if (word == "PRINT" || word == "END") utility = false;
            continue;
        }
        // A stray command between labels is listed and reading goes on, so labels further down are
        // still drawn.
        if (!inLabel_) {
            job_.notDrawn(std::string(w[0]), offset, "outside a label: a label starts with its \"!\" line");
            continue;
        }
        if (word == "TEXT" || word == "T" || word == "TEXT90" || word == "T90" || word == "VTEXT" || word == "VT" ||
            word == "TEXT180" || word == "T180" || word == "TEXT270" || word == "T270") {
            // CPCL turns counter-clockwise.
            const Turn turn = word.ends_with("90") || word[0] == 'V' ? Turn::R270 : word.ends_with("180") ? Turn::R180
                                                                                : word.ends_with("270")   ? Turn::R90
                                                                                                          : Turn::R0;
            // Turn counts clockwise, so TEXT90 and VTEXT arrive as R270 and TEXT270 as R90; a half
            // turn is the same both ways.
            text(w, line, turn, offset);
        } else if (word == "CONCAT" || word == "VCONCAT") {
            concat(w, word[0] == 'V' ? Turn::R270 : Turn::R0, pos, offset);
        } else if (word == "SETMAG") {
            int64_t n[2] = {};
            if (!ints(w, 1, 2, n, word, offset)) return;
            // 0 switches the magnification off in that direction, and the size's own factor
            // applies again.
            magW_ = std::clamp<int64_t>(n[0], 0, 16), magH_ = std::clamp<int64_t>(n[1], 0, 16);
        } else if (word == "SETBOLD") {
            int64_t n[1] = {};
            if (!ints(w, 1, 1, n, word, offset)) return;
            bold_ = n[0];
        } else if (word == "SETSP") {
            int64_t n[1] = {};
            if (!ints(w, 1, 1, n, word, offset)) return;
            spacing_ = n[0];
        } else if (word == "LMARGIN") {
            int64_t n[1] = {};
            if (!ints(w, 1, 1, n, word, offset)) return;
            margin_ = n[0];
        } else if (word == "UNDERLINE" || word == "UNDERLINE-ON" || word == "UNDERLINE-OFF") {
            // "UNDERLINE ON" and "UNDERLINE-ON" switch it on; all other forms, a bare UNDERLINE
            // too, switch it off.
            underline_ = word == "UNDERLINE-ON" || (w.size() > 1 && Upper(w[1]) == "ON");
        } else if (word == "LINE" || word == "L" || word == "BOX" || word == "INVERSE-LINE" || word == "IL") {
            int64_t n[5] = {};
            if (!ints(w, 1, 5, n, word, offset) || !ensure(offset)) return;
            const int64_t x0 = offsetX_ + margin_ + n[0], x1 = offsetX_ + margin_ + n[2];
            if (word == "BOX") {
                // The corners may come in any order and both belong to the box: 10,10 to 109,59 is
                // 100 x 50 dots.
                canvas_.frame(std::min(x0, x1), std::min(n[1], n[3]), std::llabs(x1 - x0) + 1, std::llabs(n[3] - n[1]) + 1, n[4], Ink::Black);
            } else if (word == "LINE" || word == "L") {
                canvas_.line(x0, n[1], x1, n[3], n[4], Ink::Black);
            } else if (n[1] == n[3] || x0 == x1) {
                canvas_.line(x0, n[1], x1, n[3], n[4], Ink::Invert);
            } else {
                job_.notDrawn(word, offset, "slanted inverse lines are not drawn");
            }
        } else if (word == "BARCODE" || word == "B" || word == "VBARCODE" || word == "VB") {
            barcode(w, line, word[0] == 'V' ? Turn::R270 : Turn::R0, pos, offset);
        } else if (word == "BARCODE-TEXT" || word == "BT") {
            if (w.size() > 1 && Upper(w[1]) == "OFF") {
                barcodeText_ = false;
            } else {
                int64_t n[3] = {};
                if (!ints(w, 1, 3, n, word, offset)) return;
                barcodeText_ = true;
                barcodeTextFont_ = n[0], barcodeTextSize_ = n[1], barcodeTextOffset_ = n[2];
            }
        } else if (word == "CENTER" || word == "LEFT" || word == "RIGHT") {
            justify_ = word == "CENTER" ? 1 : word == "RIGHT" ? 2
                                                              : 0;
            int64_t end = 0;
            // The optional number is the right end of the range to justify in; without a readable
            // one the label width counts.
            justifyEnd_ = w.size() > 1 && ParseInt(w[1], end) ? end : 0;
        } else if (word == "PAGE-WIDTH" || word == "PW") {
            int64_t n[1] = {};
            if (!ints(w, 1, 1, n, word, offset)) return;
            if (n[0] <= 0 || n[0] > kMaxSide) return (void)job_.fail(word + ": width out of range", offset);
            width_ = n[0];
            if (made_) {
                // A width after drawing started: keep what was drawn on the new width.
                Canvas wider;
                if (!MakeCanvas(job_, wider, (width_ + unitX_ - 1) / unitX_, height_, offset)) return;
                // The new canvas is white and Place copies the black dots, so the picture is
                // carried over unchanged; on a narrower width the part to the right is cut off.
                Place(wider, canvas_, 0, 0, Turn::R0, Anchor::Box, Ink::Black);
                canvas_ = std::move(wider);
            }
        } else if (word == "COUNTRY" || word == "ENCODING") {
            const std::string value = w.size() > 1 ? Upper(w[1]) : "";
            // A name not in this list goes back to "auto" and is not reported.
            charset_ = value == "CHINA" || value == "GB18030" || value == "GBK" ? "gb18030" : value == "BIG5" ? "big5"
                                                                                          : value == "UTF-8"  ? "utf-8"
                                                                                          : value == "ASCII"  ? "cp437"
                                                                                                              : "auto";
        } else if (std::find(std::begin(kSilent), std::end(kSilent), word) != std::end(kSilent)) {
        } else if (word == "ABORT") {
            inLabel_ = false;  // the label is thrown away
        } else if (word == "PRINT") {
            // A label without any drawing command gets its canvas here and comes out blank.
            if (!ensure(offset)) return;
            if (unitX_ == 1 && unitY_ == 1) {
                job_.emit(canvas_, quantity_, "PRINT", offset);
            } else {
                Canvas dots;
                if (!MakeCanvas(job_, dots, int64_t(canvas_.width()) * unitX_, int64_t(canvas_.height()) * unitY_, offset)) return;
                // One unit becomes a block of unitX_ by unitY_ dots: with 2 and 1, the dot at 5,3
                // fills dots 10 and 11 of row 3.
                for (int y = 0; y < canvas_.height(); ++y)
                    for (int x = 0; x < canvas_.width(); ++x)
                        if (canvas_.dot(x, y)) dots.fill(int64_t(x) * unitX_, int64_t(y) * unitY_, unitX_, unitY_, Ink::Black);
                job_.emit(dots, quantity_, "PRINT", offset);
            }
            // Closes the label, so a drawing command after PRINT needs a new "!" line; until then
            // it is listed as outside a label.
            inLabel_ = false;
        } else if (word == "END") {
            // Ends the label without printing; its picture is handed on by PRINT alone.
            inLabel_ = false;
        } else {
            job_.notDrawn(std::string(w[0]), offset, "command not drawn by the preview");
        }
    }
    // A job that failed has its error already, so this is for one that ran to its end. The entry
    // points to the last byte, and the test for an empty text keeps the subtraction from wrapping.
    if (!job_.failed() && inLabel_) job_.notDrawn("!", job_.text().size() ? job_.text().size() - 1 : 0, "the last label has no PRINT and is not printed");
}

}  // namespace

void RenderCpcl(Job& job) { Cpcl(job).run(); }

}  // namespace labelrender
