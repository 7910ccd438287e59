// Printing a 1,000-row receipt to PDF against printing the same number of
// pages of plain text lines with QPainter. Prints the time per page and the
// ratio; never fails.
#include "GuiTestSupport.h"

#include "sales/ReceiptLayout.h"
#include "sales/ReceiptSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 1000;
constexpr int kRuns = 7;

// A counter's assortment: most names fit their cell, the long ones are cut.
const QStringList kNames{QStringLiteral("Эклер"),
                         QStringLiteral("Наполеон"),
                         QStringLiteral("Медовик"),
                         QStringLiteral("Торт «Прага»"),
                         QStringLiteral("Пирожное «Картошка»"),
                         QStringLiteral("Чизкейк"),
                         QStringLiteral("Круассан"),
                         QStringLiteral("Штрудель")};

ReceiptContent receipt(bool longNames)
{
    ReceiptContent c;
    c.columns = {{QStringLiteral("Наименование"), 101},
                 {QStringLiteral("Цена"), 80},
                 {QStringLiteral("Количество"), 80},
                 {QStringLiteral("Стоимость"), 85}};
    for (int i = 1; i < kRows; ++i)
        c.rows.append(ReceiptRow{longNames ? QStringLiteral("Торт «Наполеон» с заварным кремом %1").arg(i)
                                           : kNames[i % kNames.size()],
                                 {QStringLiteral("1250 тг."), QStringLiteral("%1 шт.").arg(i % 7 + 1),
                                  QStringLiteral("%1 тг.").arg(1250 * (i % 7 + 1))}});
    c.rows.append(
        ReceiptRow{QStringLiteral("Итог: "),
                   {QStringLiteral("----------"), QStringLiteral("----------"), QStringLiteral("5000000 тг.")}});
    return c;
}

void setUp(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// Lines per page and pages of the receipt, as the layout computes them.
Receipt::Layout layoutFor(const ReceiptContent &content, const QString &file)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, file);
    PrinterSurface s(&printer);
    return Receipt::prepareLayout(s, content);
}

qint64 printReceipt(const ReceiptContent &content, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, file);
    Receipt::printOn(&printer, content);
    return timer.nsecsElapsed();
}

// The same rows as plain lines, one drawText per row, the same pages.
qint64 printPlain(const ReceiptContent &content, const Receipt::Layout &layout, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, file);
    QPainter painter(&printer);
    QFont font(Receipt::kFontName);
    font.setPointSize(11);
    painter.setFont(font);
    const int ascent = QFontMetrics(font, &printer).ascent();
    int line = 0;
    for (int row = 0; row < content.rows.size(); ++row) {
        if (line == layout.LinesOnPage) {
            printer.newPage();
            line = 0;
        }
        const ReceiptRow &r = content.rows[row];
        painter.drawText(layout.aCols[0], layout.TopMarg + (line + 1) * layout.TekstHeight + ascent,
                         r.caption + QLatin1Char(' ') + r.subItems.join(QLatin1Char(' ')));
        ++line;
    }
    painter.end();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir work;

    // Names as a counter has them, then every name too long for its cell.
    for (const bool longNames : {false, true}) {
        const ReceiptContent content = receipt(longNames);
        const Receipt::Layout layout = layoutFor(content, work.file("probe.pdf"));
        const int pages = layout.NumPages;

        // One warm-up each (fonts, PDF engine), then the best of several runs.
        printReceipt(content, work.file("receipt.pdf"));
        printPlain(content, layout, work.file("plain.pdf"));
        qint64 bestReceipt = std::numeric_limits<qint64>::max();
        qint64 bestPlain = std::numeric_limits<qint64>::max();
        for (int i = 0; i < kRuns; ++i) {
            bestReceipt = std::min(bestReceipt, printReceipt(content, work.file("receipt.pdf")));
            bestPlain = std::min(bestPlain, printPlain(content, layout, work.file("plain.pdf")));
        }

        const double receiptPerPage = bestReceipt / 1e6 / pages;
        const double plainPerPage = bestPlain / 1e6 / pages;
        std::printf("%s: %d rows, %d lines a page, %d pages\n",
                    longNames ? "every name cut at its cell" : "counter names", kRows, layout.LinesOnPage, pages);
        std::printf("  receipt to PDF:     %.3f ms per page\n", receiptPerPage);
        std::printf("  plain lines to PDF: %.3f ms per page\n", plainPerPage);
        std::printf("  ratio receipt/plain: %.2fx (goal <= 1.5x)\n", receiptPerPage / plainPerPage);
    }
    return 0;
}
