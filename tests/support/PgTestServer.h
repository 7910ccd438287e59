#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

// A private PostgreSQL server for one test run: initdb into a temporary
// folder, listening only on a Unix socket in that folder (no TCP port),
// stopped and removed at the end. The server refuses to run as root, so
// under root it runs as the "postgres" account that Debian's package makes.
class PgTestServer
{
public:
    PgTestServer();  // initdb and start; fails the run with the server's log when it cannot
    ~PgTestServer(); // stop
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    // host=<folder> port=... user=postgres dbname=<database>
    QString connectionString(const QString &database = QStringLiteral("sdobnica")) const;
    void createDatabase(const QString &database);

    void stop();
    void start();

    // Direct access, to see what really reached the server: the first column
    // of every row (integers as qlonglong, numeric as its exact text, bytea as
    // bytes, everything else as text). '?' parameters, bound as text or bytes.
    QVariantList query(const QString &sql, const QVariantList &params = {},
                       const QString &database = QStringLiteral("sdobnica")) const;
    QVariant scalar(const QString &sql, const QVariantList &params = {},
                    const QString &database = QStringLiteral("sdobnica")) const;
    void exec(const QString &sql, const QVariantList &params = {},
              const QString &database = QStringLiteral("sdobnica")) const;

    static bool available(); // the server programs are installed

private:
    bool run(const QStringList &command, QString *output = nullptr) const;
    QTemporaryDir m_dir;
    QString m_data;
    bool m_running = false;
};
