/*
 * Keeps the result of one SQL text in memory as a record set with a cursor, an optional filter and
 * editing. open() takes a snapshot of the rows, which datasets on the same table may share;
 * navigation, filtering and searching then work on that copy. insert() or edit() prepares a
 * pending row, the setters change it, and post() or remove() writes to the database in a
 * transaction and afterwards brings the snapshot into line. An update or delete is refused when
 * the record no longer holds what was read. Queries that are not a whole table with a record
 * identity can only be read.
 */
#include "data/Dataset.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DateText.h"
#include "data/FilterText.h"
#include "data/Money.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/ServerSettings.h"
#include "data/ShownText.h"
#include "data/Snapshot.h"
#include "data/StatementText.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <vector>

namespace {

using FieldType = Dataset::FieldType;

QString quoted(const QString &name)
{
    return Quote::guillemets(name);
}

bool isNumber(const QVariant &v)
{
    // ExactAmount is a custom type without a QMetaType constant to switch on, so it is recognised
    // by its meta type before the built-in numbers.
    if (v.metaType() == QMetaType::fromType<ExactAmount>())
        return true;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return true;
    default:
        return false;
    }
}

AppError notADate(const QString &text)
{
    return AppError(QStringLiteral("'%1' is not a valid date").arg(Quote::elided(text)));
}

// On the server the open datasets share one session: a new one costs a
// round trip or more for each of the queries the windows open at start-up.
// Each statement is done before the call that ran it returns, so they never
// meet on it. Each local file keeps a connection per dataset, so that a
// file's change stamp (its data version) counts every other dataset's commit.
std::shared_ptr<Connection> openConnection(const QString &connectionText)
{
    const QString server = ServerSettings::connectionString();
    if (server.isEmpty())
        return std::make_shared<Connection>(connectionText);
    // The weak pointers let a session end with the last dataset that uses it; a later open finds
    // the entry expired and makes a new one. The settings text is the key, so other server
    // settings never reuse an old session.
    static QHash<QString, std::weak_ptr<Connection>> sessions;
    std::shared_ptr<Connection> session = sessions.value(server).lock();
    if (!session) {
        session = std::make_shared<Connection>(connectionText);
        sessions.insert(server, session);
    }
    return session;
}

// Used wherever a write finds its record gone or different: an update or delete that changed no
// row, an insert that returned no identity, and a reread that found nothing.
const QString kConflict =
    QStringLiteral("Запись была изменена или удалена в другой копии программы. Обновите данные и повторите.");

} // namespace

// Three numberings meet here. A delivered row is what the cursor and the public methods count, a
// snapshot row indexes the cells, and a row identity names the record in the database. With view =
// {2, 5, 7}, delivered row 1 is snapshot row 5, and its identity is rowIds[5]. Without a filter
// the first two are the same number.
struct Dataset::Private
{
    QString connectionText;
    QString sql;
    QList<QPair<QString, QVariant>> parameters;

    std::shared_ptr<Connection> connection;
    bool active = false;
    State state = State::Inactive;

    // Columns of the last open (kept when closed) and the records read, shared
    // with other datasets on the same table until this one changes them.
    QString table;
    QString identity;   // the engine's record identity: rowid, or the server's key column
    QString selectList; // the visible columns
    QStringList names;
    QVector<FieldType> types;
    std::vector<char> exact; // numeric columns of the server: amounts kept digit for digit
    int columns = 0;
    std::shared_ptr<const Snapshot> rows;
    // The bytes of a deferred blob last read, by row identity and column.
    qint64 loadedRowId = -1;
    int loadedColumn = -1;
    QVariant loaded;

    // What revision() counts: the records last held, and whether they changed since.
    std::weak_ptr<const Snapshot> lastRows;
    // Raised by ownRows() before records change in place and by open() when it ends up with other
    // records, so equal numbers mean equal contents.
    quint64 revision = 0;

    // Delivered records while a filter is in force.
    bool viewActive = false;
    // Snapshot row numbers in ascending order. They must be corrected whenever a row leaves the
    // snapshot, as remove() does.
    std::vector<int> view;

    // A delivered row, or -1 when there is none. It keeps its place during an insert, so that
    // cancel() can return to it.
    int cursor = -1;
    bool eof = true;
    bool bof = true;

    // One entry per column while a record is being added or edited, and empty otherwise.
    // pendingSet marks the columns that post() writes.
    std::vector<QVariant> pending;
    std::vector<char> pendingSet;

    QString filterText;
    bool filtered = false;

    int rowCount() const { return rows ? rows->rowCount() : 0; }
    int delivered() const { return viewActive ? int(view.size()) : rowCount(); }
    int rowOf(int d) const { return viewActive ? view[size_t(d)] : d; }
    const QVariant &cell(int row, int column) const { return rows->cell(row, column); }
    qint64 rowIdOf(int row) const { return rows->rowIds[size_t(row)]; }

    // The records to change in place: a shared snapshot is copied first, and
    // one that only this dataset holds is no longer offered to others.
    bool isDeferred(int column) const
    {
        // The list is empty when the snapshot has no deferred columns, hence the size test before
        // it is indexed.
        return rows && size_t(column) < rows->deferred.size() && rows->deferred[size_t(column)];
    }
    // A deferred blob not read yet: its length in bytes stands in its cell.
    static bool isMarker(const QVariant &v) { return v.typeId() == QMetaType::LongLong; }

