#pragma once

#include "sales/JournalCheck.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Connection;

// A counter's shifts: one opens with its first document after the previous
// Z report and holds every document of the counter until the next Z. The
// tables are named by schema as JournalSchema's ("jr." or empty).
namespace JournalShifts {

// The counter's newest shift; none before its first document.
std::optional<JournalCheck::StoredShift> latest(Connection &db, const QString &schema, const QString &counter);
std::optional<JournalCheck::StoredShift> find(Connection &db, const QString &schema, const QString &counter,
                                              qint64 number);

// Inside the transaction that records the counter's document `number` at
// `time`: the shift it belongs to, opened when the newest one is closed
// (left at start: what its Z left). After a Z the document chains to the
// Z's hash, so previousHash becomes it then.
qint64 assign(Connection &db, const QString &schema, const QString &counter, qint64 number, const QString &time,
              QByteArray *previousHash);

// Closes the counter's open shift in a transaction of its own, under the
// lock its documents are numbered under: the cash expected (left at start +
// cash sales - cash returns), the cash counted and left for the next shift,
// the difference, its last document and its Z hash. Throws AppError in
// Russian when no shift is open or an amount is impossible.
JournalCheck::StoredShift close(Connection &db, const QString &schema, const QString &counter, qint64 countedCents,
                                qint64 leftCents, const QDateTime &now);

} // namespace JournalShifts
