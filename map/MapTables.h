#pragma once

#include <QString>
#include <QStringList>

// Fixed tables of the map window: the scale box, the stop list, and the
// rule that turns the browser's progress reports into gauge values.
namespace MapTables {

// Items of the scale box; an item's index is its zoom level.
QStringList zoomItems();
// The scale box's text before any item is chosen.
QString initialZoomText();
// Zoom step: the selected index gives the zoom; no selection keeps typeMap.
QString zoomFor(int selectedIndex, const QString &typeMap);

struct Stop
{
    QString name;
    QString latitude;
    QString longitude;
};
const QList<Stop> &stops();
QStringList stopNames();

// What the gauge receives for one progress report: a positive progress sets
// the maximum first and then the position; anything else only zeroes the
// position.
struct GaugeStep
{
    bool setsMaximum = false;
    int maximum = 0;
    int position = 0;
};
GaugeStep gaugeStep(int progress, int maximum);

} // namespace MapTables
