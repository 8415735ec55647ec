#include "Numbers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

int HexDigitValue(QChar digit)
{
    char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

int64_t HexToInt(const QString& text)
{
    QString digits = text.trimmed().toUpper();
    uint64_t value = 0;
    for (QChar digit : digits) value = value * 16u + static_cast<uint64_t>(HexDigitValue(digit));
    return static_cast<int64_t>(value);
}

double RoundDecimals(int places, double value)
{
    if (!std::isfinite(value)) return value;
    places = std::clamp(places, 0, 15);
    // Round the shortest decimal form, so 1.005 becomes 1.01 as written, not 1.00 as stored.
    QString text = QString::number(value, 'g', 15);
    bool ok = false;
    double decimal = text.toDouble(&ok);
    if (!ok) return value;
    double scale = std::pow(10.0, places);
    double scaled = decimal * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e15) return value;
    // Correct the binary error of the multiplication before rounding halves away from zero.
    double rounded = std::round(QString::number(scaled, 'g', 15).toDouble());
    return QString::number(rounded / scale, 'f', places).toDouble();
}

QString FormatThousands(const QString& text)
{
    bool ok = false;
    // The text is a whole number written with digits; ".10" keeps the dot whatever the locale.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    double value = plain.toDouble(text + QStringLiteral(".10"), &ok);
    if (!ok || !std::isfinite(value)) return {};
    QLocale locale;
    QString formatted = locale.toString(value, 'f', 2);
    formatted.chop(locale.decimalPoint().size() + 2);
    return formatted;
}
