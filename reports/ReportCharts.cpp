#include "reports/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace ReportCharts {

namespace {

// Charts show tenge; the exact amounts stay in the tables.
double tenge(Money amount)
{
    return double(amount.cents()) / 100.0;
}

QString productCaption(const ReportProductRow &row)
{
    return row.maker.isEmpty() ? row.name : QStringLiteral("%1 (%2)").arg(row.name, row.maker);
}

} // namespace

Bars hourBars(const ReportFigures &figures)
{
    Bars bars;
    bars.title = QStringLiteral("Выручка по часам, тг.");
    QList<double> byHour(24, 0.0);
    for (const ReportHourRow &row : figures.hours) {
        if (row.hour >= 0 && row.hour < 24)
            byHour[row.hour] += tenge(row.net);
    }
    for (int hour = 0; hour < 24; ++hour)
        bars.categories << QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    bars.values = byHour;
    return bars;
}

Bars productBars(const ReportFigures &figures)
{
    Bars bars;
    bars.title = QStringLiteral("Десять самых продаваемых товаров, тг.");
    // The figures come sorted, but a picture of "the best" must not depend on
    // where they came from.
    QList<ReportProductRow> rows = figures.products;
    std::stable_sort(rows.begin(), rows.end(), [](const ReportProductRow &a, const ReportProductRow &b) {
        return a.net.cents() > b.net.cents();
    });
    for (qsizetype i = 0; i < rows.size() && i < kTopProducts; ++i) {
        bars.categories << productCaption(rows.at(i));
        bars.values << tenge(rows.at(i).net);
    }
    return bars;
}

Bars cashierBars(const ReportFigures &figures)
{
    Bars bars;
    bars.title = QStringLiteral("Выручка по кассирам, тг.");
    QList<ReportCashierRow> rows = figures.cashiers;
    std::stable_sort(rows.begin(), rows.end(), [](const ReportCashierRow &a, const ReportCashierRow &b) {
        return a.net.cents() > b.net.cents();
    });
    for (const ReportCashierRow &row : std::as_const(rows)) {
        bars.categories << row.name;
        bars.values << tenge(row.net);
    }
    return bars;
}

QChart *makeChart(const Bars &bars)
{
    auto *chart = new QChart;
    chart->setTitle(bars.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);

    auto *set = new QBarSet(QStringLiteral("Выручка"));
    set->setColor(QColor(0xc0, 0x5a, 0x2b));
    set->setBorderColor(QColor(0x7a, 0x33, 0x14));
    for (double value : bars.values)
        set->append(value);
    auto *series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(bars.categories);
    if (bars.categories.size() > 6)
        categories->setLabelsAngle(-60);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    auto *values = new QValueAxis;
    double low = 0;
    double high = 0;
    for (double value : bars.values) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    if (low == high)
        high = low + 1; // an empty report still has a scale
    values->setRange(low, high);
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->applyNiceNumbers();
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

} // namespace ReportCharts
