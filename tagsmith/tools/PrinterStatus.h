// The status word of a key-protocol printer and the conditions it reports. No widgets.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>

// One condition: a bit of one byte of the status reply and the language key of its line.
struct StatusFlag {
    int byte;
    uint8_t bit;
    const char* languageKey;
};

// Length of the reply to getval "printer_status".
inline constexpr int StatusReplySize = 20;

// The conditions in the order their lines are listed.
inline constexpr StatusFlag StatusFlags[] = {
    {18, 0x01, "FormPrinterStatus_HeadTooHot"},
    {18, 0x02, "FormPrinterStatus_StandBy"},
    {18, 0x04, "FormPrinterStatus_Printing"},
    {18, 0x08, "FormPrinterStatus_TOF_Error"},
    {18, 0x10, "FormPrinterStatus_LabelEnd"},
    {18, 0x20, "FormPrinterStatus_RibbonEnd"},
    {18, 0x40, "FormPrinterStatus_LabelSeizing"},
    {18, 0x80, "FormPrinterStatus_LabelJumpping"},
    {17, 0x01, "FormPrinterStatus_LabelCalibrating"},
    {17, 0x02, "FormPrinterStatus_CutterError"},
    {17, 0x04, "FormPrinterStatus_FormError"},
    {17, 0x08, "FormPrinterStatus_MemoryWriteError"},
    {17, 0x10, "FormPrinterStatus_IllegalCommand"},
    {17, 0x20, "FormPrinterStatus_CoverOpen"},
};

// The language keys of the conditions set in a reply of exactly StatusReplySize bytes, in
// table order; empty for a reply of any other length.
QStringList StatusFlagKeys(const QByteArray& reply);

enum class StatusReadResult { OpenFailed,
                              ReadFailed,
                              Read };

// Asks the current printer for its status: opens CurPortString through the TSPL binding
// (a failure shows "_Err_OpenPort" and answers OpenFailed), sends getval "printer_status" and
// closes the port again. Read: lines holds the texts of the conditions set (possibly none).
// ReadFailed: the reply was not StatusReplySize bytes long.
StatusReadResult ReadPrinterStatus(QStringList& lines);
