#pragma once

#include "data/FieldType.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class Connection;
class FileWatch;
class Statement;

// The records one read of a statement gave: one row identity per record (0
// when the statement has none) and the cells column by column, so that a
// search or filter over one column reads one run of memory.
//
// A snapshot of a whole table may be shared by every dataset that opened the
// same table of the same file (SharedSnapshots below); a shared snapshot is
// never changed: a dataset changing its own rows works on a copy.
struct Snapshot
{
    QString table; // empty for a read-only query
    QStringList names;
    QVector<FieldType> types;
    std::vector<char> exact; // numeric columns of the server: amounts kept digit for digit
    // Blob columns of a whole table, whose bytes are read when a record's
    // value is asked for (photos: ten thousand of them would be read at every
    // open). Such a cell holds the bytes' length where the record has some,
    // null where it has none, or the bytes once a post read the record again.
    std::vector<char> deferred;
    int columns = 0;
    std::vector<qint64> rowIds;
    std::vector<std::vector<QVariant>> cells;
    // Text cells whose stored bytes are not UTF-8, by row identity and column:
    // the cell holds the text decoded from Windows-1251, the bytes stay as
    // stored so that the optimistic check binds exactly what the file holds.
    QHash<QPair<qint64, int>, QByteArray> storedBytes;

    // Where a shared snapshot came from: its file's watch and the file's version
    // before the read.
    std::shared_ptr<FileWatch> watch;
    qint64 version = 0;

    int rowCount() const { return int(rowIds.size()); }
    const QVariant &cell(int row, int column) const { return cells[size_t(column)][size_t(row)]; }
    QVariant &cell(int row, int column) { return cells[size_t(column)][size_t(row)]; }
    // The stored bytes of a cell whose text is not UTF-8, else null.
    const QByteArray *bytesOf(int row, int column) const;
};

namespace SnapshotReader {

// A declared column type ("TEXT", "DATE", "REAL", ...) as a field type.
FieldType typeFromDecl(const QString &decl);

// Every row the statement delivers; columns from `offset` on, the row
// identity in column 0 when offset is 1. `expectedRows` sizes the snapshot
// up front (growing a large one would copy it several times).
std::shared_ptr<Snapshot> read(Statement &statement, int offset, const QString &table, qint64 expectedRows,
                               bool server);

// One row as read() would read it; *stored gets the bytes of text cells that
// are not UTF-8, by column.
std::vector<QVariant> readRow(const Statement &statement, int offset, const QVector<FieldType> &types,
                              QHash<int, QByteArray> *stored);

} // namespace SnapshotReader

// Snapshots of whole tables shared between the datasets of this program, one
// per file and table: a dataset opening or reloading a table takes the shared
// snapshot when nothing has changed the file since it was read (asked of one
// watching connection per file), and reads the table only when something has.
namespace SharedSnapshots {

struct Ticket
{
    std::shared_ptr<FileWatch> watch;
    qint64 version = 0;
    QString key;
};

// The current shared snapshot of `table` in the file `connection` has open,
// or null; *ticket is what publish() needs after a fresh read.
// The dataset's connection has just opened `connectionText`.
std::shared_ptr<const Snapshot> find(Connection &connection, const QString &connectionText, const QString &table,
                                     Ticket *ticket);
// Offers a fresh read for sharing (nothing happens without a watch).
void publish(const std::shared_ptr<Snapshot> &snapshot, const Ticket &ticket);
// Withdraws a snapshot that its only holder is about to change.
void withdraw(const Snapshot *snapshot);
// The file has not changed since this shared snapshot was read.
bool isCurrent(const Snapshot &snapshot);

} // namespace SharedSnapshots
