// What the renderer tests share: rendering a text job, reading barcodes back with zbar, and
// counting dots in an area.
#pragma once

#include <string>
#include <vector>

#include "labelrender.h"

namespace labelrender_test {

labelrender::Result RenderText(const std::string& job, labelrender::Language language, int dpi = 203);
// Every symbol zbar finds in the label (in the area, when one is given), as its data.
std::vector<std::string> ReadBarcodes(const labelrender::Label& label, int x = 0, int y = 0, int width = -1, int height = -1);
// The black dots in the rectangle.
int BlackDots(const labelrender::Label& label, int x, int y, int width, int height);
// The not-drawn list as "COMMAND@line" items, for compact expectations.
std::vector<std::string> NotDrawnList(const labelrender::Result& result);

}  // namespace labelrender_test
