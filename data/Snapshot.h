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
class Statement;

// The records one read of a statement gave: one row identity per record (0
// when the statement has none) and the cells column by column, so that a
// search or filter over one column reads one run of memory.
struct Snapshot
{
    QString table; // empty for a read-only query
    QStringList names;
    QVector<FieldType> types;
    int columns = 0;
    std::vector<qint64> rowIds;
    std::vector<std::vector<QVariant>> cells;
    // Text cells whose stored bytes are not UTF-8, by row identity and column:
    // the cell holds the text decoded from Windows-1251, the bytes stay as
    // stored so that the optimistic check binds exactly what the file holds.
    QHash<QPair<qint64, int>, QByteArray> storedBytes;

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
std::shared_ptr<Snapshot> read(Statement &statement, int offset, const QString &table, qint64 expectedRows);

// One row as read() would read it; *stored gets the bytes of text cells that
// are not UTF-8, by column.
std::vector<QVariant> readRow(const Statement &statement, int offset, const QVector<FieldType> &types,
                              QHash<int, QByteArray> *stored);

} // namespace SnapshotReader
