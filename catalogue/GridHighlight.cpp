/*
 * Decides the font and colours of one grid cell: highlightCell finds the money column through
 * GetColumnAction, compares its number with the threshold, then lays stripes and selection over
 * the result. The factory functions pair a column table with a threshold and the two switches.
 * Table positions are TColumnAction values, so the order of the names decides which column counts
 * as money.
 */
#include "catalogue/GridHighlight.h"

#include <QLocale>

#include "data/Schema.h"

const ColumnNameTable &staffColumnNames()
{
    static const ColumnNameTable table{Schema::kSurname, Schema::kFirstName, Schema::kBirthDate, Schema::kSalary,
                                       QString()};
    return table;
}

const ColumnNameTable &assortmentColumnNames()
{
    // The price sits at index 3, caLength, the one action highlightCell looks for.
    static const ColumnNameTable table{Schema::kName, Schema::kMaker, Schema::kInStock, Schema::kPrice, QString()};
    return table;
}

namespace {

bool sameIgnoringLatinCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

double moneyValue(const QVariant &value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    double d = value.toDouble(&ok);
    // Text that QVariant cannot convert gets a second try in the default locale: where the comma
    // is the decimal sign, "1500,5" gives 1500.5. Unreadable text counts as 0.
    if (!ok)
        d = QLocale().toDouble(value.toString().trimmed(), &ok);
    return ok ? d : 0;
}

HighlightSettings assortment(double threshold, bool windowFill, HighlightSwitch cbLine, HighlightSwitch checkLarge)
{
    return {assortmentColumnNames(), threshold, windowFill, cbLine, checkLarge};
}

} // namespace

TColumnAction GetColumnAction(const ColumnNameTable &ColumnName, const QString &fieldName)
{
    TColumnAction result = caNone;
    for (int i = caNotes; i <= caNone; ++i) {
        // An empty field name matches the last entry, which is caNone anyway.
        if (sameIgnoringLatinCase(fieldName, ColumnName[std::size_t(i)]))
            result = TColumnAction(i);
    }
    return result;
}

bool HighlightSwitch::isOn() const
{
    // A function wins over a flag. The flag is read through its pointer, so the bool must outlive
    // the switch.
    if (m_read)
        return m_read();
    return m_flag ? *m_flag : true;
}

HighlightSettings salesHighlight(HighlightSwitch cbLine, HighlightSwitch checkLarge)
{
    return assortment(1000, true, cbLine, checkLarge);
}

HighlightSettings priceListHighlight(HighlightSwitch cbLine, HighlightSwitch checkLarge)
{
    return assortment(1000, false, cbLine, checkLarge);
}

HighlightSettings productHighlight(HighlightSwitch cbLine, HighlightSwitch checkLarge)
{
    return assortment(1000, false, cbLine, checkLarge);
}

HighlightSettings staffHighlight(HighlightSwitch cbLine, HighlightSwitch checkLarge)
{
    return {staffColumnNames(), 40000, false, cbLine, checkLarge};
}

void highlightCell(const HighlightSettings &settings, const DrawCellInfo &cell, DrawSurface &surface,
                   const QPalette &system)
{
    if (settings.windowBaseFill)
        surface.background = system.color(QPalette::Active, QPalette::Base);

    if (GetColumnAction(settings.columnNames, cell.fieldName) == caLength && settings.checkLarge.isOn()) {
        if (moneyValue(cell.value) > settings.threshold)
            surface.font.setBold(true);
        else
            surface.background = kPaleColour;
    }

    // Later rules overwrite earlier backgrounds: a price of 900 in record 3 ends up striped, not
    // pale, while a price of 1500 there keeps its bold font. A negative record number gets no
    // stripe.
    if (settings.cbLine.isOn() && cell.recNo >= 0 && cell.recNo % 2 == 1)
        surface.background = kStripeColour;

    if (cell.selected) {
        surface.background = system.color(QPalette::Active, QPalette::Highlight);
        surface.textColor = system.color(QPalette::Active, QPalette::HighlightedText);
    }
}
