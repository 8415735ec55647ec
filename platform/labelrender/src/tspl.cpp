// TSPL: label setup, text in the built-in fonts, shapes, barcodes, bitmaps, PRINT.
#include <zint.h>

#include <algorithm>
#include <cctype>

#include "internal.h"

namespace labelrender {
namespace {

// Commands that set up the printer or move paper: nothing to draw.
constexpr std::string_view kSilent[] = {"GAP", "BLINE", "OFFSET", "SPEED", "DENSITY", "SET", "SHIFT", "HOME",
                                        "FEED", "BACKFEED", "BACKUP", "FORMFEED", "LIMITFEED", "SOUND", "CUT",
                                        "KILL", "MOVE", "EOP", "INITIALPRINTER", "SELFTEST", "DELAY", "EOJ",
                                        "LIMITFEED", "PEEL", "TEAR", "CLOSE", "BEEP"};

// What one command leaves behind for the next: canvas, label size, origin, mirroring and charset.
// The canvas is made late, by ensure, because SIZE may still change its size.
struct State {
    Job& job;
    Canvas canvas;
    bool made = false;
    // In dots, already converted from the request or from SIZE.
    int64_t width = 0, height = 0;
    // The origin set by REFERENCE, added to the coordinates of each drawing command.
    int64_t refX = 0, refY = 0;
    // Applied by print to a copy; drawing itself takes no notice of it.
    bool mirror = false;
    // A charset name in the form Decode expects.
    std::string charset = "auto";

