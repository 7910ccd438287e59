#include "toolkit/ScrollBars.h"

#include <QAbstractScrollArea>

void hideScrollBars(QAbstractScrollArea *area)
{
    if (!area)
        return;
    // The policy keeps them hidden across later range updates; the bars still
    // exist and carry the scroll position, so keys and the wheel still scroll.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
