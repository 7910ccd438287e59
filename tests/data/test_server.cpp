#include "GuiTestSupport.h"
#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "data/Snapshot.h"
#include "data/Waiter.h"
#include "toolkit/Wait.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ServerTool.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <libpq-fe.h>

namespace {

using TestSupport::errorOf;

// The commission as the counter credits it, n times over.
void credit(int times, qint64 key, const QString &amount)
{
    Dataset staff(Schema::kStaffConnection);
    for (int i = 0; i < times; ++i) {
        staff.setSql(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key"));
        staff.setParameter(QStringLiteral("amount"), QVariant::fromValue(Money::parse(amount).tenth()));
        staff.setParameter(QStringLiteral("key"), key);
        staff.execSql();
    }
}

// Counts its paints, to see the windows painted while a statement waits.
class PaintProbe : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Another counter's session, holding what it holds until it ends.
class OtherSession
{
public:
    explicit OtherSession(const QString &connectionString) : m_conn(PQconnectdb(connectionString.toUtf8().constData()))
    {
        QVERIFY(PQstatus(m_conn) == CONNECTION_OK);
    }
    ~OtherSession() { PQfinish(m_conn); }
    void exec(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const auto st = PQresultStatus(r);
        QVERIFY2(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK, PQerrorMessage(m_conn));
        PQclear(r);
    }
    QString value(const char *sql)
    {
        PGresult *r = PQexec(m_conn, sql);
        const QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

private:
    PGconn *m_conn;
};

} // namespace

// The shared server: its schema and upload, several counters at once, and
// what the user is told when the server is away or stuck.
class TestServer : public QObject
{
    Q_OBJECT

    PgTestServer m_server;
    std::unique_ptr<TestSupport::WorkDir> m_dir;
    QString cs() const { return m_server.connectionString(); }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_dir = std::make_unique<TestSupport::WorkDir>();
        m_server.exec(QStringLiteral("DROP TABLE IF EXISTS \"Sotr\", \"Ассортимент\""));
        ServerSettings::setOverride(cs());
    }
    void cleanup()
    {
        ServerSettings::setOverride(std::nullopt);
        PgEngine::setStatementTimeoutMs(0);
        m_dir.reset();
    }

    void initCreatesSchemaOnceAndKeepsIt()
    {
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Sotr\"")).toInt(), DbTool::demoEmployeeCount());
        QCOMPARE(m_server
                     .scalar(QStringLiteral("SELECT string_agg(format_type(atttypid, atttypmod), ',' ORDER BY attnum) "
                                            "FROM pg_attribute WHERE attrelid = '\"Sotr\"'::regclass AND attnum > 0"))
                     .toString(),
                 QStringLiteral("integer,text,text,date,text,numeric,text,bytea"));
        m_server.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 1 WHERE \"№\" = 1"));
        // Again, demo or not: nothing changes.
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::AlreadyThere);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Ассортимент\"")).toInt(),
                 DbTool::demoProductCount());
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 1")).toString(),
                 QStringLiteral("1"));
        // The hidden identity is never a column of the program.
        Dataset products(Schema::kAssortmentConnection, Schema::kProductsQuery);
        products.open();
        QCOMPARE(products.fieldCount(), 5);
        QCOMPARE(products.fieldIndex(PgEngine::hiddenIdentity()), -1);
        QVERIFY(products.rowId(0) > 0);
    }

    void initRefusesOtherColumns()
    {
        m_server.exec(QStringLiteral("CREATE TABLE \"Sotr\" (\"№\" integer, \"Фамилия\" text)"));
        const QString err = errorOf([&] { DbTool::serverInit(cs(), true); });
        QVERIFY2(err.contains(QStringLiteral("таблица «Sotr» уже есть, но с другими полями")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Ничего не изменено")), qPrintable(err));
        // Nothing made, not even the other table.
        QVERIFY(!m_server.scalar(QStringLiteral("SELECT to_regclass('\"Ассортимент\"')")).isValid());
    }

    // Each table's change stamp goes up with every write to it, whoever makes
    // it: another counter's commission, or psql. A write to the staff leaves
    // the assortment's stamp, and the records the windows share, as they were.
    void changeStampsFollowEachTablesWrites()
    {
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        const auto stamp = [&](const QString &table) {
            return m_server
                .scalar(QStringLiteral("SELECT \"Версия\" FROM \"Версии_таблиц\" WHERE \"Таблица\" = ?"), {table})
                .toLongLong();
        };
        const qint64 staffBefore = stamp(Schema::kStaffTable);
        const qint64 productsBefore = stamp(Schema::kAssortmentTable);
        QVERIFY(staffBefore > 0 && productsBefore > 0);

        Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        prices.open();
        staff.open();
        Connection probe(Schema::kAssortmentConnection);
        const auto shared = [&](const QString &table) {
            SharedSnapshots::Ticket ticket;
            const QString from =
                table == Schema::kStaffTable ? Schema::kStaffConnection : Schema::kAssortmentConnection;
            return SharedSnapshots::find(probe, from, table, &ticket);
        };
        const auto products = shared(Schema::kAssortmentTable);
        QVERIFY(products);
        QVERIFY(shared(Schema::kStaffTable));

        credit(1, 1, QStringLiteral("100"));
        QVERIFY(stamp(Schema::kStaffTable) > staffBefore);
        QCOMPARE(stamp(Schema::kAssortmentTable), productsBefore);
        QVERIFY(!shared(Schema::kStaffTable)); // the salary changed: read again
        QCOMPARE(shared(Schema::kAssortmentTable), products);
        prices.reload();
        QCOMPARE(shared(Schema::kAssortmentTable), products); // taken as it was, not read
        staff.reload();
        staff.locateRowId(1);
        QCOMPARE(staff.fieldFloat(Schema::kSalary),
                 m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 1")).toDouble());

        // psql, as an administrator would: the triggers are the server's, not the program's
        QProcess psql;
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-d"), cs(), QStringLiteral("-c"),
                    QStringLiteral("UPDATE \"Ассортимент\" SET \"Цена\" = 7")});
        QVERIFY2(psql.waitForFinished(30000), "psql did not end");
        QVERIFY2(psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0,
                 psql.readAllStandardError().constData());
        QVERIFY(stamp(Schema::kAssortmentTable) > productsBefore);
        QVERIFY(!shared(Schema::kAssortmentTable));
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("7"));
        QVERIFY(shared(Schema::kAssortmentTable) != products);
    }

    // The windows' datasets share one session: more datasets open, no more
    // sessions on the server.
    void datasetsShareOneSession()
    {
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        const auto sessions = [&] {
            return m_server
                .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'sdobnica'"))
                .toInt();
        };
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        Dataset sales(Schema::kAssortmentConnection, Schema::kSalesQuery);
        staff.open();
        sales.open();
        const int two = sessions();
        QVERIFY(two > 0);
        Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        Dataset products(Schema::kAssortmentConnection, Schema::kProductsQuery);
        prices.open();
        products.open();
        QVERIFY(sessions() <= two); // a session ended earlier may still be leaving
        // Each still writes and reads its own records on it.
        products.edit();
        products.setFieldText(Schema::kPrice, QStringLiteral("9"));
        products.post();
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("9"));
        staff.close();
        sales.close();
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("9"));
        QVERIFY(sessions() <= two); // a session ended earlier may still be leaving
    }

    // A server set up before the stamps gets them from server-init, and
    // nothing else changes; run again, it changes nothing.
    void initAddsTheStampsToAnOlderServer()
    {
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        m_server.exec(QStringLiteral("DROP TABLE \"Версии_таблиц\""));
        m_server.exec(QStringLiteral("DROP FUNCTION \"sdobnica_версия_таблицы\"() CASCADE"));
        QCOMPARE(
            m_server.scalar(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'Версия_таблицы'")).toInt(),
            0);
        m_server.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 5 WHERE \"№\" = 1"));
        // Without stamps the datasets still see every write, by the server's snapshot.
        Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        prices.open();
        m_server.exec(QStringLiteral("UPDATE \"Ассортимент\" SET \"Цена\" = 3"));
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("3"));

        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        QCOMPARE(
            m_server.scalar(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'Версия_таблицы'")).toInt(),
            2);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 1")).toString(),
                 QStringLiteral("5"));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Sotr\"")).toInt(), DbTool::demoEmployeeCount());
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::AlreadyThere);
        const qint64 before =
            m_server.scalar(QStringLiteral("SELECT \"Версия\" FROM \"Версии_таблиц\" WHERE \"Таблица\" = 'Sotr'"))
                .toLongLong();
        m_server.exec(QStringLiteral("DELETE FROM \"Sotr\" WHERE \"№\" = 1"));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Версия\" FROM \"Версии_таблиц\" WHERE \"Таблица\" = 'Sotr'"))
                     .toLongLong(),
                 before + 1);
    }

    void uploadCopiesKeysAndOrderAllOrNothing()
    {
        DbTool::serverInit(cs(), false);
        m_dir->createDatabases(true);
        // A gap in the keys, a price with a fraction, a date as another tool writes it.
        Dataset local(Schema::kStaffConnection);
        ServerSettings::setOverride(QString());
        local.setSql(QStringLiteral("DELETE FROM Sotr WHERE № = 3"));
        local.execSql();
        local.setSql(QStringLiteral("UPDATE Sotr SET Дата_рождения = '05.01.1990', Зарплата = 41500.125 WHERE № = 4"));
        local.execSql();

        const DbTool::UploadCount n = DbTool::serverUpload(cs(), m_dir->path());
        QCOMPARE(n.employees, DbTool::demoEmployeeCount() - 1);
        QCOMPARE(n.products, DbTool::demoProductCount());
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT string_agg(\"№\"::text, ',' ORDER BY \"№\") FROM \"Sotr\""))
                     .toString(),
                 QStringLiteral("1,2,4,5,6,7,8,9,10"));
        QCOMPARE(m_server
                     .scalar(QStringLiteral("SELECT \"Дата_рождения\"::text || ' ' || \"Зарплата\" FROM \"Sotr\" "
                                            "WHERE \"№\" = 4"))
                     .toString(),
                 QStringLiteral("1990-01-05 41500.125"));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT md5(\"Фото\") FROM \"Sotr\" WHERE \"№\" = 1")).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(DbTool::demoPhoto(1), QCryptographicHash::Md5).toHex()));

        // A new employee continues after the highest key.
        ServerSettings::setOverride(cs());
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        QCOMPARE(staff.fieldText(Schema::kSurname), QStringLiteral("Ravozad"));
        staff.insert();
        staff.setFieldText(Schema::kSurname, QStringLiteral("Новая"));
        staff.post();
        QCOMPARE(staff.fieldValue(Schema::kKey).toInt(), 11);

        // Tables that hold records are never uploaded into.
        const QString err = errorOf([&] { DbTool::serverUpload(cs(), m_dir->path()); });
        QVERIFY2(err.contains(QStringLiteral("уже есть записи")), qPrintable(err));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Sotr\"")).toInt(), DbTool::demoEmployeeCount());
    }

    void uploadStopsWholeOnABadRecord()
    {
        DbTool::serverInit(cs(), false);
        m_dir->createDatabases(true);
        ServerSettings::setOverride(QString());
        Dataset local(Schema::kAssortmentConnection, QStringLiteral("UPDATE Ассортимент SET Дата_изготовления = "
                                                                    "'вчера' WHERE rowid = 7"));
        local.execSql();
        const QString err = errorOf([&] { DbTool::serverUpload(cs(), m_dir->path()); });
        QVERIFY2(err.contains(QStringLiteral("у записи 7")) && err.contains(QStringLiteral("«вчера»")),
                 qPrintable(err));
        // Staff went first and is gone again with the rest.
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Sotr\"")).toInt(), 0);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Ассортимент\"")).toInt(), 0);
    }

    void commandLine()
    {
        const QString tool = TestSupport::buildDir() + QStringLiteral("/sdobnica-db");
        QProcess p;
        p.start(tool, {QStringLiteral("server-init"), QStringLiteral("--demo"), QStringLiteral("--server"), cs()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("Таблицы созданы")));
        // A password in the server's address is refused and never echoed.
        p.start(tool, {QStringLiteral("server-init"), QStringLiteral("--server"),
                       QStringLiteral("postgresql://counter:Sekret-42@db.example/sdobnica")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("содержит пароль")), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("Sekret-42")));
        // No server anywhere.
        QProcess none;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path());
        none.setProcessEnvironment(env);
        none.start(tool, {QStringLiteral("server-upload")});
        QVERIFY(none.waitForFinished(60000));
        QCOMPARE(none.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(none.readAllStandardError()).contains(QStringLiteral("Сервер не указан")));
    }

    void settingsKeyAndMasking()
    {
        ServerSettings::setOverride(std::nullopt);
        // A home of its own: the settings file of test mode is shared by every test running.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
        QSettings ini(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                      QStringLiteral("sdobnica"));
        QVERIFY(ini.fileName().startsWith(m_dir->path()));
        ini.setValue(QLatin1String(ServerSettings::ServerKey), QStringLiteral(""));
        ini.sync();
        QCOMPARE(ServerSettings::connectionString(), QString()); // empty: the local files
        ini.setValue(QLatin1String(ServerSettings::ServerKey), cs());
        ini.sync();
        QCOMPARE(ServerSettings::connectionString(), cs());
        ini.setValue(QLatin1String(ServerSettings::ServerKey),
                     QStringLiteral("host=db.example dbname=sdobnica password=Sekret-42"));
        ini.sync();
        const QString err = errorOf([] { ServerSettings::connectionString(); });
        QVERIFY2(err.contains(QStringLiteral("содержит пароль")) && !err.contains(QStringLiteral("Sekret-42")),
                 qPrintable(err));
        ini.remove(QLatin1String(ServerSettings::ServerKey));
        ini.sync();

        QCOMPARE(ServerSettings::describe(QStringLiteral("postgresql://counter@db.example:6432/sdobnica")),
                 QStringLiteral("db.example:6432, база sdobnica"));
        const QString masked = ServerSettings::masked(QStringLiteral("host=db.example password=Sekret-42 dbname=x"));
        QVERIFY2(!masked.contains(QStringLiteral("Sekret-42")) && masked.contains(QStringLiteral("db.example")),
                 qPrintable(masked));
    }

    void unreachableServerNamesItWithoutPassword()
    {
        const QString nowhere = QStringLiteral("host=%1/нет port=5999 dbname=sdobnica user=counter").arg(m_dir->path());
        ServerSettings::setOverride(nowhere);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        const QString err = errorOf([&] { staff.open(); });
        QVERIFY2(err.startsWith(QStringLiteral("Не удалось подключиться к серверу базы данных «%1/нет:5999, база "
                                               "sdobnica»")
                                    .arg(m_dir->path())),
                 qPrintable(err));
        QVERIFY(!staff.isActive());
    }

    void sessionNamesTheProgram()
    {
        DbTool::serverInit(cs(), true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        Dataset probe(Schema::kStaffConnection,
                      QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()"));
        probe.open();
        QCOMPARE(probe.fieldText(0), QStringLiteral("sdobnica"));
    }

    void exactAmounts()
    {
        DbTool::serverInit(cs(), true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        staff.setRecNo(2);
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("0,1"));
        staff.post();
        // Ten commissions of 0,1 x 0,1 each on a tenth: exact on the server.
        for (int i = 0; i < 3; ++i)
            credit(1, 2, QStringLiteral("1,25"));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 2")).toString(),
                 QStringLiteral("0.475"));
        staff.reload();
        staff.setRecNo(2);
        QCOMPARE(staff.fieldText(Schema::kSalary), QStringLiteral("0,475"));
        QCOMPARE(staff.fieldFloat(Schema::kSalary), 0.475);
        // The value as read is what the optimistic check compares: it matches.
        staff.edit();
        staff.setFieldText(Schema::kFirstName, QStringLiteral("Дана"));
        staff.post();
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Имя\" FROM \"Sotr\" WHERE \"№\" = 2")).toString(),
                 QStringLiteral("Дана"));
    }

    // Two counters credit the same cashier at the same moment: nothing lost.
    void commissionRace()
    {
        DbTool::serverInit(cs(), true);
        m_server.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 1000 WHERE \"№\" = 5"));
        QList<QProcess *> workers;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SDOBNICA_TEST_SERVER"), cs());
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--credit"), QStringLiteral("1000")});
            workers << p;
        }
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(240000));
            QCOMPARE(p->exitCode(), 0);
        }
        // 2 x 1000 x 12,5 (a tenth of 125) on top of 1000.
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 5")).toString(),
                 QStringLiteral("26000.0"));
    }

    // Two administrators edit the same record: the second is refused.
    void secondEditIsRefused()
    {
        DbTool::serverInit(cs(), true);
        Dataset first(Schema::kStaffConnection, Schema::kStaffQuery);
        Dataset second(Schema::kStaffConnection, Schema::kStaffQuery);
        first.open();
        second.open();
        first.setRecNo(3);
        second.setRecNo(3);
        first.edit();
        first.setFieldText(Schema::kSalary, QStringLiteral("50000"));
        first.post();
        second.edit();
        second.setFieldText(Schema::kSalary, QStringLiteral("60000"));
        QVERIFY(errorOf([&] { second.post(); }).startsWith(QStringLiteral("Запись была изменена или удалена")));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 3")).toString(),
                 QStringLiteral("50000"));
        // Another counter's change shows at the next show (a reload).
        second.cancel();
        second.reload();
        second.setRecNo(3);
        QCOMPARE(second.fieldText(Schema::kSalary), QStringLiteral("50000"));
        // Also one written by another program straight to the server.
        m_server.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 40000.5 WHERE \"№\" = 3"));
        second.reload();
        second.setRecNo(3);
        QCOMPARE(second.fieldText(Schema::kSalary), QStringLiteral("40000,5"));
    }

    // The server restarts in the middle of a session: the operation then in
    // progress is not done and says so; the next one reconnects by itself.
    void serverRestartMidSession()
    {
        DbTool::serverInit(cs(), true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        staff.setRecNo(2);
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("12345"));
        m_server.stop();
        const QString lost = errorOf([&] { staff.post(); });
        QVERIFY2(lost.startsWith(QStringLiteral("Связь с сервером базы данных")) ||
                     lost.startsWith(QStringLiteral("Не удалось подключиться к серверу")),
                 qPrintable(lost));
        QCOMPARE(staff.state(), Dataset::State::Edit); // the change is still pending, not lost
        m_server.start();
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 2")).toString(),
                 QStringLiteral("52000"));
        staff.post(); // reconnects
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 2")).toString(),
                 QStringLiteral("12345"));

        // The same for a session that was idle when the server went away.
        m_server.stop();
        m_server.start();
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("222"));
        const QString second = errorOf([&] { staff.post(); });
        if (!second.isEmpty()) {
            QVERIFY2(second.startsWith(QStringLiteral("Связь с сервером базы данных")), qPrintable(second));
            staff.post();
        }
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 2")).toString(),
                 QStringLiteral("222"));
        Dataset again(Schema::kStaffConnection, Schema::kStaffQuery);
        again.open();
        QCOMPARE(again.recordCount(), DbTool::demoEmployeeCount());
    }

    // A post waits for another counter's lock with the windows painted; the
    // lock goes away only through a timer, which runs only if events are
    // processed while waiting.
    void waitingKeepsWindowsPainted()
    {
        DbTool::serverInit(cs(), true);
        PaintProbe window;
        window.resize(80, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int paintsBefore = window.paints;

        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        staff.setRecNo(4);
        OtherSession other(cs());
        other.exec("BEGIN");
        other.exec("SELECT 1 FROM \"Sotr\" WHERE \"№\" = 4 FOR UPDATE");

        bool sawWaiting = false;
        int paintsWhileWaiting = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!sawWaiting) {
                sawWaiting = other.value("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'sdobnica' "
                                         "AND wait_event_type = 'Lock'") != QLatin1String("0");
                if (sawWaiting) {
                    window.update();
                    return; // release on the next tick, after a paint had its chance
                }
                return;
            }
            paintsWhileWaiting = window.paints - paintsBefore;
            other.exec("COMMIT");
            poll.stop();
        });
        poll.start();
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("777"));
        staff.post();
        QVERIFY(sawWaiting);
        QVERIFY(paintsWhileWaiting > 0);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 4")).toString(),
                 QStringLiteral("777"));
    }

    // The engine waits through the waiter it is handed, never through an event
    // loop of its own: with a blocking one, a timer due meanwhile runs only
    // after the statement.
    void statementsWaitThroughTheInstalledWaiter()
    {
        DbTool::serverInit(cs(), true);
        struct Recording final : Waiter
        {
            int calls = 0;
            bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) override
            {
                ++calls;
                return pollSocket(socket, forWrite, timeoutMs);
            }
        } recording;
        Waiter::install(&recording);
        const auto restore = qScopeGuard([] { Wait::installServerWaiter(); });
        bool timerRan = false;
        QObject context;
        QTimer::singleShot(0, &context, [&timerRan] { timerRan = true; });
        Dataset slow(Schema::kStaffConnection, QStringLiteral("SELECT pg_sleep(0.2), 1"));
        slow.open();
        QVERIFY(recording.calls > 0);
        QVERIFY2(!timerRan, "no event loop ran inside the statement");
        QCoreApplication::processEvents();
        QVERIFY(timerRan);
    }

    void lockHeldTooLongIsBusy()
    {
        DbTool::serverInit(cs(), true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        OtherSession other(cs());
        other.exec("BEGIN");
        other.exec("LOCK TABLE \"Sotr\" IN EXCLUSIVE MODE");
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("1"));
        const QString err = errorOf([&] { staff.post(); });
        QVERIFY2(err.contains(QStringLiteral("занята другой программой")), qPrintable(err));
        other.exec("ROLLBACK");
        staff.post();
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 1")).toString(),
                 QStringLiteral("1"));
    }

    void stuckStatementTimesOut()
    {
        DbTool::serverInit(cs(), true);
        PgEngine::setStatementTimeoutMs(300);
        // A connection string of its own: pooled sessions keep their limit.
        ServerSettings::setOverride(cs() + QStringLiteral(" connect_timeout=10"));
        Dataset slow(Schema::kStaffConnection, QStringLiteral("SELECT pg_sleep(30), 1"));
        const QString err = errorOf([&] { slow.open(); });
        QVERIFY2(err.startsWith(QStringLiteral("Сервер базы данных «")) &&
                     err.contains(QStringLiteral("не ответил вовремя")),
                 qPrintable(err));
        // The session stays usable.
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        QCOMPARE(staff.recordCount(), DbTool::demoEmployeeCount());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    if (argc == 3 && qstrcmp(argv[1], "--credit") == 0) { // one counter of the race
        ServerSettings::setOverride(qEnvironmentVariable("SDOBNICA_TEST_SERVER"));
        try {
            credit(QByteArray(argv[2]).toInt(), 5, QStringLiteral("125"));
        } catch (const AppError &e) {
            qWarning("%s", qPrintable(e.message()));
            return 1;
        }
        return 0;
    }
    TestServer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::exec(&tc, argc, argv);
}

#include "test_server.moc"
