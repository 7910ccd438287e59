#pragma once

#include <QAbstractButton>
#include <QString>

// A pair of radio buttons standing for a text column: the first caption if
// the first is chosen, else the second caption if the second is, else empty.
inline QString radioPairValue(const QAbstractButton *first, const QAbstractButton *second)
{
    if (first->isChecked())
        return first->text();
    if (second->isChecked())
        return second->text();
    return {};
}

// Chooses the button whose caption equals the stored text exactly; any other
// text leaves the pair as it was.
inline void loadRadioPair(QAbstractButton *first, QAbstractButton *second, const QString &stored)
{
    if (stored == first->text())
        first->setChecked(true);
    else if (stored == second->text())
        second->setChecked(true);
}
