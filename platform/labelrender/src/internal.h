// What the language parsers share: the canvas they draw on, text, barcodes and the job's
// bookkeeping (labels, what was not drawn, the error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "labelrender.h"

namespace labelrender {

enum class Ink { Black,
                 White,
                 Invert };

// A 1-bit drawing surface; everything drawn outside it is clipped. Coordinates may be any int.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) { reset(width, height); }
    void reset(int width, int height);
    int width() const { return label_.width; }
    int height() const { return label_.height; }
    void clear();
    // Grows the canvas downwards (receipts) up to the largest allowed height.
    void ensureHeight(int height);
    void plot(int x, int y, Ink ink);
    bool dot(int x, int y) const { return label_.dot(x, y); }
    void fill(int64_t x, int64_t y, int64_t width, int64_t height, Ink ink);
    // A frame of the given thickness inside the rectangle.
    void frame(int64_t x, int64_t y, int64_t width, int64_t height, int64_t thickness, Ink ink);
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t thickness, Ink ink);
    // A ring inside the square at x,y of the given diameter.
    void ring(int64_t x, int64_t y, int64_t diameter, int64_t thickness, Ink ink);
    const Label& label() const { return label_; }
    Label take() { return std::move(label_); }

private:
    Label label_;
};

// Biggest label side in dots: 2 m at 600 dpi.
inline constexpr int kMaxSide = 48000;
// Biggest label in dots (24 MB of bits).
inline constexpr int64_t kMaxArea = 200'000'000;

// Rotation in quarter turns clockwise.
enum class Turn { R0 = 0,
                  R90 = 1,
                  R180 = 2,
                  R270 = 3 };

// How a drawn piece is placed at x,y: its unturned top-left corner turns about x,y (TSPL, EPL,
// CPCL), or the turned piece's box has its top-left corner at x,y (ZPL).
enum class Anchor { Pivot,
                    Box };

// Draws src (1 = black) turned onto dst; only the piece's black dots are drawn with `ink`
// (Black for normal drawing, Invert for reversed fields).
void Place(Canvas& dst, const Canvas& src, int64_t x, int64_t y, Turn turn, Anchor anchor, Ink ink);
// The turned piece's width and height.
inline int TurnedWidth(const Canvas& src, Turn turn) { return (int(turn) & 1) ? src.height() : src.width(); }
inline int TurnedHeight(const Canvas& src, Turn turn) { return (int(turn) & 1) ? src.width() : src.height(); }

// ----- text -----

enum class Face { Mono,
                  Sans,
                  SansBold,
                  Cjk };

// A font as the printer has it: each character in a cell of `width` x `height` dots. Mono
// fonts advance by the cell; proportional ones by the glyph scaled to the cell's height.
struct Font {
    Face face = Face::Mono;
    int width = 12;
    int height = 24;
    bool proportional = false;
    int bold = 0;  // extra dots of thickness
    bool underline = false;
    int spacing = 0;  // extra dots between characters
};

// Draws the text into a fresh canvas as tall as the font's cell. False with the cause in `why`
// when a font file is missing.
bool DrawText(const std::u32string& text, const Font& font, Canvas& out, std::string& why);
// The width the text takes.
int TextWidth(const std::u32string& text, const Font& font);

// Text bytes as characters: "utf-8", "gb18030", "big5", "cp1252", "cp437", "cp850", "latin1" or
// any other name iconv knows; "auto" takes UTF-8 when the bytes are valid UTF-8, else cp1252 (or
// gb18030 when cjk is set and the bytes are valid GB 18030).
std::u32string Decode(std::string_view bytes, const std::string& charset, bool cjk = false);

// ----- barcodes -----

// The modules of a symbol from libzint: rows x columns, 1 = bar; error in words when the data
// does not fit the symbology.
struct Symbol {
    int rows = 0;
    int columns = 0;
    std::vector<uint8_t> modules;
    std::string text;  // human-readable text
    std::string error;
    bool at(int row, int column) const { return modules[size_t(row) * size_t(columns) + size_t(column)] != 0; }
};

struct SymbolOptions {
    int option1 = -1;  // zint's option_1 (QR/PDF417 error level, ...), -1: default
    int option2 = 0;   // zint's option_2 (QR version, PDF417 columns, check digits, ...)
    int option3 = 0;
    bool gs1 = false;
};

Symbol Encode(int symbology, std::string_view data, const SymbolOptions& options = {});

// A linear symbol drawn upright: each module `narrow` dots, or with wide/narrow codes (wide > 0)
// one-module elements narrow and longer ones wide; bars `height` dots; with a font, the
// human-readable text centred under (or above) the bars.
struct LinearStyle {
    int narrow = 2;
    int wide = 0;
    int height = 100;
    bool text = false;
    bool textAbove = false;
    Font font{Face::Mono, 10, 18};
    int textGap = 2;
};
Canvas DrawLinear(const Symbol& symbol, const LinearStyle& style);
// A 2-D symbol: each module moduleWidth x moduleHeight dots.
Canvas DrawMatrix(const Symbol& symbol, int moduleWidth, int moduleHeight);

