#include "data/Snapshot.h"

#include "data/Connection.h"
#include "data/DateText.h"
#include "data/StoredText.h"


const QByteArray *Snapshot::bytesOf(int row, int column) const
{
    if (storedBytes.isEmpty())
        return nullptr;
    const auto it = storedBytes.constFind({rowIds[size_t(row)], column});
    return it == storedBytes.constEnd() ? nullptr : &*it;
}

namespace {

// Shares the text of repeated short values (makers, vocabularies): one string
// for the whole column instead of one per record. A column with too many
// different values stops using it. Only UTF-8 text is pooled.
class TextPool
{
public:
    QString get(const char *p, int n)
    {
        if (m_off || n > kMaxBytes)
            return QString::fromUtf8(p, n);
        const auto it = m_strings.constFind(QByteArray::fromRawData(p, n));
        if (it != m_strings.constEnd())
            return *it;
        QString s = QString::fromUtf8(p, n);
        if (m_strings.size() >= kMaxEntries) {
            m_off = true;
            m_strings.clear();
        } else {
            m_strings.insert(QByteArray(p, n), s);
        }
        return s;
    }

private:
    static constexpr int kMaxBytes = 48;
    static constexpr int kMaxEntries = 256;
    QHash<QByteArray, QString> m_strings;
    bool m_off = false;
};

inline QVariant readCell(const Statement &st, int column, FieldType type, TextPool *pool, QByteArray *stored)
{
    switch (st.columnKind(column)) {
    case Statement::Kind::Null:
        return {};
    case Statement::Kind::Integer:
        return QVariant(st.columnInt64(column));
    case Statement::Kind::Float:
        return QVariant(st.columnDouble(column));
    case Statement::Kind::Text: {
        int n = 0;
        const char *p = st.columnUtf8(column, &n);
        const QByteArrayView bytes(p, n);
        if (type == FieldType::Date) {
            // Only the exact stored form becomes a date value: anything else
            // stays text as stored, so it is shown as it is and written back
            // unchanged by the optimistic check.
            if (const auto date = DateText::parseExactIso(bytes))
                return QVariant(*date);
        }
        if (!StoredText::readsBack(bytes)) {
            // Kept as stored for the optimistic check; shown as decoded.
            if (stored)
                *stored = bytes.toByteArray();
            return QVariant(StoredText::decode(bytes));
        }
        return QVariant(pool ? pool->get(p, n) : QString::fromUtf8(p, n));
    }
    case Statement::Kind::Blob:
        return QVariant(st.columnBlob(column));
    }
    return {};
}

} // namespace

namespace SnapshotReader {

FieldType typeFromDecl(const QString &decl)
{
    const QString t = decl.toUpper();
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return FieldType::Date;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (t.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::Float; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL, MONEY...
}

std::shared_ptr<Snapshot> read(Statement &st, int offset, const QString &table, qint64 expectedRows)
{
    auto snap = std::make_shared<Snapshot>();
    snap->table = table;
    const int columns = st.columnCount() - offset;
    snap->columns = columns;
    QVector<bool> inferred;
    for (int c = 0; c < columns; ++c) {
        snap->names.append(st.columnName(c + offset));
        const QString decl = st.columnDeclType(c + offset);
        snap->types.append(decl.isEmpty() ? FieldType::Text : typeFromDecl(decl));
        inferred.append(decl.isEmpty());
    }

    snap->cells.resize(size_t(columns));
    if (expectedRows > 0) {
        snap->rowIds.reserve(size_t(expectedRows));
        for (auto &column : snap->cells)
            column.reserve(size_t(expectedRows));
    }
    std::vector<TextPool> pools(static_cast<size_t>(columns));
    QByteArray stored;
    while (st.step()) {
        const qint64 rowId = offset ? st.columnInt64(0) : 0;
        snap->rowIds.push_back(rowId);
        for (int c = 0; c < columns; ++c) {
            // Stored bytes matter only where the record can be written back.
            snap->cells[size_t(c)].push_back(
                readCell(st, c + offset, snap->types[c], &pools[size_t(c)], offset ? &stored : nullptr));
            if (!stored.isNull()) {
                snap->storedBytes.insert({rowId, c}, stored);
                stored = QByteArray();
            }
        }
    }
    // Expressions have no declared type: take the first stored value's.
    for (int c = 0; c < columns; ++c) {
        if (!inferred[c])
            continue;
        for (const QVariant &v : snap->cells[size_t(c)]) {
            if (!v.isValid())
                continue;
            snap->types[c] = v.typeId() == QMetaType::Double       ? FieldType::Float
                             : v.typeId() == QMetaType::LongLong   ? FieldType::Integer
                             : v.typeId() == QMetaType::QByteArray ? FieldType::Blob
                                                                   : FieldType::Text;
            break;
        }
    }
    return snap;
}

std::vector<QVariant> readRow(const Statement &st, int offset, const QVector<FieldType> &types,
                              QHash<int, QByteArray> *stored)
{
    std::vector<QVariant> row;
    row.reserve(size_t(types.size()));
    QByteArray bytes;
    for (int c = 0; c < types.size(); ++c) {
        row.push_back(readCell(st, c + offset, types[c], nullptr, &bytes));
        if (!bytes.isNull()) {
            stored->insert(c, bytes);
            bytes = QByteArray();
        }
    }
    return row;
}

} // namespace SnapshotReader
