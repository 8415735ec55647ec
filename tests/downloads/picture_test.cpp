// Pictures to one-bit bitmaps and to the printer's image file.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "ImageConversion.h"
#include "download_fixture.h"
#include "IniTexts.h"

using namespace downloads;

namespace {

// A GIF of two 2 × 1 frames: the first black then white, the second white then black.
const QByteArray TwoFrameGif = QByteArray::fromHex(
    "474946383961"
    "02000100"
    "800000"
    "000000"
    "ffffff"
    "2c000000000200010000"
    "02"
    "02440a00"
    "2c000000000200010000"
    "02"
    "020c0a00"
    "3b");

// A null rectangle, the default, leaves the whole picture in its background colour.
QImage Picture(int width, int height, QRgb background, QRect black = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    if (!black.isNull()) painter.fillRect(black, Qt::black);
    return image;
}

// Dots of a one-bit bitmap as text rows: '#' black, '.' white.
QStringList Dots(const QImage& bitmap)
{
    QStringList rows;
    for (int y = 0; y < bitmap.height(); ++y) {
        QString row;
        // The mask drops the alpha byte. Whatever is not exactly white shows as '#', and pixel()
        // goes through the colour table, so the order of the palette does not matter.
        for (int x = 0; x < bitmap.width(); ++x) row += (bitmap.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? u'.' : u'#';
        rows << row;
    }
    return rows;
}

}  // namespace

TEST(PictureScaling, RoundsHalvesToTheEvenSide)
{
    // 3 × 1.5 = 4.5 becomes 4 while 5 × 1.5 = 7.5 becomes 8; 7 × 2.5 = 17.5 becomes 18 and 1 × 2.5
    // = 2.5 becomes 2. Rounding halves up would give 5 for the first and 3 for the last.
    struct Case {
        QSize source;
        float factor;
        QSize expected;
    };
    for (const Case& c : {Case{{3, 5}, 1.5f, {4, 8}}, Case{{200, 100}, 2.5f, {500, 250}},
                          Case{{100, 40}, 1.5f, {150, 60}}, Case{{7, 1}, 2.5f, {18, 2}}, Case{{9, 9}, 1.0f, {9, 9}}})
        EXPECT_EQ(ScaledPictureSize(c.source, c.factor), c.expected) << c.source.width() << "x" << c.source.height();
}

struct ConversionCase {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> content;
    float factor;
    bool converts;
    const char* messageKey;  // shown when it does not convert
    QStringList dots;        // expected one-bit picture (when it converts)
};

class PictureConversion : public PrinterTest {};

TEST_F(PictureConversion, DecodesScalesAndKeepsOnlyPureWhiteWhite)
{
    // Returns a function that keeps its own copy of the picture and encodes it when the case runs.
    // Quality 100 matters for the JPEG case: a dot even slightly off white would come out black.
    const auto encoded = [](const QImage& image, const char* format) {
        return [image, format] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format, 100);
            return bytes;
        };
    };
    const QImage dot = Picture(3, 2, 0xFFFFFF, QRect(1, 0, 1, 1));
    // 0xFEFEFE is one step below white in each channel and already turns black. The GIF at 1.5
    // goes from 2 × 1 to 3 × 2, as 1.5 rounds to 2. The .tif case holds a valid PNG, so its
    // extension alone makes it fail.
    const std::vector<ConversionCase> cases = {
        {"png", "dot.png", encoded(dot, "PNG"), 1.0f, true, "", {".#.", "..."}},
        {"bmp scaled", "dot.bmp", encoded(dot, "BMP"), 2.0f, true, "", {"..##..", "..##..", "......", "......"}},
        {"upper-case extension", "PHOTO.JPG", encoded(Picture(16, 8, 0xFFFFFF), "JPEG"), 1.0f, true, "",
         QStringList(8, QString(16, u'.'))},
        {"grey background turns black", "grey.png", encoded(Picture(2, 1, 0xFEFEFE), "PNG"), 1.0f, true, "", {"##"}},
        {"first frame of a gif", "TWO.GIF", [] { return TwoFrameGif; }, 1.0f, true, "", {"#."}},
        {"gif scaled by a half step", "two.gif", [] { return TwoFrameGif; }, 1.5f, true, "", {"##.", "##."}},
        {"corrupt picture", "broken.png", [] { return QByteArray("\x89PNG\r\n\x1a\nnot really"); }, 1.0f, false, "_E_IC", {}},
        {"unknown extension", "dot.tif", encoded(dot, "PNG"), 1.0f, false, "_E_IC", {}},
    };
    for (const ConversionCase& c : cases) {
        ui.messages.clear();
        const QString source = folder.path() + QLatin1Char('/') + QString::fromLatin1(c.fileName);
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content());
        file.close();
        const QString target = folder.path() + QStringLiteral("/CBT.bmp");
        // The cases share one target, so the bitmap of an earlier case must go or it could pass
        // for this one's.
        QFile::remove(target);
        EXPECT_EQ(ConvertPictureToBitmap(source, target, c.factor), c.converts) << c.name;
        if (!c.converts) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.name;
            EXPECT_EQ(ui.messages[0].text, LangText(QString::fromLatin1(c.messageKey))) << c.name;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            continue;
        }
        EXPECT_TRUE(ui.messages.empty()) << c.name;
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        // The BMP file header takes 14 bytes and the bits per pixel sit 14 bytes into the header
        // after it, so their low byte is byte 28; 30 bytes are enough to read it.
        const QByteArray header = written.read(30);
        EXPECT_TRUE(header.startsWith("BM")) << c.name;
        EXPECT_EQ(header[28], 1) << c.name << ": bits per pixel";
        const QImage bitmap(target);
        EXPECT_EQ(Dots(bitmap), c.dots) << c.name;
    }
}

