/*
 * Reads the status reply of the current printer and turns its bits into lines, codes and window
 * text. ReadPrinterStatus fetches the bytes, StatusFlagsSet matches them against the StatusFlags
 * table, and PrinterStatusText words the result the caller passes on.
 */
#include "PrinterStatus.h"

#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

QList<const StatusFlag*> StatusFlagsSet(const QByteArray& reply)
{
    QList<const StatusFlag*> set;
    if (reply.size() != StatusReplySize) return set;
    for (const StatusFlag& flag : StatusFlags) {
        // Byte 18 holding 0x12 has bits 0x02 and 0x10 set, so it yields "ready" and then
        // "paper_out". The pointers refer to the constant table, not to the reply, and outlive it.
        if (static_cast<uint8_t>(reply[flag.byte]) & flag.bit) set.append(&flag);
    }
    return set;
}

QStringList StatusFlagKeys(const QByteArray& reply)
{
    QStringList keys;
    for (const StatusFlag* flag : StatusFlagsSet(reply)) keys.append(QString::fromLatin1(flag->languageKey));
    return keys;
}

StatusReadResult ReadPrinterStatus(QStringList& lines, QStringList* codes)
{
    // Emptied before the port opens, so a failed read leaves no conditions from an earlier one.
    lines.clear();
    if (codes) codes->clear();
    const int32_t opened = TsplBinding().Open(CurPortString);
    // A port that is already open is used as it is, and the Close below closes it as well.
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return StatusReadResult::OpenFailed;
    }
    QByteArray reply(StatusReplySize, '\0');
    const int received = KeyGetBytes(QString::fromLatin1(Key_printer_status), reply.data(), StatusReplySize);
    // Comes before the length check so that a short reply also releases the port.
    TsplBinding().Close();
    if (received != StatusReplySize) return StatusReadResult::ReadFailed;
    for (const StatusFlag* flag : StatusFlagsSet(reply)) {
        lines.append(LangText(QString::fromLatin1(flag->languageKey)));
        if (codes) codes->append(QString::fromLatin1(flag->code));
    }
    return StatusReadResult::Read;
}

QString PrinterStatusText(StatusReadResult result, const QStringList& lines)
{
    switch (result) {
        case StatusReadResult::Read:
            return lines.join(u'\n');
        case StatusReadResult::ReadFailed:
            return LangText(QStringLiteral("FormPrinterStatus_Unknown")) + u'\n' + ReadFailureText(CurPortString);
        case StatusReadResult::OpenFailed:
            return LangText(QStringLiteral("FormPrinterStatus_Unknown")) + u'\n' +
                   SharedText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": ") + CurPortString;
    }
    return {};
}
