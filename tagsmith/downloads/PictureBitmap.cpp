// The half of the picture conversion that needs QtGui and shows nothing: the windows link it,
// the command line loads it with its picture module.
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include "ImageConversion.h"

namespace {
// The three colour bytes without alpha, used both as mask and as the value to compare with.
constexpr QRgb White = 0xFFFFFF;
}  // namespace

QImage OneBitPicture(const QImage& source, QSize size)
{
    // The 32-bit format is what allows the loop below to read a scan line as an array of QRgb.
    const QImage stretched =
        source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32);
    QImage bitmap(size, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < size.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(stretched.constScanLine(y));
        // 0x00FFFFFF, fully transparent white, gives 1; 0xFFFFFFFE, one step off white, gives 0.
        for (int x = 0; x < size.width(); ++x) bitmap.setPixel(x, y, (row[x] & White) == White ? 1 : 0);
    }
    return bitmap;
}

QString PictureToBitmap(const QString& source, const QString& target, float factor)
{
    if (!QFileInfo(source).isFile()) return QStringLiteral("_Err_FileNotExist");
    const auto failed = [] { return QStringLiteral("_E_IC"); };
    if (!IsConvertiblePicture(source)) return failed();
    // The reader decodes the first frame of an animated GIF.
    QImageReader reader(source);
    const QImage picture = reader.read();
    if (picture.isNull()) return failed();
    const QSize size = ScaledPictureSize(picture.size(), factor);
    // A small factor can round a side to nothing: 3 pixels at 0.1 give 0, and such a picture is
    // refused.
    if (size.isEmpty()) return failed();
    // QSaveFile normally writes beside the target and replaces it at commit, so a failed
    // conversion leaves an existing file as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !OneBitPicture(picture, size).save(&file, "BMP") || !file.commit())
        return failed();
    return {};
}

QByteArray BuildPrinterImage(const QImage& oneBit)
{
    const int width = oneBit.width();
    const int height = oneBit.height();
    const int rowBytes = (width + 7) / 8;
    const int bands = (height + 7) / 8;
    // A 20 × 10 picture has 3 bytes per row and 2 bands, so 4 + 3 × 8 × 2 = 52 bytes. The zero
    // fill already provides the padding on the right and below; the loop only sets black dots.
    QByteArray image(4 + rowBytes * 8 * bands, '\0');
    image[0] = static_cast<char>(rowBytes & 0xFF);
    image[1] = static_cast<char>(rowBytes >> 8);
    image[2] = static_cast<char>(bands & 0xFF);
    image[3] = static_cast<char>(bands >> 8);
    const QImage mono = oneBit.convertToFormat(QImage::Format_Mono);
    // A one-bit bitmap may hold its two colours in either order, so entry 1 is checked. With fewer
    // than two entries, 1 is taken as white.
    const bool whiteIsOne = mono.colorCount() < 2 || (mono.color(1) & White) == White;
    for (int y = 0; y < height; ++y) {
        char* row = image.data() + 4 + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            const bool white = (mono.pixelIndex(x, y) == 1) == whiteIsOne;
            // Dot x = 10 lands in byte 1 as 0x80 >> 2 = 0x20.
            if (!white) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return image;
}

QByteArray PrinterImageFromBitmap(const QString& bitmapPath)
{
    const QImage bitmap(bitmapPath);
    return bitmap.isNull() ? QByteArray() : BuildPrinterImage(bitmap);
}