    // A cell's value, a deferred blob read now by the record's identity: a
    // record another counter has since deleted or emptied shows no bytes.
    QVariant valueOf(int row, int column)
    {
        const QVariant &v = cell(row, column);
        // Both tests are needed: an ordinary integer cell has the same type as a marker, and a
        // blob column holds real bytes in a record that was reread after a change.
        if (!isMarker(v) || !isDeferred(column))
            return v;
        const qint64 id = rowIdOf(row);
        // One value is remembered, so repeated requests for the same cell, as when a view
        // repaints, do not query the database again.
        if (loadedRowId == id && loadedColumn == column)
            return loaded;
        Statement st(ensureConnection(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(StatementText::quoteIdentifier(names[column]),
                                                  StatementText::quoteIdentifier(table), identity));
        st.bind(1, QVariant(id));
        QVariant bytes;
        // A NULL or a vanished record leaves the value invalid, and that answer is remembered as
        // well.
        if (st.step() && st.columnKind(0) != Statement::Kind::Null)
            bytes = QVariant(st.columnBlob(0));
        // Stepping to the end finishes the statement, which the session shared by several datasets
        // relies on.
        while (st.step()) {
        }
        loadedRowId = id;
        loadedColumn = column;
        loaded = bytes;
        return bytes;
    }
    void forgetLoaded()
    {
        loadedRowId = -1;
        loadedColumn = -1;
        loaded = QVariant();
    }

    // Call this before any change to the cells, and only once the database has accepted the
    // change, because other datasets may be showing the same snapshot. If they hold it, this
    // dataset moves to a private copy and they keep theirs untouched; if not, the snapshot is
    // withdrawn from sharing and changed where it is.
    Snapshot &ownRows()
    {
        ++revision;
        forgetLoaded();
        if (rows.use_count() > 1) {
            auto copy = std::make_shared<Snapshot>(*rows);
            copy->watch.reset();
            rows = copy;
            // lastRows has to follow the copy, or it would go on pointing at the records the other
            // datasets hold. In the unshared case the object stays the same and needs no update.
            lastRows = rows;
            return *copy;
        }
        SharedSnapshots::withdraw(rows.get());
        // Every snapshot is made non-const (make_shared<Snapshot>) and only
        // this dataset holds this one.
        auto &own = const_cast<Snapshot &>(*rows);
        own.watch.reset();
        return own;
    }

    // Connects on first use. close() drops the connection, so the next open() or execSql() asks
    // for one again.
    Connection &ensureConnection()
    {
        if (!connection)
            connection = openConnection(connectionText);
        return *connection;
    }

    // Matches by name, not by the order in which values were set: ':id' loses its colon and is
    // looked up as 'id'. A parameter without a value is an error, while a value the statement does
    // not mention is ignored.
    void bindParameters(Statement &st) const
    {
        for (int i = 1, n = st.parameterCount(); i <= n; ++i) {
            QString name = st.parameterName(i);
            if (name.isEmpty())
                throw AppError(QStringLiteral("Параметры запроса должны быть именованными (:имя)."));
            name.remove(0, 1);
            bool found = false;
            for (const auto &p : parameters) {
                if (StatementText::sameName(p.first, name)) {
                    st.bind(i, p.second);
                    found = true;
                    break;
                }
            }
            if (!found)
                throw AppError(QStringLiteral("Не задано значение параметра «:%1» запроса.").arg(name));
        }
    }
};

Dataset::Dataset(QString connectionText, QString sql, QObject *parent) : QObject(parent), d(new Private)
{
    d->connectionText = std::move(connectionText);
    d->sql = std::move(sql);
}

Dataset::~Dataset() = default;

QString Dataset::connectionText() const
{
    return d->connectionText;
}

// Statement

void Dataset::clearSql()
{
    // Changing the text closes the dataset first, so records read with the old statement are never
    // shown under the new one. A pending record is dropped, not posted.
    close();
    d->sql.clear();
}

void Dataset::addSql(const QString &line)
{
    close();
    // Lines are joined by a line break, so 'SELECT *' followed by 'FROM t' needs no spaces of its
    // own.
    d->sql = d->sql.isEmpty() ? line : d->sql + u'\n' + line;
}

void Dataset::setSql(const QString &text)
{
    close();
    d->sql = text;
}

QString Dataset::sql() const
{
    return d->sql;
}

// The prefix is optional: ':id' and 'id' set the same parameter, and a second call replaces the
// value. An open dataset keeps its records; the new value counts from the next open() or
// execSql().
void Dataset::setParameter(const QString &name, const QVariant &value)
{
    QString key = name;
    if (key.startsWith(u':') || key.startsWith(u'@') || key.startsWith(u'$'))
        key.remove(0, 1);
    for (auto &p : d->parameters) {
        if (StatementText::sameName(p.first, key)) {
            p.second = value;
            return;
        }
    }
    d->parameters.append({key, value});
}

void Dataset::clearParameters()
{
    d->parameters.clear();
}

// Opening and closing

void Dataset::open()
{
    // Opening an open dataset does nothing, not even a fresh read; reload() is the call for that.
    if (d->active)
        return;
    if (d->sql.trimmed().isEmpty())
        throw AppError(QStringLiteral("Текст запроса пуст."));

    Connection &conn = d->ensureConnection();
    TableInfo info;
    // Empty unless the SQL asks for a whole table. That answer decides whether the records can be
    // shared and edited or are just read.
    const QString asked = StatementText::wholeTableOf(d->sql);
    if (!asked.isEmpty()) {
        info = conn.table(asked);
        if (info.name.isEmpty())
            throw AppError(
                QStringLiteral("В базе данных %1 нет таблицы %2.").arg(quoted(conn.fileName()), quoted(asked)));
    }
    // A table without a record identity is read as any other query: read only.
    const QString table = info.identity.isEmpty() ? QString() : info.name;
    // Three cases: a whole table without an identity is read with SELECT *, any other query runs
    // as written, and a whole table with an identity gets an explicit list. For identity rowid and
    // columns "a", "b" of table "t" the last gives SELECT rowid, "a", "b" FROM "t" ORDER BY rowid.
    const QString readSql = !asked.isEmpty() && table.isEmpty()
                                ? QStringLiteral("SELECT * FROM ") + StatementText::quoteIdentifier(info.name)
                            : table.isEmpty()
                                ? d->sql
                                // In identity order on every engine, as the files deliver them.
                                : QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                      .arg(info.identity, info.columns, StatementText::quoteIdentifier(table));
    // A whole table unchanged since another dataset (or this one) read it is
    // taken as it was read; anything else is read now.
    SharedSnapshots::Ticket ticket;
    std::shared_ptr<const Snapshot> rows;
    // The ticket filled in here is handed back to publish() with the records, if they have to be
    // read below.
    if (!table.isEmpty())
        rows = SharedSnapshots::find(conn, d->connectionText, table, &ticket);
    if (!rows) {
        // A whole table's blob columns are read as "has bytes or not"; the
        // bytes themselves when a record's value is asked for.
        std::vector<char> deferred;
        QString tableSql = readSql;
        if (!table.isEmpty()) {
            // The condition is never true, so this yields no records, just the column names and
            // declared types needed to find the blobs.
            Statement probe(conn, QStringLiteral("SELECT %1, %2 FROM %3 WHERE 1 = 0")
                                      .arg(info.identity, info.columns, StatementText::quoteIdentifier(table)));
            while (probe.step()) {
            }
            QStringList select;
            bool any = false;
            // Column 0 is the record identity, so the visible columns start at 1 and deferred[0]
            // belongs to column 1 of the probe.
            for (int c = 1; c < probe.columnCount(); ++c) {
                const QString name = StatementText::quoteIdentifier(probe.columnName(c));
                const bool blob = SnapshotReader::typeFromDecl(probe.columnDeclType(c)) == FieldType::Blob;
                deferred.push_back(blob);
                any = any || blob;
                // The length comes from the record's header on both engines,
                // without reading the bytes.
                select << (blob ? QStringLiteral("length(%1) AS %1").arg(name) : name);
            }
            // Without blobs the plain statement is good enough, and an empty list tells the rest
            // of the code that nothing is deferred.
            if (any)
                tableSql =
                    QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                        .arg(info.identity, select.join(QStringLiteral(", ")), StatementText::quoteIdentifier(table));
            else
                deferred.clear();
        }
        Statement st(conn, tableSql);
        // Checked before the first step, so a changing statement passed to open() by mistake has
        // not run when the error is thrown.
        if (table.isEmpty() && !st.isReadOnly())
            throw AppError(QStringLiteral("Запрос изменяет данные: его нужно выполнить, а не открыть."));
        d->bindParameters(st);
        qint64 expected = 0;
        if (!table.isEmpty()) {
            // Sized up front: growing a large snapshot would copy it several times.
            expected = conn.estimatedRows(table);
        }
        // The second argument is the first visible column: 1 when the identity stands in front, 0
        // for a query read as written.
        auto fresh = SnapshotReader::read(st, table.isEmpty() ? 0 : 1, table, expected, conn.isServer());
        if (!deferred.empty() && size_t(fresh->columns) == deferred.size()) {
            for (int c = 0; c < fresh->columns; ++c) {
                if (!deferred[size_t(c)])
                    continue;
                // length() yields a number, so the column would pass for an integer one; its real
                // type is put back here. The lengths are stored as LongLong because isMarker()
                // tests for exactly that type: a picture of 2048 bytes becomes the cell 2048. A
                // NULL blob stays invalid and is never looked up later.
                fresh->types[c] = FieldType::Blob;
                for (QVariant &v : fresh->cells[size_t(c)])
                    if (v.isValid())
                        v = QVariant(v.toLongLong());
            }
            fresh->deferred = std::move(deferred);
        }
        // Published after the blob columns are marked, so another dataset cannot take the lengths
        // for plain numbers.
        if (!table.isEmpty())
            SharedSnapshots::publish(fresh, ticket);
        rows = std::move(fresh);
    }

    // The dataset's own fields change only from here on. What can fail while reading has already
    // happened, so a failed open leaves the dataset closed with its former columns.
    d->table = table;
    d->identity = info.identity;
    d->selectList = info.columns;
    d->names = rows->names;
    d->types = rows->types;
    d->exact = rows->exact;
    d->columns = rows->columns;
    // The same records taken again (an unchanged shared table) are no change.
    if (d->lastRows.lock() != rows)
        ++d->revision;
    d->lastRows = rows;
    d->forgetLoaded();
    d->rows = std::move(rows);
    d->active = true;
    d->state = State::Browse;
    d->pending.clear();
    d->pendingSet.clear();

    // Comes last because it may throw for a filter that no longer fits; by then the dataset is
    // open and shows all the records.
    showReadRows();
}

// Drops a pending record without posting it. The SQL, the parameters, the filter and the column
// names and types survive, so the dataset can be opened again as it was.
void Dataset::close()
{
    const bool wasActive = d->active;
    d->active = false;
    d->state = State::Inactive;
    d->pending.clear();
    d->pendingSet.clear();
    d->rows.reset();
    d->forgetLoaded();
    d->view.clear();
    d->viewActive = false;
    d->cursor = -1;
    d->eof = d->bof = true;
    // Releases this dataset's share. A local file's connection may end here, while a server
    // session lives on as long as another dataset holds it.
    d->connection.reset();
    // Signals follow once the fields are reset, so a slot that asks the dataset already finds it
    // closed. Closing a closed dataset stays silent.
    if (wasActive) {
        Q_EMIT stateChanged(State::Inactive);
        Q_EMIT rowsReset();
        Q_EMIT currentChanged(-1);
    }
}

bool Dataset::isActive() const
{
    return d->active;
}

void Dataset::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

void Dataset::reload()
{
    // Records still current are held through the close, so that open takes
    // them again instead of reading the table; stale ones go first, so that a
    // large table is not held twice while it is read again.
    std::shared_ptr<const Snapshot> kept;
    if (d->active && d->rows && SharedSnapshots::isCurrent(*d->rows))
        kept = d->rows;
    close();
    open();
}

// Switches to a new SQL text while rereading a single record, for the case where the text asks for
// the same whole table and one record is known to have changed. The other records stay as they
// were read. Whenever that shortcut does not apply, the dataset is closed and opened in full.
void Dataset::reopenWithRecord(const QString &sql, const QString &keyField, qint64 key)
{
    const auto reopen = [&] {
        close();
        d->parameters.clear();
        d->sql = sql;
        open();
    };
    const QString asked = StatementText::wholeTableOf(sql);
    if (!d->active || d->state != State::Browse || d->table.isEmpty() || asked.isEmpty() || !d->connection) {
        reopen();
        return;
    }
    // The one record holding the key; none, or more than one, and all is read.
    const int keyColumn = fieldIndex(keyField);
    int row = -1;
    bool once = keyColumn >= 0;
    for (int r = 0, n = d->rowCount(); once && r < n; ++r) {
        const QVariant &v = d->cell(r, keyColumn);
        if (v.typeId() == QMetaType::LongLong && v.toLongLong() == key) {
            // The key must occur exactly once. A first match at row 4 leaves once true and row 4;
            // a second at row 9 finds row already set, turns once false and ends the loop.
            once = row < 0;
            row = r;
        }
    }
    if (!once || row < 0 || !StatementText::sameName(asked, d->table)) {
        reopen();
        return;
    }
    const qint64 rowId = d->rowIdOf(row);
    std::vector<QVariant> stored;
    QHash<int, QByteArray> storedBytes;
    try {
        stored = readRecord(rowId, &storedBytes);
    } catch (const AppError &) {
        reopen(); // gone or the table changed shape: read it all, as open() says
        return;
    }
    // Taken after the record was read successfully, so a failed read falls back to a full reopen
    // without having copied or changed the snapshot.
    Snapshot &rows = d->ownRows();
    for (int c = 0; c < d->columns; ++c) {
        rows.cell(row, c) = std::move(stored[size_t(c)]);
        // Old raw bytes are removed before the new ones go in. Left behind, they would be bound by
        // bindAsRead() and the next update would look like a conflict.
        rows.storedBytes.remove({rowId, c});
    }
    for (auto it = storedBytes.cbegin(); it != storedBytes.cend(); ++it)
        rows.storedBytes.insert({rowId, it.key()}, it.value());
    d->parameters.clear();
    d->sql = sql;

    showReadRows();
}

// Runs a statement for its effect and leaves the dataset closed; rows it may return are stepped
// over and ignored. The write check comes before the first step, so on a read-only database
// nothing has been run when it throws.
void Dataset::execSql()
{
    close();
    if (d->sql.trimmed().isEmpty())
        throw AppError(QStringLiteral("Текст запроса пуст."));
    Connection &conn = d->ensureConnection();
    Statement st(conn, d->sql);
    d->bindParameters(st);
    if (!st.isReadOnly())
        conn.requireWritable();
    while (st.step()) {
    }
}

// Cursor

void Dataset::moveCursor(int row)
{
    // Views hear of a move only when the position really changes, which keeps first() on the first
    // record silent.
    if (d->cursor == row)
        return;
    d->cursor = row;
    Q_EMIT currentChanged(row);
}

void Dataset::requireActive() const
{
    if (!d->active)
        throw AppError(QStringLiteral("Набор данных закрыт: операция невозможна."));
}

// Leaving a record posts it if a field was set and drops it otherwise. If the post fails, its
// exception also stops the navigation that called this, and the record stays open with what was
// entered.
void Dataset::checkBrowseMode()
{
    if (d->state == State::Insert || d->state == State::Edit) {
        if (isModified())
            post();
        else
            cancel();
    }
}

void Dataset::first()
{
    requireActive();
    checkBrowseMode();
    // Counted after checkBrowseMode(), since posting a new record can change the number delivered.
    const int n = d->delivered();
    moveCursor(n > 0 ? 0 : -1);
    d->bof = true;
    d->eof = n == 0;
}

void Dataset::next()
{
    requireActive();
    checkBrowseMode();
    const int n = d->delivered();
    // Stepping onto the last record does not set eof; only the attempt to go beyond it does. With
    // 3 records, the calls from row 0 give rows 1 and 2, then eof with the cursor still on 2, so a
    // loop that runs until eof() handles the last record too.
    if (d->cursor + 1 < n) {
        moveCursor(d->cursor + 1);
        d->bof = d->eof = false;
    } else {
        d->eof = true;
        d->bof = n == 0;
    }
}

void Dataset::prior()
{
    requireActive();
    checkBrowseMode();
    const int n = d->delivered();
    // The mirror of next(): bof is set by trying to move before the first record, and the cursor
    // stays where it is.
    if (d->cursor > 0) {
        moveCursor(d->cursor - 1);
        d->bof = d->eof = false;
    } else {
        d->bof = true;
        d->eof = n == 0;
    }
}

void Dataset::last()
{
    requireActive();
    checkBrowseMode();
    const int n = d->delivered();
    // For an empty set n - 1 is -1, the value that stands for no record.
    moveCursor(n - 1);
    d->eof = true;
    d->bof = n == 0;
}

bool Dataset::eof() const
{
    // A closed dataset is at its end and its beginning at once, so a loop over it does not start.
    return !d->active || d->eof;
}

bool Dataset::bof() const
{
    return !d->active || d->bof;
}

bool Dataset::isEmpty() const
{
    return !d->active || d->delivered() == 0;
}

quint64 Dataset::revision() const
{
    return d->revision;
}

int Dataset::recordCount() const
{
    return d->active ? d->delivered() : 0;
}

int Dataset::recNo() const
{
    // Record numbers start at 1, and a record being inserted has none yet.
    if (!d->active || d->state == State::Insert || d->cursor < 0)
        return -1;
    return d->cursor + 1;
}

void Dataset::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    const int n = d->delivered();
    if (n == 0)
        return;
    // Numbers out of range are pulled to the nearest record: of 10 records, 0 gives the first and
    // 25 the last. An empty set has returned already, because qBound needs a lower bound no
    // greater than the upper one.
    moveCursor(qBound(1, recNo, n) - 1);
    d->bof = d->eof = false;
}

