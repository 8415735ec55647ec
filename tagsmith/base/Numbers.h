// Number texts: hexadecimal digits and texts, rounding, thousands separators.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// "0"-"9" -> 0-9, "A"-"F" -> 10-15, every other character -> 0.
int HexDigitValue(QChar digit);
// Trimmed, upper-cased, each digit times 16 to the power of its distance from the end;
// other characters count as 0; empty -> 0. Wraps modulo 2^64 on overlong texts.
int64_t HexToInt(const QString& text);
// Rounded to at most places decimals, halves away from zero on the shortest decimal form.
double RoundDecimals(int places, double value);
// A whole number with the user's thousands separators; empty when the text is not a number.
QString FormatThousands(const QString& text);
