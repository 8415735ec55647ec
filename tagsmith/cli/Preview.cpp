/*
 * Renders a file of printer commands to PNG images without a printer. Arguments and the input file
 * are checked first, then the picture module is loaded, the language is taken from the option or
 * detected, and each label is written to its own file. Commands that were not drawn and errors in
 * the job are reported after the images, and lower an otherwise good exit status to ExitRefused.
 */
#include "Preview.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "CommandSupport.h"
#include "FileAccess.h"
#include "PictureModule.h"

namespace cli {
namespace {

// OUT.png for one label; OUT-1.png, OUT-2.png ... for several.
QString LabelPath(const QString& out, int index, int count)
{
    // A single label goes to the path exactly as given, even without a suffix.
    if (count == 1) return out;
    const QFileInfo info(out);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    // For "shop.png" this keeps 8 - 3 - 1 = 4 characters, so the first of several labels becomes
    // "shop-1.png"; a plain "shop" gives the same name.
    const QString base = info.suffix().isEmpty() ? out : out.left(out.size() - suffix.size() - 1);
    // The base is joined outside arg, so a "%1" in the file name is left alone.
    return base + QStringLiteral("-%1.").arg(index + 1) + suffix;
}

}  // namespace

int Preview(const Options& options)
{
    QStringList arguments = options.arguments;
    QString language, dpiText, widthText, heightText, out, longOut;
    bool hasLanguage = false, hasDpi = false, hasWidth = false, hasHeight = false, hasOut = false, hasLongOut = false;
    if (!TakeOption(arguments, QStringLiteral("--language"), language, hasLanguage) ||
        !TakeOption(arguments, QStringLiteral("--dpi"), dpiText, hasDpi) ||
        !TakeOption(arguments, QStringLiteral("--width"), widthText, hasWidth) ||
        !TakeOption(arguments, QStringLiteral("--height"), heightText, hasHeight) ||
        !TakeOption(arguments, QStringLiteral("-o"), out, hasOut) ||
        !TakeOption(arguments, QStringLiteral("--output"), longOut, hasLongOut) || !NoOptionsLeft(arguments))
        return ExitUsage;
    arguments.removeAll(QStringLiteral("--"));
    if (arguments.size() > 1) return UsageError(Text("Cli_ErrExtraArgument", {arguments[1]}));
    // With both spellings given, --output wins over -o.
    if (hasLongOut) out = longOut, hasOut = true;
    if (arguments.isEmpty() || !hasOut || out.isEmpty() || hasWidth != hasHeight)
        return UsageError(Text("Cli_ErrPreviewUsage"));
    labelrender::Request request;
    int dpi = 203;
    if (hasDpi && (!ParseNumber(dpiText, QStringLiteral("--dpi"), 203, 600, dpi))) return ExitUsage;
    // ParseNumber checks only the range, so 250 gets through it and is refused here.
    if (dpi != 203 && dpi != 300 && dpi != 600) return UsageError(Text("Cli_ErrPreviewDpi", {dpiText}));
    request.dpi = dpi;
    int width = 0, height = 0;
    if (hasWidth && (!ParseNumber(widthText, QStringLiteral("--width"), 1, 2000, width) ||
                     !ParseNumber(heightText, QStringLiteral("--height"), 1, 2000, height)))
        return ExitUsage;
    // Stays 0 when no size was given; 0 cannot be typed, as the accepted range starts at 1.
    request.widthMm = width;
    request.heightMm = height;

    const QString path = arguments.first();
    QString readError;
    const QByteArray bytes = ReadFileBytes(path, &readError);
    if (!readError.isEmpty() || !QFileInfo(path).isFile()) {
        Out().Error(Text("Cli_ErrFile", {path, readError.isEmpty() ? QStringLiteral("not a file") : readError}));
        return ExitUsage;
    }
    QString moduleError;
    // Loaded only after the arguments and the file have passed, so a wrong call does not pay for
    // the module.
    const PictureModuleApi* renderer = PictureModule(moduleError);
    if (!renderer) {
        Out().Error(moduleError);
        return ExitPortError;
    }
    // Only a view of bytes, which has to stay alive and unchanged until render has returned.
    const std::span data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (hasLanguage) {
        const auto named = renderer->languageFromName(language.toStdString());
        if (!named) return UsageError(Text("Cli_ErrPreviewLanguage", {language}));
        request.language = *named;
    } else {
        const auto found = renderer->detectLanguage(data);
        if (!found) {
            Out().Error(Text("Cli_ErrPreviewNoLanguage", {path}));
            return ExitUsage;
        }
        request.language = *found;
    }

    const labelrender::Result result = renderer->render(data, request);
    int status = ExitDone;
    QJsonArray files;
    const int count = int(result.labels.size());
    // Runs before result.error is looked at, so labels returned along with an error are still
    // written.
    for (int k = 0; k < count; ++k) {
        const QString file = LabelPath(out, k, count);
        std::string error;
        if (!renderer->writePng(result.labels[size_t(k)], request.dpi, file.toStdString(), error)) {
            Out().Error(Text("Cli_ErrPreviewWrite", {file, QString::fromStdString(error)}));
            status = ExitPortError;
            // Stops at the first failed write; images already written stay on disk and remain in
            // the files list.
            break;
        }
        files.append(file);
        Out().Line(Text("Cli_PreviewWritten", {file}));
    }
    QJsonArray notDrawn;
    for (const labelrender::NotDrawn& item : result.notDrawn) {
        const QString command = QString::fromStdString(item.command), reason = QString::fromStdString(item.reason);
        notDrawn.append(QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("line"), item.line}, {QStringLiteral("reason"), reason}});
        Out().Note(Text("Cli_PreviewNotDrawn", {command, QString::number(item.line), reason}));
    }
    if (count == 0 && !result.error) Out().Note(Text("Cli_PreviewNoLabel", {path}));
    if (result.error)
        Out().Error(Text("Cli_ErrPreviewJob", {path, QString::number(result.error->line), QString::number(result.error->offset),
                                               QString::fromStdString(result.error->message)}));
    // A failed write keeps its ExitPortError; only a run that is still good is lowered.
    if (status == ExitDone && (result.error || !result.notDrawn.empty())) status = ExitRefused;
    // The JSON fields are filled in after a render or write error too, so a script can see what
    // was produced.
    Out().Object().insert(QStringLiteral("language"), QString::fromLatin1(renderer->languageName(request.language)));
    Out().Object().insert(QStringLiteral("dpi"), request.dpi);
    Out().Object().insert(QStringLiteral("files"), files);
    Out().Object().insert(QStringLiteral("notDrawn"), notDrawn);
    return status;
}

}  // namespace cli
