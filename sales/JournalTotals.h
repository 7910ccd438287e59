#pragma once

#include "sales/JournalSchema.h"

#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// Running totals of the journal, so that a period's report reads a few
// thousand rows rather than every document: Итоги_часы per counter, day,
// hour, kind, payment and cashier, Итоги_товары per counter, day, product
// and maker. Kept in each document's own transaction; exact as the journal
// is (whole tiyn and thousandths locally, numeric on the server; quantities
// in millionths locally, numeric on the server).
namespace JournalTotals {

inline const QString kHours = QStringLiteral("Итоги_часы");
inline const QString kProducts = QStringLiteral("Итоги_товары");

// CREATE statements for the file, named by schema as JournalSchema's.
QStringList localDdl(const QString &schema);
// The two tables on the server, as server-init checks and makes them.
QList<JournalSchema::ServerTable> serverTables();

// Both tables are there.
bool present(Connection &db, const QString &schema);

// A journal without them gets both, filled from its documents. Inside the
// caller's transaction, which holds the write lock (the server lock). True
// when it changed something; nothing on a journal without Продажи.
bool addTables(Connection &db, const QString &schema);

// Adds the document Код = code, its header and lines already written, to the
// totals. Inside the document's transaction.
void add(Connection &db, const QString &schema, qint64 code);

struct Mismatch
{
    QString table;   // Итоги_часы or Итоги_товары
    QString counter; // Касса of the row that differs
    QString day;     // its День as stored, "2026-12-21"
};
// The stored totals against the documents' own sums, bare names; the first
// row that differs (by counter, then day). Nothing when they agree or the
// journal has no totals.
std::optional<Mismatch> check(Connection &db);

} // namespace JournalTotals
