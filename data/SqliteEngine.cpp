#include "data/SqliteEngine.h"

#include "data/AppError.h"
#include "data/DatabaseFile.h"
#include "data/DateText.h"
#include "data/EngineErrors.h"
#include "data/Money.h"
#include "data/Quote.h"
#include "data/SqliteFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using EngineErrors::Failure;

namespace {

// SQLite keeps retrying a locked file for up to 5000 ms, five seconds, before a call gives up with
// SQLITE_BUSY, which fail() reports as Busy.
constexpr int kBusyTimeoutMs = 5000;

QString quoted(const QString &name)
{
    return Quote::guillemets(name);
}

// Both tests must pass. Mode 0444 has no write bit, so the answer is no whatever isWritable()
// says; mode 0644 owned by another account has one, but isWritable() refuses it.
bool hasWritePermission(const QFileInfo &info)
{
    // Permission bits rather than access(): the file is meant read-only even
    // for an account that could override them.
    const auto p = info.permissions();
    const bool anyWrite = p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    return anyWrite && info.isWritable();
}

class SqliteStatement final : public EngineStatement
{
public:
    SqliteStatement(SqliteEngine &engine, const QString &sql) : m_engine(engine)
    {
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(engine.handle(), text.constData(), int(text.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            engine.fail(rc);
        if (!m_stmt) // only blanks or comments
            throw AppError(QStringLiteral("Текст запроса пуст."));
        // One statement per text: anything after it would silently not run.
        for (; tail && *tail; ++tail) {
            if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\r' && *tail != '\t') {
                // C++ runs no destructor for an object whose constructor throws, so the statement
                // has to be finalized by hand here.
                sqlite3_finalize(m_stmt);
                m_stmt = nullptr;
                throw AppError(QStringLiteral("Текст запроса содержит больше одного оператора."));
            }
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    QString parameterName(int index) const override
    {
        // SQLite returns the name with its prefix, as in ":id", and null for a plain "?", which
        // becomes an empty string here.
        return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
    }

    // Indexes start at 1. The variant's type picks the storage class: true is bound as the integer
    // 1, a date as its stored text, and types without a case of their own as their string form.
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because the local
    // arrays are gone before step() runs.
    void bind(int index, const QVariant &value) override
    {
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else if (value.metaType() == QMetaType::fromType<ExactAmount>()) {
            // REAL columns: the nearest double, as every amount there is held.
            rc = sqlite3_bind_double(m_stmt, index, value.value<ExactAmount>().toDouble());
        } else {
            switch (value.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // An empty array is bound as a blob of zero length, because binding a null pointer
                // would store NULL instead.
                rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                     : sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                                           sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray t = DateText::toStored(value.toDate()).toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            default: {
                const QByteArray t = value.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, t.isEmpty() ? "" : t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            m_engine.fail(rc);
    }

    void bindText(int index, QByteArrayView bytes) override
    {
        // An empty view may carry a null pointer, which SQLite would bind as NULL; the "" literal
        // keeps it an empty text.
        const int rc = sqlite3_bind_text64(m_stmt, index, bytes.isEmpty() ? "" : bytes.data(),
                                           sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            m_engine.fail(rc);
    }

    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The reset ends the failed run and lets go of its locks. It reports the same failure
        // again, so the connection's message still fits when fail() reads it.
        sqlite3_reset(m_stmt);
        m_engine.fail(rc);
    }

    void reset() override { sqlite3_reset(m_stmt); }
    bool isReadOnly() const override { return sqlite3_stmt_readonly(m_stmt) != 0; }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int column) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }
    QString columnDeclType(int column) const override
    {
        // A result column that is an expression has no declared type: SQLite gives null and the
        // string comes out empty.
        return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
    }

    // The kind belongs to the cell in the current row, not to the column, so it can differ from
    // row to row. Ask for it before reading the value, since a getter that converts the cell
    // leaves its type undefined.
    CellKind columnKind(int column) const override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return CellKind::Integer;
        case SQLITE_FLOAT:
            return CellKind::Float;
        case SQLITE_TEXT:
            return CellKind::Text;
        case SQLITE_BLOB:
            return CellKind::Blob;
        default:
            return CellKind::Null;
        }
    }

    qint64 columnInt64(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double columnDouble(int column) const override { return sqlite3_column_double(m_stmt, column); }
    const char *columnUtf8(int column, int *bytes) const override
    {
        // The text is fetched before the length, because fetching may convert the cell and the
        // length has to be that of the UTF-8 form. The pointer belongs to SQLite and lasts only
        // until the next step, reset, finalize or conversion of this cell.
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        *bytes = sqlite3_column_bytes(m_stmt, column);
        return p;
    }
    QByteArray columnBlob(int column) const override
    {
        const void *p = sqlite3_column_blob(m_stmt, column);
        const int n = sqlite3_column_bytes(m_stmt, column);
        // An empty blob is an empty value, not a null one.
        return n > 0 ? QByteArray(static_cast<const char *>(p), n) : QByteArray("", 0);
    }

private:
    SqliteEngine &m_engine;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

SqliteEngine::SqliteEngine(const QString &file) : m_file(file)
{
    const QFileInfo info(QDir::current(), m_file);
    DatabaseFile::require(info.absoluteFilePath(), m_file);

    QFile probe(info.absoluteFilePath());
    if (!probe.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Не удалось открыть файл базы данных %1: %2.").arg(quoted(m_file), probe.errorString()));
    const QByteArray header = probe.read(100);
    probe.close();
    // Access files carry their 15-character tag after four leading bytes. It is looked for first
    // so that such a file gets its own advice rather than the general refusal below.
    const QByteArray jetTag = header.mid(4, 15);
    if (jetTag == "Standard Jet DB" || jetTag == "Standard ACE DB")
        throw AppError(QStringLiteral("Файл %1 — база данных Microsoft Access. Программа работает с базами "
                                      "в своём формате: преобразуйте файл в формат программы (при запуске программы "
                                      "или командой «sdobnica-db import-access»).")
                           .arg(quoted(m_file)));
    // The explicit length 16 takes in the closing zero byte of the signature. A file of zero bytes
    // fails here too, although SQLite itself would open it as an empty database.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw AppError(QStringLiteral("Файл %1 не является базой данных программы.").arg(quoted(m_file)));

    m_readOnly = !hasWritePermission(info);
    // Relative name as given: the engine resolves it against the working directory.
    // One connection is used by one thread only, so the engine need not lock per call.
    const int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const SqliteFile::Opened opened = SqliteFile::open(m_file, flags);
    if (!opened.db)
        fail(opened.rc);
    m_db = opened.db;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        // A rollback journal and full syncs: a crash or power cut never loses a commit.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        if (!m_readOnly)
            exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Reading the schema here makes a damaged file fail now, not at the first query.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here. The statements made by exec() are already finalized by then, which sqlite3_close
        // needs to succeed.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteEngine::~SqliteEngine()
{
    if (m_db) {
        // An open transaction is undone first. sqlite3_close_v2 then accepts statements that are
        // still alive and frees the connection once the last of them is finalized.
        rollback();
        sqlite3_close_v2(m_db);
    }
}

std::unique_ptr<EngineStatement> SqliteEngine::prepare(const QString &sql)
{
    return std::make_unique<SqliteStatement>(*this, sql);
}

void SqliteEngine::exec(const QString &sql)
{
    SqliteStatement st(*this, sql);
    while (st.step()) {
    }
}

void SqliteEngine::begin()
{
    requireWritable();
    // IMMEDIATE takes the write lock now, so a competing writer shows up as Busy here and not at
    // the first change inside the transaction.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteEngine::commit()
{
    // A COMMIT refused as busy leaves the transaction open, so the caller still has to retry it or
    // call rollback().
    exec(QStringLiteral("COMMIT"));
}

void SqliteEngine::rollback() noexcept
{
    // Autocommit is off only inside a transaction, so a call with nothing to undo does nothing;
    // that covers errors after which SQLite has already rolled back by itself. The result is
    // ignored and exec() avoided because exec() throws and this method is noexcept.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteEngine::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

int SqliteEngine::changes() const
{
    return sqlite3_changes(m_db);
}

// The number changes when another connection commits to the file, not on this connection's own
// commits. Only values read through the same connection can be compared.
qint64 SqliteEngine::dataVersion()
{
    SqliteStatement st(*this, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.columnInt64(0) : 0;
}

qint64 SqliteEngine::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 SqliteEngine::estimatedRows(const QString &table)
{
    // This local hides the quoted() function above and is escaped for SQL: a table a"b becomes
    // "a""b" in the statement.
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    SqliteStatement st(*this, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(quoted));
    return st.step() ? st.columnInt64(0) : 0;
}

TableInfo SqliteEngine::table(const QString &name)
{
    // The engine matches names ignoring ASCII case only, as NOCASE does.
    SqliteStatement st(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                             "AND name = ? COLLATE NOCASE"));
    st.bind(1, name);
    TableInfo info;
    if (!st.step())
        return info;
    int n = 0;
    const char *p = st.columnUtf8(0, &n);
    // The name comes back as the schema spells it: asking for "sotr" finds and returns "Sotr".
    // Without a match the info above is returned with nothing filled in.
    info.name = QString::fromUtf8(p, n);
    info.identity = QStringLiteral("rowid");
    info.columns = QStringLiteral("*");
    return info;
}

void SqliteEngine::requireWritable() const
{
    if (m_readOnly)
        fail(SQLITE_READONLY);
}

void SqliteEngine::fail(int rc) const
{
    EngineErrors::Details details = EngineErrors::parseSqliteText(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                                       : QString::fromUtf8(sqlite3_errstr(rc)));
    Failure failure = Failure::Other;
    // The low byte is the primary code, the rest the detail: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT. The inner switch needs the whole value, which arrives
    // because SqliteFile::open turns extended codes on.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        failure = Failure::Busy;
        break;
    case SQLITE_READONLY:
        failure = Failure::ReadOnly;
        break;
    case SQLITE_NOTADB:
        failure = Failure::NotADatabase;
        break;
    case SQLITE_CORRUPT:
        failure = Failure::Damaged;
        break;
    case SQLITE_FULL:
        failure = Failure::Full;
        break;
    case SQLITE_CANTOPEN:
        failure = Failure::CantOpen;
        break;
    case SQLITE_IOERR:
        failure = Failure::Io;
        break;
    case SQLITE_TOOBIG:
        failure = Failure::TooBig;
        break;
    case SQLITE_MISMATCH:
        failure = Failure::TypeMismatch;
        break;
    case SQLITE_CONSTRAINT:
        switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            failure = Failure::Duplicate;
            break;
        case SQLITE_CONSTRAINT_NOTNULL:
            failure = Failure::Required;
            break;
        case SQLITE_CONSTRAINT_CHECK:
            failure = Failure::Check;
            break;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            failure = Failure::Reference;
            break;
        default:
            failure = Failure::Check;
            break;
        }
        break;
    // SQLite has one code for all these mistakes, so only the start of its English message tells a
    // missing table or column from bad syntax.
    case SQLITE_ERROR:
        if (details.engineText.startsWith(QLatin1String("no such table")))
            failure = Failure::MissingTable;
        else if (details.engineText.startsWith(QLatin1String("no such column")))
            failure = Failure::MissingColumn;
        else
            failure = Failure::BadStatement;
        break;
    default:
        break;
    }
    throw EngineErrors::error(failure, m_file, details);
}
