#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// One open database file. Narrow on purpose: the dataset needs statements,
// transactions and clear error texts, nothing engine-specific, so a server
// engine can stand behind the same calls later.
//
// The historical connection texts are kept; only their "Data Source" part is
// used, resolved against the current working directory. A database is never
// created here: a missing file is an error. A file without write permission
// opens read-only.
class Connection final
{
public:
    // Throws AppError naming the file: missing, an Access file, not a database.
    explicit Connection(const QString &connectionText);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // "Data Source=<file>" out of "...;Data Source=<file>;..."; throws when absent.
    static QString dataSource(const QString &connectionText);

    QString fileName() const { return m_file; }
    bool isReadOnly() const { return m_readOnly; }

    void exec(const QString &sql);
    // Write transaction: takes the write lock at once (waits up to the busy timeout).
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const;
    qint64 lastInsertRowId() const;
    int changes() const;
    // Differs from the value the previous call on this connection gave when
    // another connection or program has committed to the database since;
    // equal values mean nothing changed in between. Own commits do not count.
    qint64 dataVersion();

    // Throws AppError with a Russian text for an engine result code.
    [[noreturn]] void fail(int rc) const;
    // Throws the read-only error unless the file may be written.
    void requireWritable() const;

    sqlite3 *handle() const { return m_db; }

private:
    QString m_file;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
};

// A prepared statement on a Connection.
class Statement final
{
public:
    enum class Kind { Null, Integer, Float, Text, Blob };

    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int parameterCount() const;
    QString parameterName(int index) const; // 1-based, with its ':' prefix; empty for '?'
    // Null QVariant binds NULL; QDate binds its stored text.
    void bind(int index, const QVariant &value); // 1-based
    // Text exactly as these bytes, which need not be UTF-8 (legacy 8-bit text).
    void bindText(int index, QByteArrayView bytes);
    // True while a row is available; false when done. Throws on failure.
    bool step();
    void reset();

    bool isReadOnly() const; // the statement does not change the file
    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclType(int column) const;
    Kind columnKind(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    const char *columnUtf8(int column, int *bytes) const;
    QByteArray columnBlob(int column) const;
    QVariant columnValue(int column) const;

private:
    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};
