/*
 * Connects the highlighting rules to live widgets: check boxes become switches, and a grid's
 * drawing hook calls highlightCell.
 */
#include "catalogue/HighlightedGrid.h"

#include "toolkit/DBGrid.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPointer>

HighlightSwitch checkBoxSwitch(const QCheckBox *box)
{
    return HighlightSwitch(
        std::function<bool()>([guarded = QPointer<const QCheckBox>(box)] { return guarded && guarded->isChecked(); }));
}

void installHighlighting(DBGrid *grid, HighlightSettings settings)
{
    // The hook owns its settings, so the caller's object need not live on.
    grid->setDrawColumnCell([settings = std::move(settings)](const DrawCellInfo &cell, DrawSurface &surface) {
        highlightCell(settings, cell, surface, QGuiApplication::palette());
    });
}
