#include "PrinterStatus.h"

#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

QStringList StatusFlagKeys(const QByteArray& reply)
{
    QStringList keys;
    if (reply.size() != StatusReplySize) return keys;
    for (const StatusFlag& flag : StatusFlags) {
        if (static_cast<uint8_t>(reply[flag.byte]) & flag.bit) keys.append(QString::fromLatin1(flag.languageKey));
    }
    return keys;
}

StatusReadResult ReadPrinterStatus(QStringList& lines)
{
    lines.clear();
    const int32_t opened = TsplBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowError(SharedText(QStringLiteral("_Err_OpenPort")));
        return StatusReadResult::OpenFailed;
    }
    QByteArray reply(StatusReplySize, '\0');
    const int received = KeyGetBytes(QString::fromLatin1(Key_printer_status), reply.data(), StatusReplySize);
    TsplBinding().Close();
    if (received != StatusReplySize) return StatusReadResult::ReadFailed;
    for (const QString& key : StatusFlagKeys(reply)) lines.append(LangText(key));
    return StatusReadResult::Read;
}
