// The test print jobs: a few typed lines wrapped into the smallest job of each printer
// language, and their sending. No widgets, so a command-line front end can print the same
// test labels.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Where the lines go: x, the first y, and the step in dots from one line to the next.
inline constexpr int TestPrintX = 10;
inline constexpr int TestPrintFirstY = 10;
inline constexpr int TestPrintLineStep = 54;
// Label size limits in millimetres (the width's maximum is the paper width).
inline constexpr int MinimumLabelSize = 10;
inline constexpr int MaximumLabelHeight = 210;

// The lines of a typed text: CR LF pairs count as line feeds, empty lines stay (and take their
// step on the label).
QStringList TestPrintLines(const QString& text);
// The y of the k-th line.
inline int TestPrintLineY(int k) { return TestPrintFirstY + TestPrintLineStep * k; }

// The TSPL text command template of a type: the scalable font "9" at 50,50 for types in
// "UseVectorFont", else the built-in font "0" at 1,1. {0} is x, {1} y and {2} the line.
QString TsplTextTemplate(bool vectorFont);
// The template filled in (placeholders in any case, every occurrence; the line last, so text
// that looks like a placeholder stays as typed), ended by CR LF.
QString TsplTextCommand(const QString& textTemplate, int x, int y, const QString& line);

// The commands of a TSPL test label, each a separate write.
struct TsplLabelJob {
    QByteArray clear;         // "CLS\r\n"
    QByteArray size;          // "SIZE <w> mm,<h> mm\r\n"
    QList<QByteArray> texts;  // one TEXT command per line, in the ANSI code page
    QByteArray print;         // "PRINT 1\r\n"
};
TsplLabelJob BuildTsplLabelJob(const QString& text, const QString& width, const QString& height, bool vectorFont,
                               int codePage);
// The test label the current printer type gets (its font, the ANSI code page): the commands
// the label window prints, and the same as one byte string for its preview.
TsplLabelJob CurrentTsplLabelJob(const QString& text, const QString& width, const QString& height);
QByteArray CurrentTsplLabelBytes(const QString& text, const QString& width, const QString& height);

// The job text of the other languages for a protocol code (CPCL 3, ZPL 4, EPL 5; any other
// code: the text followed by a line feed). text has CR LF line breaks.
QString TextPrintJob(int protocol, const QString& text);

// The test text job as the current printer gets it: TextPrintJob in the language of CurProtocol,
// in codePage (0: the ANSI code page). What the text window prints and what its preview draws.
QByteArray CurrentTestTextBytes(const QString& text, int codePage);

// Range corrections of the size edits; an empty edit counts as 0.
QString CorrectedLabelWidth(const QString& width, const QString& maximumWidth);
QString CorrectedLabelHeight(const QString& height);

// Prints the TSPL test label on CurPortString through the TSPL binding (the type's
// "UseVectorFont" decides the font). Shows the open, empty-text and write errors; the port is
// closed again in every case. Text the printer would not print as typed (UnprintableTextError)
// is refused with its message before the port opens. True when the label was sent.
bool PrintTsplTestLabel(const QString& text, const QString& width, const QString& height);
// Prints the test text through the protocol-switched operations in the language of
// CurProtocol, after 1B 53 for types in "Send1B53First", in codePage (0: the ANSI code page).
// Shows the open, empty-text and write errors; the port is closed again in every case. Text the
// printer would not print as typed is refused as in PrintTsplTestLabel.
bool PrintTestText(const QString& text, int codePage);
