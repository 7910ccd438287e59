/*
 * Supplies the map window's fixed texts and coordinates, with two small rules on top of them: a
 * position in the scale box becomes a zoom number, and a progress report becomes gauge values.
 * Order is data here, so moving a scale text changes the zoom it selects.
 */
#include "MapTables.h"

using namespace Qt::StringLiterals;

namespace MapTables {

QStringList zoomItems()
{
    // The spaces line the units up in the box; they are part of the texts.
    return {
        u"10000 KM"_s,     u"5000   KM"_s,    u"2000   KM"_s,   u"1000   KM"_s,   u"500     KM"_s,   u"200     KM"_s,
        u"100     KM"_s,   u"50       KM"_s,  u"20       KM"_s, u"10       KM"_s, u"5         KM"_s, u"2         KM"_s,
        u"1         KM"_s, u"500       M "_s, u"200       M"_s, u"100       M"_s, u"50         M"_s, u"20         M"_s,
    };
}

QString initialZoomText()
{
    // Same text as item 14, but only text: while nothing is selected, zoomFor keeps the caller's
    // zoom.
    return u"200       M"_s;
}

QString zoomFor(int selectedIndex, const QString &typeMap)
{
    // Index 12, the 1 KM item, gives "12"; -1 or 18 falls outside the 18 items and returns typeMap
    // unchanged.
    if (selectedIndex < 0 || selectedIndex >= zoomItems().size())
        return typeMap;
    return QString::number(selectedIndex);
}

const QList<Stop> &stops()
{
    // Built on the first call, then shared by reference. stopNames keeps this order, so a row of a
    // list filled from it indexes this table.
    static const QList<Stop> table = {
        {u"ост.Нариманова (Аскарова)"_s, u"42.3203634"_s, u"69.572494"_s},
        {u"ост.Роща"_s, u"42.3203872"_s, u"69.5664859"_s},
        {u"ост.Пресс-автомат"_s, u"42.3188019"_s, u"69.5632381"_s},
        {u"ост.Радуга"_s, u"42.3152399"_s, u"69.5573265"_s},
        {u"ост.Крытый рынок"_s, u"42.3090594"_s, u"69.5662422"_s},
        {u"ост.Колос"_s, u"42.3067805"_s, u"69.5757669"_s},
        {u"ост.Электрон"_s, u"42.3098749"_s, u"69.5773011"_s},
        {u"ост.Янги-Шахар"_s, u"42.3260953"_s, u"69.5777021"_s},
        {u"ост.Автонур"_s, u"42.3288648"_s, u"69.5690121"_s},
        {u"ост.Катын-Копр"_s, u"42.3351642"_s, u"69.5550163"_s},
        {u"ост.Бекжан"_s, u"42.3486831"_s, u"69.5302864"_s},
        {u"ост.Алаш"_s, u"42.3538448"_s, u"69.528162"_s},
        {u"ост.Аэровокзал"_s, u"42.3238963"_s, u"69.583016"_s},
        {u"ост.Казахстан"_s, u"42.3261887"_s, u"69.5904082"_s},
        {u"ост.Баян-Сулу"_s, u"42.3248799"_s, u"69.5945549"_s},
    };
    return table;
}

QStringList stopNames()
{
    QStringList names;
    for (const Stop &stop : stops())
        names << stop.name;
    return names;
}

GaugeStep gaugeStep(int progress, int maximum)
{
    // 30 of 100 gives {true, 100, 30}; 0 or -1 leaves the gauge's maximum alone.
    if (progress > 0)
        return {true, maximum, progress};
    return {false, 0, 0};
}

} // namespace MapTables