    explicit State(Job& j) : job(j)
    {
        const Request& r = j.request();
        // Without a size in the request the label is 4 by 6 inches, which is 812 by 1218 dots at
        // 203 dpi. A SIZE command overrides it.
        width = r.widthMm > 0 ? j.mmToDots(r.widthMm) : 4 * j.dpi();
        height = r.heightMm > 0 ? j.mmToDots(r.heightMm) : 6 * j.dpi();
    }
    // Must succeed before the canvas is drawn on. On failure MakeCanvas has already recorded the
    // error, so callers just return and run stops.
    bool ensure(size_t offset)
    {
        if (made) return true;
        made = MakeCanvas(job, canvas, width, height, offset);
        return made;
    }
};

// A SIZE side: "50 mm", "400 dot" or inches.
bool ParseLength(const Job& job, std::string_view text, int64_t& dots)
{
    text = Trim(text);
    double value = 0;
    std::string lower = Upper(text);
    // A bare number is in inches, so it is multiplied by the dots per inch.
    double perUnit = job.dpi();
    // The search runs on the upper-case copy, but the position also fits the original because
    // Upper keeps the length. In "50 mm" the unit starts at 3 and the number is "50 ", which
    // ParseNumber trims.
    size_t unit = lower.find_first_not_of("0123456789.+- ");
    std::string_view number = text;
    if (unit != std::string::npos) {
        const std::string_view suffix = Trim(std::string_view(lower).substr(unit));
        if (suffix == "MM")
            perUnit = job.dpi() / 25.4;
        else if (suffix == "DOT" || suffix == "DOTS")
            perUnit = 1;
        else
            return false;
        number = text.substr(0, unit);
    }
    if (!ParseNumber(number, value) || value < 0) return false;
    // Adding 0.5 rounds correctly because negative values were refused. At 203 dpi "50 mm" gives
    // 400, "4" gives 812 and "400 dot" stays 400.
    dots = int64_t(value * perUnit + 0.5);
    return true;
}

// The built-in fonts' cells at 203 dpi, and the Chinese font of the test print ("0", TSS24).
bool FontFor(const Job& job, const std::string& name, int64_t xm, int64_t ym, Font& font, bool& cjk)
{
    static const int kCells[8][2] = {{8, 12}, {12, 20}, {16, 24}, {24, 32}, {32, 48}, {14, 19}, {21, 27}, {14, 25}};
    const std::string upper = Upper(name);
    cjk = false;
    // At least 1 keeps cells from vanishing, and the upper limit keeps the products below small
    // enough for 64 bits before they are cut to 4000.
    xm = std::clamp<int64_t>(xm, 1, 10000), ym = std::clamp<int64_t>(ym, 1, 10000);
    if (upper.size() == 1 && upper[0] >= '1' && upper[0] <= '8') {
        // Font "1" uses row 0 of the table. The cell is scaled to the resolution first and
        // multiplied afterwards.
        const int k = upper[0] - '1';
        font = Font{Face::Mono, int(std::min<int64_t>(Scaled(job, kCells[k][0]) * xm, 4000)),
                    int(std::min<int64_t>(Scaled(job, kCells[k][1]) * ym, 4000))};
        return true;
    }
    if (upper == "0" || upper.starts_with("TSS") || upper.starts_with("TST") || upper == "K" || upper.starts_with("KOR")) {
        // cjk tells Decode to try GB18030 on bytes that are not UTF-8. The cell is half as wide as
        // it is high, so a wide character, which takes two cells, fills a square.
        cjk = true;
        font = Font{Face::Mono, int(std::min<int64_t>(Scaled(job, 12) * xm, 4000)), int(std::min<int64_t>(Scaled(job, 24) * ym, 4000))};
        return true;
    }
    if (upper == "9") {
        // The scalable font as the tool's test print uses it: width and height in dots.
        font = Font{Face::Sans, int(std::min<int64_t>(xm, 4000)), int(std::min<int64_t>(ym, 4000)), true};
        return true;
    }
    // A point is 1/72 inch: 10 points at 203 dpi are 2030 / 72 = 28 dots, rounded down.
    if (upper.ends_with(".TTF") || upper.ends_with(".TTC")) {
        // Downloaded TrueType fonts: sizes in points.
        font = Font{Face::Sans, int(std::min<int64_t>(xm * job.dpi() / 72, 4000)), int(std::min<int64_t>(ym * job.dpi() / 72, 4000)), true};
        return true;
    }
    return false;
}

// Turn counts quarter turns, so 270 becomes 3. Other angles, -90 included, set ok to false and
// give the unturned value; callers must test ok before using it.
Turn TurnOf(int64_t degrees, bool& ok)
{
    ok = degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
    return Turn(ok ? degrees / 90 : 0);
}

// Reads the job command by command and draws into the State's canvas; PRINT hands copies of it to
// the job. Two kinds of trouble are kept apart: fail records an error and ends the job, as for
// wrong parameters, while notDrawn notes a command the preview cannot draw and lets the job go on.
// Most handlers get the split parameters and the command's offset, which is used to report the
// line.
class Tspl {
public:
    explicit Tspl(Job& job) : job_(job), s_(job) {}
    void run();

private:
    // Reads the first count parameters into out, which must have room for them, and ignores any
    // further ones. On false the error is already recorded, with parameters numbered from 1, and
    // out may be partly filled.
    bool numbers(const std::vector<std::string_view>& p, size_t count, int64_t* out, std::string_view command, size_t offset)
    {
        if (p.size() < count)
            return job_.fail(std::string(command) + " needs " + std::to_string(count) + " parameters, got " + std::to_string(p.size()), offset);
        for (size_t k = 0; k < count; ++k)
            if (!ParseInt(p[k], out[k]))
                return job_.fail(std::string(command) + ": parameter " + std::to_string(k + 1) + " is not a number: \"" + std::string(Trim(p[k])) + "\"", offset);
        return true;
    }
    // For parameters whose absence is an error. Contents go through plain Unquote instead, because
    // an unquoted content is merely not drawn.
    bool quoted(std::string_view piece, std::string& out, std::string_view command, size_t offset)
    {
        if (Unquote(piece, out)) return true;
        return job_.fail(std::string(command) + ": expected a text in double quotes, got " + std::string(Trim(piece)), offset);
    }
    // Uses the charset in force now, so a CODEPAGE affects the texts after it.
    std::u32string decode(const std::string& bytes, bool cjk) { return Decode(bytes, s_.charset, cjk); }
    void text(const std::vector<std::string_view>& p, size_t offset);
    void block(const std::vector<std::string_view>& p, size_t offset);
    void barcode(const std::vector<std::string_view>& p, size_t offset);
    void qrcode(const std::vector<std::string_view>& p, size_t offset);
    void pdf417(const std::vector<std::string_view>& p, size_t offset);
    void dmatrix(const std::vector<std::string_view>& p, size_t offset);
    // This and download move pos past the binary data themselves. False means the job has failed
    // and run must stop.
    bool bitmap(size_t& pos, size_t offset);
    bool download(size_t& pos, size_t offset);
    void print(const std::vector<std::string_view>& p, size_t offset);

