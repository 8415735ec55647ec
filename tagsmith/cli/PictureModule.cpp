// The module's entry: the picture steps and the label renderer, built into tagsmith-pictures.so.
#include "PictureModule.h"

#include "ImageConversion.h"

namespace {

// This and the wrappers below are plain functions whose signatures match the pointers in
// PictureModuleApi.
labelrender::Result Render(std::span<const uint8_t> data, const labelrender::Request& request)
{
    return labelrender::Render(data, request);
}

std::optional<labelrender::Language> DetectLanguage(std::span<const uint8_t> data)
{
    return labelrender::DetectLanguage(data);
}

const char* LanguageName(labelrender::Language language) { return labelrender::LanguageName(language); }

std::optional<labelrender::Language> LanguageFromName(std::string_view name)
{
    return labelrender::LanguageFromName(name);
}

bool WritePng(const labelrender::Label& label, int dpi, const std::string& path, std::string& error)
{
    return labelrender::WritePng(label, dpi, path, error);
}

}  // namespace

// The C linkage keeps the name unmangled, so that dlsym finds it by TAGSMITH_PICTURE_MODULE_ENTRY.
extern "C" __attribute__((visibility("default"))) const cli::PictureModuleApi* tagsmith_picture_module(int version)
{
    // Static, because the caller keeps the pointer; the initialisers must follow the field order
    // of PictureModuleApi.
    static const cli::PictureModuleApi api{
        {PictureToBitmap, PrinterImageFromBitmap}, Render, DetectLanguage, LanguageName, LanguageFromName, WritePng};
    return version == cli::PictureModuleVersion ? &api : nullptr;
}
