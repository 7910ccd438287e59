#pragma once

#include <QString>

// Numbers as the user reads and types them: the general format of up to 15
// significant digits with the locale's decimal separator (QLocale(): the
// user's system locale, Russian under the C locale, pinned to Russian in
// tests), no thousands separator, no trailing zeros.
namespace NumberText {

QString decimalSeparator();

// 300 -> "300", 112.5 -> "112,5"; exponent form beyond 15 integer digits or below 1e-5.
QString formatFloat(double value);
QString formatInt(qint64 value);

// Optional sign and exponent, blanks around the number allowed.
bool tryParseFloat(const QString &text, double *value);
// Throws AppError "'<text>' is not a valid floating point value".
double parseFloat(const QString &text);

// 32-bit signed decimal; throws AppError "'<text>' is not a valid integer value".
bool tryParseInt(const QString &text, int *value);
int parseInt(const QString &text);

} // namespace NumberText