    Job& job_;
    State s_;
};

void Tspl::run()
{
    const std::string_view all = job_.text();
    size_t pos = 0;
    // The loop ends at the first recorded error, including one set inside a handler that returns
    // nothing.
    while (pos < all.size() && !job_.failed()) {
        // Skip blank lines, and ESC S (standard mode) that some printers are sent first.
        if (all[pos] == '\r' || all[pos] == '\n' || all[pos] == ' ' || all[pos] == '\t') {
            ++pos;
            continue;
        }
        if (all[pos] == 0x1B && pos + 1 < all.size() && all[pos + 1] == 'S') {
            pos += 2;
            continue;
        }
        const size_t offset = pos;
        size_t wordEnd = pos;
        while (wordEnd < all.size() && (std::isalnum(static_cast<unsigned char>(all[wordEnd])) || all[wordEnd] == '~' || all[wordEnd] == '!' || all[wordEnd] == '_'))
            ++wordEnd;
        const std::string word = Upper(all.substr(pos, wordEnd - pos));
        // BITMAP and DOWNLOAD are taken before the line is cut, because their data may contain
        // line breaks.
        if (word == "BITMAP") {
            pos = wordEnd;
            if (!bitmap(pos, offset)) return;
            continue;
        }
        if (word == "DOWNLOAD") {
            pos = wordEnd;
            if (!download(pos, offset)) return;
            continue;
        }
        // From here on the command's place is offset, since pos belongs to the next line.
        const std::string_view line = NextLine(all, pos);
        // The min keeps substr from throwing should the line be shorter than the word.
        const std::string_view rest = Trim(line.substr(std::min(line.size(), wordEnd - offset)));
        if (word.empty()) {
            // Shows at most the first 16 bytes, since stray data can be long.
            job_.notDrawn(std::string(Trim(line.substr(0, 16))), offset, "not a TSPL command");
            continue;
        }
        if (word.starts_with("~!") || word.starts_with("!")) continue;  // status queries
        const std::vector<std::string_view> p = SplitParameters(rest);
        int64_t n[8] = {};
        if (word == "SIZE") {
            // A SIZE with one value sets the width and keeps the height already known.
            if (p.size() < 1 || !ParseLength(job_, p[0], s_.width) || (p.size() > 1 && !ParseLength(job_, p[1], s_.height))) {
                job_.fail("SIZE: width and height must be lengths such as \"50 mm\", \"400 dot\" or inches, got \"" + std::string(rest) + "\"", offset);
                return;
            }
            // MakeCanvas tests the same limits, but testing here puts the error on the SIZE line
            // instead of on the first command that draws.
            if (s_.width <= 0 || s_.height <= 0 || s_.width > kMaxSide || s_.height > kMaxSide || s_.width * s_.height > kMaxArea) {
                job_.fail("SIZE: label size " + std::to_string(s_.width) + " x " + std::to_string(s_.height) + " dots is outside 1 to " + std::to_string(kMaxSide) + " dots a side", offset);
                return;
            }
            // The next ensure then makes a fresh canvas of the new size, so drawings made before
            // SIZE are not carried over.
            s_.made = false;
        } else if (std::find(std::begin(kSilent), std::end(kSilent), word) != std::end(kSilent)) {
        } else if (word == "CLS") {
            if (s_.ensure(offset)) s_.canvas.clear();
        } else if (word == "DIRECTION") {
            // The picture shows the label in the job's own coordinates; the second value mirrors it.
            if (!numbers(p, 1, n, word, offset)) return;
            // Mirroring is on for a second value of 1 and off for another value or none. The first
            // value must be a number but does not change the picture.
            s_.mirror = p.size() > 1 && ParseInt(p[1], n[1]) && n[1] == 1;
        } else if (word == "REFERENCE") {
            if (!numbers(p, 2, n, word, offset)) return;
            // Affects later commands; what is already drawn stays in place.
            s_.refX = n[0], s_.refY = n[1];
        } else if (word == "CODEPAGE") {
            const std::string page = Upper(Trim(rest));
            // Decode compares with lower-case "utf-8", so both spellings are turned into that.
            if (page == "UTF-8" || page == "65001")
                s_.charset = "utf-8";
            else if (!page.empty() && std::all_of(page.begin(), page.end(), ::isdigit))
                s_.charset = page == "936" ? "gb18030" : page == "950" ? "big5"
                                                     : page == "932"   ? "shift_jis"
                                                     : page == "949"   ? "cp949"
                                                                       : "CP" + page;
            else
                s_.charset = page;
        } else if (word == "TEXT") {
            text(p, offset);
        } else if (word == "BLOCK") {
            block(p, offset);
        } else if (word == "BAR" || word == "REVERSE" || word == "ERASE") {
            // A false result means that numbers or ensure has recorded the error, so returning
            // ends the job with its reason. ERASE and REVERSE fill the same kind of rectangle with
            // another ink.
            if (!numbers(p, 4, n, word, offset) || !s_.ensure(offset)) return;
            const Ink ink = word == "BAR" ? Ink::Black : word == "ERASE" ? Ink::White
                                                                         : Ink::Invert;
            s_.canvas.fill(s_.refX + n[0], s_.refY + n[1], n[2], n[3], ink);
        } else if (word == "BOX") {
            if (!numbers(p, 5, n, word, offset) || !s_.ensure(offset)) return;
            // The corners named are dots of the box: it covers x to x_end and y to y_end.
            const int64_t x0 = std::min(n[0], n[2]), y0 = std::min(n[1], n[3]);
            // Corners 10,10 and 109,59 give a box of 100 by 50 dots, and min with llabs lets the
            // corners come in either order.
            s_.canvas.frame(s_.refX + x0, s_.refY + y0, std::llabs(n[2] - n[0]) + 1, std::llabs(n[3] - n[1]) + 1, n[4], Ink::Black);
            if (p.size() > 5) job_.notDrawn("BOX", offset, "rounded corners drawn square");
        } else if (word == "CIRCLE") {
            if (!numbers(p, 4, n, word, offset) || !s_.ensure(offset)) return;
            s_.canvas.ring(s_.refX + n[0], s_.refY + n[1], n[2], n[3], Ink::Black);
        } else if (word == "BARCODE") {
            barcode(p, offset);
        } else if (word == "QRCODE") {
            qrcode(p, offset);
        } else if (word == "PDF417") {
            pdf417(p, offset);
        } else if (word == "DMATRIX") {
            dmatrix(p, offset);
        } else if (word == "PUTBMP") {
            std::string name;
            // The count is tested before p[2] is read. A missing third parameter is the one case
            // that leaves no error behind, so the general message is added below.
            if (!numbers(p, 2, n, word, offset) || p.size() < 3 || !quoted(p[2], name, word, offset) || !s_.ensure(offset)) {
                if (!job_.failed()) job_.fail("PUTBMP needs x, y and a file name", offset);
                return;
            }
            // DOWNLOAD stores names as written, so the exact name is tried first and then its
            // upper-case form.
            auto found = job_.files().find(name);
            if (found == job_.files().end()) found = job_.files().find(Upper(name));
            if (found == job_.files().end()) {
                job_.notDrawn(word, offset, "the picture \"" + name + "\" is stored in the printer, not in this job");
                continue;
            }
            Canvas picture;
            std::string why;
            // A picture that cannot be decoded is noted, and the job continues.
            if (!DecodeBmp(std::string_view(reinterpret_cast<const char*>(found->second.data()), found->second.size()), picture, why)) {
                job_.notDrawn(word, offset, why);
                continue;
            }
            Place(s_.canvas, picture, s_.refX + n[0], s_.refY + n[1], Turn::R0, Anchor::Box, Ink::Black);
        } else if (word == "PRINT") {
            print(p, offset);
        } else {
            job_.notDrawn(word, offset, "command not drawn by the preview");
        }
    }
}

void Tspl::text(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[2] = {}, rotation = 0, xm = 1, ym = 1, align = 1;
    std::string font, content;
    if (!numbers(p, 2, n, "TEXT", offset)) return;
    // With seven parameters p[6] is the content; just with eight or more does it hold the
    // alignment, so it is parsed in that case alone.
    if (p.size() < 7 || !quoted(p[2], font, "TEXT", offset) || !ParseInt(p[3], rotation) || !ParseInt(p[4], xm) || !ParseInt(p[5], ym) ||
        (p.size() > 7 && !ParseInt(p[6], align))) {
        // numbers or quoted may have given a more exact error already; this one covers the rest.
        if (!job_.failed()) job_.fail("TEXT needs x,y,\"font\",rotation,x-multiplication,y-multiplication,[alignment,]\"content\"", offset);
        return;
    }
    if (!Unquote(p.back(), content)) return job_.notDrawn("TEXT", offset, "content that is not a quoted text (an expression) is not drawn");
    bool ok = false, cjk = false;
    const Turn turn = TurnOf(rotation, ok);
    if (!ok) return (void)job_.fail("TEXT: rotation must be 0, 90, 180 or 270, got " + std::to_string(rotation), offset);
    Font f;
    // cjk comes from the font and must be known before the content is decoded below.
    if (!FontFor(job_, font, xm, ym, f, cjk)) return job_.notDrawn("TEXT", offset, "font \"" + font + "\" is not built in");
    if (!s_.ensure(offset)) return;
    const std::u32string chars = decode(content, cjk);
    int64_t x = s_.refX + n[0];
    // Alignment 2 and 3 put the centre or the right end at x.
    if (align == 2 || align == 3) {
        // A text 100 dots wide at x = 200 starts at 150 with alignment 2 and at 100 with alignment
        // 3.
        const int width = TextWidth(chars, f);
        x -= align == 2 ? width / 2 : width;
    }
    PutText(job_, s_.canvas, chars, f, x, s_.refY + n[1], turn, Anchor::Pivot, Ink::Black, "TEXT", offset);
}

void Tspl::block(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[4] = {}, rotation = 0, xm = 1, ym = 1, space = 0, align = 1;
    std::string font, content;
    if (!numbers(p, 4, n, "BLOCK", offset)) return;
    // The two optional values stand before the content: ten parameters add the line spacing,
    // eleven the alignment as well.
    if (p.size() < 9 || !quoted(p[4], font, "BLOCK", offset) || !ParseInt(p[5], rotation) || !ParseInt(p[6], xm) || !ParseInt(p[7], ym) ||
        (p.size() > 9 && !ParseInt(p[8], space)) || (p.size() > 10 && !ParseInt(p[9], align))) {
        if (!job_.failed()) job_.fail("BLOCK needs x,y,width,height,\"font\",rotation,x-mul,y-mul,[space,][align,]\"content\"", offset);
        return;
    }
    if (!Unquote(p.back(), content)) return job_.notDrawn("BLOCK", offset, "content that is not a quoted text is not drawn");
    bool ok = false, cjk = false;
    const Turn turn = TurnOf(rotation, ok);
    if (!ok) return (void)job_.fail("BLOCK: rotation must be 0, 90, 180 or 270", offset);
    Font f;
    if (!FontFor(job_, font, xm, ym, f, cjk)) return job_.notDrawn("BLOCK", offset, "font \"" + font + "\" is not built in");
    if (!s_.ensure(offset)) return;
    // Words wrapped to the block's width, lines clipped at its height; "\[L]" also breaks.
    std::u32string chars = decode(content, cjk);
    // Starts with one empty line so that lines.back() is valid from the first word on.
    std::vector<std::u32string> lines(1);
    std::u32string word;
    // Adds the collected word to the last line, or starts a new line when the joined text is too
    // wide. In a block of 100 dots a line that would grow to 110 breaks before the word. A word
    // too wide by itself stays whole on its line. An empty word does nothing, so several spaces
    // count as one.
    auto flush = [&] {
        if (word.empty()) return;
        std::u32string joined = lines.back().empty() ? word : lines.back() + U" " + word;
        if (!lines.back().empty() && TextWidth(joined, f) > n[2])
            lines.push_back(word);
        else
            lines.back() = joined;
        word.clear();
    };
    for (size_t k = 0; k < chars.size(); ++k) {
        // The finished word is flushed first, so it stays on the line before the break. The mark
        // has four characters, of which the loop's own step passes one.
        if (chars.compare(k, 4, U"\\[L]") == 0) {
            flush();
            lines.emplace_back();
            k += 3;
        } else if (chars[k] == U' ') {
            flush();
        } else {
            word += chars[k];
        }
    }
    // The last word has no space after it and would be lost without this.
    flush();
    // A canvas of the block's own size cuts off what sticks out, and its clamped sides fit in int.
    Canvas area(int(std::clamp<int64_t>(n[2], 1, kMaxSide)), int(std::clamp<int64_t>(n[3], 1, kMaxSide)));
    if (int64_t(area.width()) * area.height() > kMaxArea) return job_.notDrawn("BLOCK", offset, "block too large");
    int64_t y = 0;
    for (const std::u32string& line : lines) {
        // A line is drawn only if its full height fits. In 60 dots with a height of 24 and no
        // spacing, lines start at 0 and 24; a third would end at 72 and is left out.
        if (y + f.height > area.height()) break;
        const int width = TextWidth(line, f);
        const int64_t x = align == 2 ? (area.width() - width) / 2 : align == 3 ? area.width() - width
                                                                               : 0;
        // Lines go in unturned; the finished area is turned as one piece below, which keeps them
        // in their places relative to each other.
        PutText(job_, area, line, f, x, y, Turn::R0, Anchor::Box, Ink::Black, "BLOCK", offset);
        y += f.height + space;
    }
    Place(s_.canvas, area, s_.refX + n[0], s_.refY + n[1], turn, Anchor::Pivot, Ink::Black);
}

void Tspl::barcode(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[2] = {}, height = 0, hri = 0, rotation = 0, narrow = 2, wide = 4;
    std::string type, content;
    if (!numbers(p, 2, n, "BARCODE", offset)) return;
    // Nine parameters are the least, so p[7] exists and the content is a parameter of its own.
    if (p.size() < 9 || !quoted(p[2], type, "BARCODE", offset) || !ParseInt(p[3], height) || !ParseInt(p[4], hri) ||
        !ParseInt(p[5], rotation) || !ParseInt(p[6], narrow) || !ParseInt(p[7], wide)) {
        if (!job_.failed()) job_.fail("BARCODE needs x,y,\"type\",height,human readable,rotation,narrow,wide,\"content\"", offset);
        return;
    }
    if (!Unquote(p.back(), content)) return job_.notDrawn("BARCODE", offset, "content that is not a quoted text is not drawn");
    bool ok = false, twoWidths = false;
    const Turn turn = TurnOf(rotation, ok);
    if (!ok) return (void)job_.fail("BARCODE: rotation must be 0, 90, 180 or 270", offset);
    SymbolOptions options;
    // The type name also sets twoWidths and the encoder options, which must go on to PutLinear
    // together with the symbology.
    const int symbology = SymbologyByName(type, twoWidths, options);
    if (symbology == 0) return job_.notDrawn("BARCODE", offset, "barcode type \"" + type + "\" not drawn");
    if (!s_.ensure(offset)) return;
    LinearStyle style;
    style.narrow = int(std::clamp<int64_t>(narrow, 1, 100));
    style.wide = int(std::clamp<int64_t>(wide, 1, 300));
    style.height = int(std::clamp<int64_t>(height, 1, kMaxSide));
    // Any positive value turns the readable text on; its placing is not told apart.
    style.text = hri > 0;
    style.font = HriFont(job_);
    PutLinear(job_, s_.canvas, symbology, twoWidths, options, content, style, s_.refX + n[0], s_.refY + n[1], turn, Anchor::Pivot, "BARCODE", offset);
}

void Tspl::qrcode(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[2] = {}, cell = 4, rotation = 0;
    std::string content;
    if (!numbers(p, 2, n, "QRCODE", offset)) return;
    // Cell width and rotation have fixed places, and the error correction level and mode between
    // them are read as words further down.
    if (p.size() < 7 || !ParseInt(p[3], cell) || !ParseInt(p[5], rotation)) {
        job_.fail("QRCODE needs x,y,ECC level,cell width,mode,rotation,\"content\"", offset);
        return;
    }
    if (!Unquote(p.back(), content)) return job_.notDrawn("QRCODE", offset, "content that is not a quoted text is not drawn");
    const std::string level = Upper(Trim(p[2]));
    // In mode M the content's prefix is removed below: "B0005hello" becomes "hello" and "N123"
    // becomes "123".
    const std::string mode = Upper(Trim(p[4]));
    SymbolOptions options;
    // zint numbers the levels L, M, Q, H from 1 to 4. A level that is not recognised counts as M.
    options.option1 = level == "L" ? 1 : level == "Q" ? 3
                                     : level == "H"   ? 4
                                                      : 2;
    // Manual mode names the data's kind first: N, A, K (one letter) or B with 4 digits of length.
    if (mode == "M" && !content.empty()) content.erase(0, content[0] == 'B' || content[0] == 'b' ? std::min<size_t>(5, content.size()) : 1);
    bool ok = false;
    const Turn turn = TurnOf(rotation, ok);
    if (!ok) return (void)job_.fail("QRCODE: rotation must be 0, 90, 180 or 270", offset);
    if (!s_.ensure(offset)) return;
    const int module = int(std::clamp<int64_t>(cell, 1, 100));
    PutMatrix(job_, s_.canvas, BARCODE_QRCODE, options, content, module, module, s_.refX + n[0], s_.refY + n[1], turn, Anchor::Pivot, "QRCODE", offset);
}

void Tspl::pdf417(const std::vector<std::string_view>& p, size_t offset)
{
    // The fifth number is the rotation, read from n[4] below.
    int64_t n[5] = {};
    std::string content;
    if (!numbers(p, 5, n, "PDF417", offset)) return;
    if (p.size() < 6 || !Unquote(p.back(), content)) return job_.notDrawn("PDF417", offset, "content that is not a quoted text is not drawn");
    int64_t moduleWidth = 2, moduleHeight = 6, columns = 0, level = -1;
    // Options stand between the fifth number and the content, and k + 1 < size keeps the content
    // out of the search. The letter picks the option, so W3,H10,C5 may come in another order; if
    // one is repeated the last wins.
    for (size_t k = 5; k + 1 < p.size(); ++k) {
        const std::string option = Upper(Trim(p[k]));
        int64_t value = 0;
        // An option without a readable number is passed over, and its default remains.
        if (option.size() < 2 || !ParseInt(std::string_view(option).substr(1), value)) continue;
        if (option[0] == 'W') moduleWidth = value;
        if (option[0] == 'H') moduleHeight = value;
        if (option[0] == 'C') columns = value;
        if (option[0] == 'E') level = value;
    }
    bool ok = false;
    const Turn turn = TurnOf(n[4], ok);
    if (!ok) return (void)job_.fail("PDF417: rotation must be 0, 90, 180 or 270", offset);
    if (!s_.ensure(offset)) return;
    SymbolOptions options;
    // -1 leaves the level to zint, because Encode sets the option just for values from 0 up. A
    // column count of 0 likewise lets zint choose.
    options.option1 = level >= 0 && level <= 8 ? int(level) : -1;
    options.option2 = columns > 0 && columns <= 30 ? int(columns) : 0;
    PutMatrix(job_, s_.canvas, BARCODE_PDF417, options, content, int(std::clamp<int64_t>(moduleWidth, 1, 100)),
              int(std::clamp<int64_t>(moduleHeight, 1, 100)), s_.refX + n[0], s_.refY + n[1], turn, Anchor::Pivot, "PDF417", offset);
}

void Tspl::dmatrix(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[4] = {};
    std::string content;
    if (!numbers(p, 4, n, "DMATRIX", offset)) return;
    if (p.size() < 5 || !Unquote(p.back(), content)) return job_.notDrawn("DMATRIX", offset, "content that is not a quoted text is not drawn");
    // 0 means that no X option gave a size; the size is then worked out from the area.
    int64_t module = 0;
    for (size_t k = 4; k + 1 < p.size(); ++k) {
        const std::string option = Upper(Trim(p[k]));
        int64_t value = 0;
        if (option.size() > 1 && option[0] == 'X' && ParseInt(std::string_view(option).substr(1), value)) module = value;
    }
    if (!s_.ensure(offset)) return;
    // Encoded here and not through PutMatrix, because the module size depends on the symbol's rows
    // and columns. An area of 200 by 200 with a symbol of 20 by 20 gives modules of 10 dots.
    const Symbol symbol = Encode(BARCODE_DATAMATRIX, content);
    if (!symbol.error.empty()) return job_.notDrawn("DMATRIX", offset, "barcode not encoded: " + symbol.error);
    // Without a module size the symbol fills the area given.
    if (module <= 0) module = std::max<int64_t>(1, std::min(n[2] / std::max(1, symbol.columns), n[3] / std::max(1, symbol.rows)));
    const Canvas piece = DrawMatrix(symbol, int(std::min<int64_t>(module, 200)), int(std::min<int64_t>(module, 200)));
    Place(s_.canvas, piece, s_.refX + n[0], s_.refY + n[1], Turn::R0, Anchor::Box, Ink::Black);
}

bool Tspl::bitmap(size_t& pos, size_t offset)
{
    // BITMAP x,y,width bytes,height,mode,<data>: the data follows the fifth comma.
    const std::string_view all = job_.text();
    // Moves over the header to the first data byte. A line break before the fifth comma means the
    // header is incomplete.
    size_t at = pos;
    int commas = 0;
    while (at < all.size() && commas < 5 && all[at] != '\n') commas += all[at++] == ',';
    if (commas < 5) return job_.fail("BITMAP needs x,y,width in bytes,height,mode, then the data", offset);
    // at is one past the fifth comma, so at - 1 leaves that comma out and no empty sixth piece
    // arises.
    const std::vector<std::string_view> p = SplitParameters(all.substr(pos, at - 1 - pos));
    int64_t n[5] = {};
    if (!numbers(p, 5, n, "BITMAP", offset)) return false;
    // Checked before the product below, so that negative or huge values cannot turn into a wrong
    // byte count.
    if (n[2] < 0 || n[3] < 0 || n[2] > kMaxSide / 8 || n[3] > kMaxSide) return job_.fail("BITMAP: size " + std::to_string(n[2]) + " bytes x " + std::to_string(n[3]) + " rows is out of range", offset);
    const size_t bytes = size_t(n[2]) * size_t(n[3]);
    // Compares with the bytes left instead of adding to at, which avoids an overflow; at is never
    // past the end.
    if (all.size() - at < bytes)
        return job_.fail("BITMAP: " + std::to_string(bytes) + " bytes of data announced, " + std::to_string(all.size() - at) + " present", offset);
    if (n[4] < 0 || n[4] > 2) return job_.fail("BITMAP: mode must be 0, 1 or 2, got " + std::to_string(n[4]), offset);
    if (!s_.ensure(offset)) return false;
    // TSPL bitmaps print their 0 bits.
    const Ink on = n[4] == 2 ? Ink::Invert : Ink::Black;
    for (int64_t row = 0; row < n[3]; ++row)
        for (int64_t column = 0; column < n[2] * 8; ++column) {
            // The highest bit is the leftmost dot: column 10 is in byte 1 of the row, bit 7 - 2 =
            // 5.
            const bool black = ((static_cast<unsigned char>(all[at + size_t(row * n[2] + column / 8)]) >> (7 - column % 8)) & 1) == 0;
            const int64_t x = s_.refX + n[0] + column, y = s_.refY + n[1] + row;
            // Tested in 64 bits before the casts to int, so a far-off position cannot wrap back
            // onto the label.
            if (x < 0 || y < 0 || x >= s_.canvas.width() || y >= s_.canvas.height()) continue;
            if (black)
                s_.canvas.plot(int(x), int(y), on);
            else if (n[4] == 0)
                s_.canvas.plot(int(x), int(y), Ink::White);
        }
    // run continues straight after the data and skips a line break there as blank.
    pos = at + bytes;
    return true;
}

bool Tspl::download(size_t& pos, size_t offset)
{
    // DOWNLOAD [n,]"NAME",size,<data>: a file for PUTBMP; programs (no size) are not run.
    const std::string_view all = job_.text();
    size_t at = pos;
    int commas = 0;
    bool quote = false;
    size_t lastComma = 0;
    // Two commas end the header of "LOGO.BMP",1234,<data>. With a letter in front, as in
    // F,"LOGO.BMP",1234,<data>, it takes three, which shows when the first comma comes before any
    // quote.
    int wanted = 2;
    while (at < all.size() && all[at] != '\n' && commas < wanted) {
        // Commas inside the quoted name are not counted.
        if (all[at] == '"') quote = !quote;
        if (all[at] == ',' && !quote) {
            ++commas;
            lastComma = at;
            // A leading memory letter ("F", "E") or number adds a parameter.
            if (commas == 1 && Trim(all.substr(pos, at - pos)).find('"') == std::string_view::npos) wanted = 3;
        }
        ++at;
    }
    // The line ended before the header was complete, so there is no size and this is a program.
    if (commas < wanted) {
        job_.notDrawn("DOWNLOAD", offset, "programs downloaded to the printer are not run by the preview");
        // Skip the program up to its EOP line.
        const size_t end = Upper(all.substr(pos)).find("EOP");
        // Continues after the three letters of EOP; without one, the rest of the job counts as the
        // program.
        pos = end == std::string::npos ? all.size() : pos + end + 3;
        return true;
    }
    // Ends before the last comma, which leaves the size as the last piece and the name just before
    // it, with or without a letter in front.
    const std::vector<std::string_view> p = SplitParameters(all.substr(pos, lastComma - pos));
    std::string name;
    int64_t size = 0;
    if (p.size() < 2 || !Unquote(p[p.size() - 2], name) || !ParseInt(p.back(), size) || size < 0)
        return job_.fail("DOWNLOAD needs \"name\",size, then the data", offset);
    if (all.size() - at < size_t(size))
        return job_.fail("DOWNLOAD: " + std::to_string(size) + " bytes announced, " + std::to_string(all.size() - at) + " present", offset);
    // A file of the same name is replaced, including one that came with the request. The change is
    // made in the job's own list, where PUTBMP looks.
    job_.files()[name].assign(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + size_t(size)));
    pos = at + size_t(size);
    return true;
}

void Tspl::print(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t sets = 1, copies = 1;
    // p[0] exists even for a bare PRINT, because SplitParameters returns at least one piece; a
    // blank one means one label.
    if (!Trim(p[0]).empty() && !ParseInt(p[0], sets)) return (void)job_.fail("PRINT: the number of labels is not a number", offset);
    if (p.size() > 1 && !ParseInt(p[1], copies)) return (void)job_.fail("PRINT: the number of copies is not a number", offset);
    if (!s_.ensure(offset)) return;
    // Works on a copy, so mirroring does not touch the canvas. The drawing stays after PRINT, and
    // later commands add to it until CLS or SIZE.
    Canvas out = s_.canvas;
    if (s_.mirror) {
        // Column x moves to width - 1 - x: on a label 812 dots wide, column 10 lands on 801.
        Canvas mirrored(out.width(), out.height());
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (out.dot(x, y)) mirrored.plot(out.width() - 1 - x, y, Ink::Black);
        out = std::move(mirrored);
    }
    // 2 sets of 3 copies make 6 labels. Zero or negative sets make none, while copies count as at
    // least 1. ParseInt limits both to a billion, so the product fits in 64 bits.
    job_.emit(out, std::max<int64_t>(sets, 0) * std::max<int64_t>(copies, 1), "PRINT", offset);
}

}  // namespace

// Each call starts with a new Tspl, so no origin, charset or drawing carries over from one job to
// the next.
void RenderTspl(Job& job) { Tspl(job).run(); }

}  // namespace labelrender