int Dataset::currentRow() const
{
    if (!d->active || d->state == State::Insert)
        return -1;
    return d->cursor;
}

// Columns

int Dataset::fieldCount() const
{
    // The columns of the last open stay known after close(), so this may be above zero for a
    // closed dataset.
    return d->columns;
}

QString Dataset::fieldName(int index) const
{
    return index >= 0 && index < d->columns ? d->names[index] : QString();
}

Dataset::FieldType Dataset::fieldType(int index) const
{
    return index >= 0 && index < d->columns ? d->types[index] : FieldType::Text;
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < d->columns; ++i)
        if (StatementText::sameName(d->names[i], name))
            return i;
    // Answers -1 for an unknown name; requireField() is the variant that throws.
    return -1;
}

int Dataset::requireField(const QString &name) const
{
    requireActive();
    const int i = fieldIndex(name);
    if (i < 0)
        throw AppError(QStringLiteral("Поле %1 не найдено.").arg(quoted(name)));
    return i;
}

int Dataset::requireFieldIndex(int index) const
{
    requireActive();
    if (index < 0 || index >= d->columns)
        throw AppError(QStringLiteral("Поля с номером %1 нет: в наборе данных %2 полей.").arg(index).arg(d->columns));
    return index;
}

// Current record

QVariant Dataset::fieldValue(int index) const
{
    requireFieldIndex(index);
    // While a record is being added or edited, the entered values are returned and not the stored
    // ones.
    if (d->state == State::Insert || d->state == State::Edit)
        return d->pending[size_t(index)];
    if (d->cursor < 0)
        return {};
    return d->valueOf(d->rowOf(d->cursor), index);
}

