#pragma once

class QAbstractScrollArea;

// Hides the horizontal, then the vertical scroll bar of a grid or list. The
// view stays scrollable with the keyboard and the mouse wheel.
void hideScrollBars(QAbstractScrollArea *area);
