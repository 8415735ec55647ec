// labelrender: turns print data into the labels a printer would print, one bit per dot.
//
//   labelrender::Request request{.language = labelrender::Language::Tspl, .dpi = 203};
//   labelrender::Result result = labelrender::Render(bytes, request);
//   for (const labelrender::Label& label : result.labels) labelrender::WritePng(label, path, error);
//
// Each printed label is one picture (a job that prints 3 copies gives 3). What the renderer could
// not draw is listed in notDrawn with the command and its line; it never drops anything silently.
// A malformed job stops with an error naming its line and byte offset; the labels finished before
// it stay in the result. Plain C++, no toolkit: the tool, tagsmith-cli and the virtual printer
// share it. Render is safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace labelrender {

enum class Language { Tspl,
                      Cpcl,
                      Zpl,
                      Epl,
                      Esc };

// One label: width x height dots, rows of `stride` bytes, the leftmost dot in the highest bit,
// 1 = a black (printed) dot.
struct Label {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bits;

    bool dot(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return (bits[size_t(y) * size_t(stride) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
    }
};

// A command the renderer did not draw: its name, its line (1-based; for ESC data the line of
// the byte where it starts) and why.
struct NotDrawn {
    std::string command;
    int line = 0;
    std::string reason;
};

// Why rendering stopped: a message in words, the line (1-based) and the byte offset in the job.
struct Error {
    std::string message;
    int line = 0;
    size_t offset = 0;
};

struct Request {
    Language language = Language::Tspl;
    int dpi = 203;  // 203, 300 or 600
    // Label size for jobs that do not set one themselves; 0 = the language's default
    // (4 x 6 inch labels, 72 mm wide receipts for ESC).
    double widthMm = 0;
    double heightMm = 0;
    // Files the printer holds (pictures for PUTBMP, by name as the job names them). Files
    // downloaded in the job itself are added to these while it renders.
    std::map<std::string, std::vector<uint8_t>> storedFiles;
};

struct Result {
    std::vector<Label> labels;
    std::vector<NotDrawn> notDrawn;
    std::optional<Error> error;
};

// At most this many label pictures (and 256 MB of them) come from one job; further copies are
// listed in notDrawn.
inline constexpr int kMaxLabels = 100;

Result Render(std::span<const uint8_t> data, const Request& request);

// The language the data looks like; nullopt when it looks like none (plain text is ESC).
std::optional<Language> DetectLanguage(std::span<const uint8_t> data);
// "tspl", "cpcl", "zpl", "epl", "esc", and back (any case); nullopt for another name.
const char* LanguageName(Language language);
std::optional<Language> LanguageFromName(std::string_view name);

// Writes the label as a 1-bit greyscale PNG (black dots black) whose resolution says dpi.
// False with the cause in words in `error`.
bool WritePng(const Label& label, int dpi, const std::string& path, std::string& error);

}  // namespace labelrender
