// Barcodes: libzint encodes, the modules are drawn here dot for dot.
#include <zint.h>

#include <algorithm>
#include <memory>

#include "internal.h"

namespace labelrender {

// Encodes data through libzint into a grid of modules and draws such a grid as bars or as cells.
// Encode comes first, and its error text must be empty before the grid is used. DrawLinear reads
// the first row alone and can add the readable text; DrawMatrix draws all rows. Both return a
// canvas that was never sized when the picture would be too large.
Symbol Encode(int symbology, std::string_view data, const SymbolOptions& options)
{
    Symbol symbol;
    if (data.empty()) {
        symbol.error = "no data";
        return symbol;
    }
    // The deleter frees the zint symbol on each return path, so text and modules are copied out
    // before the function ends.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> z(ZBarcode_Create(), ZBarcode_Delete);
    if (!z) {
        symbol.error = "out of memory";
        return symbol;
    }
    z->symbology = symbology;
    // A negative option1 leaves zint's own default in place; the PDF417 command uses this when no
    // level is given.
    if (options.option1 >= 0) z->option_1 = options.option1;
    z->option_2 = options.option2;
    z->option_3 = options.option3;
    z->input_mode = options.gs1 ? GS1_MODE : DATA_MODE;
    z->show_hrt = 1;
    const int code = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(data.data()), int(std::min<size_t>(data.size(), 8000)));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (code >= ZINT_ERROR) {
        symbol.error = z->errtxt;
        return symbol;
    }
    symbol.rows = z->rows;
    symbol.columns = z->width;
    symbol.modules.resize(size_t(symbol.rows) * size_t(symbol.columns));
    // zint keeps each row's modules as bits, lowest bit first.
    for (int r = 0; r < symbol.rows; ++r)
        for (int c = 0; c < symbol.columns; ++c)
            symbol.modules[size_t(r) * size_t(symbol.columns) + size_t(c)] = (z->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    symbol.text = reinterpret_cast<const char*>(z->text);
    return symbol;
}

// A wide of 0 draws each run at its length in modules times narrow. Otherwise a run has one of two
// widths. Runs of 1, 3 and 1 modules with narrow 2 take 2 + 6 + 2 = 10 dots, or 2 + 5 + 2 = 9 with
// wide 5.
Canvas DrawLinear(const Symbol& symbol, const LinearStyle& style)
{
    const int narrow = std::clamp(style.narrow, 1, 100);
    const int wide = style.wide > 0 ? std::clamp(style.wide, 1, 300) : 0;
    const int height = std::clamp(style.height, 1, kMaxSide);
    // Runs of one colour in the first row: with wide/narrow codes a run longer than a module
    // is one wide element.
    std::vector<std::pair<bool, int>> runs;
    // The inner loop moves c on by at least one module, so the outer loop needs no step of its
    // own.
    for (int c = 0; c < symbol.columns;) {
        const bool bar = symbol.at(0, c);
        int length = 0;
        while (c < symbol.columns && symbol.at(0, c) == bar) ++c, ++length;
        runs.emplace_back(bar, length);
    }
    int64_t width = 0;
    for (const auto& [bar, length] : runs) width += wide ? (length > 1 ? wide : narrow) : int64_t(length) * narrow;
    width = std::min<int64_t>(width, kMaxSide);
    std::u32string text;
    for (unsigned char c : symbol.text) text += char32_t(c);
    Canvas hrt;
    std::string why;
    // The text is drawn first, on its own canvas, because its height decides the size of the whole
    // picture. If it cannot be drawn the bars still are.
    const bool withText = style.text && !text.empty() && DrawText(text, style.font, hrt, why);
    const int textHeight = withText ? hrt.height() + style.textGap : 0;
    const int64_t area = width * (int64_t(height) + textHeight);
    Canvas out;
    if (area > kMaxArea) return out;
    out.reset(int(width), height + textHeight);
    const int barsTop = withText && style.textAbove ? textHeight : 0;
    int64_t x = 0;
    for (const auto& [bar, length] : runs) {
        // Must stay the same formula as in the sum above, or the bars no longer fill the canvas.
        const int64_t w = wide ? (length > 1 ? wide : narrow) : int64_t(length) * narrow;
        if (bar) out.fill(x, barsTop, w, height, Ink::Black);
        x += w;
    }
    if (withText) {
        // Negative when the text is wider than the bars: 100 dots of bars and 140 of text give
        // -20.
        const int64_t left = (width - hrt.width()) / 2;
        Place(out, hrt, left, style.textAbove ? 0 : height + style.textGap, Turn::R0, Anchor::Box, Ink::Black);
    }
    return out;
}

Canvas DrawMatrix(const Symbol& symbol, int moduleWidth, int moduleHeight)
{
    moduleWidth = std::clamp(moduleWidth, 1, 200);
    moduleHeight = std::clamp(moduleHeight, 1, 200);
    Canvas out;
    // Computed in 64 bits, and the sides are tested before their product. 21 columns at 4 dots
    // make a width of 84.
    const int64_t width = int64_t(symbol.columns) * moduleWidth, height = int64_t(symbol.rows) * moduleHeight;
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxArea) return out;
    out.reset(int(width), int(height));
    for (int r = 0; r < symbol.rows; ++r)
        for (int c = 0; c < symbol.columns; ++c)
            if (symbol.at(r, c)) out.fill(int64_t(c) * moduleWidth, int64_t(r) * moduleHeight, moduleWidth, moduleHeight, Ink::Black);
    return out;
}

}  // namespace labelrender
