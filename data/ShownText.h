#pragma once

#include "data/FieldType.h"

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cmath>

// The text a grid and a field show for a stored value, and the exact-text
// search over it without formatting every cell.
namespace ShownText {

// Numbers in the general format, dates as dd.MM.yyyy (date text that is no
// date as it is stored), null as empty text.
QString of(const QVariant &value, FieldType type);

// Answers "is of(cell, type) == text" for many cells of one column. The typed
// text is converted once: a number or date cell is formatted only when its
// value is close enough to the typed one to give that text.
class Matcher final
{
public:
    Matcher(const QString &text, FieldType type);

    // Inline: a search calls it once per record.
    bool matches(const QVariant &cell) const
    {
        switch (cell.typeId()) {
        case QMetaType::QString:
            if (m_type != FieldType::Date) {
                const QString &value = *static_cast<const QString *>(cell.constData());
                return value.size() == m_text.size() && value == m_text;
            }
            break;
        case QMetaType::Double: {
            const double value = *static_cast<const double *>(cell.constData());
            // Values shown alike differ by less than half a unit in the
            // fifteenth digit; the margin is wide and the formatting decides.
            if (m_finite && std::abs(value - m_number) > m_margin && std::isfinite(value))
                return false;
            return matchesDouble(value);
        }
        case QMetaType::QDate: {
            // Dates of four-digit years have exactly one shown text each.
            const qint64 day = static_cast<const QDate *>(cell.constData())->toJulianDay();
            if (day >= kFirstDay && day <= kLastDay)
                return day == m_day;
            break;
        }
        default:
            break;
        }
        return matchesOther(cell);
    }

private:
    bool matchesDouble(double value) const;
    bool matchesOther(const QVariant &cell) const;

    static constexpr qint64 kFirstDay = 1721426; // 01.01.0001
    static constexpr qint64 kLastDay = 5373484;  // 31.12.9999

    QString m_text;
    FieldType m_type;
    bool m_finite = false; // m_text reads as a finite number
    double m_number = 0;
    double m_margin = 0;
    bool m_numberLike = false; // not that, but may still be a number's shown text
    bool m_integer = false;    // m_text is the shown text of m_whole
    qint64 m_whole = 0;
    qint64 m_day = -1; // the day whose shown text m_text is, if any
};

} // namespace ShownText