TEST_F(PictureConversion, AMissingPictureOrAnUnwritableTargetIsReported)
{
    EXPECT_FALSE(ConvertPictureToBitmap(folder.path() + QStringLiteral("/none.png"), folder.path() + QStringLiteral("/CBT.bmp"), 1.0f));
    const QString source = folder.path() + QStringLiteral("/dot.png");
    // A good picture, so that the second message can come only from the missing target folder.
    ASSERT_TRUE(Picture(4, 4, 0xFFFFFF).save(source));
    EXPECT_FALSE(ConvertPictureToBitmap(source, folder.path() + QStringLiteral("/no/such/folder/CBT.bmp"), 1.0f));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("_Err_FileNotExist")));
    EXPECT_EQ(ui.messages[1].text, LangText(QStringLiteral("_E_IC")));
}

TEST(PrinterImage, RowsArePaddedToWholeBytesAndBandsOfEightRows)
{
    // 10 × 9 all black: R = 2, B = 2; each row FF C0; rows 9 to 15 empty.
    const QImage black = OneBitPicture(Picture(10, 9, 0x000000), {10, 9});
    const QByteArray image = BuildPrinterImage(black);
    // 10 dots round up to 2 bytes a row and 9 rows to two bands, which is 16 rows: 2 × 16 = 32
    // bytes after the 4-byte header, whose two values are 16 bits each, low byte first.
    ASSERT_EQ(image.size(), 4 + 32);
    EXPECT_EQ(image.left(4), QByteArray::fromHex("02000200"));
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(image.mid(4 + 2 * row, 2), row < 9 ? QByteArray::fromHex("ffc0") : QByteArray(2, '\0')) << row;

    // The leftmost dot is the top bit; white is 0.
    const QImage dot = OneBitPicture(Picture(9, 1, 0xFFFFFF, QRect(0, 0, 1, 1)), {9, 1});
    EXPECT_EQ(BuildPrinterImage(dot).mid(4, 2), QByteArray::fromHex("8000"));
    EXPECT_EQ(PrinterImageName(QStringLiteral("LOGO.bmp")), "LOGO.GRF");
}

TEST_F(PictureConversion, EveryRowKeepsItsPlaceFromThePictureToThePrintersImageFile)
{
    // Rows that all differ, in every format the conversion reads without loss, at scale 1 and
    // 2: the image file must equal the one worked out from the (scaled) pixels directly.
    const QImage picture = DistinctRowsPicture(21, 13);
    const QImage doubled = picture.scaled(42, 26);  // each dot two by two
    for (const char* format : {"png", "bmp"}) {
        // At scale 1, 21 × 13 dots need 3 bytes a row and 2 bands; at scale 2, 42 × 26 need 6 and
        // 4. Neither size fills its last byte or band, so the padding is covered too.
        for (const float factor : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(format) + " x" + std::to_string(factor));
            const QString source = folder.path() + QStringLiteral("/rows.") + QString::fromLatin1(format);
            ASSERT_TRUE(picture.save(source));
            const QString target = folder.path() + QStringLiteral("/CBT.bmp");
            ASSERT_TRUE(ConvertPictureToBitmap(source, target, factor));
            // As no two rows are alike, a mirrored, swapped or shifted row changes the bytes. The
            // bitmap is read back from disk, so the saved file is covered as well.
            EXPECT_EQ(BuildPrinterImage(QImage(target)), ExpectedImageFile(factor == 1.0f ? picture : doubled));
        }
    }
    // A one-bit picture whose palette puts white first builds the same file.
    QImage reversed = OneBitPicture(picture, picture.size());
    // Inverting the pixel indexes and putting white first in the colour table cancel out: the
    // picture looks the same but its bits are reversed. The builder must therefore go by colour
    // and not by bit value.
    reversed.invertPixels();
    reversed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    EXPECT_EQ(BuildPrinterImage(reversed), ExpectedImageFile(picture));
}
