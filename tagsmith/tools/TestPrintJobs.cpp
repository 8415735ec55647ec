/*
 * Builds small test jobs from typed text and sends them to the current printer. TSPL labels are
 * built as separate commands and go through the TSPL binding; the other languages get one job text
 * from TextPrintJob, sent through the protocol-switched operations. The two print functions share
 * one order: refuse unprintable text, open the port, reject empty text, write, close. Job building
 * is kept apart from sending, so a preview can take the same bytes without a port.
 */
#include "TestPrintJobs.h"

#include <algorithm>

#include "IniTexts.h"
#include "CodePageText.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"
#include "TypedText.h"
#include "UiServices.h"

namespace {

const QByteArray ClearCommand = QByteArrayLiteral("CLS\r\n");
const QByteArray PrintCommand = QByteArrayLiteral("PRINT 1\r\n");
const QByteArray SelectStandardMode = QByteArrayLiteral("\x1B\x53");

bool TypeListed(const char* key)
{
    return TypeListedTrailing(CurPrinterType, ParameterSetValue(QString::fromLatin1(key)));
}

int SizeValue(const QString& text)
{
    bool ok = false;
    // Clamping is done in 64 bits, before the conversion to int: 5000000000 becomes 100000 instead
    // of wrapping.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The edits take digits only: anything else is as small as it gets.
    return ok ? int(std::clamp<qlonglong>(value, 0, 100000)) : 0;
}

bool WriteAll(PrinterBinding& binding, const QByteArray& bytes)
{
    return binding.Write(bytes.constData(), int32_t(bytes.size())) == 0;
}

}  // namespace

QStringList TestPrintLines(const QString& text)
{
    // Works on a copy with uniform line feeds, as a leftover CR would end up inside a printed
    // line. A break at the end of the text yields one more empty line, and an empty text yields a
    // single empty line.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines.split(u'\n', Qt::KeepEmptyParts);
}

QString TsplTextTemplate(bool vectorFont)
{
    return vectorFont ? QStringLiteral("TEXT {0},{1},\"9\",0,50,50,\"{2}\"")
                      : QStringLiteral("TEXT {0},{1},\"0\",0,1,1,\"{2}\"");
}

QString TsplTextCommand(const QString& textTemplate, int x, int y, const QString& line)
{
    QString command = textTemplate;
    // The numbers filled in for x and y contain no braces, so these two replacements cannot create
    // a new placeholder.
    command.replace(QStringLiteral("{0}"), QString::number(x), Qt::CaseInsensitive);
    command.replace(QStringLiteral("{1}"), QString::number(y), Qt::CaseInsensitive);
    // The line goes in last: placeholders typed in it stay as typed.
    command.replace(QStringLiteral("{2}"), line, Qt::CaseInsensitive);
    return command + QStringLiteral("\r\n");
}

TsplLabelJob BuildTsplLabelJob(const QString& text, const QString& width, const QString& height, bool vectorFont,
                               int codePage)
{
    TsplLabelJob job;
    job.clear = ClearCommand;
    // Width and height are only trimmed here; keeping them in range is the work of
    // CorrectedLabelWidth and CorrectedLabelHeight. Values 60 and 40 give "SIZE 60 mm,40 mm".
    job.size = "SIZE " + width.trimmed().toLatin1() + " mm," + height.trimmed().toLatin1() + " mm\r\n";
    const QString textTemplate = TsplTextTemplate(vectorFont);
    const QStringList lines = TestPrintLines(text);
    // The index fixes the position, so empty lines also advance: the first three lines stand at y
    // 10, 64 and 118.
    for (int k = 0; k < lines.size(); ++k)
        job.texts.append(TextToCodePage(TsplTextCommand(textTemplate, TestPrintX, TestPrintLineY(k), lines[k]), codePage));
    job.print = PrintCommand;
    return job;
}

TsplLabelJob CurrentTsplLabelJob(const QString& text, const QString& width, const QString& height)
{
    return BuildTsplLabelJob(text, width, height, TypeListed("UseVectorFont"), AnsiCodePage());
}

QByteArray CurrentTsplLabelBytes(const QString& text, const QString& width, const QString& height)
{
    const TsplLabelJob job = CurrentTsplLabelJob(text, width, height);
    // Same order as the separate writes in PrintTsplTestLabel; keep the two in step, or the
    // preview shows something other than the label.
    return job.clear + job.size + job.texts.join() + job.print;
}

QByteArray CurrentTestTextBytes(const QString& text, int codePage)
{
    return TextToCodePage(TextPrintJob(CurProtocol, text), codePage > 0 ? codePage : AnsiCodePage());
}

