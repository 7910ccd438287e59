#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The journal's two tables on either engine. Locally they live in their own
// file, prodazhi.mdb, beside sotr.mdb; on the server beside "Sotr".
class Connection;

namespace JournalSchema {

// CREATE statements for the file, names qualified by schema ("jr." for the
// attached file, empty for the file opened on its own); IF NOT EXISTS, so
// that they complete a file that lacks them and leave a complete one alone.
QStringList localDdl(const QString &schema);

// The table of shifts, named by schema as localDdl's.
QString shiftTableDdl(const QString &schema);

// A journal made before shifts were kept gets the column Смена in Продажи
// and the table Смены, its documents becoming each counter's first shift,
// still open; one without the totals (JournalTotals) gets them, filled from
// its documents. In a transaction of its own unless one is open; does nothing
// to a journal that has them (or has no Продажи yet). True when it changed
// something. schema as localDdl's ("jr." or empty); on the server empty.
bool addShifts(Connection &db, const QString &schema);

// The table is there; schema as localDdl's, empty on the server.
bool hasTable(Connection &db, const QString &schema, const QString &table);

// Makes the journal file with its tables at path; refuses when it exists.
void createLocalFile(const QString &path);
// Makes it only when missing; true when it did.
bool ensureLocalFile(const QString &path);

struct Column
{
    QString name;
    QString type; // as the server's format_type() writes it
};
struct ServerTable
{
    QString name;
    QList<Column> columns;
    QStringList ddl; // the table, then its indexes
};
// Продажи first: the lines refer to it; then the lines, the shifts and the
// totals (JournalTotals).
const QList<ServerTable> &serverTables();

} // namespace JournalSchema
