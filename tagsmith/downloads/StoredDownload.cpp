/*
 * Turns a picture into the printer's image file, opens a download into its storage, reads the list
 * of stored files and words the test job and notes around them. A picture goes from its source to
 * a scratch bitmap, is measured there, and is read back as image data. The requests run on a port
 * the caller already holds. Failures come back as false or an empty value, so callers test the
 * result before they send data.
 */
#include "StoredDownload.h"

#include "CodePageText.h"
#include "FileAccess.h"
#include "IniTexts.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "mdlGlobal.h"

namespace {
constexpr int WideDpi = 300;
constexpr int WideLimitDots = 1248;
constexpr int NarrowLimitDots = 864;
}  // namespace

int WidthLimitForDpi(const QString& dpiAnswer)
{
    // Text that is no number converts to 0 and gets the narrow limit, like any value but 300: "
    // 300 " is trimmed and gives 1248, "203" gives 864.
    return dpiAnswer.trimmed().toInt() == WideDpi ? WideLimitDots : NarrowLimitDots;
}

QByteArray PrinterImageForStorage(const PictureSteps& steps, const QString& picturePath, float factor,
                                  const QString& scratchPath)
{
    const QString failure = steps.toBitmap(picturePath, scratchPath, factor);
    if (!failure.isEmpty()) {
        ShowError(LangText(failure));
        return {};
    }
    // The scratch bitmap is measured, not the source, so the scaled width counts: 1000 dots at
    // factor 0.5 are about 500 and pass the 864 limit.
    if (!ImageWidthFits(scratchPath, WidthLimitForDpi(KeyGetVal(QString::fromLatin1(Key_dpi))))) return {};
    QByteArray image = steps.printerImage(scratchPath);
    if (image.isEmpty()) ShowError(LangText(QStringLiteral("_E_IC")));
    return image;
}

bool BeginStoredDownload(const QString& classKey, const QString& prefixedName)
{
    // Names come checked by CheckFileName; none that would change the request goes out.
    if (!StoredNameSendable(prefixedName)) return false;
    if (KeyRequestOpenFailed(KeyDoArgs(QString::fromLatin1(Key_download), classKey, prefixedName))) return false;
    if (AwaitDownloadStart()) return true;
    ShowError(LangText(QStringLiteral("FormGDL_ErrIO")));
    return false;
}

QList<StoredFileRow> StoredFiles(const QString& classKey, bool& answered)
{
    // Cleared first, because a code left by an earlier call would make an empty list look like a
    // failed read.
    LastResult = 0;
    const QString reply = KeyGetVal(classKey);
    // A printer with nothing stored answers an empty list; a failed read leaves its code.
    answered = !reply.isEmpty() || LastResult == 0;
    return ParseStoredFileList(reply);
}

QByteArray FontTestJob(int protocol, const QString& text, const QString& fontName, const QString& prefix,
                       const QString& width, const QString& height)
{
    const QString quote = QStringLiteral("\"");
    QStringList lines;
    if (protocol == ProtocolTspl)
        lines = {QStringLiteral("SIZE ") + width + QStringLiteral(" mm,") + height + QStringLiteral(" mm"), QStringLiteral("CLS"),
                 QStringLiteral("TEXT 10,10,") + quote + fontName + quote + QStringLiteral(",0,48,48,") + quote + text + quote,
                 QStringLiteral("PRINT 1,1")};
    else if (protocol == ProtocolZpl)
        lines = {QStringLiteral("^XA"), QStringLiteral("^A@N,50,50,") + prefix + fontName, QStringLiteral("^FO100,100"),
                 QStringLiteral("^FD") + text + QStringLiteral("^FS"), QStringLiteral("^XZ")};
    // Another protocol has added no lines, and the empty job tells the caller there is nothing to
    // send.
    if (lines.isEmpty()) return {};
    // The last line gets its CR LF too, as join only puts them between lines.
    return TextToCodePage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), AnsiCodePage());
}

QString PartialStoredFileNote(const QString& name, const QString& deleteText)
{
    return LangText(QStringLiteral("_PartialFileNote")).replace(QLatin1String("{1}"), name).replace(QLatin1String("{2}"), deleteText);
}

QString PartialFontLibraryNote(const QString& encoding)
{
    return LangText(QStringLiteral("_PartialLibraryNote")).replace(QLatin1String("{1}"), encoding);
}

QString WithPartialNote(const QString& text, const QString& note) { return text + QStringLiteral("\n\n") + note; }
