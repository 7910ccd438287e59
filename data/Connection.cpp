#include "data/Connection.h"

#include "data/AppError.h"
#include "data/DateText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
}

bool hasWritePermission(const QFileInfo &info)
{
    // Permission bits rather than access(): the file is meant read-only even
    // for an account that could override them.
    const auto p = info.permissions();
    const bool anyWrite = p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    return anyWrite && info.isWritable();
}

} // namespace

QString Connection::dataSource(const QString &connectionText)
{
    const auto parts = connectionText.split(u';');
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        if (part.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\''))
            && value.endsWith(value.front()))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            return value;
    }
    throw AppError(QStringLiteral("В строке подключения не указан файл базы данных (Data Source)."));
}

Connection::Connection(const QString &connectionText)
    : m_file(dataSource(connectionText))
{
    const QFileInfo info(QDir::current(), m_file);
    if (!info.exists())
        throw AppError(QStringLiteral("Файл базы данных %1 не найден в папке «%2».")
                           .arg(quoted(m_file), QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        throw AppError(QStringLiteral("%1 — папка, а не файл базы данных.").arg(quoted(m_file)));

    QFile probe(info.absoluteFilePath());
    if (!probe.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось открыть файл базы данных %1: %2.")
                           .arg(quoted(m_file), probe.errorString()));
    const QByteArray header = probe.read(100);
    probe.close();
    const QByteArray jetTag = header.mid(4, 15);
    if (jetTag == "Standard Jet DB" || jetTag == "Standard ACE DB")
        throw AppError(QStringLiteral("Файл %1 — база данных Microsoft Access. Программа работает с базами "
                                      "в своём формате: преобразуйте файл в формат программы.")
                           .arg(quoted(m_file)));
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw AppError(QStringLiteral("Файл %1 не является базой данных программы.").arg(quoted(m_file)));

    m_readOnly = !hasWritePermission(info);
    // Relative name as given: the engine resolves it against the working directory.
    // The engine takes file names in UTF-8 on every platform.
    // One connection is used by one thread only, so the engine need not lock per call.
    const int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(m_file.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = rc;
        sqlite3_close(m_db);
        m_db = nullptr;
        fail(code);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        // A rollback journal and full syncs: a crash or power cut never loses a commit.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        if (!m_readOnly)
            exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Reading the schema here makes a damaged file fail now, not at the first query.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Connection::~Connection()
{
    if (m_db) {
        if (inTransaction())
            rollback();
        sqlite3_close_v2(m_db);
    }
}

void Connection::exec(const QString &sql)
{
    Statement st(*this, sql);
    while (st.step()) {
    }
}

void Connection::begin()
{
    requireWritable();
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

qint64 Connection::dataVersion()
{
    Statement st(*this, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.columnInt64(0) : 0;
}

void Connection::requireWritable() const
{
    if (m_readOnly)
        fail(SQLITE_READONLY);
}

void Connection::fail(int rc) const
{
    const QString f = quoted(m_file);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw AppError(QStringLiteral("База данных %1 занята другой программой. Повторите попытку позже.").arg(f));
    case SQLITE_READONLY:
        throw AppError(QStringLiteral("Файл базы данных %1 доступен только для чтения: изменения не сохранены.")
                           .arg(f));
    case SQLITE_NOTADB:
        throw AppError(QStringLiteral("Файл %1 не является базой данных программы.").arg(f));
    case SQLITE_CORRUPT:
        throw AppError(QStringLiteral("Файл базы данных %1 повреждён.").arg(f));
    case SQLITE_FULL:
        throw AppError(QStringLiteral("Недостаточно места на диске для файла базы данных %1: изменения не сохранены.")
                           .arg(f));
    case SQLITE_CANTOPEN:
        throw AppError(QStringLiteral("Не удалось открыть файл базы данных %1.").arg(f));
    case SQLITE_IOERR:
        throw AppError(QStringLiteral("Ошибка чтения или записи файла базы данных %1.").arg(f));
    default:
        break;
    }
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw AppError(QStringLiteral("Ошибка базы данных %1: %2").arg(f, detail));
}

// Statement

Statement::Statement(Connection &connection, const QString &sql) : m_connection(connection)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        connection.fail(rc);
    if (!m_stmt) // only blanks or comments
        throw AppError(QStringLiteral("Текст запроса пуст."));
    // One statement per text: anything after it would silently not run.
    for (; tail && *tail; ++tail) {
        if (*tail != ' ' && *tail != ';' && *tail != '\n' && *tail != '\r' && *tail != '\t') {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw AppError(QStringLiteral("Текст запроса содержит больше одного оператора."));
        }
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int index) const
{
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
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
        m_connection.fail(rc);
}

void Statement::bindText(int index, QByteArrayView bytes)
{
    const int rc = sqlite3_bind_text64(m_stmt, index, bytes.isEmpty() ? "" : bytes.data(),
                                       sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_connection.fail(rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_connection.fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::columnDeclType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

Statement::Kind Statement::columnKind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Float;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

const char *Statement::columnUtf8(int column, int *bytes) const
{
    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    *bytes = sqlite3_column_bytes(m_stmt, column);
    return p;
}

QByteArray Statement::columnBlob(int column) const
{
    const void *p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    // An empty blob is an empty value, not a null one.
    return n > 0 ? QByteArray(static_cast<const char *>(p), n) : QByteArray("", 0);
}

QVariant Statement::columnValue(int column) const
{
    switch (columnKind(column)) {
    case Kind::Integer:
        return QVariant(columnInt64(column));
    case Kind::Float:
        return QVariant(columnDouble(column));
    case Kind::Text: {
        int n = 0;
        const char *p = columnUtf8(column, &n);
        return QVariant(QString::fromUtf8(p, n));
    }
    case Kind::Blob:
        return QVariant(columnBlob(column));
    case Kind::Null:
        break;
    }
    return {};
}
