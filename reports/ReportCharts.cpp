#include "reports/ReportCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QHorizontalBarSeries>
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
    bars.horizontal = true;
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

    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPixelSize(12);

    // A horizontal chart draws its first category at the bottom: the list is
    // turned over so that it reads from the top, as the table does.
    QStringList categoryTexts = bars.categories;
    QList<double> values = bars.values;
    if (bars.horizontal) {
        std::reverse(categoryTexts.begin(), categoryTexts.end());
        std::reverse(values.begin(), values.end());
    }
    auto *set = new QBarSet(QStringLiteral("Выручка"));
    set->setColor(QColor(0xc0, 0x5a, 0x2b));
    set->setBorderColor(QColor(0x7a, 0x33, 0x14));
    for (double value : std::as_const(values))
        set->append(value);
    QAbstractBarSeries *series = bars.horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                 : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->append(set);
    chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(categoryTexts);
    // Many short labels (the hours) in a smaller face rather than turned:
    // a turned label the axis has no height for is cut to dots.
    QFont categoryFont = labelFont;
    if (!bars.horizontal && bars.categories.size() > 12)
        categoryFont.setPixelSize(10);
    categories->setLabelsFont(categoryFont);
    chart->addAxis(categories, bars.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);

    auto *amounts = new QValueAxis;
    double low = 0;
    double high = 0;
    for (double value : std::as_const(values)) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    if (low == high)
        high = low + 1; // an empty report still has a scale
    amounts->setRange(low, high);
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setLabelsFont(labelFont);
    amounts->applyNiceNumbers();
    chart->addAxis(amounts, bars.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(amounts);
    return chart;
}

} // namespace ReportCharts
