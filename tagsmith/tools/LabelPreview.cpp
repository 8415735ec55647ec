/*
 * Turns a print job into a LabelPreview by giving its bytes to labelrender::Render with the
 * current type's resolution. PreviewTsplTestLabel fixes the language and takes the size from the
 * edits, while PreviewCurrentLanguage picks the language by CurProtocol and takes the paper width.
 * An unsupported protocol is stored as an error in the result, just where PreviewProblems looks
 * for the errors of a job. Callers thus handle both cases alike.
 */
#include "LabelPreview.h"

#include <span>

#include "IniTexts.h"
#include "TestPrintJobs.h"
#include "TypeFunctions.h"
#include "ValueLists.h"
#include "mdlGlobal.h"

int CurrentPrinterDpi()
{
    // The number also forms the key, "Dpi300" or "Dpi600". A type listed under both counts as 300
    // dpi, because that list is asked first.
    for (const int dpi : {300, 600})
        if (TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("Dpi%1").arg(dpi)))) return dpi;
    return 203;
}

std::optional<labelrender::Language> PreviewLanguage(int protocol)
{
    switch (protocol) {
        case ProtocolTspl:
            return labelrender::Language::Tspl;
        case ProtocolCpcl:
            return labelrender::Language::Cpcl;
        case ProtocolZpl:
            return labelrender::Language::Zpl;
        case ProtocolEpl:
            return labelrender::Language::Epl;
        case ProtocolEsc:
            return labelrender::Language::Esc;
        default:
            return std::nullopt;
    }
}

LabelPreview RenderPreview(const QByteArray& job, labelrender::Language language, double widthMm, double heightMm)
{
    LabelPreview preview;
    preview.dpi = CurrentPrinterDpi();
    labelrender::Request request;
    request.language = language;
    request.dpi = preview.dpi;
    request.widthMm = widthMm;
    request.heightMm = heightMm;
    // The span refers to the bytes of job without copying them, so it is valid only as long as job
    // is neither changed nor destroyed.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(job.constData()), size_t(job.size()));
    preview.result = labelrender::Render(bytes, request);
    return preview;
}

LabelPreview PreviewTsplTestLabel(const QString& text, const QString& width, const QString& height)
{
    // Text that is not a number converts to 0, which asks for the language's default size; " 30 "
    // gives 30.
    return RenderPreview(CurrentTsplLabelBytes(text, width, height), labelrender::Language::Tspl,
                         width.trimmed().toDouble(), height.trimmed().toDouble());
}

LabelPreview PreviewCurrentLanguage(const QByteArray& job)
{
    const std::optional<labelrender::Language> language = PreviewLanguage(CurProtocol);
    if (!language) {
        LabelPreview preview;
        preview.dpi = CurrentPrinterDpi();
        preview.result.error = labelrender::Error{
            LangText(QStringLiteral("FormLabelPreview_ErrLanguage")).arg(CurProtocol.load()).toStdString(), 0, 0};
        return preview;
    }
    // Only the width is known here; height 0 leaves the length to the language's default unless
    // the job sets one.
    return RenderPreview(job, *language, PaperWidth().toDouble(), 0);
}

QStringList PreviewProblems(const labelrender::Result& result)
{
    QStringList lines;
    for (const labelrender::NotDrawn& item : result.notDrawn)
        lines.append(LangText(QStringLiteral("Cli_PreviewNotDrawn"))
                         .arg(QString::fromStdString(item.command))
                         .arg(item.line)
                         .arg(QString::fromStdString(item.reason)));
    if (result.error) {
        if (result.error->line > 0)
            lines.append(LangText(QStringLiteral("FormLabelPreview_ErrJob"))
                             .arg(result.error->line)
                             .arg(result.error->offset)
                             .arg(QString::fromStdString(result.error->message)));
        else
            lines.append(QString::fromStdString(result.error->message));
    }
    // Added whatever came before, so a job that stopped before its first label gives both the
    // error and this line. An empty list means that labels were drawn and nothing was reported.
    if (result.labels.empty()) lines.append(LangText(QStringLiteral("FormLabelPreview_NoLabel")));
    return lines;
}
