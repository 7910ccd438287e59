#pragma once

#include "catalogue/GridHighlight.h"

class DBGrid;
class QCheckBox;

// The highlighting rules on a window's widgets.

// A switch that reads the box afresh for every cell; off once the box is gone.
HighlightSwitch checkBoxSwitch(const QCheckBox *box);

// Installs the rules as the grid's cell-drawing hook, with the application's
// palette as the system colours.
void installHighlighting(DBGrid *grid, HighlightSettings settings);
