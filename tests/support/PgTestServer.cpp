/*
 * Runs a throwaway PostgreSQL server out of a temporary folder and lets tests talk to it directly
 * through libpq. The constructor creates the cluster, starts the server and adds the default
 * database, in that order, so a constructed object is ready for connections. The server programs
 * go through one runner that switches account under root, while SQL goes through one query routine
 * that opens its own connection. A failed set-up step or statement ends the process with qFatal
 * instead of returning an error.
 */
#include "PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kPort = 5432; // names the socket file only: nothing listens on TCP

// The environment variable wins over the search. Otherwise the last version folder in name order
// is taken, so with 15 and 16 installed the result is /usr/lib/postgresql/16/bin. The result is
// empty when no version folder exists.
QString binDir()
{
    const QString configured = qEnvironmentVariable("SDOBNICA_PG_BINDIR");
    if (!configured.isEmpty())
        return configured;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return versions.isEmpty() ? QString() : root.filePath(versions.last() + QStringLiteral("/bin"));
}

bool asRoot()
{
    return geteuid() == 0;
}

} // namespace

bool PgTestServer::available()
{
    return QFile::exists(binDir() + QStringLiteral("/initdb"));
}

// The first element is a bare program name and must be present; it becomes a full path here. Under
// root, "initdb -D x" turns into "runuser -u postgres -- <bin>/initdb -D x". Output and errors
// arrive merged in one text.
bool PgTestServer::run(const QStringList &command, QString *output) const
{
    QStringList argv = command;
    argv[0] = binDir() + u'/' + argv[0];
    QString program = argv.takeFirst();
    if (asRoot()) {
        argv = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + argv;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres account may have no access to the folder the test was started from, but it owns
    // this one.
    p.setWorkingDirectory(m_dir.path());
    p.start(program, argv);
    // A program killed after two minutes does not end as NormalExit, so a timeout is returned as
    // false.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

PgTestServer::PgTestServer() : m_dir(QDir::tempPath() + QStringLiteral("/sdobnica-pg-XXXXXX"))
{
    if (!available())
        qFatal("PostgreSQL server programs not found (postgresql package, SDOBNICA_PG_BINDIR)");
    if (!m_dir.isValid())
        qFatal("cannot create a folder for the test server");
    // The folder was made by root for root alone, so it must change owner before initdb, running
    // as postgres, can create the data folder in it.
    if (asRoot()) {
        const passwd *pw = getpwnam("postgres");
        if (!pw || chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            qFatal("cannot hand %s to the postgres account", qPrintable(m_dir.path()));
    }
    m_data = m_dir.filePath(QStringLiteral("data"));
    QString log;
    // No fsync: a test server's data may be lost, the tests' time may not.
    if (!run({QStringLiteral("initdb"), QStringLiteral("-D"), m_data, QStringLiteral("-A"), QStringLiteral("trust"),
              QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")},
             &log))
        qFatal("initdb failed: %s", qPrintable(log));
    start();
    createDatabase(QStringLiteral("sdobnica"));
}

PgTestServer::~PgTestServer()
{
    stop();
}

// Does nothing while the server runs. After stop() it starts the same data folder again, so
// databases created earlier are still there.
void PgTestServer::start()
{
    if (m_running)
        return;
    // All of this travels as the single argument of -o. The empty listen_addresses turns TCP off,
    // and -k puts the socket into the temporary folder.
    const QString options = QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off -c full_page_writes=off "
                                           "-c synchronous_commit=off -c max_connections=60")
                                .arg(m_dir.path())
                                .arg(kPort);
    QString log;
    // The server's own messages go to server.log, which is why a failure prints that file beside
    // pg_ctl's output. The 60 seconds of -t stay below the runner's 120, so pg_ctl gives up by
    // itself and can still say why.
    if (!run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-o"), options,
              QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
             &log)) {
        QFile f(m_dir.filePath(QStringLiteral("server.log")));
        f.open(QIODevice::ReadOnly);
        qFatal("the test server did not start: %s\n%s", qPrintable(log), f.readAll().constData());
    }
    m_running = true;
    // A test that aborts skips this object's destructor: a watcher of the
    // test process stops the server and removes its folder once it is gone.
    static bool watching = false;
    // Static, so a stop() and start() in the same process does not launch a second watcher.
    if (!watching) {
        watching = true;
        const QString stop = asRoot() ? QStringLiteral("runuser -u postgres -- ") : QString();
        // Signal 0 delivers nothing and only tests whether the process still exists, once a
        // second. The folder is removed whether or not pg_ctl succeeds, so after an orderly stop
        // the watcher simply finds nothing left to do. Only pg_ctl gets the runuser prefix; rm
        // keeps the account of the test.
        QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2'%3/pg_ctl' -D '%4' -m immediate -w "
                            "stop >/dev/null 2>&1; rm -rf '%5'")
                 .arg(QCoreApplication::applicationPid())
                 .arg(stop, binDir(), m_data, m_dir.path())});
    }
}

