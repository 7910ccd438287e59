#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <memory>

// What Connection and Statement need from a database engine. Two stand behind
// them: the local files (SQLite) and the shared server (PostgreSQL). Nothing
// above data/Connection sees which one it talks to.
enum class CellKind { Null, Integer, Float, Decimal, Text, Blob };

class EngineStatement
{
public:
    virtual ~EngineStatement() = default;

    virtual int parameterCount() const = 0;
    virtual QString parameterName(int index) const = 0; // 1-based, ':name'; empty for '?'
    virtual void bind(int index, const QVariant &value) = 0;
    // Text exactly as these bytes, which need not be UTF-8 (legacy 8-bit text).
    virtual void bindText(int index, QByteArrayView bytes) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;

    virtual bool isReadOnly() const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // SQLite's declared-type words: INTEGER, REAL, NUMERIC, TEXT, DATE, BLOB.
    virtual QString columnDeclType(int column) const = 0;
    virtual CellKind columnKind(int column) const = 0;
    virtual qint64 columnInt64(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    // Text, and the exact decimal text of a Decimal cell ("-12.5").
    virtual const char *columnUtf8(int column, int *bytes) const = 0;
    virtual QByteArray columnBlob(int column) const = 0;
};

// A table as the engine holds it: its real name and how a record is found
// again after it was read.
struct TableInfo
{
    QString name;     // as stored; empty when there is no such table
    QString identity; // expression selecting a record's identity
    QString columns;  // select list of the visible columns, "*" when all are
};

class Engine
{
public:
    virtual ~Engine() = default;

    // File name or server description for messages (never a password).
    virtual QString displayName() const = 0;
    virtual bool isReadOnly() const = 0;

    virtual std::unique_ptr<EngineStatement> prepare(const QString &sql) = 0;
    virtual void exec(const QString &sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool inTransaction() const = 0;
    virtual int changes() const = 0;
    // Differs from the previous call's value when another connection or
    // program has committed since; equal values mean nothing changed in
    // between. An engine that cannot tell answers a new value every time.
    virtual qint64 dataVersion() = 0;

    // Table names match ignoring the case of Latin letters, as the files' do.
    virtual TableInfo table(const QString &name) = 0;
    // "a IS b" where NULL equals NULL.
    virtual QString sameValue() const = 0;
    // Appended to an INSERT so that stepping it yields the new record's
    // identity in column 0; empty when lastInsertId() answers instead.
    virtual QString returningIdentity(const TableInfo &table) const = 0;
    virtual qint64 lastInsertId() const = 0;
    // About how many records the table holds, to size a snapshot; 0 when unknown.
    virtual qint64 estimatedRows(const QString &table) = 0;

    // Throws the read-only error unless the database may be written.
    virtual void requireWritable() const = 0;
};