// ----- the job -----

// Bookkeeping of one render: the labels, what was not drawn, the error, and the line of the
// byte offset.
class Job {
public:
    Job(std::span<const uint8_t> data, const Request& request, Result& result);
    std::string_view text() const { return text_; }
    const Request& request() const { return request_; }
    int dpi() const { return dpi_; }
    int lineOf(size_t offset) const;
    void notDrawn(std::string command, size_t offset, std::string reason);
    // Stops the job with an error at the offset; returns false for `return job.fail(...)`.
    bool fail(std::string message, size_t offset);
    bool failed() const { return result_.error.has_value(); }
    // Adds `copies` pictures of the canvas (up to kMaxLabels in all; the rest are listed).
    void emit(const Canvas& canvas, int64_t copies, std::string_view command, size_t offset);
    // Millimetres (or the request's default) to dots at the job's resolution.
    int mmToDots(double mm) const;
    std::map<std::string, std::vector<uint8_t>>& files() { return files_; }

private:
    std::string_view text_;
    const Request& request_;
    Result& result_;
    int dpi_;
    std::vector<size_t> lineStarts_;
    std::map<std::string, std::vector<uint8_t>> files_;
    size_t labelBytes_ = 0;
    static constexpr size_t kMaxLabelBytes = size_t(256) << 20;
};

// A canvas of the label size: width and height in dots, checked against the limits.
bool MakeCanvas(Job& job, Canvas& canvas, int64_t width, int64_t height, size_t offset);

// ----- parameter helpers -----

// Splits "a,b,"c,d",e" at commas outside double quotes; quotes stay on their pieces.
std::vector<std::string_view> SplitParameters(std::string_view text, char separator = ',');
std::string_view Trim(std::string_view text);
// A whole integer (blanks around allowed); false for anything else or out of ±10^9.
bool ParseInt(std::string_view text, int64_t& value);
bool ParseNumber(std::string_view text, double& value);
// A double-quoted string without its quotes, with \" and \\ (and TSPL's \["]) undone; false
// when it is not quoted.
bool Unquote(std::string_view text, std::string& out);
std::string Upper(std::string_view text);

// Renderers of the languages.
void RenderTspl(Job& job);
void RenderCpcl(Job& job);
void RenderZpl(Job& job);
void RenderEpl(Job& job);
void RenderEsc(Job& job);

}  // namespace labelrender

namespace labelrender {

// The line from pos up to its line feed, without CR LF; pos moves past the line feed.
std::string_view NextLine(std::string_view text, size_t& pos);
// A BMP file (1, 4, 8, 24 or 32 bits a pixel) as dots: dark pixels print. False with the cause.
bool DecodeBmp(std::string_view bytes, Canvas& out, std::string& why);
// Draws text at x,y turned about the anchor; lists it as not drawn when a font is missing.
void PutText(Job& job, Canvas& canvas, const std::u32string& text, const Font& font, int64_t x, int64_t y, Turn turn,
             Anchor anchor, Ink ink, std::string_view command, size_t offset);
// The dots for a size given at 203 dpi, at the job's resolution.
inline int Scaled(const Job& job, int dots203) { return std::max(1, int((int64_t(dots203) * job.dpi() + 101) / 203)); }
// libzint's symbology for a barcode name common to the languages ("128", "39", "EAN13", ...);
// 0 when unknown. Sets `twoWidths` for codes drawn with narrow and wide elements.
int SymbologyByName(std::string_view name, bool& twoWidths, SymbolOptions& options);

}  // namespace labelrender

namespace labelrender {

// Encodes and draws a linear barcode at x,y; what cannot be encoded is listed as not drawn.
// Codabar data without start and stop characters gets A ... B.
void PutLinear(Job& job, Canvas& canvas, int symbology, bool twoWidths, const SymbolOptions& options,
               std::string_view data, LinearStyle style, int64_t x, int64_t y, Turn turn, Anchor anchor,
               std::string_view command, size_t offset);
// Encodes and draws a 2-D symbol at x,y.
void PutMatrix(Job& job, Canvas& canvas, int symbology, const SymbolOptions& options, std::string_view data,
               int moduleWidth, int moduleHeight, int64_t x, int64_t y, Turn turn, Anchor anchor,
               std::string_view command, size_t offset);
// The HRI text font of barcodes: a small mono cell at the job's resolution.
inline Font HriFont(const Job& job) { return Font{Face::Mono, Scaled(job, 10), Scaled(job, 18)}; }

}  // namespace labelrender
