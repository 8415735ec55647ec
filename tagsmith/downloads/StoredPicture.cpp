// The picture steps linked in (the windows and the tests); tagsmith-cli loads them instead.
#include "ImageConversion.h"
#include "IniTexts.h"
#include "StoredDownload.h"
#include "UiServices.h"

bool ConvertPictureToBitmap(const QString& source, const QString& target, float factor)
{
    const QString failure = PictureToBitmap(source, target, factor);
    if (!failure.isEmpty()) ShowError(LangText(failure));
    return failure.isEmpty();
}

const PictureSteps& LinkedPictureSteps()
{
    static const PictureSteps steps{PictureToBitmap, PrinterImageFromBitmap};
    return steps;
}

QByteArray PrinterImageForStorage(const QString& picturePath, float factor, const QString& scratchPath)
{
    return PrinterImageForStorage(LinkedPictureSteps(), picturePath, factor, scratchPath);
}