QVariant Dataset::fieldValue(const QString &name) const
{
    return fieldValue(requireField(name));
}

QString Dataset::fieldText(int index) const
{
    // Both arguments check the index, because C++ does not fix which of them is evaluated first.
    return ShownText::of(fieldValue(index), d->types[requireFieldIndex(index)]);
}

QString Dataset::fieldText(const QString &name) const
{
    return fieldText(requireField(name));
}

// NULL counts as 0, so use fieldIsNull() where the difference matters. A date becomes a day
// number, for example 01.01.1900 gives 2, and a text is parsed as a number.
double Dataset::fieldFloat(const QString &name) const
{
    const QVariant v = fieldValue(name);
    if (!v.isValid())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QDate) // days since 30.12.1899, as date-times count
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    if (v.typeId() == QMetaType::QString)
        return NumberText::parseFloat(v.toString());
    throw AppError(QStringLiteral("Значение поля %1 не является числом.").arg(quoted(name)));
}

bool Dataset::fieldIsNull(const QString &name) const
{
    return !fieldValue(name).isValid();
}

// Any delivered record

QVariant Dataset::value(int row, int column) const
{
    // Made for views: a position out of range gives an invalid value and no exception. The stored
    // record is returned even while it is being edited, so entered values do not show here before
    // post().
    if (!d->active || row < 0 || row >= d->delivered() || column < 0 || column >= d->columns)
        return {};
    return d->valueOf(d->rowOf(row), column);
}

