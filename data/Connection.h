#pragma once

#include "data/AppError.h"
#include "data/Engine.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

// The server stopped answering, or the connection broke, after a change or a
// commit was sent: it may or may not have been done. Only a look at the data
// once the server answers again can tell; the message says so, never
// "nothing was written".
class OutcomeUnknown final : public AppError
{
public:
    using AppError::AppError;
};

// One open database. Narrow on purpose: the dataset needs statements,
// transactions and clear error texts, nothing engine-specific. Behind it
// stands the local file (SQLite) or, when the settings name one, the shared
// server (PostgreSQL, data/ServerSettings.h) holding both tables.
//
// The historical connection texts are kept; only their "Data Source" part is
// used for the local files, resolved against the current working directory.
// A database is never created here: a missing file is an error. A file
// without write permission opens read-only.
class Connection final
{
public:
    // Throws AppError naming the file or the server: missing, not a regular
    // file, an Access file, not a database, server unreachable.
    explicit Connection(const QString &connectionText);
    // An explicit engine (sdobnica-db, tests).
    explicit Connection(std::unique_ptr<Engine> engine);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // "Data Source=<file>" out of "...;Data Source=<file>;..."; throws when absent.
    static QString dataSource(const QString &connectionText);

    // The file name, or the server's description (never its password).
    QString fileName() const { return m_engine->displayName(); }
    bool isServer() const { return m_server; }
    bool isReadOnly() const { return m_engine->isReadOnly(); }

    void exec(const QString &sql);
    // Write transaction: takes the write lock at once (waits up to the busy timeout).
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const;
    int changes() const;
    // Differs from the value the previous call on this connection gave when
    // another connection or program has committed to the database since;
    // equal values mean nothing changed in between. Own commits do not count.
    qint64 dataVersion() { return m_engine->dataVersion(); }

    // The table as stored, its record identity and visible columns; an
    // empty name when there is no such table.
    TableInfo table(const QString &name);
    // SQL for "a equals b, NULL equal to NULL": a <sameValue()> b.
    QString sameValue() const;
    // Appended to an INSERT so that its first step yields the new identity;
    // empty when lastInsertRowId() answers.
    QString returningIdentity(const TableInfo &table) const;
    qint64 lastInsertRowId() const;
    // About how many records the table holds; 0 when unknown.
    qint64 estimatedRows(const QString &table) { return m_engine->estimatedRows(table); }

    // Throws the read-only error unless the database may be written.
    void requireWritable() const;

    Engine &engine() const { return *m_engine; }

private:
    std::unique_ptr<Engine> m_engine;
    bool m_server = false;
};

// A prepared statement on a Connection. Parameters are "?" or ":name".
class Statement final
{
public:
    using Kind = CellKind;

    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int parameterCount() const { return m_st->parameterCount(); }
    QString parameterName(int index) const { return m_st->parameterName(index); } // 1-based, ':name'; empty for '?'
    // Null QVariant binds NULL; QDate binds its stored text; ExactAmount an exact decimal.
    void bind(int index, const QVariant &value) { m_st->bind(index, value); } // 1-based
    // Text exactly as these bytes, which need not be UTF-8 (legacy 8-bit text).
    void bindText(int index, QByteArrayView bytes) { m_st->bindText(index, bytes); }
    // True while a row is available; false when done. Throws on failure.
    bool step() { return m_st->step(); }
    void reset() { m_st->reset(); }

    bool isReadOnly() const { return m_st->isReadOnly(); } // the statement does not change data
    int columnCount() const { return m_st->columnCount(); }
    QString columnName(int column) const { return m_st->columnName(column); }
    QString columnDeclType(int column) const { return m_st->columnDeclType(column); }
    Kind columnKind(int column) const { return m_st->columnKind(column); }
    qint64 columnInt64(int column) const { return m_st->columnInt64(column); }
    double columnDouble(int column) const { return m_st->columnDouble(column); }
    const char *columnUtf8(int column, int *bytes) const { return m_st->columnUtf8(column, bytes); }
    // The column's text as stored: its UTF-8 bytes (empty for NULL), or as text.
    QByteArray columnBytes(int column) const
    {
        int n = 0;
        const char *p = columnUtf8(column, &n);
        return p ? QByteArray(p, n) : QByteArray();
    }
    QString columnText(int column) const { return QString::fromUtf8(columnBytes(column)); }
    QByteArray columnBlob(int column) const { return m_st->columnBlob(column); }
    QVariant columnValue(int column) const;

private:
    std::unique_ptr<EngineStatement> m_st;
};
