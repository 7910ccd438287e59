#pragma once

#include "reports/ReportFigures.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class ReceiptSurface;

// A report on paper: the A4 sheet (the figures as tables, the three charts
// drawn as vectors) for the print dialog and for PDF files, and the 80 mm
// roll of the X and Z reports, printed as the receipts are.
namespace ReportPrint {

// One table of the report, as the window shows it and the sheet prints it.
struct Table
{
    QString title;
    QStringList headers;
    QList<int> weights;  // relative column widths
    QList<bool> numeric; // right-aligned columns
    QList<QStringList> rows;
};

// "X-отчёт", "Z-отчёт № 3" or "Отчёт за период 01.12.2026 — 21.12.2026",
// followed by the counter ("касса К1", "все кассы").
QString heading(const ReportFigures &figures);
// The summary (receipts, returns, payments, cash, the Z hash), then by
// cashier, by product, by hour (the hours with documents) and, for a period
// of several counters, by counter.
QList<Table> tables(const ReportFigures &figures);

// Amount texts as the tables show them: "11000,5"; thousandths of a tenge
// with their decimals and no trailing zeros ("105,25").
QString moneyText(Money amount);
QString millsText(qint64 mills);

// The whole sheet on a device already begun by the painter: pages are added
// as the tables need them.
void paintA4(QPainter &painter, QPagedPaintDevice &device, const ReportFigures &figures);

// On the printer chosen in the print dialog (or its PDF file), on A4.
// Throws AppError when the printer fails.
void printA4(QPrinter *printer, const ReportFigures &figures);

// The 80 mm roll: every line of the text in one column, a line too wide
// broken between words, the paper as long as the text.
void printRoll(ReceiptSurface &surface, const QString &text);
void printRoll(QPrinter *printer, const QString &text);

} // namespace ReportPrint

// The A4 report as a PDF file at path, replaced whole or not at all. False
// with *error set (when given) to a Russian message naming the file.
bool writeReportPdf(const ReportFigures &figures, const QString &path, QString *error);
