/*
 * Turns numbers into display text and typed text back into numbers, taking the decimal separator
 * from the default QLocale in both directions. Formatting rounds through snprintf, strips the
 * result to bare digits and an exponent, and lays those out again. Parsing trims blanks, checks
 * the grammar by hand and rebuilds a '.'-separated ASCII copy for conversion. The try functions
 * return false on bad input and write the result only on success, while the parse functions wrap
 * them and throw.
 */
#include "data/NumberText.h"

#include "data/AppError.h"
#include "data/Quote.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace NumberText {

namespace {

constexpr int kPrecision = 15;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The result is a view into the caller's text, so that text must outlive it; all-blank input gives
// an empty view.
QStringView trimmedBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Only ASCII digits pass, unlike QChar::isDigit, so the parsers can narrow an accepted character
// to char without loss.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString decimalSeparator()
{
    return QLocale().decimalPoint();
}

QString formatFloat(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero also compares equal to 0, so it never prints as "-0".
    if (value == 0)
        return QStringLiteral("0");

    // Round to 15 significant digits first; the rounded exponent decides the form.
    char buf[64];
    // One digit before the point plus 14 after it make 15. 999999999999999.9 rounds up to
    // 1.00000000000000e+15 here and so prints as "1E15".
    std::snprintf(buf, sizeof buf, "%.*e", kPrecision - 1, value);
    // buf: [-]d.ddddddddddddddde[+-]xx
    const char *p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    QByteArray digits;
    digits.reserve(kPrecision);
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    const QString sep = decimalSeparator();
    QString out;
    if (negative)
        out += u'-';
    // 0.00001 has exponent -5 and stays in plain form; 0.000001 becomes "1E-6".
    if (exponent >= kPrecision || exponent < -5) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            out += sep;
            out += QString::fromLatin1(digits.mid(1));
        }
        out += u'E';
        out += QString::number(exponent);
    } else if (exponent < 0) {
        out += u'0';
        out += sep;
        out += QString(-exponent - 1, u'0');
        out += QString::fromLatin1(digits);
    } else {
        const int intDigits = exponent + 1;
        // 300 leaves the digit "3" with intDigits 3, so two zeros are put back; 112.5 leaves
        // "1125", split after "112".
        if (digits.size() <= intDigits) {
            out += QString::fromLatin1(digits);
            out += QString(intDigits - digits.size(), u'0');
        } else {
            out += QString::fromLatin1(digits.left(intDigits));
            out += sep;
            out += QString::fromLatin1(digits.mid(intDigits));
        }
    }
    return out;
}

QString formatInt(qint64 value)
{
    return QString::number(value);
}

bool tryParseFloat(const QString &text, double *value)
{
    const QStringView s = trimmedBlanks(text);
    const QString sep = decimalSeparator();
    QByteArray ascii;
    ascii.reserve(s.size() + 1);
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ascii.append(char(s[i++].unicode()));
    int mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ascii.append(char(s[i++].unicode()));
        ++mantissaDigits;
    }
    if (!sep.isEmpty() && s.mid(i).startsWith(sep)) {
        ascii.append('.');
        i += sep.size();
        while (i < s.size() && isDigit(s[i])) {
            ascii.append(char(s[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // Digits on either side of the separator count, so ",5" passes under a comma locale but a lone
    // separator fails.
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ascii.append('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ascii.append(char(s[i++].unicode()));
        int expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ascii.append(char(s[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Leftover text fails the whole parse, such as "1.5" under a comma locale or "1 000".
    if (i != s.size())
        return false;
    bool ok = false;
    const double v = ascii.toDouble(&ok); // C locale, '.' separator
    if (!ok || std::isinf(v))
        return false;
    if (value)
        *value = v;
    return true;
}

double parseFloat(const QString &text)
{
    double v = 0;
    if (!tryParseFloat(text, &v))
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(Quote::elided(text)));
    return v;
}

bool tryParseInt(const QString &text, int *value)
{
    const QStringView s = trimmedBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return false;
        v = v * 10 + (s[i].unicode() - u'0');
        // The bound is one above the int maximum so that -2147483648 can still be read; checking
        // after each digit also keeps long input from overflowing v.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    // An unsigned 2147483648 passes the loop and is refused here.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    if (value)
        *value = int(v);
    return true;
}

int parseInt(const QString &text)
{
    int v = 0;
    if (!tryParseInt(text, &v))
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(Quote::elided(text)));
    return v;
}

} // namespace NumberText
