// The status word of a key-protocol printer and the conditions it reports. No widgets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One condition: a bit of one byte of the status reply, the language key of its line and its
// code, a stable name for scripts that does not change with the language.
struct StatusFlag {
    int byte;
    uint8_t bit;
    const char* languageKey;
    const char* code;
};

// Length of the reply to getval "printer_status".
inline constexpr int StatusReplySize = 20;

// The conditions in the order their lines are listed.
inline constexpr StatusFlag StatusFlags[] = {
    {18, 0x01, "FormPrinterStatus_HeadTooHot", "head_too_hot"},
    {18, 0x02, "FormPrinterStatus_StandBy", "ready"},
    {18, 0x04, "FormPrinterStatus_Printing", "printing"},
    {18, 0x08, "FormPrinterStatus_TOF_Error", "top_of_form_error"},
    {18, 0x10, "FormPrinterStatus_LabelEnd", "paper_out"},
    {18, 0x20, "FormPrinterStatus_RibbonEnd", "ribbon_out"},
    {18, 0x40, "FormPrinterStatus_LabelSeizing", "label_held"},
    {18, 0x80, "FormPrinterStatus_LabelJumpping", "label_feeding"},
    {17, 0x01, "FormPrinterStatus_LabelCalibrating", "calibrating"},
    {17, 0x02, "FormPrinterStatus_CutterError", "cutter_error"},
    {17, 0x04, "FormPrinterStatus_FormError", "paper_jam"},
    {17, 0x08, "FormPrinterStatus_MemoryWriteError", "memory_write_error"},
    {17, 0x10, "FormPrinterStatus_IllegalCommand", "illegal_command"},
    {17, 0x20, "FormPrinterStatus_CoverOpen", "cover_open"},
};

// The conditions set in a reply of exactly StatusReplySize bytes, in table order; none for a
// reply of any other length.
QList<const StatusFlag*> StatusFlagsSet(const QByteArray& reply);
// Their language keys.
QStringList StatusFlagKeys(const QByteArray& reply);

enum class StatusReadResult { OpenFailed,
                              ReadFailed,
                              Read };

// Asks the current printer for its status: opens CurPortString through the TSPL binding
// (a failure shows "_Err_OpenPort" and answers OpenFailed), sends getval "printer_status" and
// closes the port again. Read: lines holds the texts of the conditions set (possibly none).
// ReadFailed: the reply was not StatusReplySize bytes long. codes, when given, gets the codes of
// the same conditions.
StatusReadResult ReadPrinterStatus(QStringList& lines, QStringList* codes = nullptr);

// What the status window shows after a read: the conditions of a good read, one per line. After
// a failed one the conditions are unknown, never those of an earlier read: a line saying so and
// the cause (the read error in words, or the port that did not open), until the next good read.
QString PrinterStatusText(StatusReadResult result, const QStringList& lines);
