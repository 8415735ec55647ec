// EPL: N clears, q/Q size the label, A text in fonts 1-5, B barcodes, b QR codes, LO/LE/LW
// lines, X boxes, GW graphics, R reference point, P prints.
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace labelrender {
namespace {

// Settings that change no dot: speed, density, options, print direction, form feeds ...
constexpr std::string_view kSilent[] = {"S", "D", "O", "OD", "OE", "OW", "JF", "JB", "JC", "U", "UN", "US", "UQ", "UI", "ZT", "ZB",
                                        "EK", "ES", "FK", "FS", "FE", "FR", "AP", "TT", "TS", "W", "KI", "Y", "^@", "^e", "oR", "ON", "OC"};

// Each code maps to a name that SymbologyByName turns into a number, passing twoWidths and options
// on to it. The codes exclude one another, so the order of the tests does not matter. An unknown
// code returns 0, which barcode reports as not drawn. E30, E32 and E35 give the same name, so the
// ending changes nothing here.
int SymbologyOfEpl(std::string type, bool& twoWidths, SymbolOptions& options)
{
    type = Upper(type);
    std::string name;
    if (type == "0" || type == "1" || type == "1A" || type == "1B" || type == "1C") name = "128";
    if (type == "1E") name = "EAN128";
    if (type == "3") name = "39";
    if (type == "3C") name = "39C";
    if (type == "9") name = "93";
    if (type == "K") name = "CODABAR";
    if (type == "E30" || type == "E32" || type == "E35") name = "EAN13";
    if (type == "E80" || type == "E82" || type == "E85") name = "EAN8";
    if (type == "UA0" || type == "UA2" || type == "UA5") name = "UPCA";
    if (type == "UE0" || type == "UE2" || type == "UE5") name = "UPCE";
    if (type == "2" || type == "2G") name = "25";
    if (type == "2C" || type == "2D") name = "25C";
    if (type == "P") name = "POSTNET";
    if (type == "L") name = "PLESSEY";
    if (type == "M") name = "MSI";
    return name.empty() ? 0 : SymbologyByName(name, twoWidths, options);
}

// Reads one job from start to end. Size, reference point and character set persist from command to
// command, and the canvas is made only when something first needs it.
class Epl {
public:
    // Without a requested size the label starts as 4 by 6 inches, for example 812 by 1218 dots at
    // 203 dpi. A later q or Q replaces either side.
    explicit Epl(Job& job) : job_(job)
    {
        const Request& r = job.request();
        width_ = r.widthMm > 0 ? job.mmToDots(r.widthMm) : 4 * job.dpi();
        height_ = r.heightMm > 0 ? job.mmToDots(r.heightMm) : 6 * job.dpi();
    }
    void run();

private:
    // Parses the first count parameters into out, which must have room for them; further
    // parameters are ignored. A false result means the failure has already been reported, so
    // callers just return.
    bool ints(const std::vector<std::string_view>& p, size_t count, int64_t* out, const std::string& command, size_t offset)
    {
        if (p.size() < count) return job_.fail(command + " needs " + std::to_string(count) + " parameters, got " + std::to_string(p.size()), offset);
        for (size_t k = 0; k < count; ++k)
            if (!ParseInt(p[k], out[k])) return job_.fail(command + ": parameter " + std::to_string(k + 1) + " is not a number: \"" + std::string(Trim(p[k])) + "\"", offset);
        return true;
    }
    // Makes the canvas late so that q and Q can set the size first. They reset made_, and the next
    // drawing command then gets a canvas of the new size. On false nothing may be drawn.
    bool ensure(size_t offset)
    {
        if (made_) return true;
        made_ = MakeCanvas(job_, canvas_, width_, height_, offset);
        return made_;
    }
    void text(const std::vector<std::string_view>& p, size_t offset);
    void barcode(const std::vector<std::string_view>& p, size_t offset);
    void qr(const std::vector<std::string_view>& p, size_t offset);
    bool graphic(size_t& pos, size_t offset);

    Job& job_;
    Canvas canvas_;
    bool made_ = false;
    // refX_ and refY_ are added to the position of everything drawn; width_ and height_ get their
    // values in the constructor.
    int64_t width_, height_, refX_ = 0, refY_ = 0;
    // Used for A text only; barcode and QR data are handed on undecoded.
    std::string charset_ = "auto";
};

Turn TurnOf(int64_t rotation) { return Turn(std::clamp<int64_t>(rotation, 0, 3)); }

// Malformed parameters fail the job, while fonts and data that cannot be shown go through notDrawn
// instead.
void Epl::text(const std::vector<std::string_view>& p, size_t offset)
{
    // The indexes follow the parameter positions, so n[3] stays unused: parameter 3 is the font,
    // kept as text.
    int64_t n[6] = {};
    if (p.size() < 8) return (void)job_.fail("A needs x,y,rotation,font,h-mul,v-mul,N/R,\"data\"", offset);
    if (!ints(p, 3, n, "A", offset)) return;
    const std::string font = Upper(Trim(p[3]));
    if (!ParseInt(p[4], n[4]) || !ParseInt(p[5], n[5])) return (void)job_.fail("A: the multiplications must be numbers", offset);
    if (n[2] < 0 || n[2] > 3) return (void)job_.fail("A: rotation must be 0 to 3, got " + std::to_string(n[2]), offset);
    std::string data;
    if (!Unquote(p.back(), data)) return job_.notDrawn("A", offset, "data that is not a quoted text (a variable or counter) is not drawn");
    // Cell width and height of fonts 1 to 5, before Scaled adapts them to the job.
    static const int kCells[5][2] = {{10, 12}, {12, 16}, {14, 20}, {16, 24}, {34, 48}};
    // This test also keeps the index into kCells within 0 to 4.
    if (font.size() != 1 || font[0] < '1' || font[0] > '5') return job_.notDrawn("A", offset, "font " + font + " is not built in");
    if (!ensure(offset)) return;
    const int k = font[0] - '1';
    // The multiplier applies after scaling, so font 3 with multipliers 2 and 3 is Scaled(14) * 2
    // wide and Scaled(20) * 3 high. A multiplier of 0 counts as 1.
    const Font f{Face::Mono, int(Scaled(job_, kCells[k][0]) * std::clamp<int64_t>(n[4], 1, 8)), int(Scaled(job_, kCells[k][1]) * std::clamp<int64_t>(n[5], 1, 9))};
    const bool reverse = Upper(Trim(p[6])) == "R";
    const std::u32string chars = Decode(data, charset_, true);
    if (reverse) {
        // A reversed field: white text on a black box of its cells.
        Canvas piece;
        std::string why;
        if (!DrawText(chars, f, piece, why)) return job_.notDrawn("A", offset, why);
        // The box takes its size from the drawn text, so the text has to be drawn first.
        Canvas box(piece.width(), piece.height());
        box.fill(0, 0, box.width(), box.height(), Ink::Black);
        Place(box, piece, 0, 0, Turn::R0, Anchor::Box, Ink::White);
        // Rotation is applied only here, so box and letters turn as one piece. Invert flips what
        // lies beneath: on blank label the box comes out black with white letters.
        Place(canvas_, box, refX_ + n[0], refY_ + n[1], TurnOf(n[2]), Anchor::Pivot, Ink::Invert);
        return;
    }
    PutText(job_, canvas_, chars, f, refX_ + n[0], refY_ + n[1], TurnOf(n[2]), Anchor::Pivot, Ink::Black, "A", offset);
}

void Epl::barcode(const std::vector<std::string_view>& p, size_t offset)
{
    int64_t n[7] = {};
    if (p.size() < 9) return (void)job_.fail("B needs x,y,rotation,type,narrow,wide,height,B/N,\"data\"", offset);
    if (!ints(p, 3, n, "B", offset)) return;
    if (!ParseInt(p[4], n[4]) || !ParseInt(p[5], n[5]) || !ParseInt(p[6], n[6])) return (void)job_.fail("B: narrow, wide and height must be numbers", offset);
    if (n[2] < 0 || n[2] > 3) return (void)job_.fail("B: rotation must be 0 to 3, got " + std::to_string(n[2]), offset);
    std::string data;
    if (!Unquote(p.back(), data)) return job_.notDrawn("B", offset, "data that is not a quoted text is not drawn");
    bool twoWidths = false;
    SymbolOptions options;
    const std::string type(Trim(p[3]));
    const int symbology = SymbologyOfEpl(type, twoWidths, options);
    if (symbology == 0) return job_.notDrawn("B", offset, "barcode type " + type + " not drawn");
    if (!ensure(offset)) return;
    LinearStyle style;
    style.narrow = int(std::clamp<int64_t>(n[4], 1, 100));
    style.wide = int(std::clamp<int64_t>(n[5], 1, 300));
    // The clamps also keep the 64-bit values within int before the casts.
    style.height = int(std::clamp<int64_t>(n[6], 1, kMaxSide));
    // Anything other than B leaves out the readable line.
    style.text = Upper(Trim(p[7])) == "B";
    style.font = HriFont(job_);
    PutLinear(job_, canvas_, symbology, twoWidths, options, data, style, refX_ + n[0], refY_ + n[1], TurnOf(n[2]), Anchor::Pivot, "B", offset);
}

void Epl::qr(const std::vector<std::string_view>& p, size_t offset)
{
    // bx,y,Q[,m2][,s<scale>][,e<level>],"data"
    int64_t n[2] = {};
    if (p.size() < 4 || !ints(p, 2, n, "b", offset)) {
        // ints reports its own errors, so this message is only for a parameter list that is too
        // short.
        if (!job_.failed()) job_.fail("b needs x,y,Q,[options,]\"data\"", offset);
        return;
    }
    if (Upper(Trim(p[2])) != "Q") return job_.notDrawn("b", offset, "2-D symbol " + std::string(Trim(p[2])) + " not drawn");
    int64_t scale = 3;
    SymbolOptions options;
    // For QR codes zint counts the error correction levels from 1 to 4 as L, M, Q, H, so the
    // default is M.
    options.option1 = 2;
    // Runs from the fourth parameter to the last but one, since the last is the data. With
    // 10,20,Q,m2,s5,eH,"x" the scale becomes 5 and the level 4, and m2 is passed over.
    for (size_t k = 3; k + 1 < p.size(); ++k) {
        const std::string option = Upper(Trim(p[k]));
        int64_t value = 0;
        if (option.size() > 1 && option[0] == 'S' && ParseInt(std::string_view(option).substr(1), value)) scale = value;
        if (option.size() == 2 && option[0] == 'E') options.option1 = option[1] == 'L' ? 1 : option[1] == 'Q' ? 3
                                                                                         : option[1] == 'H'   ? 4
                                                                                                              : 2;
    }
    std::string data;
    if (!Unquote(p.back(), data)) return job_.notDrawn("b", offset, "data that is not a quoted text is not drawn");
    if (!ensure(offset)) return;
    const int module = int(std::clamp<int64_t>(scale, 1, 99));
    PutMatrix(job_, canvas_, BARCODE_QRCODE, options, data, module, module, refX_ + n[0], refY_ + n[1], Turn::R0, Anchor::Box, "b", offset);
}

// On entry pos stands just after GW; on success it stands after the last data byte. On false pos
// is unchanged and run stops.
bool Epl::graphic(size_t& pos, size_t offset)
{
    // GWx,y,width bytes,height,<data>: the data follows the fourth comma; EPL prints 0 bits.
    const std::string_view all = job_.text();
    size_t at = pos;
    int commas = 0;
    while (at < all.size() && commas < 4 && all[at] != '\n') commas += all[at++] == ',';
    // A line end before the fourth comma means the header is incomplete.
    if (commas < 4) return job_.fail("GW needs x,y,width in bytes,height, then the data", offset);
    // at is one past the fourth comma, so the length leaves that comma out: "10,20,2,3," yields
    // four parameters, not a fifth empty one.
    const std::vector<std::string_view> p = SplitParameters(all.substr(pos, at - 1 - pos));
    int64_t n[4] = {};
    if (!ints(p, 4, n, "GW", offset)) return false;
    // Checked before multiplying, so the byte count is built from bounded, non-negative factors. A
    // zero side is allowed: bytes is then 0 and the loop with its division by n[2] never runs.
    if (n[2] < 0 || n[3] < 0 || n[2] > kMaxSide / 8 || n[3] > kMaxSide) return job_.fail("GW: size out of range", offset);
    const size_t bytes = size_t(n[2]) * size_t(n[3]);
    if (all.size() - at < bytes) return job_.fail("GW: " + std::to_string(bytes) + " bytes of data announced, " + std::to_string(all.size() - at) + " present", offset);
    if (!ensure(offset)) return false;
    // Rows run top to bottom, the high bit leftmost. With a width of 2 bytes, byte 3 covers dots 8
    // to 15 of row 1. Bits that are 1 leave the canvas untouched.
    for (size_t k = 0; k < bytes; ++k)
        for (int b = 0; b < 8; ++b)
            if (((static_cast<unsigned char>(all[at + k]) >> (7 - b)) & 1) == 0)
                canvas_.plot(int(std::clamp<int64_t>(refX_ + n[0] + int64_t(k % size_t(n[2])) * 8 + b, -1, kMaxSide)),
                             int(std::clamp<int64_t>(refY_ + n[1] + int64_t(k / size_t(n[2])), -1, kMaxSide)), Ink::Black);
    // Skips the data so that its bytes are not read as commands.
    pos = at + bytes;
    return true;
}

void Epl::run()
{
    const std::string_view all = job_.text();
    size_t pos = 0;
    while (pos < all.size() && !job_.failed()) {
        if (all[pos] == '\r' || all[pos] == '\n' || all[pos] == ' ') {
            ++pos;
            continue;
        }
        // ESC S is dropped as a pair, so a command right behind it is still recognised.
        if (all[pos] == 0x1B && pos + 1 < all.size() && all[pos + 1] == 'S') {
            pos += 2;
            continue;
        }
        const size_t offset = pos;
        // Must come before NextLine, because graphic data may contain line-end bytes and has to be
        // measured by its announced size.
        if (all.substr(pos, 2) == "GW") {
            pos += 2;
            if (!graphic(pos, offset)) return;
            continue;
        }
        const std::string_view line = NextLine(all, pos);
        if (line.empty() || line[0] == ';') continue;
        // The command: one letter (A, B, b, N, P, q, Q, R, X ...) or two (LO, LE, LW, GW ...).
        size_t length = 1;
        // A second letter counts only after these first letters: LO10,20,300,4 gives LO, while
        // q812 gives q.
        if (line.size() > 1 && std::isalpha(static_cast<unsigned char>(line[1])) && std::strchr("LJOUZEFTKGo^", line[0])) length = 2;
        const std::string command(line.substr(0, length));
        const std::vector<std::string_view> p = SplitParameters(line.substr(length));
        int64_t n[5] = {};
        if (command == "N") {
            // Clears the dots only; size, reference point and character set stay.
            if (ensure(offset)) canvas_.clear();
        } else if (command == "q") {
            if (!ints(p, 1, n, command, offset)) return;
            if (n[0] <= 0 || n[0] > kMaxSide) return (void)job_.fail("q: width out of range", offset);
            width_ = n[0], made_ = false;
        } else if (command == "Q") {
            if (!ints(p, 1, n, command, offset)) return;
            if (n[0] <= 0 || n[0] > kMaxSide) return (void)job_.fail("Q: length out of range", offset);
            // Only the first parameter is used, so Q1218,24 sets a height of 1218.
            height_ = n[0], made_ = false;
        } else if (command == "R") {
            if (!ints(p, 2, n, command, offset)) return;
            // Affects later commands only; what is already drawn stays where it is.
            refX_ = n[0], refY_ = n[1];
        } else if (command == "A") {
            text(p, offset);
        } else if (command == "B") {
            barcode(p, offset);
        } else if (command == "b") {
            qr(p, offset);
        } else if (command == "LO" || command == "LE" || command == "LW") {
            if (!ints(p, 4, n, command, offset) || !ensure(offset)) return;
            canvas_.fill(refX_ + n[0], refY_ + n[1], n[2], n[3], command == "LO" ? Ink::Black : command == "LE" ? Ink::Invert
                                                                                                                : Ink::White);
        } else if (command == "X") {
            if (!ints(p, 5, n, command, offset) || !ensure(offset)) return;
            // The corners may come in either order, and both belong to the box: 50,40,3,150,90
            // gives a frame at 50,40 of 101 by 51 dots with thickness 3.
            canvas_.frame(refX_ + std::min(n[0], n[3]), refY_ + std::min(n[1], n[4]), std::llabs(n[3] - n[0]) + 1, std::llabs(n[4] - n[1]) + 1, n[2], Ink::Black);
        } else if (command == "I") {
            // The code page is the second parameter; a missing or unlisted one falls back to auto.
            const std::string page = p.size() > 1 ? Upper(Trim(p[1])) : "";
            charset_ = page == "0" ? "cp437" : page == "1" ? "cp850"
                                           : page == "A"   ? "cp1252"
                                           : page == "B"   ? "cp1250"
                                           : page == "C"   ? "cp1251"
                                                           : "auto";
        } else if (command == "P") {
            // The two counts multiply, so P2,3 emits 6 labels. A missing or empty first count, or
            // a 0, counts as 1.
            int64_t sets = 1, copies = 1;
            if ((!p.empty() && !Trim(p[0]).empty() && !ParseInt(p[0], sets)) || (p.size() > 1 && !ParseInt(p[1], copies)))
                return (void)job_.fail("P: the label count must be a number", offset);
            if (!ensure(offset)) return;
            // The canvas is not cleared here, so without an N the next label is drawn on top of
            // this one.
            job_.emit(canvas_, std::max<int64_t>(sets, 1) * std::max<int64_t>(copies, 1), "P", offset);
        } else if (std::find(std::begin(kSilent), std::end(kSilent), command) != std::end(kSilent)) {
        } else {
            // Commands in kSilent were caught by the empty branch above and are not reported.
            job_.notDrawn(command, offset, "command not drawn by the preview");
        }
    }
}

}  // namespace

// A new Epl for each job, so no setting carries over to the next.
void RenderEpl(Job& job) { Epl(job).run(); }

}  // namespace labelrender
