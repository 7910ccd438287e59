#pragma once

#include "reports/ReportFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

class QChart;

// The three pictures of a report: net sales by hour, the ten best-selling
// products and net by cashier, as bar charts. The same charts go on screen and
// onto paper, so both show the same bars.
namespace ReportCharts {

// One chart's bars before they become a chart: a category and its value in
// tenge per bar, in the order shown.
struct Bars
{
    QString title;
    QStringList categories;
    QList<double> values;
    // Bars lying down, the categories read from the top: long names.
    bool horizontal = false;
};

inline constexpr int kTopProducts = 10;

// Every hour of the day, "00".."23".
Bars hourBars(const ReportFigures &figures);
// The kTopProducts products with the largest net, largest first.
Bars productBars(const ReportFigures &figures);
// Every cashier, largest net first.
Bars cashierBars(const ReportFigures &figures);

// A chart without animation (a print takes it as it is at once); the caller
// owns it.
QChart *makeChart(const Bars &bars);

} // namespace ReportCharts
