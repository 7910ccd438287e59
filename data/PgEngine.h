#pragma once

#include "data/AppError.h"
#include "data/Engine.h"

#include <QHash>
#include <QStringList>
#include <functional>

struct pg_conn;

// A statement whose results are still coming on its session. The session
// carries one statement at a time; another one started meanwhile first has
// this one take the rest of its results off the line, kept for its own
// steps, as the local files let several statements run side by side.
class PgRunning
{
public:
    virtual void setAside() = 0;
    // The session ended under it: what did not come is lost, and its next
    // step says so.
    virtual void sessionLost() noexcept = 0;

protected:
    ~PgRunning() = default;
};

// The shared server: PostgreSQL through libpq. One session per connection,
// taken from a small pool of idle sessions so that a window's reload does not
// log in again. A lost session is reported as such and replaced by a new one
// at the next statement; nothing is ever retried on its own, so a statement
// whose outcome is unknown is never run twice.
class PgEngine final : public Engine
{
public:
    // Throws AppError naming the server (never the password) when it cannot
    // be reached or refuses the login.
    explicit PgEngine(QString connectionString);
    ~PgEngine() override;

    QString displayName() const override { return m_description; }
    bool isReadOnly() const override { return false; }

    std::unique_ptr<EngineStatement> prepare(const QString &sql) override;
    void exec(const QString &sql) override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    bool inTransaction() const override;
    int changes() const override { return m_changes; }
    // The server's snapshot (oldest running transaction, next transaction,
    // those running): it stays the same exactly while no transaction that
    // wrote anything ends, anywhere on the server.
    qint64 dataVersion() override;

    TableInfo table(const QString &name) override;
    QString sameValue() const override { return QStringLiteral("IS NOT DISTINCT FROM"); }
    QString returningIdentity(const TableInfo &table) const override;
    qint64 lastInsertId() const override { return -1; }
    // The planner's figure: counting would read the whole table once more.
    qint64 estimatedRows(const QString &table) override;
    void requireWritable() const override {}

    // Statement text of the program ("select* from Sotr", ":name" and "?"
    // parameters) in the server's terms: names quoted as the server spells
    // them, parameters numbered. Public for the tests.
    static QString translate(const QString &sql, const std::function<const QStringList &()> &knownNames,
                             QStringList *parameterNames);

    // The hidden identity of a table that has no key of its own.
    static QString hiddenIdentity();
    // How long the server may take over one statement (15 s); the tests
    // shorten it for sessions opened afterwards (0 restores it).
    static void setStatementTimeoutMs(int ms);
    // How long a log-in may take (10 s); the tests shorten it (0 restores it).
    static void setConnectTimeoutMs(int ms);
    // The client's limit for one answer of the server: the statement's limit
    // plus a margin (20 s).
    static int replyLimitMs();
    // The server's process of the current session (0 without one): a commit
    // whose answer was lost is known only once that process has ended.
    int sessionProcess() const;

    // Used by the statements.
    pg_conn *session();                         // before a statement: reconnects a lost session first
    pg_conn *current() const { return m_conn; } // while a statement runs
    void setChanges(int n) { m_changes = n; }
    // mayHaveWritten: what was sent may have been done (a change outside a
    // transaction, a commit): OutcomeUnknown instead of "nothing written".
    [[noreturn]] void failConnection(bool timedOut, bool mayHaveWritten = false);
    [[noreturn]] void failResult(const struct pg_result *result, bool mayHaveWritten = false);
    void setLockCancelled(bool cancelled) { m_lockCancelled = cancelled; }
    void setLastCommand(const char *tag) { m_lastCommand = tag ? QByteArray(tag) : QByteArray(); }
    // Waits for the session's socket through the installed Waiter; false on timeout.
    bool waitSocket(bool forWrite, int timeoutMs);
    const QStringList &knownNames();
    void forgetCatalog();
    // Before a statement sends anything: the one whose results are still
    // coming is set aside first.
    void claimSession(PgRunning *statement);
    // The statement has all its results, or is gone.
    void releaseSession(const PgRunning *statement) noexcept;
    bool isRunning(const PgRunning *statement) const { return m_running == statement; }
    // «Связь … потеряна …»: what a statement on a lost session says.
    AppError lostError() const;

private:
    void connect();
    TableInfo lookUpTable(const QString &name);
    void dropSession() noexcept;

    QString m_connectionString;
    QString m_description;
    pg_conn *m_conn = nullptr;
    bool m_inTransaction = false;
    int m_changes = 0;
    bool m_loadingNames = false;
    QStringList m_knownNames; // this session's copy of the catalog's names
    qint64 m_versionAsked = 0;
    QByteArray m_lastSnapshot;
    QByteArray m_lastCommand;       // the last statement's command tag
    bool m_lockCancelled = false;   // the running statement was cancelled at the lock's limit
    PgRunning *m_running = nullptr; // the statement whose results are still coming
};
