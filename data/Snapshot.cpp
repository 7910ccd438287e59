#include "data/Snapshot.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DateText.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "data/StatementText.h"
#include "data/StoredText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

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
    const QString *find(const char *p, int n) const
    {
        if (m_off || n > kMaxBytes)
            return nullptr;
        const auto it = m_strings.constFind(QByteArray::fromRawData(p, n));
        return it != m_strings.constEnd() ? &*it : nullptr;
    }

    // Bytes that read back as UTF-8 and are not pooled yet.
    QString add(const char *p, int n)
    {
        QString s = QString::fromUtf8(p, n);
        if (m_off || n > kMaxBytes)
            return s;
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

// utf8: the engine guarantees valid UTF-8 (the server checks every text it takes).
inline QVariant readCell(const Statement &st, int column, FieldType type, TextPool *pool, QByteArray *stored,
                         bool utf8 = false)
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
        // Pooled texts were checked when they entered the pool.
        if (pool) {
            if (const QString *known = pool->find(p, n))
                return QVariant(*known);
        }
        // A leading byte order mark is valid UTF-8 but lost in decoding.
        if ((!utf8 || bytes.startsWith("\xef\xbb\xbf")) && !StoredText::readsBack(bytes)) {
            // Kept as stored for the optimistic check; shown as decoded.
            if (stored)
                *stored = bytes.toByteArray();
            return QVariant(StoredText::decode(bytes));
        }
        return QVariant(pool ? pool->add(p, n) : QString::fromUtf8(p, n));
    }
    case Statement::Kind::Decimal: {
        int n = 0;
        const char *p = st.columnUtf8(column, &n);
        if (const auto amount = ExactAmount::fromStored(p, n))
            return QVariant::fromValue(*amount);
        return QVariant(QString::fromUtf8(p, n)); // beyond 18 digits: kept as the server wrote it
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

std::shared_ptr<Snapshot> read(Statement &st, int offset, const QString &table, qint64 expectedRows, bool server)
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
        snap->exact.push_back(server && decl == QLatin1String("NUMERIC"));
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
                readCell(st, c + offset, snap->types[c], &pools[size_t(c)], offset ? &stored : nullptr, server));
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

// One watching connection per file while any shared snapshot of it lives. It
// only reads, so every commit to the file, this program's own included, is
// another connection's to it. A file put in place of the open one is seen by
// its size and modification time.
//
// On a server whose tables carry change stamps (sdobnica-db server-init) each
// table is watched by its own stamp, so that a write to one table leaves the
// snapshots of the others standing; without them, by the server's snapshot.
class FileWatch final
{
public:
    FileWatch(const QString &connectionText, QString path) : m_connection(connectionText), m_path(std::move(path)) {}
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    qint64 version(const QString &table)
    {
        if (m_connection.isServer() && stamped(table))
            return stampVersion(table);
        const Stamp stamp = stampNow();
        const qint64 engine = m_connection.dataVersion();
        if (!m_started || engine != m_engine || stamp != m_stamp) {
            m_started = true;
            m_engine = engine;
            m_stamp = stamp;
            ++m_version;
        }
        return m_version;
    }

private:
    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = -1;
        bool operator!=(const Stamp &o) const { return size != o.size || modified != o.modified; }
    };

    // A table's stamp as last seen: the table itself (one made again is
    // another) and its number.
    struct TableStamp
    {
        qint64 table = 0;
        qint64 number = 0;
        qint64 version = 0;
    };

    Stamp stampNow() const
    {
        if (m_path.isEmpty())
            return {};
        const QFileInfo info(m_path);
        return {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }

    // Whether the table's writes raise its stamp; asked once per table.
    bool stamped(const QString &table)
    {
        const auto known = m_stamped.constFind(table);
        if (known != m_stamped.constEnd())
            return *known;
        Statement st(m_connection, QStringLiteral("SELECT to_regclass(?) IS NOT NULL AND EXISTS (SELECT 1 FROM "
                                                  "pg_trigger WHERE tgrelid = to_regclass(?) AND tgname = ?)"));
        st.bind(1, StatementText::quoteIdentifier(Schema::kStampTable));
        st.bind(2, StatementText::quoteIdentifier(table));
        st.bind(3, Schema::kStampTrigger);
        const bool yes = st.step() && st.columnKind(0) != Statement::Kind::Null && st.columnInt64(0) != 0;
        while (st.step()) {
        }
        m_stamped.insert(table, yes);
        return yes;
    }

    qint64 stampVersion(const QString &table)
    {
        Statement st(m_connection, QStringLiteral("SELECT to_regclass(?)::oid::int8, (SELECT %1 FROM %2 WHERE %3 = ?)")
                                       .arg(StatementText::quoteIdentifier(Schema::kStampValue),
                                            StatementText::quoteIdentifier(Schema::kStampTable),
                                            StatementText::quoteIdentifier(Schema::kStampTableName)));
        st.bind(1, StatementText::quoteIdentifier(table));
        st.bind(2, table);
        qint64 oid = 0;
        qint64 number = 0;
        if (st.step()) {
            oid = st.columnKind(0) == Statement::Kind::Null ? 0 : st.columnInt64(0);
            number = st.columnKind(1) == Statement::Kind::Null ? 0 : st.columnInt64(1);
            while (st.step()) {
            }
        }
        auto it = m_tables.find(table);
        if (it == m_tables.end()) {
            it = m_tables.insert(table, {oid, number, ++m_version});
        } else if (it->table != oid || it->number != number) {
            *it = {oid, number, ++m_version};
        }
        return it->version;
    }

    Connection m_connection;
    QString m_path;
    bool m_started = false;
    qint64 m_engine = 0;
    Stamp m_stamp;
    qint64 m_version = 0;
    QHash<QString, bool> m_stamped;
    QHash<QString, TableStamp> m_tables;
};

