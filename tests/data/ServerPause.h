#pragma once

// The test server stopped as a hung machine would be, and the waiter that
// lets a test act at the moment the program waits for a worker.

#include "data/Waiter.h"
#include "toolkit/Wait.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTest>
#include <functional>

#include <csignal>
#include <libpq-fe.h>
#include <sys/types.h>

// Every process of the test server stopped (SIGSTOP) as a hung machine
// would be, and let go again; always let go at the end.
class ServerPause
{
public:
    // connectionString: any database of the server, to ask it for a process.
    explicit ServerPause(const QString &connectionString)
    {
        PGconn *c = PQconnectdb(connectionString.toUtf8().constData());
        PGresult *r = PQexec(c, "SELECT pg_backend_pid()");
        const qint64 backend = PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
        PQclear(r);
        const qint64 postmaster = parentOf(backend); // while the process is there
        PQfinish(c);
        QVERIFY(postmaster > 1);
        m_pids << postmaster;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && parentOf(pid) == postmaster)
                m_pids << pid;
        }
    }
    ~ServerPause() { resume(); }
    ServerPause(const ServerPause &) = delete;
    ServerPause &operator=(const ServerPause &) = delete;

    void pause()
    {
        for (qint64 pid : std::as_const(m_pids))
            ::kill(pid_t(pid), SIGSTOP);
        m_paused = true;
    }
    void resume()
    {
        if (!m_paused)
            return;
        for (qint64 pid : std::as_const(m_pids))
            ::kill(pid_t(pid), SIGCONT);
        m_paused = false;
    }
    bool isPaused() const { return m_paused; }

private:
    static qint64 parentOf(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return rest.size() > 1 ? rest[1].toLongLong() : -1;
    }

    QList<qint64> m_pids;
    bool m_paused = false;
};

// The server's waiter, counting what the main loop did meanwhile: a timer's
// ticks, and the waits for a worker (a log-in, a look-up's pause), at the
// first of which something may be done.
class CountingWaiter final : public Waiter
{
public:
    std::function<void(int)> onFlagWait;
    int flagWaits = 0;

    bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) override
    {
        return Wait::serverWaiter().waitSocket(socket, forWrite, timeoutMs);
    }
    bool waitFlag(const std::atomic<bool> &done, int timeoutMs) override
    {
        ++flagWaits;
        if (onFlagWait)
            onFlagWait(flagWaits);
        return Wait::serverWaiter().waitFlag(done, timeoutMs);
    }
};
