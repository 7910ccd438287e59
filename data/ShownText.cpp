#include "data/ShownText.h"

#include "data/DateText.h"
#include "data/NumberText.h"

#include <cmath>
#include <limits>

namespace ShownText {

QString of(const QVariant &value, FieldType type)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText::formatFloat(value.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
        return type == FieldType::Float ? NumberText::formatFloat(value.toDouble())
                                        : NumberText::formatInt(value.toLongLong());
    case QMetaType::QDate:
        return DateText::toDisplay(value.toDate());
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    case QMetaType::QString:
        if (type == FieldType::Date) {
            if (const auto date = DateText::parseStored(value.toString()))
                return DateText::toDisplay(*date);
        }
        return value.toString();
    default:
        return value.toString();
    }
}

Matcher::Matcher(const QString &text, FieldType type) : m_text(text), m_type(type)
{
    double x = 0;
    // A finite number is shown in its one general form; when the typed text is
    // not that form, no finite number is shown as it.
    if (NumberText::tryParseFloat(text, &x) && std::isfinite(x) && NumberText::formatFloat(x) == text) {
        m_finite = true;
        m_number = x;
        m_margin = std::abs(x) * 1e-13 + 4 * std::numeric_limits<double>::denorm_min();
    } else {
        // Still a number's shown text perhaps (the largest numbers show as a
        // text that reads past the range): made of number characters, it is
        // checked by formatting; any other text is no number's.
        const QString separator = NumberText::decimalSeparator();
        m_numberLike = !text.isEmpty();
        for (const QChar c : text)
            if (!c.isDigit() && c != u'-' && c != u'+' && c != u'E' && c != u'e' && !separator.contains(c))
                m_numberLike = false;
    }
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok && NumberText::formatInt(whole) == text) {
        m_integer = true;
        m_whole = whole;
    }
    // A shown date text reads back as its own date.
    if (const auto date = DateText::parseDisplay(text); date && DateText::toDisplay(*date) == text)
        m_day = date->toJulianDay();
}

bool Matcher::matchesDouble(double value) const
{
    if (!std::isfinite(value))
        return NumberText::formatFloat(value) == m_text;
    if (!m_finite)
        return m_numberLike && NumberText::formatFloat(value) == m_text;
    return std::abs(value - m_number) <= m_margin && NumberText::formatFloat(value) == m_text;
}

bool Matcher::matchesOther(const QVariant &cell) const
{
    if (cell.typeId() == QMetaType::LongLong) {
        const qlonglong value = *static_cast<const qlonglong *>(cell.constData());
        if (m_type == FieldType::Float)
            return matchesDouble(double(value));
        return m_integer && value == m_whole;
    }
    return of(cell, m_type) == m_text;
}

} // namespace ShownText