namespace SharedSnapshots {

namespace {

struct Registry
{
    QHash<QString, std::weak_ptr<FileWatch>> watches;  // by file
    QHash<QString, std::weak_ptr<Snapshot>> snapshots; // by file and table

    void prune()
    {
        for (auto it = snapshots.begin(); it != snapshots.end();)
            it = it->expired() ? snapshots.erase(it) : std::next(it);
        for (auto it = watches.begin(); it != watches.end();)
            it = it->expired() ? watches.erase(it) : std::next(it);
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Table names match ignoring Latin case, as the engine's do.
QString asciiLower(const QString &name)
{
    QString s = name;
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

} // namespace

std::shared_ptr<const Snapshot> find(Connection &connection, const QString &connectionText, const QString &table,
                                     Ticket *ticket)
{
    *ticket = Ticket();
    Registry &r = registry();
    r.prune();
    const QString path = QFileInfo(QDir::current(), connection.fileName()).canonicalFilePath();
    const QString file = path.isEmpty() ? QDir::currentPath() + u'\n' + connectionText : path;
    std::shared_ptr<FileWatch> watch = r.watches.value(file).lock();
    try {
        if (!watch) {
            watch = std::make_shared<FileWatch>(connectionText, path);
            r.watches.insert(file, watch);
        }
        ticket->version = watch->version(table);
    } catch (const AppError &) {
        return nullptr; // nothing to share by; the dataset reads for itself
    }
    ticket->watch = watch;
    ticket->key = file + u'\n' + asciiLower(table);
    std::shared_ptr<Snapshot> snap = r.snapshots.value(ticket->key).lock();
    if (snap && snap->watch == watch && snap->version == ticket->version)
        return snap;
    return nullptr;
}

void publish(const std::shared_ptr<Snapshot> &snapshot, const Ticket &ticket)
{
    if (!ticket.watch)
        return;
    snapshot->watch = ticket.watch;
    snapshot->version = ticket.version;
    registry().snapshots.insert(ticket.key, snapshot);
}

bool isCurrent(const Snapshot &snapshot)
{
    if (!snapshot.watch)
        return false;
    try {
        return snapshot.watch->version(snapshot.table) == snapshot.version;
    } catch (const AppError &) {
        return false;
    }
}

void withdraw(const Snapshot *snapshot)
{
    Registry &r = registry();
    for (auto it = r.snapshots.begin(); it != r.snapshots.end(); ++it) {
        if (it->lock().get() == snapshot) {
            r.snapshots.erase(it);
            return;
        }
    }
}

} // namespace SharedSnapshots
