/*
 * Draws a clamped progress value as a percentage followed by a changeable suffix.
 */
#include "toolkit/Gauge.h"

#include <algorithm>

Gauge::Gauge(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(QStringLiteral("Ход загрузки"));
}

void Gauge::setProgress(int progress)
{
    setValue(std::clamp(progress, minimum(), maximum()));
}

void Gauge::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    update();
}

QString Gauge::text() const
{
    // Percent of the range, as QProgressBar's %p, with our own suffix.
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(value()) - minimum();
    // Worked in 64 bits because done * 100 can overflow an int. Value 30 in the range 20 to 60
    // gives 10 * 100 / 40 = 25; an empty range reads 100.
    const int percent = span > 0 ? int(done * 100 / span) : 100;
    return QString::number(percent) + m_suffix;
}
