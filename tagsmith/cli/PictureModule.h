// The code of `download image` and `preview` that needs QtGui, FreeType, libpng and zint lives in
// a module of its own (tagsmith-pictures.so) that tagsmith-cli loads only when one of those
// commands runs: every other command starts without those libraries and their relocations.
// The module holds no state of the program; it only converts and draws.
#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "StoredDownload.h"
#include "labelrender.h"

namespace cli {

struct PictureModuleApi {
    PictureSteps pictures;
    labelrender::Result (*render)(std::span<const uint8_t> data, const labelrender::Request& request) = nullptr;
    std::optional<labelrender::Language> (*detectLanguage)(std::span<const uint8_t> data) = nullptr;
    const char* (*languageName)(labelrender::Language language) = nullptr;
    std::optional<labelrender::Language> (*languageFromName)(std::string_view name) = nullptr;
    bool (*writePng)(const labelrender::Label& label, int dpi, const std::string& path, std::string& error) = nullptr;
};

// Bumped whenever PictureModuleApi or the labelrender types change, so a stale module is refused
// rather than called with another layout.
constexpr int PictureModuleVersion = 1;
#define TAGSMITH_PICTURE_MODULE_ENTRY "tagsmith_picture_module"
using PictureModuleEntry = const PictureModuleApi* (*)(int version);

// Loads the module once per process. Null when it cannot be loaded; error then names the file
// and the cause (the environment variable TAGSMITH_PICTURE_MODULE names another file).
const PictureModuleApi* PictureModule(QString& error);

}  // namespace cli