QString Dataset::text(int row, int column) const
{
    if (column < 0 || column >= d->columns)
        return {};
    return ShownText::of(value(row, column), d->types[column]);
}

// Returns a delivered row, or -1 when nothing matches, and a negative fromRow starts at 0. The
// cells are compared directly, so deferred blobs are not fetched during a search. With view = {2,
// 5, 7}, a match in snapshot row 5 is reported as 1.
int Dataset::findText(int column, const QString &text, int fromRow) const
{
    if (!d->active || column < 0 || column >= d->columns)
        return -1;
    const int count = d->delivered();
    const ShownText::Matcher matcher(text, d->types[column]);
    const std::vector<QVariant> &cells = d->rows->cells[size_t(column)];
    if (!d->viewActive) {
        for (int row = std::max(fromRow, 0); row < count; ++row)
            if (matcher.matches(cells[size_t(row)]))
                return row;
        return -1;
    }
    for (int row = std::max(fromRow, 0); row < count; ++row)
        if (matcher.matches(cells[size_t(d->view[size_t(row)])]))
            return row;
    return -1;
}

qint64 Dataset::rowId(int row) const
{
    // Records of a query that is not an editable table carry no identity, so -1 is returned for
    // them too.
    if (!d->active || row < 0 || row >= d->delivered() || d->table.isEmpty())
        return -1;
    return d->rowIdOf(d->rowOf(row));
}

QString Dataset::displayText(const QVariant &value, FieldType type)
{
    return ShownText::of(value, type);
}

// Editing

Dataset::State Dataset::state() const
{
    return d->state;
}

