// Shared value lists of the setting dialogs (unit mdlFunction): code-page lists, the code-page
// number table of the ESC dialogs, keyword lists, print speeds and paper width, and the routines
// that fill or select in a choice box. Every routine that fills a box clears it first and
// selects its first entry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ChoiceBox.h"

// Code-page lists shown as "name(value)".
extern const QStringList CodePageListK1;  // 47 entries
extern const QStringList CodePageListK2;  // 21 entries
extern const QStringList CodePageListK3;  // 29 entries

struct CodePageRow {
    const char* name;
    const char* number;
};
// Table N: 47 rows of name and number text.
extern const CodePageRow CodePageTableN[47];

void FillK1(ChoiceBox& box);
void FillK2(ChoiceBox& box);
void FillK3(ChoiceBox& box);
// The ESC code-page list of a selector ("", "ZEMO_RVD", "PX-T", "PX-A_R900"); any other selector
// gives an empty list.
QStringList EscCodePageList(const QString& selector);
void FillEscCodePages(ChoiceBox& box, const QString& selector);
// Number text of the first row of table N with that exact name; "0" when none.
QString CodePageByName(const QString& name);
// Name of the first row of table N with that exact number text; "0" when none.
QString CodePageByNumber(const QString& number);

// The keyword list of a list number 0-7 (empty for other numbers).
QStringList KeywordList(int listNumber);
// out := empty. A keyword that is not empty selects its position in the list (exact match),
// or the first entry when the list lacks it. An empty keyword leaves the box alone and sets
// out to the list's keyword at index (empty when index is outside the list).
void KeywordChoice(ChoiceBox& box, const QString& keyword, int index, QByteArray& out, int listNumber);

// The text inside the entry's last pair of brackets, in lower case ("LatinI(1252)" -> "1252",
// "Latin 2 (Cyrillic II/Slavic)(852)" -> "852"); empty and false when the entry ends in none.
bool BracketValue(const QString& entry, QString& value);
// Select the first entry matching, else the first entry.
void SelectByBracketValue(ChoiceBox& box, const QString& value);
void SelectIgnoringCase(ChoiceBox& box, const QString& text);
void SelectExactly(ChoiceBox& box, const QString& text);

// "0" up to n (n + 1 entries; none when n < 0).
void FillNumbers(ChoiceBox& box, int n);
// The top print speed of a printer type (3 to 10) by the IPS lists, trailing-comma test.
int TopSpeed(const QString& printerType);
// "2" up to the type's top speed.
void FillSpeeds(ChoiceBox& box, const QString& printerType);
// "56", "80" or "108" by the PaperWidth lists (trailing-comma test on CurPrinterType); else "48".
QString PaperWidth();
