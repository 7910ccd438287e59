#include "sales/ReceiptLayout.h"

#include "data/AppError.h"
#include "sales/ReceiptSurface.h"

#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace Receipt {

int R(long double x)
{
    // Explicit rather than rint(): the result must not depend on the FPU's mode.
    long double whole = std::floor(x);
    const long double fraction = x - whole; // exact for the magnitudes of a page
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        whole += 1.0L;
    if (whole > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (whole < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

Layout computeLayout(int pWidth, int pHeight, int offsetX, int offsetY, const QList<int> &columnWidths, int tekstHeight,
                     int rowCount)
{
    Layout l;
    l.pWidth = pWidth;
    l.pHeight = pHeight;
    l.iColumnCount = int(columnWidths.size());
    l.aCols.resize(l.iColumnCount + 1);

    // The units are divided in extended precision and stored as doubles;
    // every later product promotes them back to extended.
    l.v = double(static_cast<long double>(pHeight + 2 * offsetY) / 59.4L);
    l.h = double(static_cast<long double>(pWidth + 2 * offsetX) / 11.0L);
    const long double v = l.v;
    const long double h = l.h;

    qint64 total = 0;
    for (int width : columnWidths)
        total += width;
    if (total <= 0)
        throw AppError(QStringLiteral("Чек не напечатан: у столбцов корзины нулевая ширина. "
                                      "Расширьте столбцы корзины и повторите печать."));
    if (total > std::numeric_limits<int>::max())
        throw AppError(QStringLiteral("Чек не напечатан: столбцы корзины слишком широки."));
    l.iTotColsWidth = int(total);

    l.aCols[0] = R(1.5L * h);
    l.aCols[l.iColumnCount] = pWidth - R(1.5L * h);
    l.iInnerWidth = l.aCols[l.iColumnCount] - l.aCols[0];
    for (int i = 0; i < l.iColumnCount; ++i)
        l.aCols[i + 1] = l.aCols[i] + R(static_cast<long double>(columnWidths[i]) / l.iTotColsWidth * l.iInnerWidth);

    l.TopMarg = R(2.5L * v);
    l.TekstHeight = tekstHeight;
    if (tekstHeight > 0)
        l.LinesOnPage = R((static_cast<long double>(pHeight) - 7.0L * v) / tekstHeight);
    if (tekstHeight <= 0 || l.LinesOnPage < 1)
        throw AppError(QStringLiteral("Чек не напечатан: на странице принтера не помещается ни одной строки "
                                      "(высота области печати %1 точек, строка %2 точек). "
                                      "Выберите другой формат бумаги.")
                           .arg(pHeight)
                           .arg(tekstHeight));

    // The number of rows divided by the lines of a page, rounded up, at least 1.
    l.NumPages = rowCount <= l.LinesOnPage ? 1 : int((qint64(rowCount) + l.LinesOnPage - 1) / l.LinesOnPage);

    l.padX = R(0.1L * h);
    l.padY = R(0.1L * v);
    l.ruleLift = R(0.05L * v);
    l.dateTop = R(0.7L * v);
    l.dateRight = pWidth - R(4.0L * h);
    return l;
}

QString momentText(const QDateTime &moment)
{
    const QLocale locale;
    // The long time format without the time zone, as a counter receipt shows it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(moment.time(), timeFormat.trimmed());
}

QString dateTimeLine(const QDateTime &moment)
{
    return kDatePrefix + momentText(moment);
}

QStringList wrapText(ReceiptSurface &s, const QString &text, int width)
{
    QStringList lines;
    QString line;
    const auto fits = [&](const QString &candidate) { return s.textWidth(candidate) <= width; };
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line.clear();
        if (fits(word)) {
            line = word;
            continue;
        }
        // A word wider than the whole line: broken where it must be, never
        // between the halves of a surrogate pair.
        qsizetype i = 0;
        while (i < word.size()) {
            qsizetype take = 0;
            qsizetype next = 0;
            while (i + next < word.size()) {
                next += word[i + next].isHighSurrogate() && i + next + 1 < word.size() ? 2 : 1;
                if (take > 0 && !fits(word.mid(i, next)))
                    break;
                take = next;
            }
            const QString piece = word.mid(i, take);
            i += take;
            if (i < word.size())
                lines.append(piece);
            else
                line = piece;
        }
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

namespace {

// remaining: the table's lines from this page's first one to the end.
void startPage(ReceiptSurface &s, const Layout &l, const ReceiptContent &content, int numPages, int remaining,
               const std::function<QDateTime()> &now, const QString &shop)
{
    const int ruleEnd = s.pageNumber() == numPages ? l.TopMarg + (remaining + 2) * l.TekstHeight
                                                   : l.TopMarg + (l.LinesOnPage + 1) * l.TekstHeight;
    for (int i = 1; i < l.iColumnCount; ++i) {
        s.moveTo(l.aCols[i], l.TopMarg);
        s.lineTo(l.aCols[i], ruleEnd);
    }

    // The size stays as the previous page left it: 12 on the first page, 11 after.
    s.setFontStyle(ReceiptSurface::FontStyle::Bold);
    for (int i = 0; i < l.iColumnCount; ++i) {
        const QString &caption = content.columns[i].caption;
        const CellRect rect{l.aCols[i] + l.padX, l.TopMarg - l.padY, l.aCols[i + 1] - l.padX,
                            l.TopMarg + l.TekstHeight - l.padY};
        const int x = l.aCols[i] + (l.aCols[i + 1] - l.aCols[i]) / 2 - s.textWidth(caption) / 2;
        s.textRect(rect, x, l.TopMarg - l.padY, caption);
    }

    const int ruleY = l.TopMarg + l.TekstHeight - l.ruleLift;
    s.moveTo(l.aCols[0] - l.padX, ruleY);
    s.lineTo(l.aCols[l.iColumnCount] + l.padX, ruleY);

    // Placed from its width at size 8, drawn at size 11.
    s.setFontSize(8);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    const int tmpPos = l.dateRight - s.textWidth(dateTimeLine(now()));
    s.setFontSize(11);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    s.textOut(tmpPos, l.dateTop, dateTimeLine(now()));

    // The shop's name takes the free left part of the date line, so nothing
    // else on the page moves.
    if (!shop.isEmpty()) {
        s.setFontStyle(ReceiptSurface::FontStyle::Bold);
        const CellRect rect{l.aCols[0], l.dateTop, tmpPos - l.padX, l.dateTop + l.TekstHeight};
        s.textRect(rect, l.aCols[0], l.dateTop, shop);
        s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    }
}

// One printed line of the table: a row's first line carries all its cells,
// the lines after it only the rest of its name.
struct TableLine
{
    int item = 0;
    int part = 0; // which line of the row's name
};

// The rows' names as lines that fit the name cell, in the rows' font (11,
// regular). Measured at the size the layout starts with first: a name that
// fits at 12 fits at 11, and then the surface's state is left untouched.
QList<QStringList> nameLines(ReceiptSurface &s, const Layout &l, const ReceiptContent &content)
{
    const int width = l.aCols[1] - l.aCols[0] - 2 * l.padX;
    QList<QStringList> names;
    bool wide = false;
    for (const ReceiptRow &row : content.rows) {
        names.append(QStringList{row.caption});
        wide = wide || s.textWidth(row.caption) > width;
    }
    // A cell dragged narrower than a letter holds no line: cut there as it is.
    if (!wide || width < s.textWidth(QStringLiteral("Ш")))
        return names;
    s.setFontSize(11);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    for (qsizetype r = 0; r < names.size(); ++r)
        if (s.textWidth(content.rows[r].caption) > width)
            names[r] = wrapText(s, content.rows[r].caption, width);
    s.setFontSize(12);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    return names;
}

// Each page's first index into lines. A row stays on one page unless it
// alone is longer than a page.
QList<int> pageStarts(const QList<TableLine> &lines, const QList<QStringList> &names, int linesOnPage)
{
    QList<int> starts;
    int curLine = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        const int length = int(names[lines[i].item].size());
        const bool rowMovesOn =
            lines[i].part == 0 && curLine > 1 && length <= linesOnPage && curLine + length - 1 > linesOnPage;
        if (curLine == 0 || curLine > linesOnPage || rowMovesOn) {
            starts.append(i);
            curLine = 1;
        }
        ++curLine;
    }
    return starts;
}

} // namespace

Layout prepareLayout(ReceiptSurface &s, const ReceiptContent &content)
{
    s.setPortrait();

    const int pHeight = s.pageHeight();
    const int pWidth = s.pageWidth();
    const int offsetX = s.physicalOffsetX();
    const int offsetY = s.physicalOffsetY();

    s.setFontSize(12);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    s.setFontName(kFontName);
    s.setFontColor(Qt::black);
    const int tekstHeight = s.textHeight(QStringLiteral("dummy"));

    QList<int> widths;
    for (const ReceiptColumn &column : content.columns)
        widths.append(column.width);
    return computeLayout(pWidth, pHeight, offsetX, offsetY, widths, tekstHeight, int(content.rows.size()));
}

void print(ReceiptSurface &s, const ReceiptContent &content, const std::function<QDateTime()> &now)
{
    print(s, content, now, Decorations{});
}

void print(ReceiptSurface &s, const ReceiptContent &content, const std::function<QDateTime()> &now,
           const Decorations &decorations)
{
    s.setDocumentTitle(kDocumentTitle);
    s.setCopies(1);
    const Layout l = prepareLayout(s, content);
    const int rows = int(content.rows.size());

    // A name too long for its cell is wrapped in it, on as many lines as it takes.
    const QList<QStringList> names = nameLines(s, l, content);
    QList<TableLine> lines;
    for (int r = 0; r < rows; ++r)
        for (int part = 0; part < int(names[r].size()); ++part)
            lines.append({r, part});
    const QList<int> starts = pageStarts(lines, names, l.LinesOnPage);
    const int numPages = qMax(1, int(starts.size()));

    s.beginDocument();
    try {
        int curLine = 0;
        for (int i = 0; i < int(lines.size()); ++i) {
            if (starts.contains(i)) {
                if (i > 0)
                    s.newPage();
                curLine = 1;
                startPage(s, l, content, numPages, int(lines.size()) - i, now, decorations.shop);
            }
            const ReceiptRow &row = content.rows[lines[i].item];
            CellRect cell;
            cell.top = l.TopMarg + curLine * l.TekstHeight;
            cell.bottom = l.TopMarg + (curLine + 1) * l.TekstHeight;
            const int lastCol = lines[i].part == 0 ? l.iColumnCount - 2 : -1;
            for (int curCol = -1; curCol <= lastCol; ++curCol) {
                cell.left = l.aCols[curCol + 1] + l.padX;
                cell.right = l.aCols[curCol + 2] - l.padX;
                // A row short of sub-items prints empty cells.
                const QString curStr = curCol == -1 ? names[lines[i].item][lines[i].part] : row.subItems.value(curCol);
                s.textRect(cell, cell.left, cell.top, curStr);
            }
            ++curLine;
        }
        const QStringList &footer = decorations.footer;
        if (!footer.isEmpty() && rows > 0) {
            // Half a line below the end of the rules, in the rows' font.
            const int left = l.aCols[0] + l.padX;
            const int width = l.aCols[l.iColumnCount] - l.padX - left;
            int y = l.TopMarg + (curLine + 1) * l.TekstHeight + l.TekstHeight / 2;
            for (const QString &text : footer) {
                for (const QString &line : wrapText(s, text, width)) {
                    if (y + l.TekstHeight > l.pHeight) {
                        s.newPage();
                        y = l.TopMarg;
                    }
                    s.textOut(left, y, line);
                    y += l.TekstHeight;
                }
            }
        }
        s.endDocument();
    } catch (...) {
        s.abortDocument();
        throw;
    }
}

void printOn(QPrinter *printer, const ReceiptContent &content)
{
    PrinterSurface surface(printer);
    print(surface, content);
}

} // namespace Receipt
