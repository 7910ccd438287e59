#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>

// The grid's cell-drawing hook, apart from the grid itself, so that rules for
// painting cells need no widgets.

// What the cell-drawing hook is told about the cell being painted.
struct DrawCellInfo
{
    QRect rect;
    int column = 0; // index among the grid's columns
    QString fieldName;
    QVariant value;        // the stored value; null when the cell has none
    int recNo = -1;        // 1-based record number of the row, -1 for a pending insert
    bool selected = false; // the row is the current row (whole-row selection), focus or not
};

// The drawing surface the hook adjusts. Before every cell it holds the grid's
// font and text colour and the grid's base background, so nothing carries over.
struct DrawSurface
{
    QColor background;
    QFont font;
    QColor textColor;
};

// The grid calls it for every data cell, then fills the cell with the
// surface's background and writes the text in the column's alignment.
using DrawColumnCell = std::function<void(const DrawCellInfo &cell, DrawSurface &surface)>;
