#pragma once

#include "reports/ReportFigures.h"

#include <QByteArray>
#include <QString>

// The report as text for the 80 mm receipt printer (42 columns) and for
// sdobnica-db, and as CSV for a spreadsheet. No widgets here.

// Lines of at most `columns` characters (at least 24), LF-ended: the
// heading, the summary, payments, the drawer, then cashiers, products,
// hours with sales and counters; a Z ends with its hash.
QString reportText(const ReportFigures &figures, int columns = 42);

// UTF-8 with a byte order mark, ';' between fields, CRLF line ends, a
// decimal comma, texts quoted where needed and kept from being taken for a
// formula; sections (each a title line, a heading, rows, a blank line):
// the summary, payments, cashiers, products, hours, counters.
QByteArray reportCsv(const ReportFigures &figures);

// "1234,50", "-45,00": exactly two decimals, a decimal comma, no grouping.
QString reportAmount(Money amount);