void Dataset::setState(State state)
{
    if (d->state == state)
        return;
    d->state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::requireEditable() const
{
    requireActive();
    // open() leaves the table name empty for a query it cannot write back, and that is the mark
    // tested here.
    if (d->table.isEmpty())
        throw AppError(QStringLiteral("Записи этого запроса нельзя изменять: он только читает данные."));
}

void Dataset::requireEditing() const
{
    requireActive();
    if (d->state != State::Insert && d->state != State::Edit)
        throw AppError(QStringLiteral("Запись не открыта для изменения: сначала начните добавление или правку."));
}

// Starts an empty record without touching the cursor or the database. Columns never set are left
// out of the INSERT, so the database fills in their defaults. Views are told that there is no
// current record.
void Dataset::insert()
{
    requireEditable();
    checkBrowseMode();
    d->pending.assign(size_t(d->columns), QVariant());
    d->pendingSet.assign(size_t(d->columns), 0);
    setState(State::Insert);
    Q_EMIT currentChanged(-1);
}

void Dataset::edit()
{
    requireEditable();
    // A record already open is left alone, so a second call does not throw away what was entered.
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    if (d->cursor < 0)
        throw AppError(QStringLiteral("Нет текущей записи: изменять нечего."));
    const int row = d->rowOf(d->cursor);
    d->pending.clear();
    // Deferred blobs are fetched at this point, so the pending row holds real bytes and not
    // lengths.
    for (int c = 0; c < d->columns; ++c)
        d->pending.push_back(d->valueOf(row, c));
    d->pendingSet.assign(size_t(d->columns), 0);
    setState(State::Edit);
}

// Empty text means NULL for numbers and dates, but stays an empty text or empty bytes for the
// other two types. Text that does not fit its column throws, and the dataset is left unchanged.
QVariant Dataset::convertText(const QString &name, const QString &text) const
{
    const int i = requireField(name);
    switch (d->types[i]) {
    case FieldType::Integer:
        if (text.isEmpty())
            return {};
        return QVariant(qlonglong(NumberText::parseInt(text)));
    case FieldType::Float:
        if (text.isEmpty())
            return {};
        // An exact column takes the typed amount directly; going through a double could alter its
        // last digits.
        if (d->exact[size_t(i)]) // an amount in tenge to the hundredth, exactly as typed
            return QVariant::fromValue(ExactAmount::fromMoney(Money::parse(text)));
        return QVariant(NumberText::parseFloat(text));
    case FieldType::Date: {
        if (text.isEmpty())
            return {};
        const auto date = DateText::parseDisplay(text);
        if (!date)
            throw notADate(text);
        return QVariant(*date);
    }
    case FieldType::Blob:
        return QVariant(text.toUtf8());
    case FieldType::Text:
        break;
    }
    return QVariant(text);
}

void Dataset::setFieldText(const QString &name, const QString &text)
{
    requireEditing();
    const int i = requireField(name);
    setPending(i, convertText(name, text)); // converts, or throws before anything changes
}

void Dataset::setPending(int column, QVariant value)
{
    // A cell kept in its legacy 8-bit bytes, set to the very text it shows
    // (a dialog writes back every field), stays as stored: only a change the
    // user made is written, as UTF-8.
    if (d->state == State::Edit && d->cursor >= 0) {
        const int row = d->rowOf(d->cursor);
        if (d->rows->bytesOf(row, column) && value == d->cell(row, column)) {
            d->pending[size_t(column)] = d->cell(row, column);
            // Also undoes an earlier change: a field set to another text and then back to the one
            // shown is no longer written.
            d->pendingSet[size_t(column)] = 0;
            return;
        }
    }
    d->pending[size_t(column)] = std::move(value);
    d->pendingSet[size_t(column)] = 1;
}

// Brings a value to the type its column keeps in memory, so that later comparisons meet the
// expected type. Strings take the same path as typed text; a value without a rule of its own is
// kept as given.
void Dataset::setFieldValue(const QString &name, const QVariant &value)
{
    requireEditing();
    const int i = requireField(name);
    QVariant v;
    if (value.isValid() && !value.isNull()) {
        const FieldType t = d->types[i];
        if (value.typeId() == QMetaType::QString) {
            v = convertText(name, value.toString());
        } else if (t == FieldType::Float && d->exact[size_t(i)] &&
                   value.metaType() == QMetaType::fromType<ExactAmount>()) {
            v = value;
        } else if (t == FieldType::Float && d->exact[size_t(i)] && isNumber(value)) {
            // A double is formatted and parsed as money, so an exact column receives a decimal
            // amount and not the binary approximation.
            v = QVariant::fromValue(ExactAmount::fromMoney(Money::parse(NumberText::formatFloat(value.toDouble()))));
        } else if (t == FieldType::Float && isNumber(value)) {
            v = QVariant(value.toDouble());
        } else if (t == FieldType::Integer && isNumber(value)) {
            v = QVariant(value.toLongLong());
        } else if (t == FieldType::Date && value.canConvert<QDate>() && value.toDate().isValid()) {
            v = QVariant(value.toDate());
        } else {
            v = value;
        }
    }
    // An invalid or null argument arrives here as an invalid value, which writes NULL.
    setPending(i, std::move(v));
}

void Dataset::clearField(const QString &name)
{
    requireEditing();
    const int i = requireField(name);
    d->pending[size_t(i)] = QVariant();
    // Marked as set so that NULL is written explicitly; in an insert, an unmarked column would
    // take the database default instead.
    d->pendingSet[size_t(i)] = 1;
}

void Dataset::loadFromFile(const QString &name, const QString &path)
{
    requireEditing();
    const int i = requireField(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(quoted(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() has no way to report a failure itself, so the file's error state is checked before
    // the bytes are used. Until then the field keeps its former value.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(quoted(path), file.errorString()));
    // An empty file becomes an empty, non-null array, so it stays distinct from a field that has
    // no value.
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    d->pending[size_t(i)] = QVariant(bytes);
    d->pendingSet[size_t(i)] = 1;
}

// Counts fields that were set, not fields that differ: writing the same number again makes the
// record modified.
bool Dataset::isModified() const
{
    for (char set : d->pendingSet)
        if (set)
            return true;
    return false;
}

// Reads one record of the table by rowid into a row of cells.
std::vector<QVariant> Dataset::readRecord(qint64 rowId, QHash<int, QByteArray> *stored)
{
    Statement st(*d->connection, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                     .arg(d->identity, d->selectList, StatementText::quoteIdentifier(d->table)));
    st.bind(1, QVariant(rowId));
    // No row means the record was deleted since its identity became known.
    if (!st.step())
        throw AppError(kConflict);
    // The identity in front is not among the visible columns, hence the minus one.
    if (st.columnCount() - 1 != d->columns)
        throw AppError(
            QStringLiteral("Структура таблицы %1 изменилась. Откройте данные заново.").arg(quoted(d->table)));
    return SnapshotReader::readRow(st, 1, d->types, stored);
}

// "AND "c" IS ?" for every column: the row must still hold what was read.
QString Dataset::sameAsReadCondition(int row) const
{
    // A plain '=' is never true for NULL in SQL, so the engine's own NULL-aware comparison is
    // used. For a name and an unread picture the condition reads: identity = ?, name compared with
    // ?, length(picture) = ?.
    const QString same = u' ' + d->connection->sameValue() + QStringLiteral(" ?");
    QString where = QStringLiteral(" WHERE %1 = ?").arg(d->identity);
    for (int c = 0; c < d->columns; ++c) {
        // Bytes never read are held to what was read of them: their length.
        if (d->isDeferred(c) && Private::isMarker(d->cell(row, c)))
            where +=
                QStringLiteral(" AND length(") + StatementText::quoteIdentifier(d->names[c]) + QStringLiteral(") = ?");
        else
            where += QStringLiteral(" AND ") + StatementText::quoteIdentifier(d->names[c]) + same;
    }
    return where;
}

// Binds in exactly the order sameAsReadCondition() writes its marks: the identity, then one value
// per column. An UPDATE that sets two columns uses marks 1 and 2 for them, so first is 3 and the
// columns start at 4; a DELETE starts at 1.
void Dataset::bindAsRead(Statement &st, int first, int row) const
{
    st.bind(first, QVariant(d->rowIdOf(row)));
    int index = first + 1;
    for (int c = 0; c < d->columns; ++c) {
        // Legacy text is compared by its stored bytes, because the decoded text would not equal
        // what the database holds.
        if (const QByteArray *bytes = d->rows->bytesOf(row, c))
            st.bindText(index++, *bytes);
        else
            st.bind(index++, d->cell(row, c));
    }
}

// Writes the pending record in one transaction, rereads it there and, after the commit, updates
// the snapshot and the views. On failure the transaction is rolled back and the pending record
// stays open, so the caller can try again or cancel.
void Dataset::post()
{
    requireEditing();
    Connection &conn = d->ensureConnection();

    // An edit that set nothing would produce an UPDATE without assignments, so it simply ends.
    if (d->state == State::Edit && !isModified()) {
        cancel();
        return;
    }
    if (d->state == State::Edit && d->cursor < 0)
        throw AppError(QStringLiteral("Нет текущей записи: изменять нечего."));

    std::vector<QVariant> stored;
    QHash<int, QByteArray> storedBytes;
    qint64 newRowId = 0;
    conn.begin();
    try {
        if (d->state == State::Insert) {
            QStringList cols, marks;
            for (int c = 0; c < d->columns; ++c) {
                if (d->pendingSet[size_t(c)]) {
                    cols << StatementText::quoteIdentifier(d->names[c]);
                    marks << QStringLiteral("?");
                }
            }
            // An insert with no field set has no column list to write, so the record is made from
            // the table's defaults.
            const QString sql =
                cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(StatementText::quoteIdentifier(d->table))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(StatementText::quoteIdentifier(d->table), cols.join(u','), marks.join(u','));
            TableInfo info;
            info.name = d->table;
            info.identity = d->identity;
            const QString returning = conn.returningIdentity(info);
            Statement st(conn, sql + returning);
            int i = 1;
            for (int c = 0; c < d->columns; ++c)
                if (d->pendingSet[size_t(c)])
                    st.bind(i++, d->pending[size_t(c)]);
            // An engine without a returning clause is asked for the new identity after the step;
            // the other delivers it as the first column of the statement's own row.
            if (returning.isEmpty()) {
                st.step();
                newRowId = conn.lastInsertRowId();
            } else {
                if (!st.step())
                    throw AppError(kConflict);
                newRowId = st.columnInt64(0);
                while (st.step()) {
                }
            }
            // Reread within the transaction, so that defaults and any conversion made by the
            // database show up in memory as stored.
            stored = readRecord(newRowId, &storedBytes);
        } else {
            const int row = d->rowOf(d->cursor);
            QStringList sets;
            for (int c = 0; c < d->columns; ++c)
                if (d->pendingSet[size_t(c)])
                    sets << StatementText::quoteIdentifier(d->names[c]) + QStringLiteral(" = ?");
            Statement st(
                conn,
                QStringLiteral("UPDATE %1 SET %2").arg(StatementText::quoteIdentifier(d->table), sets.join(u',')) +
                    sameAsReadCondition(row));
            int i = 1;
            for (int c = 0; c < d->columns; ++c)
                if (d->pendingSet[size_t(c)])
                    st.bind(i++, d->pending[size_t(c)]);
            bindAsRead(st, i, row);
            st.step();
            // No changed row means the condition failed: the record was deleted, or one of its
            // columns no longer holds what was read.
            if (conn.changes() == 0)
                throw AppError(kConflict);
            stored = readRecord(d->rowIdOf(row), &storedBytes);
        }
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }

    if (d->state == State::Insert) {
        // The new record goes to the end, so the old row count is its snapshot row.
        const int row = d->rowCount();
        Snapshot &rows = d->ownRows();
        rows.rowIds.push_back(newRowId);
        for (int c = 0; c < d->columns; ++c)
            rows.cells[size_t(c)].push_back(std::move(stored[size_t(c)]));
        for (auto it = storedBytes.cbegin(); it != storedBytes.cend(); ++it)
            rows.storedBytes.insert({newRowId, it.key()}, it.value());
        int deliveredRow = row;
        if (d->viewActive) {
            bool match = false;
            // The record is already committed, so a filter error here must not look like a failed
            // write; the record just counts as not matching.
            try {
                match = rowMatchesFilter(row);
            } catch (const AppError &) {
            }
            if (match) {
                d->view.push_back(row);
                deliveredRow = int(d->view.size()) - 1;
            } else {
                // A new record the filter hides cannot become current. The cursor returns to where
                // it was, or to the first delivered record, or to none.
                deliveredRow = d->cursor >= 0 ? d->cursor : (d->view.empty() ? -1 : 0);
            }
        }
        d->pending.clear();
        d->pendingSet.clear();
        d->cursor = deliveredRow;
        d->bof = d->eof = false;
        setState(State::Browse);
        Q_EMIT rowsReset();
        Q_EMIT currentChanged(d->cursor);
    } else {
        const int row = d->rowOf(d->cursor);
        Snapshot &rows = d->ownRows();
        const qint64 rowId = rows.rowIds[size_t(row)];
        // The edited record keeps its place in the view even if it no longer meets the filter;
        // that is decided anew at the next refilter or open.
        for (int c = 0; c < d->columns; ++c) {
            rows.cell(row, c) = std::move(stored[size_t(c)]);
            rows.storedBytes.remove({rowId, c});
        }
        for (auto it = storedBytes.cbegin(); it != storedBytes.cend(); ++it)
            rows.storedBytes.insert({rowId, it.key()}, it.value());
        d->pending.clear();
        d->pendingSet.clear();
        setState(State::Browse);
        Q_EMIT rowChanged(d->cursor);
    }
}

// For callers that keep the input themselves: the pending record is dropped on failure and the
// error still reaches them.
void Dataset::postOrCancel()
{
    try {
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

void Dataset::cancel()
{
    if (d->state != State::Insert && d->state != State::Edit)
        return;
    const bool wasInsert = d->state == State::Insert;
    d->pending.clear();
    d->pendingSet.clear();
    setState(State::Browse);
    // During an insert the views were told there was no current record, so they are sent back to
    // the one under the cursor.
    if (wasInsert)
        Q_EMIT currentChanged(d->cursor);
}

// Deletes the current record in the database first and takes it out of memory after the commit, so
// a conflict or failure leaves the rows shown as they were. An edit in progress is dropped.
void Dataset::remove()
{
    requireEditable();
    if (d->state == State::Insert) { // deleting a record not yet written drops it
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    if (d->cursor < 0)
        throw AppError(QStringLiteral("Нет текущей записи: удалять нечего."));
    Connection &conn = d->ensureConnection();
    const int row = d->rowOf(d->cursor);
    conn.begin();
    try {
        Statement st(conn, QStringLiteral("DELETE FROM ") + StatementText::quoteIdentifier(d->table) +
                               sameAsReadCondition(row));
        bindAsRead(st, 1, row);
        st.step();
        if (conn.changes() == 0)
            throw AppError(kConflict);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }

    Snapshot &rows = d->ownRows();
    // Done while rowIds still holds the record, since its identity is the key of the stored bytes.
    for (int c = 0; c < d->columns; ++c)
        rows.storedBytes.remove({rows.rowIds[size_t(row)], c});
    rows.rowIds.erase(rows.rowIds.begin() + row);
    for (auto &column : rows.cells)
        column.erase(column.begin() + row);
    if (d->viewActive) {
        // The view loses its entry and the numbers behind the removed row move down by one.
        // Deleting at cursor 1 of {2, 5, 7} removes snapshot row 5 and leaves {2, 6}.
        d->view.erase(d->view.begin() + d->cursor);
        for (int &r : d->view)
            if (r > row)
                --r;
    }
    const int n = d->delivered();
    // Keeping the number puts the cursor on the record that followed; after deleting the last one
    // it steps back to the new last.
    d->cursor = n == 0 ? -1 : qMin(d->cursor, n - 1);
    d->bof = d->eof = n == 0;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(d->cursor);
}

qint64 Dataset::currentRowId() const
{
    if (!d->active || d->state == State::Insert || d->cursor < 0 || d->table.isEmpty())
        return -1;
    return d->rowIdOf(d->rowOf(d->cursor));
}

bool Dataset::locateRowId(qint64 rowId)
{
    requireActive();
    const int n = d->delivered();
    for (int i = 0; i < n; ++i) {
        if (d->rowIdOf(d->rowOf(i)) == rowId) {
            // An open record is posted only when the target exists, so a failed search leaves it
            // alone. Posting an insert appends, so the position found stays valid.
            checkBrowseMode();
            moveCursor(i);
            d->bof = d->eof = false;
            return true;
        }
    }
    return false;
}

// Filter

struct Dataset::FilterValue
{
    int column = -1;
    FieldType type = FieldType::Text;
    QString text;
    double number = 0;
    QDate date;
};

// Converts the literal once to the column's type, so matches() can compare typed values row by
// row. An unknown column, an unreadable literal or a blob column throws.
Dataset::FilterValue Dataset::compileFilter() const
{
    const auto term = FilterText::parse(d->filterText);
    if (!term)
        throw AppError(
            QStringLiteral("Неверное условие отбора %1: ожидается Поле = 'значение'.").arg(quoted(d->filterText)));
    FilterValue f;
    f.column = fieldIndex(term->column);
    if (f.column < 0)
        throw AppError(QStringLiteral("Поле %1 не найдено.").arg(quoted(term->column)));
    f.type = d->types[f.column];
    switch (f.type) {
    case FieldType::Integer:
        f.number = NumberText::parseInt(term->literal);
        break;
    case FieldType::Float:
        f.number = NumberText::parseFloat(term->literal);
        break;
    case FieldType::Date: {
        const auto date = DateText::parseDisplay(term->literal);
        if (!date)
            throw notADate(term->literal);
        f.date = *date;
        break;
    }
    case FieldType::Blob:
        throw AppError(QStringLiteral("По полю %1 отбирать нельзя.").arg(quoted(term->column)));
    case FieldType::Text:
        f.text = term->literal;
        break;
    }
    return f;
}

bool Dataset::matches(const FilterValue &f, int row) const
{
    const QVariant &v = d->cell(row, f.column);
    // NULL matches no filter, not even one with an empty literal.
    if (!v.isValid())
        return false;
    switch (f.type) {
    case FieldType::Text:
        return v.typeId() == QMetaType::QString ? v.toString() == f.text : displayText(v, f.type) == f.text;
    case FieldType::Integer:
    case FieldType::Float: {
        if (isNumber(v))
            return v.toDouble() == f.number;
        double x = 0;
        // A numeric column can still hold text; it matches if it parses to the number sought.
        return v.typeId() == QMetaType::QString && NumberText::tryParseFloat(v.toString(), &x) && x == f.number;
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate() == f.date;
        const auto date = DateText::parseStored(v.toString());
        return date && *date == f.date;
    }
    case FieldType::Blob:
        break;
    }
    return false;
}

bool Dataset::rowMatchesFilter(int row) const
{
    // Compiles the filter anew on each call, which suits a single record; applyFilterView()
    // compiles it once for the whole set.
    return matches(compileFilter(), row);
}

// The rows just read become what is shown: the filter over them, the cursor
// on the first, the views told. A filter that no longer holds is reported
// after that, so the views never show stale rows.
void Dataset::showReadRows()
{
    std::optional<AppError> filterError;
    try {
        applyFilterView();
    } catch (const AppError &e) {
        filterError = e;
    }
    // The cursor is set directly, so that currentChanged comes once, after the views have heard
    // that the rows were reset.
    d->cursor = d->delivered() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->delivered() == 0;
    Q_EMIT stateChanged(d->state);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(d->cursor);
    if (filterError)
        throw *filterError;
}

void Dataset::applyFilterView()
{
    d->viewActive = false;
    d->view.clear();
    if (!d->filtered || d->filterText.trimmed().isEmpty())
        return;
    FilterValue f;
    try {
        f = compileFilter();
    } catch (...) {
        d->filtered = false; // a filter that cannot apply delivers everything
        throw;
    }
    // Collected in a local list and put in force when complete, so that viewActive never stands
    // for a half-built view.
    std::vector<int> view;
    for (int r = 0, n = d->rowCount(); r < n; ++r)
        if (matches(f, r))
            view.push_back(r);
    d->view = std::move(view);
    d->viewActive = true;
}

// Posts or drops an open record, then rebuilds the view and returns to the first record. On a
// closed dataset it does nothing, and the filter takes effect at the next open(). An error is
// thrown last, when the views already show all the records.
void Dataset::refilter()
{
    if (!d->active)
        return;
    checkBrowseMode();
    std::optional<AppError> error;
    try {
        applyFilterView();
    } catch (const AppError &e) {
        error = e;
    }
    d->cursor = d->delivered() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->delivered() == 0;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(d->cursor);
    if (error)
        throw *error;
}

void Dataset::setFilter(const QString &expression)
{
    // The text is kept even while filtering is off and is not checked until it is applied.
    d->filterText = expression;
    if (d->filtered)
        refilter();
}

QString Dataset::filter() const
{
    return d->filterText;
}

void Dataset::setFiltered(bool on)
{
    if (d->filtered == on)
        return;
    // Set before refilter(), which reads it. If the filter cannot be applied, applyFilterView()
    // turns it off again, so filtered() then answers false.
    d->filtered = on;
    refilter();
}

bool Dataset::filtered() const
{
    return d->filtered;
}

QString Dataset::quoteLiteral(const QString &value)
{
    return FilterText::quoteLiteral(value);
}