void PgTestServer::stop()
{
    if (!m_running)
        return;
    // Fast mode disconnects clients instead of waiting for them, so a connection the test left
    // open does not hold up the stop. With -w the call waits for the shutdown, and the destructor
    // relies on this: m_dir is removed after its body has run.
    run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")});
    m_running = false;
}

QString PgTestServer::connectionString(const QString &database) const
{
    // libpq takes a host that starts with a slash as a socket folder. No password is needed
    // because initdb was given trust authentication.
    return QStringLiteral("host=%1 port=%2 user=postgres dbname=%3").arg(m_dir.path()).arg(kPort).arg(database);
}

// Connects to the postgres database, which initdb makes, since the new one cannot be connected to
// yet. The double quotes keep the case of the name. A name that already exists fails the statement
// and ends the run.
void PgTestServer::createDatabase(const QString &database)
{
    exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(database), {},
         QStringLiteral("postgres"));
}

// Each call has its own connection, so temporary tables, SET values or an open transaction do not
// carry over to the next call.
QVariantList PgTestServer::query(const QString &sql, const QVariantList &params, const QString &database) const
{
    PGconn *c = PQconnectdb(connectionString(database).toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        qFatal("cannot reach the test server: %s", PQerrorMessage(c));
    PQsetNoticeProcessor(
        c, [](void *, const char *) {}, nullptr);
    // '?' -> $n outside quotes, so tests write one text for both engines.
    QString text;
    int n = 0;
    bool inQuote = false;
    QChar quote;
    for (QChar ch : sql) {
        // A doubled quote closes and reopens the literal, so in 'it''s ?' the question mark stays
        // text. Outside quotes, "a = ? AND b = ?" becomes "a = $1 AND b = $2".
        if (inQuote) {
            inQuote = ch != quote;
        } else if (ch == u'\'' || ch == u'"') {
            inQuote = true;
            quote = ch;
        } else if (ch == u'?') {
            text += u'$' + QString::number(++n);
            continue;
        }
        text += ch;
    }
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const QVariant &v : params) {
        // Byte arrays are sent in binary form as bytea, so they may contain zero bytes. Other
        // values go as text with type 0, which leaves the type for the server to infer.
        const bool bytes = v.typeId() == QMetaType::QByteArray;
        values.push_back(bytes ? v.toByteArray() : v.toString().toUtf8());
        types.push_back(bytes ? 17 : 0);
        formats.push_back(bytes ? 1 : 0);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // A null pointer is SQL NULL; an empty but valid string keeps a non-null pointer and stays
        // an empty string. The pointers refer into values, which must stay unchanged until the
        // statement has run.
        pointers.push_back(params[int(i)].isValid() ? values[i].constData() : nullptr);
        lengths.push_back(int(values[i].size()));
    }
    PGresult *r = PQexecParams(c, text.toUtf8().constData(), int(values.size()), types.data(), pointers.data(),
                               lengths.data(), formats.data(), 0);
    const auto status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        qFatal("test statement failed: %s: %s", qPrintable(text), PQerrorMessage(c));
    QVariantList out;
    if (status == PGRES_TUPLES_OK) {
        const Oid type = PQftype(r, 0);
        for (int row = 0; row < PQntuples(r); ++row) {
            // Asked for first, because PQgetvalue returns an empty string for NULL as well.
            if (PQgetisnull(r, row, 0)) {
                out.append(QVariant());
                continue;
            }
            const char *value = PQgetvalue(r, row, 0);
            if (type == 20 || type == 21 || type == 23) {
                out.append(QVariant(QByteArray(value).toLongLong()));
            } else if (type == 17) {
                // Results are requested as text, so bytea arrives escaped. The decoded buffer
                // belongs to libpq's allocator and is freed once QByteArray has copied it.
                size_t len = 0;
                unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &len);
                out.append(QVariant(QByteArray(reinterpret_cast<const char *>(raw), qsizetype(len))));
                PQfreemem(raw);
            } else {
                out.append(QVariant(QString::fromUtf8(value)));
            }
        }
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

// An invalid QVariant means either no row or a NULL in the first row.
QVariant PgTestServer::scalar(const QString &sql, const QVariantList &params, const QString &database) const
{
    const QVariantList rows = query(sql, params, database);
    return rows.isEmpty() ? QVariant() : rows.first();
}

void PgTestServer::exec(const QString &sql, const QVariantList &params, const QString &database) const
{
    query(sql, params, database);
}
