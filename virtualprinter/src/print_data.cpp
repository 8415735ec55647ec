// Bytes that no request handler claims are print data. A printer with one language takes them
// as that language; a printer that answers every format tells the language by the job's look.
#include "printer_state.h"

#include <algorithm>
#include <cctype>

namespace virtualprinter {
namespace {

using std::string_view_literals::operator""sv;

// First words of TSPL commands that begin a label job or appear in one.
constexpr std::string_view kTsplWords[] = {
    "CLS"sv,
    "SIZE "sv,
    "GAP "sv,
    "BLINE "sv,
    "TEXT "sv,
    "PRINT "sv,
    "BAR "sv,
    "BOX "sv,
    "BITMAP "sv,
    "BARCODE "sv,
    "QRCODE "sv,
    "DIRECTION "sv,
    "REFERENCE "sv,
    "DENSITY "sv,
    "SPEED "sv,
    "CODEPAGE "sv,
    "PUTBMP "sv,
    "PUTPCX "sv,
    "OFFSET "sv,
    "SET "sv,
    "HOME"sv,
};

bool LooksLikeEpl(std::string_view text)
{
    // An EPL job starts with the clear command "N" on a line of its own, or with a text
    // command such as A10,10,0,1,2,2,N,"x".
    if (text.starts_with("N\r\n"sv) || text.starts_with("N\n"sv)) return true;
    return text.size() > 2 && text[0] == 'A' && std::isdigit(static_cast<unsigned char>(text[1]));
}

std::string Guess(Bytes data)
{
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.find("^XA"sv) != std::string_view::npos || text.starts_with("^"sv)) return "zpl";
    if (text.starts_with("! "sv)) return "cpcl";
    for (std::string_view word : kTsplWords)
        if (text.starts_with(word)) return "tspl";
    if (LooksLikeEpl(text)) return "epl";
    return "esc";
}

}  // namespace

std::string PrintDataKind(const std::string& language, Bytes data)
{
    if (language == "any") return "print-" + Guess(data);
    std::string lower = language;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "print-" + lower;
}

}  // namespace virtualprinter
