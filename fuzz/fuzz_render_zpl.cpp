// Feeds arbitrary bytes to the label renderer as ZPL print data: it draws, lists or stops with
// an error, never crashes, and what it returns holds together.
#include <cstddef>
#include <cstdint>

#include "labelrender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    labelrender::Request request;
    request.language = labelrender::Language::Zpl;
    // Small labels keep each run short; the parser's checks are the same at every size.
    request.widthMm = 20;
    request.heightMm = 20;
    const labelrender::Result result = labelrender::Render({data, size}, request);
    if (result.labels.size() > size_t(labelrender::kMaxLabels)) __builtin_trap();
    for (const labelrender::Label& label : result.labels)
        if (label.width <= 0 || label.height <= 0 || label.bits.size() != size_t(label.stride) * size_t(label.height)) __builtin_trap();
    if (result.error && (result.error->offset > size || result.error->message.empty())) __builtin_trap();
    return 0;
}
