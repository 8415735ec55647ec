/*
 * Decides by extension which pictures are taken, and works out their scaled size and stored name
 * without opening a file.
 */
#include "ImageConversion.h"

#include <QFileInfo>
#include <cmath>

namespace {
constexpr const char* PictureExtensions[] = {"bmp", "jpg", "png", "gif"};
}  // namespace

bool IsConvertiblePicture(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char* extension : PictureExtensions)
        if (suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QSize ScaledPictureSize(QSize source, float factor)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const auto scale = [factor](int side) { return static_cast<int>(std::nearbyint(static_cast<double>(factor) * side)); };
    // With factor 0.5, a 5 × 7 picture becomes 2 × 4: 2.5 goes down to 2 and 3.5 up to 4.
    return {scale(source.width()), scale(source.height())};
}

// Works because the extensions taken all have three letters: photo.jpg becomes photo.GRF.
QString PrinterImageName(const QString& fileName) { return fileName.left(fileName.size() - 3) + QStringLiteral("GRF"); }
