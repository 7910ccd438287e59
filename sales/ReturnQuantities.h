#pragma once

#include "sales/Journal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Quantities of a return as the cashier types them, checked against what is
// left of each line of the sale. Exact decimals throughout: a quantity is
// compared digit for digit, never through a double. No widgets here.
namespace ReturnQuantities {

// "1.5" -> "1,5" and "-2.5" -> "-2,5" under a comma locale: the journal's
// quantity as shown.
QString shown(const QString &stored);

// Typed text -> the journal's form ("1,5" -> "1.5", " 2 " -> "2", "2,50" ->
// "2.5"); blanks alone are "0". nullopt for text that is no plain decimal
// (a sign, an exponent, letters, two separators).
std::optional<QString> stored(const QString &typed);

// -1, 0 or 1; both in the journal's form.
int compare(const QString &a, const QString &b);

struct Checked
{
    QString error;           // Russian, empty when the quantities are accepted
    QList<ReturnItem> items; // the lines with more than 0 to return
};

// typed holds one text per line of `left`, in its order (missing texts count
// as blank). Refuses text that is no number and more than is left of a line,
// and a return of nothing at all.
Checked check(const QList<ReceiptLine> &left, const QStringList &typed);

} // namespace ReturnQuantities
