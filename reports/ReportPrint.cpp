/*
 * Turns one set of report figures into titled text tables and lays them out with the charts on A4
 * pages, for a printer or a PDF file. Both targets go through the same painting routine, which
 * drives a page layouter that keeps the current vertical position and starts new pages. That
 * layouter reads the page size once, so the page layout has to be set and the painter begun before
 * it is created. The receipt roll takes another path: ready text is wrapped, measured and drawn
 * line by line. Failures travel as AppError, which the PDF writer turns into a false result and a
 * message.
 */
#include "reports/ReportPrint.h"

#include "data/AppError.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "reports/ReportCharts.h"
#include "sales/ReceiptLayout.h"
#include "sales/ReceiptSurface.h"

#include <QChart>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <cmath>
#include <memory>

namespace ReportPrint {

namespace {

const QString kCurrency = QStringLiteral(" тг.");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The sheet: A4 with 15 mm margins, the tables in the receipts' font.
constexpr double kMarginMm = 15.0;
// Dots per inch of the PDF. Sheet derives its millimetres from the device, so 1 mm comes to about
// 11.8 pixels here.
constexpr int kPdfResolution = 300;
const QString kSheetFont = QStringLiteral("Tahoma");

// The roll, as the receipts print it: 80 mm paper, 72 mm printable.
constexpr double kRollWidthMm = 80.0;
constexpr double kRollMarginMm = 4.0;
// Serves twice in printRoll: as the page height while the text is being measured, and as the upper
// limit of the final page.
constexpr double kRollMaxPageMm = 1000.0;
constexpr int kRollFontSize = 9;

QString withCurrency(Money amount)
{
    return moneyText(amount) + kCurrency;
}

// Swaps the separator in the text itself rather than going through a double, so the quantity stays
// exact: "2.5" becomes "2,5" where the separator is a comma.
QString quantityText(const QString &exact)
{
    QString text = exact;
    return text.replace(QLatin1Char('.'), NumberText::decimalSeparator());
}

QString countAndAmount(qint64 count, Money amount)
{
    return QStringLiteral("%1 на сумму %2").arg(count).arg(withCurrency(amount));
}

QString counterText(const ReportFigures &f)
{
    return f.counter.isEmpty() ? QStringLiteral("все кассы") : QStringLiteral("касса %1").arg(f.counter);
}

} // namespace

QString moneyText(Money amount)
{
    return amount.toText();
}

// Thousandths as a decimal without trailing zeros: 12500 gives 12 and "500", cut to "5", so "12,5"
// with a comma as separator; 12000 gives plain "12".
QString millsText(qint64 mills)
{
    const bool negative = mills < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit into qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(mills) : quint64(mills);
    QString text = QString::number(magnitude / 1000);
    // Padding to three digits keeps the zeros that count: 1005 leaves 5, which must become "005"
    // and not read as five tenths.
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A whole number has had its "000" chopped to nothing, and then the separator is left out too.
    if (!fraction.isEmpty())
        text += NumberText::decimalSeparator() + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

// Also names the print job and the PDF document, and goes into the footer of each sheet. A Z
// report without a shift record simply has no number.
QString heading(const ReportFigures &f)
{
    QString title;
    switch (f.kind) {
    case ReportKind::X:
        title = QStringLiteral("X-отчёт");
        break;
    case ReportKind::Z:
        title = f.shift ? QStringLiteral("Z-отчёт № %1").arg(f.shift->number) : QStringLiteral("Z-отчёт");
        break;
    case ReportKind::Period:
        title = QStringLiteral("Отчёт за период %1 — %2").arg(f.from.toString(kDateFormat), f.to.toString(kDateFormat));
        break;
    }
    return title + QStringLiteral(", ") + counterText(f);
}

// The summary must stay first: paintA4 draws it ahead of the charts and the remaining tables after
// them. Cashiers, products and hours are added even without rows, which Sheet::table shows as a
// "no data" line; the counters table appears only when it has rows.
QList<Table> tables(const ReportFigures &f)
{
    QList<Table> result;

    Table summary;
    summary.title = QStringLiteral("Итоги");
    summary.headers = QStringList{QStringLiteral("Показатель"), QStringLiteral("Значение")};
    // Relative column widths. They add up to 100 here, but Sheet::table divides by their actual
    // sum.
    summary.weights = {40, 60};
    // True aligns a column to the right. The value column mixes dates, sentences and amounts, so
    // it stays on the left.
    summary.numeric = {false, false};
    const auto add = [&summary](const QString &label, const QString &value) { summary.rows.append({label, value}); };
    if (f.kind != ReportKind::Period && f.shift) {
        QString shift =
            QStringLiteral("№ %1, открыта %2").arg(f.shift->number).arg(f.shift->opened.toString(kDateTimeFormat));
        if (f.shift->closed)
            shift += QStringLiteral(", закрыта ") + f.shift->closed->toString(kDateTimeFormat);
        add(QStringLiteral("Смена"), shift);
    } else if (f.kind != ReportKind::Period) {
        add(QStringLiteral("Смена"), QStringLiteral("не открыта: продаж после последнего Z-отчёта не было"));
    } else {
        add(QStringLiteral("Период"),
            QStringLiteral("с %1 по %2").arg(f.from.toString(kDateFormat), f.to.toString(kDateFormat)));
    }
    add(QStringLiteral("Продажи"), countAndAmount(f.receipts, f.receiptsAmount));
    add(QStringLiteral("Возвраты"), countAndAmount(f.returns, f.returnsAmount));
    add(QStringLiteral("Чистая выручка"), withCurrency(f.net));
    add(QStringLiteral("Средний чек"), withCurrency(f.average));
    add(QStringLiteral("Наличными: продажи"), withCurrency(f.cashSales));
    add(QStringLiteral("Наличными: возвраты"), withCurrency(f.cashReturns));
    add(QStringLiteral("Картой: продажи"), withCurrency(f.cardSales));
    add(QStringLiteral("Картой: возвраты"), withCurrency(f.cardReturns));
    // Drawer lines belong to one shift; a period has no single opening balance to start from.
    if (f.kind != ReportKind::Period) {
        add(QStringLiteral("Остаток на начало смены"), withCurrency(f.leftAtStart));
        add(QStringLiteral("Ожидается в кассе"), withCurrency(f.cashExpected));
    }
    // Tests whether a value is present, not its size, so a counted sum of zero is still printed.
    // The difference below works the same way and is negative when less cash was counted than
    // expected.
    if (f.counted)
        add(QStringLiteral("Пересчитано"), withCurrency(*f.counted));
    if (f.difference)
        add(QStringLiteral("Расхождение"), withCurrency(*f.difference));
    if (f.kind == ReportKind::Z && f.shift && !f.shift->zHash.isEmpty())
        add(QStringLiteral("Хеш Z-отчёта"), f.shift->zHash);
    if (f.made.isValid())
        add(QStringLiteral("Отчёт составлен"), f.made.toString(kDateTimeFormat));
    result.append(summary);

    Table cashiers;
    cashiers.title = QStringLiteral("По кассирам");
    cashiers.headers = QStringList{QStringLiteral("Кассир"), QStringLiteral("Чеки"), QStringLiteral("Выручка, тг."),
                                   QStringLiteral("Комиссия, тг.")};
    cashiers.weights = {46, 14, 20, 20};
    cashiers.numeric = {false, true, true, true};
    for (const ReportCashierRow &row : f.cashiers)
        cashiers.rows.append(
            {row.name, QString::number(row.receipts), moneyText(row.net), millsText(row.commissionMills)});
    result.append(cashiers);

    Table products;
    products.title = QStringLiteral("По товарам");
    products.headers = QStringList{QStringLiteral("Наименование"), QStringLiteral("Изготовитель"),
                                   QStringLiteral("Количество"), QStringLiteral("Выручка, тг.")};
    products.weights = {40, 28, 14, 18};
    products.numeric = {false, false, true, true};
    // All products are listed, while the product chart stops at kTopProducts.
    for (const ReportProductRow &row : f.products)
        products.rows.append({row.name, row.maker, quantityText(row.quantity), moneyText(row.net)});
    result.append(products);

    Table hours;
    hours.title = QStringLiteral("По часам");
    hours.headers = QStringList{QStringLiteral("Час"), QStringLiteral("Чеки"), QStringLiteral("Выручка, тг.")};
    hours.weights = {34, 33, 33};
    hours.numeric = {false, true, true};
    for (const ReportHourRow &row : f.hours) {
        // Both conditions are needed: an hour with returns alone has no receipts but a net amount,
        // and it must stay in the table.
        if (row.receipts == 0 && row.net.isZero())
            continue;
        // The modulo closes the day: hour 23 reads "23:00–00:00".
        hours.rows.append({QStringLiteral("%1:00–%2:00")
                               .arg(row.hour, 2, 10, QLatin1Char('0'))
                               .arg((row.hour + 1) % 24, 2, 10, QLatin1Char('0')),
                           QString::number(row.receipts), moneyText(row.net)});
    }
    result.append(hours);

    if (!f.counters.isEmpty()) {
        Table counters;
        counters.title = QStringLiteral("По кассам");
        counters.headers = QStringList{QStringLiteral("Касса"),          QStringLiteral("Чеки"),
                                       QStringLiteral("Возвраты"),       QStringLiteral("Выручка, тг."),
                                       QStringLiteral("Наличными, тг."), QStringLiteral("Картой, тг.")};
        counters.weights = {20, 12, 14, 18, 18, 18};
        counters.numeric = {false, true, true, true, true, true};
        for (const ReportCounterRow &row : f.counters)
            counters.rows.append({row.counter, QString::number(row.receipts), QString::number(row.returns),
                                  moneyText(row.net), moneyText(row.cash), moneyText(row.card)});
        result.append(counters);
    }
    return result;
}

namespace {

// Lays the sheet out from top to bottom, starting a page where the next piece
// does not fit. Coordinates are the device's pixels inside the margins.
class Sheet
{
public:
    // The painter must already be active on this device, because the first page's footer is drawn
    // at once. One pixels-per-millimetre scale, taken from the vertical resolution, serves both
    // directions.
    Sheet(QPainter &painter, QPagedPaintDevice &device, QString title)
        : m_painter(painter), m_device(device), m_title(std::move(title)), m_width(device.width()),
          m_height(device.height()), m_mm(double(device.logicalDpiY()) / 25.4)
    {
        m_footerHeight = mm(8);
        startPage();
    }

    int mm(double millimetres) const { return int(std::lround(millimetres * m_mm)); }
    int width() const { return m_width; }
    // Height left above the strip reserved for the footer.
    int remaining() const { return m_height - m_footerHeight - m_y; }

    void setFont(int points, bool bold)
    {
        QFont font(kSheetFont);
        font.setPointSize(points);
        font.setBold(bold);
        m_painter.setFont(font);
    }

    // The page number goes up before startPage, which prints it in the footer.
    void newPage()
    {
        if (!m_device.newPage())
            throw AppError(QStringLiteral("Отчёт не напечатан: принтер не начал новую страницу."));
        ++m_page;
        startPage();
    }

    // Room for height pixels, on a new page when this one has too little.
    void need(int height)
    {
        // The second condition stops a piece taller than a whole page from leaving an empty page
        // behind: at the top of a page it is drawn where it is.
        if (height > remaining() && m_y > m_top)
            newPage();
    }

    // Measures with the same width and wrapping that the drawing uses, so the position moves on by
    // the height the text really takes.
    void heading(const QString &text, int points)
    {
        setFont(points, true);
        const QRect bounds = m_painter.boundingRect(QRect(0, 0, m_width, m_height), Qt::TextWordWrap, text);
        need(bounds.height() + mm(12)); // never a heading alone at the bottom of a page
        m_painter.drawText(QRect(0, m_y, m_width, bounds.height()), Qt::TextWordWrap, text);
        m_y += bounds.height() + mm(1.5);
    }

    void table(const Table &t)
    {
        heading(t.title, 12);
        if (t.rows.isEmpty()) {
            setFont(10, false);
            const int h = m_painter.fontMetrics().height();
            need(h);
            m_painter.drawText(QRect(0, m_y, m_width, h), Qt::AlignLeft, QStringLiteral("Нет данных."));
            m_y += h + mm(5);
            return;
        }
        int total = 0;
        for (int w : t.weights)
            total += w;
        QList<int> lefts;
        QList<int> widths;
        int x = 0;
        for (qsizetype c = 0; c < t.headers.size(); ++c) {
            // Integer division loses fractions, so the last column takes whatever is left and the
            // table fills the width: 1001 pixels at 34, 33 and 33 give 340, 330 and 331. A missing
            // weight counts as 1, and the max keeps the divisor above zero.
            const int w =
                c + 1 == t.headers.size() ? m_width - x : m_width * t.weights.value(c, 1) / std::max(1, total);
            lefts << x;
            widths << w;
            x += w;
        }
        const int pad = mm(1);
        // Height of the tallest cell plus padding above and below. It measures with whatever font
        // the painter has now, so the row's font must be set before the call.
        const auto rowHeight = [&](const QStringList &cells) {
            int h = 0;
            for (qsizetype c = 0; c < cells.size() && c < widths.size(); ++c) {
                // Wrapping at any character lets a long string without spaces, such as a hash,
                // break inside its column.
                const QRect r =
                    m_painter.boundingRect(QRect(0, 0, widths[c] - 2 * pad, m_height), Qt::TextWrapAnywhere, cells[c]);
                h = std::max(h, r.height());
            }
            return h + 2 * pad;
        };
        // Draws the cells at the current position, moves below them and rules a line there,
        // thicker under the header.
        const auto drawRow = [&](const QStringList &cells, bool header) {
            setFont(header ? 9 : 10, header);
            const int h = rowHeight(cells);
            for (qsizetype c = 0; c < cells.size() && c < widths.size(); ++c) {
                const int align = (t.numeric.value(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWrapAnywhere;
                m_painter.drawText(QRect(lefts[c] + pad, m_y + pad, widths[c] - 2 * pad, h - 2 * pad), align, cells[c]);
            }
            m_y += h;
            m_painter.setPen(QPen(Qt::black, header ? mm(0.35) : mm(0.1)));
            m_painter.drawLine(0, m_y, m_width, m_y);
            return h;
        };
        const auto headerHeight = [&] {
            setFont(9, true);
            return rowHeight(t.headers);
        };
        setFont(10, false);
        need(headerHeight() + rowHeight(t.rows.first()));
        drawRow(t.headers, true);
        for (const QStringList &row : t.rows) {
            setFont(10, false);
            const int h = rowHeight(row);
            // A row is never split between pages on purpose: if it does not fit, it moves whole to
            // a new page, under a repeated title and header.
            if (h > remaining()) {
                newPage();
                // The new page has left the footer's font on the painter.
                setFont(12, true);
                const QString more = t.title + QStringLiteral(" (продолжение)");
                const int th = m_painter.fontMetrics().height();
                m_painter.drawText(QRect(0, m_y, m_width, th), Qt::AlignLeft, more);
                m_y += th + mm(1.5);
                drawRow(t.headers, true);
            }
            drawRow(row, false);
        }
        m_y += mm(6);
    }

    // A chart drawn by its own scene onto the page's painter: lines, bars and
    // texts stay vectors and texts on the paper.
    void chart(const ReportCharts::Bars &bars)
    {
        const int height = mm(85);
        need(height);
        // The scene takes ownership of an added item, while the unique_ptr owns the chart as well.
        // Taking the chart out of the scene again after rendering leaves one owner; otherwise both
        // would delete it.
        std::unique_ptr<QChart> chart(ReportCharts::makeChart(bars));
        QGraphicsScene scene;
        scene.addItem(chart.get());
        // A fixed size in scene units, so labels and bars keep their proportions at any device
        // resolution. The 2:1 shape is kept on paper: 85 mm high gives 170 mm wide, within the 180
        // mm between the A4 margins.
        const QRectF source(0, 0, 900, 450);
        chart->setGeometry(source);
        scene.setSceneRect(source);
        scene.render(&m_painter, QRectF(0, m_y, m_width, height), source, Qt::KeepAspectRatio);
        scene.removeItem(chart.get());
        m_y += height + mm(5);
    }

private:
    // Draws the footer first, in the strip that remaining() holds back, so the page is complete
    // however little content follows.
    void startPage()
    {
        m_y = 0;
        m_top = 0;
        setFont(8, false);
        const int h = m_painter.fontMetrics().height();
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, m_height - h, m_width, h), Qt::AlignLeft, m_title);
        m_painter.drawText(QRect(0, m_height - h, m_width, h), Qt::AlignRight,
                           QStringLiteral("Страница %1").arg(m_page));
    }

    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    QString m_title;
    int m_width;
    int m_height;
    // Device pixels per millimetre.
    double m_mm;
    int m_footerHeight = 0;
    // Top of the next piece, in pixels from the upper margin; each drawing method moves it down.
    int m_y = 0;
    int m_top = 0;
    int m_page = 1;
};

// Has to run before Sheet is built, since the margins decide the width and height that Sheet
// reads.
void setUpA4(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

} // namespace

// Expects a painter already begun on the same device and leaves ending it to the caller, which
// also decides what to do with a half-made document when this throws.
void paintA4(QPainter &painter, QPagedPaintDevice &device, const ReportFigures &figures)
{
    const QString title = heading(figures);
    Sheet sheet(painter, device, QStringLiteral("«Сдобница» — ") + title);
    sheet.heading(title, 16);
    const QList<Table> all = tables(figures);
    // The summary first, then the pictures, then the long lists.
    sheet.table(all.first());
    sheet.chart(ReportCharts::hourBars(figures));
    sheet.chart(ReportCharts::productBars(figures));
    sheet.chart(ReportCharts::cashierBars(figures));
    for (qsizetype i = 1; i < all.size(); ++i)
        sheet.table(all.at(i));
}

void printA4(QPrinter *printer, const ReportFigures &figures)
{
    if (!printer)
        throw AppError(QStringLiteral("Отчёт не напечатан: принтер не выбран."));
    printer->setDocName(heading(figures));
    // Puts the painter's origin at the margins, which is where Sheet takes its zero to be.
    printer->setFullPage(false);
    setUpA4(*printer);
    QPainter painter;
    if (!painter.begin(printer))
        throw AppError(QStringLiteral("Отчёт не напечатан: принтер %1 не готов к печати.")
                           .arg(Quote::guillemets(printer->outputFileName().isEmpty() ? printer->printerName()
                                                                                      : printer->outputFileName())));
    // Any exception drops the job instead of printing the pages made so far, then goes on to the
    // caller.
    try {
        paintA4(painter, *printer, figures);
    } catch (...) {
        printer->abort();
        painter.end();
        throw;
    }
    painter.end();
    // Looked at after the painter has ended, so that an error met while finishing the job is
    // reported too.
    if (printer->printerState() == QPrinter::Error)
        throw AppError(QStringLiteral("Отчёт не напечатан: принтер сообщил об ошибке."));
}

// Works in two passes: it wraps and counts the lines on a page of the greatest height, then sets
// the page to the height they need and draws. The font must be set before measuring, as both line
// height and wrapping depend on it.
void printRoll(ReceiptSurface &s, const QString &text)
{
    s.setDocumentTitle(QStringLiteral("Отчёт"));
    s.setCopies(1);
    s.setPortrait();
    s.setPaperSize(kRollWidthMm, kRollMaxPageMm, kRollMarginMm);
    s.setFontName(Receipt::kFontName);
    s.setFontColor(Qt::black);
    s.setFontSize(kRollFontSize);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    const int lineHeight = s.textHeight(QStringLiteral("dummy"));
    const int width = s.pageWidth();
    if (lineHeight <= 0 || width <= 0)
        throw AppError(QStringLiteral("Отчёт не напечатан: на ленте принтера не помещается ни одной строки."));

    QStringList lines;
    QString all = text;
    all.remove(QLatin1Char('\r'));
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        // A blank line is kept as one empty entry, so the spacing of the text survives the
        // wrapping.
        const QStringList pieces =
            line.trimmed().isEmpty() ? QStringList{QString()} : Receipt::wrapText(s, line, width);
        lines << pieces;
    }
    // Blank lines at the end would only lengthen the paper.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw AppError(QStringLiteral("Отчёт не напечатан: в нём нет ни одной строки."));

    // Pixels to millimetres: 40 lines of 30 pixels at 200 dpi make 152.4 mm. The extra millimetre
    // and rounding up give 154, and two 4 mm margins make a page of 162 mm. The slack keeps
    // rounding from pushing the last line onto a second page.
    const double contentMm = double(lineHeight) * double(lines.size()) * 25.4 / s.resolution();
    const double pageMm = std::min(kRollMaxPageMm, std::ceil(contentMm + 1.0) + 2 * kRollMarginMm);
    s.setPaperSize(kRollWidthMm, pageMm, kRollMarginMm);
    // Read again because the paper size has just changed; the loop breaks pages by this height.
    const int pageHeight = s.pageHeight();

    // Stays outside the try block: a document that failed to begin is not aborted.
    s.beginDocument();
    try {
        int y = 0;
        for (const QString &line : std::as_const(lines)) {
            // Only text beyond the height limit normally gets here. The first line never asks for
            // a new page, even if the page is lower than a line.
            if (y > 0 && y + lineHeight > pageHeight) {
                s.newPage();
                y = 0;
            }
            if (!line.isEmpty())
                s.textOut(0, y, line);
            y += lineHeight;
        }
        s.endDocument();
    } catch (...) {
        s.abortDocument();
        throw;
    }
}

void printRoll(QPrinter *printer, const QString &text)
{
    if (!printer)
        throw AppError(QStringLiteral("Отчёт не напечатан: принтер не выбран."));
    PrinterSurface surface(printer);
    printRoll(surface, text);
}

} // namespace ReportPrint

// Returns false with a Russian message in error, which may be null. Only AppError is turned into a
// message; other exceptions pass through, and the unfinished file is then discarded by QSaveFile's
// destructor.
bool writeReportPdf(const ReportFigures &figures, const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Не удалось записать отчёт в файл %1: %2").arg(Quote::guillemets(shown), reason);
        return false;
    };
    // Written aside and put in place whole: a failure never leaves half a PDF
    // under the name asked for.
    QSaveFile file(path);
    // Without the fallback, open fails where no temporary file can be made, rather than writing
    // straight over the target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    try {
        // Writer and painter live inside this block, so both are finished with the file before
        // commit.
        QPdfWriter writer(&file);
        writer.setResolution(ReportPrint::kPdfResolution);
        writer.setTitle(ReportPrint::heading(figures));
        writer.setCreator(QStringLiteral("Сдобница"));
        ReportPrint::setUpA4(writer);
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Marks the temporary file to be thrown away, leaving a file already at the path as it
            // was.
            file.cancelWriting();
            return fail(QStringLiteral("файл PDF не начат."));
        }
        ReportPrint::paintA4(painter, writer, figures);
        painter.end();
    } catch (const AppError &e) {
        file.cancelWriting();
        return fail(e.message());
    }
    // Only here does the new file take the requested name. Commit also fails if an earlier write
    // did, so a full disk is noticed at this point.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
