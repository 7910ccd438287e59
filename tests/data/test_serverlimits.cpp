#include "TestSupport.h"

#include "data/AppError.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "tools/dbtool/ServerTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::errorOf;

// The misbehaving stand-in server (tests/support/pg_standin.cpp) on a Unix
// socket in a folder of its own, killed at the end.
class Standin
{
public:
    explicit Standin(const QString &mode)
    {
        m_process.setProgram(QStringLiteral(SDOBNICA_PG_STANDIN));
        m_process.setArguments({m_dir.path(), QStringLiteral("5999"), mode});
        m_process.start();
        if (!m_process.waitForReadyRead(10000))
            qFatal("the stand-in server did not start: %s", qPrintable(m_process.errorString()));
        m_process.readAllStandardOutput(); // "ready"
    }
    ~Standin()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    Standin(const Standin &) = delete;
    Standin &operator=(const Standin &) = delete;

    // Until the stand-in has been reached by a client.
    bool waitForClient()
    {
        while (!m_process.readAllStandardOutput().contains("connected"))
            if (!m_process.waitForReadyRead(30000))
                return false;
        return true;
    }

    QString folder() const { return m_dir.path(); }

    // Without a password: the tests that need one give it by PGPASSWORD or here.
    QString connectionString() const
    {
        return QStringLiteral("host=%1 port=5999 user=standin dbname=standin sslmode=disable").arg(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

QString programPath(const QString &name)
{
    QString dir = TestSupport::buildDir();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    return QDir(dir).filePath(name);
}

QString toolPath()
{
    return programPath(QStringLiteral("sdobnica-db"));
}

} // namespace

// A server that logs in and then misbehaves: every wait of the client ends at
// its limit with a message that says what happened, and what the server sends
// never reaches a message whole.
class TestServerLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void cleanup()
    {
        PgEngine::setConnectTimeoutMs(0);
        PgEngine::setStatementTimeoutMs(0);
    }

    void startUpIsCutAtItsLimit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("silent after the log-in") << "silent-after-auth"
                                                 << "сервер не ответил за 2 с";
        QTest::newRow("silent to the session's settings") << "silent-after-ready"
                                                          << "сервер не ответил за 2 с";
        QTest::newRow("notices without end") << "notices"
                                             << "служебные сообщения без конца";
        QTest::newRow("parameters without end") << "parameters"
                                                << "служебные сообщения без конца";
        QTest::newRow("SCRAM over 2^31-1 iterations") << "scram"
                                                      << "слишком большим числом повторений (SCRAM)";
    }
    void startUpIsCutAtItsLimit()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        Standin server(mode);
        PgEngine::setConnectTimeoutMs(1500);
        const QString err =
            errorOf([&] { PgEngine engine(server.connectionString() + QStringLiteral(" password=secret")); });
        QVERIFY2(err.startsWith(QStringLiteral("Не удалось подключиться к серверу базы данных «")), qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("secret")), qPrintable(err));
    }

    // The tool as a cashier's administrator runs it, with its own limits: it
    // ends with its message instead of hanging.
    void toolEndsWithItsMessage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("silent") << "silent-after-ready"
                                << "сервер не ответил за 10 с";
        QTest::newRow("SCRAM") << "scram"
                               << "(SCRAM)";
    }
    void toolEndsWithItsMessage()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        Standin server(mode);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("secret"));
        tool.setProcessEnvironment(env);
        tool.start(toolPath(), {QStringLiteral("server-init"), QStringLiteral("--server"), server.connectionString()});
        QVERIFY(tool.waitForStarted());
        // While it waits, ps shows no connection string: it may hold a secret.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(tool.processId()));
        const auto shown = [&cmdline] {
            cmdline.close();
            return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown().contains("server-init") && !shown().contains("port=5999"), 9000);
        // A generous safety kill only: the tool's own limit is 10 s.
        if (!tool.waitForFinished(120000)) {
            tool.kill();
            tool.waitForFinished();
            QFAIL("sdobnica-db still waited on the stand-in server after two minutes");
        }
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("Не удалось подключиться к серверу базы данных")), qPrintable(err));
        QVERIFY2(err.contains(reason), qPrintable(err));
    }

    // The program itself, started on a server that keeps it waiting: SIGTERM
    // ends it during the wait, and the music file it wrote at start goes
    // with it. Ignored, the program would reach its error box and wait there
    // for a click that never comes.
    void sigtermEndsAStartThatWaits_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("silent") << "silent-after-ready";
        QTest::newRow("SCRAM") << "scram";
        QTest::newRow("notices") << "notices";
    }
    void sigtermEndsAStartThatWaits()
    {
        QFETCH(QString, mode);
        Standin server(mode);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config/Sdobnica")));
        {
            QSettings ini(home.filePath(QStringLiteral("config/Sdobnica/sdobnica.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("database/server"), server.connectionString());
        }
        QTemporaryDir work;
        QProcess program;
        program.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("secret"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programPath(QStringLiteral("sdobnica")));
        QVERIFY(program.waitForStarted());
        QVERIFY(server.waitForClient());
        program.terminate();
        if (!program.waitForFinished(60000)) { // a generous safety kill only
            program.kill();
            program.waitForFinished();
            QFAIL("SIGTERM did not end the program while it waited on the server");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(!QFile::exists(QDir(work.path()).filePath(QStringLiteral("Music.mp3"))), "Music.mp3 left behind");
    }

    // A secret anywhere libpq would read one is refused and never repeated,
    // in a dbname that is itself a connection string too.
    void secretsAreFoundWhereLibpqFindsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("described");
        QTest::newRow("password") << "host=db password=geheim dbname=s" << true << "";
        QTest::newRow("password inside dbname") << "dbname='host=db password=geheim'" << true << "";
        QTest::newRow("URI inside dbname") << "dbname='postgresql://u:geheim@db/s'" << true << "";
        QTest::newRow("key's password") << "host=db dbname=s sslpassword=geheim" << true << "";
        QTest::newRow("URI with password") << "postgresql://u:geheim@db/s" << true << "";
        QTest::newRow("dbname as a connection string")
            << "dbname='host=db dbname=sdobnica'" << false << "db, база sdobnica";
        QTest::newRow("plain") << "host=db dbname=sdobnica user=counter" << false << "db, база sdobnica";
    }
    void secretsAreFoundWhereLibpqFindsThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(QString, described);
        ServerSettings::setOverride(text);
        const auto restore = qScopeGuard([] { ServerSettings::setOverride(std::nullopt); });
        QString value;
        const QString err = errorOf([&] { value = ServerSettings::connectionString(); });
        QVERIFY2(!ServerSettings::masked(text).contains(QStringLiteral("geheim")),
                 qPrintable(ServerSettings::masked(text)));
        if (refused) {
            QVERIFY2(err.contains(QStringLiteral("содержит пароль")), qPrintable(err));
            QVERIFY2(!err.contains(QStringLiteral("geheim")), qPrintable(err));
            return;
        }
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(value, text);
        QCOMPARE(ServerSettings::describe(text), described);
    }

    // server-init against a server that answers what no server answers.
    void serverInitDoesNotTrustAHostileServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("said");
        QTest::newRow("names of 300 kB") << "long-names"
                                         << "уже есть, но с другими полями";
        QTest::newRow("a message no server sends") << "violation"
                                                   << "ответил не по протоколу PostgreSQL";
        QTest::newRow("the commit answered as a rollback") << "commit-rollback"
                                                           << "не подтвердил запись";
    }
    void serverInitDoesNotTrustAHostileServer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, said);
        Standin server(mode);
        PgEngine::setConnectTimeoutMs(5000);
        std::optional<DbTool::ServerInit> result;
        const QString err = errorOf([&] {
            result = DbTool::serverInit(server.connectionString() + QStringLiteral(" password=secret"), false);
        });
        QVERIFY2(!result, "reported as done");
        QVERIFY2(err.contains(said), qPrintable(err));
        // The server's names are cut as any outside text, so the message stays readable.
        QVERIFY2(err.size() < 2000, qPrintable(err.left(300)));
        QVERIFY2(err.count(u'"') < 100, qPrintable(err.left(300)));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestServerLimits)

#include "test_serverlimits.moc"