QString TextPrintJob(int protocol, const QString& text)
{
    const QStringList lines = TestPrintLines(text);
    QString job;
    switch (protocol) {
        // CPCL gets the typed text itself with no frame around it, so the split lines are not
        // used, as in the default case.
        case ProtocolCpcl:
            return text + QStringLiteral("\r\n");
        case ProtocolZpl:
            job = QStringLiteral("^XA\r\n");
            // The line is appended after arg() has filled in the y, so a %1 typed by the user is
            // not taken for a place marker. The EPL loop below keeps to the same order.
            for (int k = 0; k < lines.size(); ++k)
                job += QStringLiteral("^FO0,%1^CI14^A@N,24,24,SIMSUN.TTF^FD").arg(TestPrintLineY(k)) + lines[k] +
                       QStringLiteral("^FS\r\n");
            return job + QStringLiteral("^XZ\r\n");
        case ProtocolEpl:
            job = QStringLiteral("N\r\n");
            for (int k = 0; k < lines.size(); ++k)
                job += QStringLiteral("A%1,%2,0,1,2,2,N,\"").arg(TestPrintX).arg(TestPrintLineY(k)) + lines[k] +
                       QStringLiteral("\"\r\n");
            return job + QStringLiteral("P1\r\n");
        default:
            return text + QStringLiteral("\n");
    }
}

QString CorrectedLabelWidth(const QString& width, const QString& maximumWidth)
{
    // The maximum is tested before the minimum and therefore wins when the paper is narrower than
    // 10 mm. With a maximum of 104, a width of 120 becomes 104, 5 becomes 10 and 80 stays as
    // typed.
    const int maximum = SizeValue(maximumWidth);
    const int value = SizeValue(width);
    if (value > maximum) return maximumWidth.trimmed();
    if (value < MinimumLabelSize) return QString::number(MinimumLabelSize);
    return width.trimmed();
}

QString CorrectedLabelHeight(const QString& height)
{
    // 250 becomes 210; an empty or unreadable height counts as 0 and becomes 10.
    const int value = SizeValue(height);
    if (value > MaximumLabelHeight) return QString::number(MaximumLabelHeight);
    if (value < MinimumLabelSize) return QString::number(MinimumLabelSize);
    return height.trimmed();
}

bool PrintTsplTestLabel(const QString& text, const QString& width, const QString& height)
{
    // Text the printer would not print as typed is refused before the port is touched.
    if (RefuseUnprintableText(ProtocolTspl, text, AnsiCodePage())) return false;
    PrinterBinding& tspl = TsplBinding();
    const int32_t opened = tspl.Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    const TsplLabelJob job = CurrentTsplLabelJob(text, width, height);
    bool sent = false;
    // Tested after opening, so a port that cannot be opened is reported in preference to an empty
    // text. This branch still reaches the Close below.
    if (text.trimmed().isEmpty()) {
        ShowError(SharedText(QStringLiteral("_Err_ImportNull")));
    } else if (!WriteAll(tspl, job.clear)) {
        ShowWriteError();
    } else {
        WriteAll(tspl, job.size);
        // A line that does not get through shows on the label; the job goes on.
        for (const QByteArray& command : job.texts) WriteAll(tspl, command);
        // PRINT is what makes the printer put out the label, so its write decides the result.
        sent = WriteAll(tspl, job.print);
        if (!sent) ShowWriteError();
    }
    tspl.Close();
    return sent;
}

bool PrintTestText(const QString& text, int codePage)
{
    // The code page is chosen by the same rule as in CurrentTestTextBytes, so the text is checked
    // in the encoding it is sent in.
    if (RefuseUnprintableText(CurProtocol, text, codePage > 0 ? codePage : AnsiCodePage())) return false;
    // A failed creation shows up as the open error, whose words say that the library made no
    // printer object for the model.
    ProtocolCreate(CurSdkModel);
    const int32_t opened = ProtocolOpen(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    bool sent = false;
    if (text.trimmed().isEmpty()) {
        ShowError(SharedText(QStringLiteral("_Err_ImportNull")));
    } else {
        const QByteArray job = CurrentTestTextBytes(text, codePage);
        // Goes out as its own write ahead of the job and is not part of CurrentTestTextBytes, so
        // the preview bytes do not contain it.
        if (TypeListed("Send1B53First")) ProtocolWrite(SelectStandardMode.constData(), int32_t(SelectStandardMode.size()));
        sent = ProtocolWrite(job.constData(), int32_t(job.size())) == 0;
        if (!sent) ShowWriteError();
    }
    ProtocolClose();
    return sent;
}
