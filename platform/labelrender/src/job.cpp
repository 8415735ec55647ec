// The job's bookkeeping, the public entry points, the language guess and the PNG writer.
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace labelrender {

// Carries a render from raw bytes to labels. Render builds a Job over the data and passes it to
// the chosen language's renderer, which reports through emit, notDrawn and fail into the one
// Result the job refers to. The job views the bytes without copying them, so the data must outlive
// it. The constructor records where each line starts, which lineOf needs to turn offsets into line
// numbers, and takes a resolution other than 300 or 600 as 203 dpi. DetectLanguage can guess the
// language beforehand, and WritePng saves a finished label.
Job::Job(std::span<const uint8_t> data, const Request& request, Result& result)
    : text_(reinterpret_cast<const char*>(data.data()), data.size()), request_(request), result_(result)
{
    dpi_ = request.dpi == 300 || request.dpi == 600 ? request.dpi : 203;
    files_ = request.storedFiles;
    lineStarts_.push_back(0);
    for (size_t k = 0; k < text_.size(); ++k)
        if (text_[k] == '\n') lineStarts_.push_back(k + 1);
}

int Job::lineOf(size_t offset) const
{
    return int(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin());
}

void Job::notDrawn(std::string command, size_t offset, std::string reason)
{
    // The same command failing for the same cause on every label is listed once per line.
    const int line = lineOf(offset);
    // Both strings are compared before they are moved into the list below; the same failure on
    // another line gets its own entry.
    for (const NotDrawn& seen : result_.notDrawn)
        if (seen.line == line && seen.command == command && seen.reason == reason) return;
    result_.notDrawn.push_back({std::move(command), line, std::move(reason)});
}

// Keeps the first error and drops later ones, so a general message cannot replace a more exact
// one. The result is false in either case, which lets a caller write "return job.fail(...)".
bool Job::fail(std::string message, size_t offset)
{
    if (!result_.error) result_.error = Error{std::move(message), lineOf(offset), offset};
    return false;
}

void Job::emit(const Canvas& canvas, int64_t copies, std::string_view command, size_t offset)
{
    // Zero or negative copies add nothing and report nothing. labelBytes_ runs over the whole job,
    // so earlier emits use up the same allowance.
    int64_t made = 0;
    // Copies stop at kMaxLabels pictures, or at 256 MB of pictures, whichever comes first.
    const size_t bytes = canvas.label().bits.size();
    for (; made < copies && int(result_.labels.size()) < kMaxLabels && labelBytes_ + bytes <= kMaxLabelBytes; ++made) {
        result_.labels.push_back(canvas.label());
        labelBytes_ += bytes;
    }
    // The shortfall becomes one entry: with 10 copies asked and room for 4, made stops at 4 and 6
    // more copies are reported.
    if (made < copies)
        notDrawn(std::string(command), offset,
                 std::to_string(copies - made) + " more copies: at most " + std::to_string(kMaxLabels) +
                     " labels (256 MB of pictures) are drawn");
}

// An inch is 25.4 mm, so 50 mm at 203 dpi is 399.6 and rounds to 400 dots.
int Job::mmToDots(double mm) const { return int(std::lround(mm * dpi_ / 25.4)); }

// Returns false with the error recorded and the canvas untouched. The sides are tested before the
// area, so the 64-bit product cannot overflow on a huge width or height.
bool MakeCanvas(Job& job, Canvas& canvas, int64_t width, int64_t height, size_t offset)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxArea)
        return job.fail("label size " + std::to_string(width) + " x " + std::to_string(height) +
                            " dots is outside 1 to " + std::to_string(kMaxSide) + " dots a side",
                        offset);
    canvas.reset(int(width), int(height));
    return true;
}

// The pieces are views into the text and must not outlive it. Separators inside double quotes do
// not split: 10,"a,b" gives 10 and "a,b", quotes included. Empty text still gives one empty piece,
// which Tspl::print relies on when it reads p[0].
std::vector<std::string_view> SplitParameters(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    size_t start = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // Inside quotes a backslash takes the next character with it, so \" does not end the
        // quoted part.
        if (c == '\\' && quoted && k + 1 < text.size()) {
            ++k;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            pieces.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The result is a view into the argument. The casts to unsigned char are needed because isspace is
// undefined for negative char values, which bytes above 127 can be.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Accepts one optional sign and then digits alone, up to 1,000,000,000 either way; "12x", "+" and
// "- 5" fail. On failure value keeps what it had, so callers can preset a default.
bool ParseInt(std::string_view text, int64_t& value)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) negative = text[0] == '-', text.remove_prefix(1);
    // Ten digits fit easily in 64 bits, so the sum below cannot overflow before the range is
    // tested.
    if (text.empty() || text.size() > 10) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 1'000'000'000) return false;
    value = negative ? -v : v;
    return true;
}

// Unlike ParseInt, this may write value even when it returns false.
bool ParseNumber(std::string_view text, double& value)
{
    text = Trim(text);
    if (text.empty() || text.size() > 20) return false;
    // strtod needs a terminated string, which a view does not promise.
    std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // The end pointer must reach the end of the copy, which refuses trailing text such as "12x";
    // isfinite refuses the "inf" and "nan" that strtod accepts.
    return end == copy.c_str() + copy.size() && std::isfinite(value) && std::abs(value) < 1e9;
}

bool Unquote(std::string_view text, std::string& out)
{
    text = Trim(text);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    text = text.substr(1, text.size() - 2);
    out.clear();
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == '"' || text[k + 1] == '\\')) {
            out += text[++k];
        } else if (text.substr(k).starts_with("\\[\"]")) {
            out += '"';
            // The sequence has four characters; the loop's own step passes the last one.
            k += 3;
        } else {
            out += text[k];
        }
    }
    return true;
}

