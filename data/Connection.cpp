/*
 * Chooses the database engine behind a Connection and forwards the calls to it, so that callers
 * work alike with a local SQLite file and a PostgreSQL server. Statement wraps a statement
 * prepared by that same engine and turns its cells into QVariants.
 */
#include "data/Connection.h"

#include "data/AppError.h"
#include "data/Money.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "data/SqliteEngine.h"

// Takes the first part with a non-empty value. For example, 'Mode=Read; data source = "shop.db"'
// splits in two; the second key matches after trimming and without regard to case, and the quotes
// are removed, giving shop.db.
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
        // The size test keeps a value that is one lone quote character from being taken for a
        // quoted pair.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value.front()))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            return value;
    }
    throw AppError(QStringLiteral("В строке подключения не указан файл базы данных (Data Source)."));
}

Connection::Connection(const QString &connectionText)
{
    // The file name is worked out even when a server is configured, so a connection text without a
    // Data Source is refused in both cases.
    const QString file = dataSource(connectionText);
    const QString server = ServerSettings::connectionString();
    if (server.isEmpty()) {
        m_engine = std::make_unique<SqliteEngine>(file);
    } else {
        m_engine = std::make_unique<PgEngine>(server);
        m_server = true;
    }
}

// m_engine is declared before m_server, so it already owns the engine when the cast looks at it.
Connection::Connection(std::unique_ptr<Engine> engine)
    : m_engine(std::move(engine)), m_server(dynamic_cast<PgEngine *>(m_engine.get()) != nullptr)
{
}

Connection::~Connection() = default;

void Connection::exec(const QString &sql)
{
    m_engine->exec(sql);
}

void Connection::begin()
{
    m_engine->begin();
}

void Connection::commit()
{
    m_engine->commit();
}

void Connection::rollback() noexcept
{
    m_engine->rollback();
}

bool Connection::inTransaction() const
{
    return m_engine->inTransaction();
}

int Connection::changes() const
{
    return m_engine->changes();
}

TableInfo Connection::table(const QString &name)
{
    return m_engine->table(name);
}

QString Connection::sameValue() const
{
    return m_engine->sameValue();
}

QString Connection::returningIdentity(const TableInfo &table) const
{
    return m_engine->returningIdentity(table);
}

qint64 Connection::lastInsertRowId() const
{
    return m_engine->lastInsertId();
}

void Connection::requireWritable() const
{
    m_engine->requireWritable();
}

// Statement

Statement::Statement(Connection &connection, const QString &sql) : m_st(connection.engine().prepare(sql))
{
}

Statement::~Statement() = default;

QVariant Statement::columnValue(int column) const
{
    switch (columnKind(column)) {
    case Kind::Integer:
        return QVariant(columnInt64(column));
    case Kind::Float:
        return QVariant(columnDouble(column));
    case Kind::Decimal: {
        int n = 0;
        const char *p = columnUtf8(column, &n);
        // An amount that cannot be read exactly is handed on as its stored text, so the value is
        // still shown and not lost.
        if (const auto amount = ExactAmount::fromStored(p, n))
            return QVariant::fromValue(*amount);
        return QVariant(QString::fromUtf8(p, n));
    }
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
    // A NULL cell becomes an invalid QVariant, which is what Dataset tests for with isValid().
    return {};
}
