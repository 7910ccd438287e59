#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <array>
#include <functional>

#include "toolkit/GridCell.h"

// Cell highlighting shared by the four data grids: the money column is bold
// above the window's threshold and pale at or below it, odd records are
// striped, and the current row shows the system highlight colours.
//
// The rules need no widgets; a window installs them once, after setupUi, on
// its grid (catalogue/HighlightedGrid.h):
//   Form3 (sales):        installHighlighting(DBGrid1, salesHighlight(checkBoxSwitch(CbLine), ...));
//   Form4 (price list):   installHighlighting(DBGrid1, priceListHighlight(checkBoxSwitch(CbLine), ...));
//   Form5 (products):     installHighlighting(DBGrid1, productHighlight(checkBoxSwitch(CbLine), ...));
//   Form8 (staff):        installHighlighting(DBGrid1, staffHighlight(checkBoxSwitch(CbLine), ...));
// CbLine and CheckLarge are the window's hidden, ticked check boxes (or two
// bools); they are read afresh for every cell.
//
// A window that wants its own DBGrid1DrawColumnCell handler can call
// highlightCell() from it instead:
//   DBGrid1->setDrawColumnCell([this](const DrawCellInfo &c, DrawSurface &s) { DBGrid1DrawColumnCell(c, s); });
//   void TForm8::DBGrid1DrawColumnCell(const DrawCellInfo &c, DrawSurface &s)
//   { highlightCell(m_highlight, c, s, QGuiApplication::palette()); }

enum TColumnAction { caNotes, caGraphic, caCheck, caLength, caNone };

// Field names indexed by TColumnAction.
using ColumnNameTable = std::array<QString, 5>;

// Фамилия, Имя, Дата_рождения, Зарплата, "".
const ColumnNameTable &staffColumnNames();
// Наименование, Изготовитель, В_наличии, Цена, "".
const ColumnNameTable &assortmentColumnNames();

// Every entry is compared in order, so a later match replaces an earlier one;
// only the Latin letters a-z are compared without case. No match: caNone.
TColumnAction GetColumnAction(const ColumnNameTable &ColumnName, const QString &fieldName);

// A rule switch, read each time: a bool, or a function that reads one (a
// window's check box); unset is on.
class HighlightSwitch
{
public:
    HighlightSwitch() = default;
    HighlightSwitch(const bool *flag) : m_flag(flag) {}
    HighlightSwitch(std::function<bool()> read) : m_read(std::move(read)) {}
    bool isOn() const;

private:
    const bool *m_flag = nullptr;
    std::function<bool()> m_read;
};

struct HighlightSettings
{
    ColumnNameTable columnNames;
    double threshold = 0;
    bool windowBaseFill = false; // the sales grid fills every cell with the window colour first
    HighlightSwitch cbLine;      // row stripes
    HighlightSwitch checkLarge;  // money column marking
};

inline const QColor kPaleColour{245, 245, 220};  // money at or below the threshold
inline const QColor kStripeColour{205, 133, 63}; // odd records

HighlightSettings salesHighlight(HighlightSwitch cbLine = {}, HighlightSwitch checkLarge = {}); // Form3, Цена > 1000
HighlightSettings priceListHighlight(HighlightSwitch cbLine = {},
                                     HighlightSwitch checkLarge = {}); // Form4, Цена > 1000
HighlightSettings productHighlight(HighlightSwitch cbLine = {}, HighlightSwitch checkLarge = {}); // Form5, Цена > 1000
HighlightSettings staffHighlight(HighlightSwitch cbLine = {},
                                 HighlightSwitch checkLarge = {}); // Form8, Зарплата > 40000

// Adjusts the surface of one cell. system gives the window colour (the
// palette's Base, the colour of a list's background), Highlight and
// HighlightedText, all from its Active group.
void highlightCell(const HighlightSettings &settings, const DrawCellInfo &cell, DrawSurface &surface,
                   const QPalette &system);