// Works byte by byte and keeps the length, so a position found in the result is also valid in the
// original. ParseLength and Tspl::download depend on that.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

Result Render(std::span<const uint8_t> data, const Request& request)
{
    Result result;
    // The job writes into result, so result is declared first and outlives it. The renderers
    // return nothing: errors and labels are both found in result.
    Job job(data, request, result);
    switch (request.language) {
        case Language::Tspl:
            RenderTspl(job);
            break;
        case Language::Cpcl:
            RenderCpcl(job);
            break;
        case Language::Zpl:
            RenderZpl(job);
            break;
        case Language::Epl:
            RenderEpl(job);
            break;
        case Language::Esc:
            RenderEsc(job);
            break;
    }
    return result;
}

namespace {

// Indexed by the number of the Language value, so the order must follow the enumeration. The names
// are lower case because LanguageFromName lowers its input before comparing.
constexpr const char* kNames[] = {"tspl", "cpcl", "zpl", "epl", "esc"};

// First words of TSPL lines that set up or draw a label.
constexpr std::string_view kTsplWords[] = {"SIZE", "GAP", "BLINE", "CLS", "TEXT", "BLOCK", "BAR", "BOX", "CIRCLE",
                                           "BITMAP", "BARCODE", "QRCODE", "PDF417", "DMATRIX", "DIRECTION",
                                           "REFERENCE", "OFFSET", "DENSITY", "SPEED", "CODEPAGE", "PUTBMP",
                                           "REVERSE", "ERASE", "PRINT", "SET", "DOWNLOAD", "HOME", "SHIFT"};

// Gives an empty view when the line starts with something other than a letter, a digit or a
// hyphen.
std::string_view FirstWord(std::string_view line)
{
    line = Trim(line);
    size_t end = 0;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
    return line.substr(0, end);
}

}  // namespace

std::optional<Language> DetectLanguage(std::span<const uint8_t> data)
{
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // ESC data starts with (or is full of) control bytes; a label language is text.
    size_t start = 0;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' ')) ++start;
    const std::string_view body = text.substr(start);
    // Blank input is the one case without a guess; everything else gets a language.
    if (body.empty()) return std::nullopt;
    if (body[0] == 0x1B || body[0] == 0x1D || body[0] == 0x1C || body[0] == 0x10) return Language::Esc;
    if (body.starts_with("! ") || body.starts_with("!U") || body.starts_with("! U")) return Language::Cpcl;
    // This runs before the TSPL words are tried, so ^XA within the first 4096 bytes decides for
    // ZPL whatever the first line says. The limit keeps the search short on large jobs.
    if (body[0] == '^' || body[0] == '~' || body.substr(0, 4096).find("^XA") != std::string_view::npos)
        return Language::Zpl;
    const size_t lineEnd = body.find('\n');
    const std::string_view first = body.substr(0, lineEnd);
    // Raised to upper case because the table is, so "size 50 mm" is found as SIZE.
    const std::string word = Upper(FirstWord(first));
    for (std::string_view known : kTsplWords)
        if (word == known) return Language::Tspl;
    // EPL: one-letter commands with comma parameters, or N / P / q / Q lines.
    const std::string_view trimmed = Trim(first);
    // A known letter must be followed by a digit, as in "q400" or "A50,30", or be an L followed by
    // O, E or W. Without that second test, ordinary words starting with one of these letters would
    // count as EPL.
    if (trimmed == "N" || trimmed == "I8,A" || (trimmed.size() > 1 && std::strchr("AqQRBbLXGNOSD", trimmed[0]) && (std::isdigit(static_cast<unsigned char>(trimmed[1])) || (trimmed[0] == 'L' && trimmed.size() > 2 && std::strchr("OEW", trimmed[1])))))
        return Language::Epl;
    // Text that matches no label language is taken as plain printer output.
    return Language::Esc;
}

const char* LanguageName(Language language) { return kNames[int(language)]; }

// Case does not matter but the whole name must match, so "ZPL" is found and "zpl " is not. The
// count of 5 must grow together with kNames.
std::optional<Language> LanguageFromName(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int k = 0; k < 5; ++k)
        if (lower == kNames[k]) return Language(k);
    return std::nullopt;
}

bool WritePng(const Label& label, int dpi, const std::string& path, std::string& error)
{
    if (label.width <= 0 || label.height <= 0) {
        error = "the label is empty";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // In this branch info is null whichever of the two calls failed, so there is just the
        // write structure to release.
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        error = "out of memory";
        return false;
    }
    // Allocated before setjmp, because libpng's jump back must not skip the destructor of a vector
    // made after it.
    std::vector<uint8_t> row(size_t(label.stride));
    // libpng reports errors by jumping back here, and setjmp then returns non-zero. From this
    // point a failed libpng call ends in this branch, which frees the structures and closes the
    // file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write the picture (disk full?)";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(label.width), png_uint_32(label.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores resolution in dots per metre: 203 / 0.0254 is 7992.1, stored as 7992.
    const png_uint_32 perMetre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // PNG puts the leftmost dot in the highest bit, and the label's rows are passed on in that
    // order. libpng reads (width + 7) / 8 bytes of each row, so stride must be at least that.
    for (int y = 0; y < label.height; ++y) {
        // In a grey PNG 0 is black: the dots are inverted.
        const uint8_t* source = label.bits.data() + size_t(y) * size_t(label.stride);
        for (size_t k = 0; k < row.size(); ++k) row[k] = uint8_t(~source[k]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only when the file is closed, so a full disk can first
    // show here.
    if (std::fclose(file) != 0) {
        error = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace labelrender
