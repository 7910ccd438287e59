#pragma once

#include "data/Engine.h"

struct sqlite3;

// The local database files. Opened by name relative to the working
// directory, never created; a file without write permission opens read-only.
class SqliteEngine final : public Engine
{
public:
    // Throws AppError naming the file: missing, not a regular file, an Access
    // file, not a database, damaged.
    explicit SqliteEngine(const QString &file);
    ~SqliteEngine() override;

    QString displayName() const override { return m_file; }
    bool isReadOnly() const override { return m_readOnly; }

    std::unique_ptr<EngineStatement> prepare(const QString &sql) override;
    void exec(const QString &sql) override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    bool inTransaction() const override;
    int changes() const override;
    qint64 dataVersion() override;

    TableInfo table(const QString &name) override;
    QString sameValue() const override { return QStringLiteral("IS"); }
    QString returningIdentity(const TableInfo &) const override { return {}; }
    qint64 lastInsertId() const override;
    qint64 estimatedRows(const QString &table) override; // exact: counting is cheap here
    void requireWritable() const override;

    // Throws AppError with a Russian text for an engine result code.
    [[noreturn]] void fail(int rc) const;
    sqlite3 *handle() const { return m_db; }

private:
    QString m_file;
    sqlite3 *m_db = nullptr;
    bool m_readOnly = false;
};
