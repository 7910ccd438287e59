/*
 * Converts dates between text and QDate in both directions, as dd.MM.yyyy and as ISO. Each reader
 * first checks length and separators, then takes the numbers from fixed positions, and makeDate()
 * decides whether they name a real day. A reader answers nullopt on failure, a writer an empty
 * string.
 */
#include "data/DateText.h"

namespace DateText {

namespace {

// Gives -1 on a non-digit, which makeDate() then refuses, so callers need no check of their own.
// They must have made sure that pos + count stays within s.
int digitsAt(QStringView s, qsizetype pos, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

std::optional<QDate> makeDate(int y, int m, int d)
{
    // QDate takes negative years as years before our era, so without this test a -1 from
    // digitsAt() could pass as a year.
    if (y < 1 || m < 1 || d < 1)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> parseIsoPrefix(QStringView s)
{
    // "yyyy-MM-dd", optionally followed by a time part as DATETIME columns hold.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    // What follows the separator is not read: "2024-05-01 10:30" gives 1 May 2024.
    if (s.size() > 10 && s[10] != u' ' && s[10] != u'T')
        return std::nullopt;
    return makeDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
}

} // namespace

std::optional<QDate> parseExactIso(QByteArrayView s)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    // Every digit position checked before any arithmetic: "202x-05-01" is no date.
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
    const auto at = [&](qsizetype i) { return s[i] - '0'; };
    return makeDate(at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3), at(5) * 10 + at(6), at(8) * 10 + at(9));
}

std::optional<QDate> parseDisplay(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    if (s.size() != 10 || s[2] != u'.' || s[5] != u'.')
        return std::nullopt;
    return makeDate(digitsAt(s, 6, 4), digitsAt(s, 3, 2), digitsAt(s, 0, 2));
}

QString toDisplay(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString toStored(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseStored(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    if (auto d = parseIsoPrefix(s))
        return d;
    return parseDisplay(s.toString());
}

} // namespace DateText
