#pragma once

#include "sales/Journal.h"
#include "sales/ReceiptLayout.h"

#include <QList>
#include <QString>

class QPrinter;
class ReceiptSurface;

// A recorded document on paper: the cart table as the counter prints it, then
// its number, time, cashier and payment. The completion of a sale and the
// copies from the journal print through here, so both look the same.
namespace Receipt {

enum class Paper { A4, Roll80mm };

struct PrintOptions
{
    QString shop;            // receipt/shop: above the table when set
    Paper paper = Paper::A4; // receipt/paper: "80mm" for a roll printer
};

// The settings receipt/shop and receipt/paper; an unknown paper is an error
// naming the value, rather than a guess.
PrintOptions printOptionsFromSettings();

// The rows of the table: one per line of the document, then the total row.
ReceiptContent journalContent(const JournalReceipt &receipt, const QList<ReceiptColumn> &columns);

// The lines printed under the table: number (copy, return), time, cashier,
// payment.
QStringList footerLines(const JournalReceipt &receipt, bool copy);

// One print run of the document on the surface. Throws AppError as print()
// does; a failure after the document began aborts it.
void printJournal(ReceiptSurface &surface, const JournalReceipt &receipt, const QList<ReceiptColumn> &columns,
                  bool copy, const PrintOptions &options);

// On the printer chosen in the print dialog, with the settings of this
// workstation. columns are the cart's (captions and current widths).
void printJournalReceipt(QPrinter *printer, const JournalReceipt &receipt, const QList<ReceiptColumn> &columns,
                         bool copy);

} // namespace Receipt
