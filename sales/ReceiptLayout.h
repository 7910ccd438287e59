#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QPrinter;
class ReceiptSurface;

// The cart as the receipt reads it: column captions with their current widths
// on screen, and every row with its caption and sub-items.
struct ReceiptColumn
{
    QString caption;
    int width = 0;
};

struct ReceiptRow
{
    QString caption;
    QStringList subItems; // may be short: missing cells print empty
};

struct ReceiptContent
{
    QList<ReceiptColumn> columns;
    QList<ReceiptRow> rows;
};

namespace Receipt {

inline const QString kDocumentTitle = QStringLiteral("Listview Print");
inline const QString kFontName = QStringLiteral("Tahoma");
inline const QString kDatePrefix = QStringLiteral("Дата и время покупки: ");

// Nearest integer, halves to the even neighbour.
int R(long double x);

// Everything the print run derives from the page and the cart columns, in
// device pixels.
struct Layout
{
    int pWidth = 0;
    int pHeight = 0;
    double v = 0; // a 59.4th of the paper height
    double h = 0; // an 11th of the paper width
    int iColumnCount = 0;
    QVector<int> aCols;
    int iTotColsWidth = 0;
    int iInnerWidth = 0;
    int TopMarg = 0;
    int TekstHeight = 0;
    int LinesOnPage = 0;
    int NumPages = 0;
    // Rounded small offsets used throughout a page.
    int padX = 0;      // R(0.1 h)
    int padY = 0;      // R(0.1 v)
    int ruleLift = 0;  // R(0.05 v)
    int dateTop = 0;   // R(0.7 v)
    int dateRight = 0; // pWidth - R(4 h): where the date line's measured width ends
};

// Pure arithmetic of the layout. Throws AppError (and nothing gets printed)
// when the cart columns have no width or the page cannot hold one row.
Layout computeLayout(int pWidth, int pHeight, int offsetX, int offsetY, const QList<int> &columnWidths, int tekstHeight,
                     int rowCount);

// Sets the surface up as a print run starts (portrait, the row font in black)
// and computes the layout from its page and the cart columns. Throws as
// computeLayout does.
Layout prepareLayout(ReceiptSurface &surface, const ReceiptContent &content);

// Short date + " " + long time of the locale, without the time zone.
QString momentText(const QDateTime &moment);
// "Дата и время покупки: " + momentText.
QString dateTimeLine(const QDateTime &moment);

// The text as lines no wider than width in the surface's current font: broken
// between words, and inside a word only when the word alone is wider. Nothing
// is dropped; a line holds at least one character.
QStringList wrapText(ReceiptSurface &surface, const QString &text, int width);

// What a recorded document adds to the table: the shop's name at the left of
// the date line, and lines under the table (wrapped to its width, on a new
// page when the last one has no room left).
struct Decorations
{
    QString shop;
    QStringList footer;
};

// One print run on the surface. A name wider than its cell is wrapped there
// (between words, inside a word only when it alone is wider), its row taking
// as many lines as it needs and kept on one page. Guards fail before the document begins; a
// failure after it begins aborts the document; either way the AppError goes on
// to the caller.
void print(ReceiptSurface &surface, const ReceiptContent &content,
           const std::function<QDateTime()> &now = &QDateTime::currentDateTime);
void print(ReceiptSurface &surface, const ReceiptContent &content, const std::function<QDateTime()> &now,
           const Decorations &decorations);

// The real thing: QPainter on the printer chosen in the print dialog.
void printOn(QPrinter *printer, const ReceiptContent &content);

} // namespace Receipt
