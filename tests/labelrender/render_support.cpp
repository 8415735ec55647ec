/*
 * Runs a job held in a string through the renderer and turns its output into values a test can
 * compare. The barcode reader copies part of a label into a grey picture for zbar, while the other
 * helpers count dots or shorten the list of undrawn commands. Nothing is kept between calls, so
 * one label can be examined in any order.
 */
#include "render_support.h"

#include <zbar.h>

using namespace zbar;  // the C API sits in a namespace when included from C++

#include <algorithm>

namespace labelrender_test {

labelrender::Result RenderText(const std::string& job, labelrender::Language language, int dpi)
{
    labelrender::Request request;
    request.language = language;
    request.dpi = dpi;
    return labelrender::Render(std::span(reinterpret_cast<const uint8_t*>(job.data()), job.size()), request);
}

std::vector<std::string> ReadBarcodes(const labelrender::Label& label, int x, int y, int width, int height)
{
    // A negative size reaches to the label's edge: x = 14 on a 400-dot label gives a width of 386.
    if (width < 0) width = label.width - x;
    if (height < 0) height = label.height - y;
    // A white margin around the area, which zbar needs for its quiet zones.
    const int margin = 40;
    const int w = width + 2 * margin, h = height + 2 * margin;
    std::vector<uint8_t> grey(size_t(w) * size_t(h), 255);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (label.dot(x + column, y + row)) grey[size_t(row + margin) * size_t(w) + size_t(column + margin)] = 0;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(w), unsigned(h));
    // The null handler leaves the pixels owned by grey, which must therefore outlive the image.
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<std::string> found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol; symbol = zbar_symbol_next(symbol))
        found.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    // Sorting frees the callers' expectations from the order in which zbar happens to find the
    // symbols.
    std::sort(found.begin(), found.end());
    return found;
}

int BlackDots(const labelrender::Label& label, int x, int y, int width, int height)
{
    int count = 0;
    // The far edges are excluded, so a zero or negative size counts nothing.
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) count += label.dot(column, row);
    return count;
}

std::vector<std::string> NotDrawnList(const labelrender::Result& result)
{
    std::vector<std::string> items;
    for (const labelrender::NotDrawn& item : result.notDrawn) items.push_back(item.command + "@" + std::to_string(item.line));
    return items;
}

}  // namespace labelrender_test
