#include "GuiTestSupport.h"
#include "PgTestServer.h"
#include "ServerPause.h"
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
#include "sales/Journal.h"
#include "signin/base/Administrators.h"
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

SaleDraft oneLine(qint64 cashier, qint64 priceTenge)
{
    SaleDraft d;
    ReceiptLine l;
    l.line = 1;
    l.name = QStringLiteral("Эклер");
    l.maker = QStringLiteral("Сдобница");
    l.price = Money::fromCents(priceTenge * 100);
    l.quantity = QStringLiteral("1");
    l.cost = l.price;
    d.lines << l;
    d.total = l.cost;
    d.payment = Payment::Card;
    d.received = l.cost;
    d.cashier = cashier;
    d.cashierName = QStringLiteral("Кассир %1").arg(cashier);
    return d;
}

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

    // A server set up before the café's administrators gets their table and
    // nothing else changes; the gate's rules then hold there as in the files.
    void initAddsTheAdministrators()
    {
        m_server.exec(QStringLiteral("DROP TABLE IF EXISTS \"Администраторы\""));
        DbTool::serverInit(cs(), true);
        m_server.exec(QStringLiteral("DROP TABLE \"Администраторы\""));
        m_server.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 12.345 WHERE \"№\" = 2"));
        const auto staffText = [&] {
            return m_server
                .scalar(QStringLiteral("SELECT string_agg(\"№\" || \"Фамилия\" || \"Зарплата\" || \"Пароль\", ',' "
                                       "ORDER BY \"№\") FROM \"Sotr\""))
                .toString();
        };
        const QString staff = staffText();
        const int products = m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Ассортимент\"")).toInt();
        // Without the table nobody is listed, and a grant says what to run.
        {
            Connection server(Schema::kStaffConnection);
            QVERIFY(Administrators::keys(server).isEmpty());
            const QString err = errorOf([&] { Administrators::grant(server, 3); });
            QVERIFY2(err.contains(QStringLiteral("sdobnica-db server-init")), qPrintable(err));
        }
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::Created);
        QCOMPARE(
            m_server
                .scalar(QStringLiteral("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ',') "
                                       "FROM pg_attribute WHERE attrelid = '\"Администраторы\"'::regclass "
                                       "AND attnum > 0"))
                .toString(),
            QStringLiteral("№ integer"));
        QCOMPARE(staffText(), staff);
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Ассортимент\"")).toInt(), products);
        QCOMPARE(DbTool::serverInit(cs(), true), DbTool::ServerInit::AlreadyThere);

        Connection server(Schema::kStaffConnection);
        QCOMPARE(Administrators::grant(server, 3), Administrators::Change::Done);
        QCOMPARE(Administrators::grant(server, 3), Administrators::Change::Unchanged);
        QVERIFY(errorOf([&] { Administrators::grant(server, 99); }).contains(QStringLiteral("№ 99")));
        const QString last = errorOf([&] { Administrators::revoke(server, 3); });
        QCOMPARE(last, Administrators::lastOneRefusal(QStringLiteral("Иванов Сергей")));
        QCOMPARE(Administrators::grant(server, 5), Administrators::Change::Done);
        QCOMPARE(Administrators::revoke(server, 3), Administrators::Change::Done);
        QCOMPARE(Administrators::keys(server), QList<qint64>{5});
        QCOMPARE(
            m_server.scalar(QStringLiteral("SELECT string_agg(\"№\"::text, ',') FROM \"Администраторы\"")).toString(),
            QStringLiteral("5"));
    }

    // The administrators granted in the files go onto the server with their staff.
    void uploadCarriesTheAdministrators()
    {
        m_server.exec(QStringLiteral("DROP TABLE IF EXISTS \"Администраторы\""));
        DbTool::serverInit(cs(), false);
        m_dir->createDatabases(true);
        ServerSettings::setOverride(QString());
        {
            Connection local(Schema::kStaffConnection);
            Administrators::grant(local, 4);
            Administrators::grant(local, 6);
        }
        DbTool::serverUpload(cs(), m_dir->path());
        ServerSettings::setOverride(cs());
        Connection server(Schema::kStaffConnection);
        QCOMPARE(Administrators::keys(server), (QList<qint64>{4, 6}));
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

    // A commission credited while every process of the server is stopped:
    // the program gives up at its limit with the windows painted, and does
    // not claim that nothing was written, since the server may do it when it
    // goes on (it did, in the field).
    void pausedServerDuringACredit()
    {
        DbTool::serverInit(cs(), true);
        PgEngine::setStatementTimeoutMs(300);
        ServerSettings::setOverride(cs() + QStringLiteral(" connect_timeout=11"));
        {
            // A session in the pool, as a running counter has.
            Dataset warm(Schema::kStaffConnection, Schema::kStaffQuery);
            warm.open();
        }
        OtherSession other(cs());
        ServerPause pause(cs());
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(20);
        pause.pause();
        const QString err = errorOf([] { credit(1, 5, QStringLiteral("125")); });
        tick.stop();
        QVERIFY2(err.contains(QStringLiteral("неизвестно, выполнена ли операция")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("ничего не записано")), qPrintable(err));
        QVERIFY2(ticks > 10, "the main loop turned while the program waited");

        // The reopen after the failure, the server still stopped, waits
        // briefly rather than a full limit of its own.
        struct Limits final : Waiter
        {
            int longest = 0;
            bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) override
            {
                longest = qMax(longest, timeoutMs);
                return Wait::serverWaiter().waitSocket(socket, forWrite, timeoutMs);
            }
            bool waitFlag(const std::atomic<bool> &done, int timeoutMs) override
            {
                longest = qMax(longest, timeoutMs);
                return Wait::serverWaiter().waitFlag(done, timeoutMs);
            }
        } limits;
        Waiter::install(&limits);
        const auto restore = qScopeGuard([] { Wait::installServerWaiter(); });
        const QString reopen = errorOf([] {
            Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
            staff.open();
        });
        pause.resume();
        QVERIFY2(!reopen.isEmpty(), "the stopped server answered");
        QVERIFY2(limits.longest > 0 && limits.longest <= 2000, qPrintable(QString::number(limits.longest)));
    }

    // A sale whose commit the server holds, then stops altogether: the
    // cashier is told what really happened, found by the receipt's Ид once the
    // server goes on, and the sale is never recorded twice.
    void pausedServerDuringASale_data()
    {
        QTest::addColumn<bool>("refused");    // the server refuses the commit when it goes on
        QTest::addColumn<int>("resumeAt");    // at which wait for a worker the server goes on
        QTest::addColumn<QString>("outcome"); // recorded, not recorded, unknown
        QTest::newRow("written after all") << false << 1 << "recorded";
        QTest::newRow("refused after all") << true << 1 << "not recorded";
        QTest::newRow("still stopped at the limit") << false << 1000 << "unknown";
    }
    void pausedServerDuringASale()
    {
        QFETCH(bool, refused);
        QFETCH(int, resumeAt);
        QFETCH(QString, outcome);
        DbTool::serverInit(cs(), true);
        m_server.exec(QStringLiteral("DELETE FROM \"Строки_продаж\""));
        m_server.exec(QStringLiteral("DELETE FROM \"Продажи\""));
        // The commit takes a while on the server, and its end cannot be
        // cancelled: the moment to stop the server is seen from outside.
        m_server.exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION held_commit() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN FOR i IN 1..5 LOOP BEGIN PERFORM pg_sleep(0.25); EXCEPTION WHEN query_canceled THEN "
                           "NULL; END; END LOOP; "
                           "IF %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NULL; END $$")
                .arg(refused ? QStringLiteral("true") : QStringLiteral("false")));
        m_server.exec(QStringLiteral("DROP TRIGGER IF EXISTS held ON \"Продажи\""));
        m_server.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER held AFTER INSERT ON \"Продажи\" DEFERRABLE INITIALLY "
                                     "DEFERRED FOR EACH ROW EXECUTE FUNCTION held_commit()"));
        const auto dropTrigger =
            qScopeGuard([this] { m_server.exec(QStringLiteral("DROP TRIGGER IF EXISTS held ON \"Продажи\"")); });
        PgEngine::setStatementTimeoutMs(3000);
        const QString salary =
            m_server.scalar(QStringLiteral("SELECT \"Зарплата\"::text FROM \"Sotr\" WHERE \"№\" = 3")).toString();

        SalesJournal journal(std::make_unique<Connection>(std::make_unique<PgEngine>(cs())), QStringLiteral("К7"));
        OtherSession other(cs());
        ServerPause pause(cs());
        CountingWaiter waiter;
        Waiter::install(&waiter);
        const auto restore = qScopeGuard([] { Wait::installServerWaiter(); });
        waiter.onFlagWait = [&](int n) {
            if (n >= resumeAt && pause.isPaused())
                pause.resume();
        };
        int ticks = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            if (!pause.isPaused() && waiter.flagWaits == 0 &&
                other.value("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'sdobnica' AND "
                            "wait_event = 'PgSleep'") != QLatin1String("0"))
                pause.pause();
        });
        watch.start(20);

        std::optional<JournalReceipt> recorded;
        const SaleDraft sale = oneLine(3, 450);
        const QString err = errorOf([&] { recorded = journal.recordSale(sale); });
        watch.stop();
        QVERIFY2(ticks > 10, "the main loop turned while the program waited");
        pause.resume();
        const auto documents = [this] {
            return m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Продажи\" WHERE \"Касса\" = 'К7'")).toInt();
        };
        const auto salaryNow = [this] {
            return m_server.scalar(QStringLiteral("SELECT \"Зарплата\"::text FROM \"Sotr\" WHERE \"№\" = 3"))
                .toString();
        };
        if (outcome == QLatin1String("recorded")) {
            QVERIFY2(recorded, qPrintable(err));
            QVERIFY(recorded->confirmedLate);
            QCOMPARE(documents(), 1);
            QVERIFY(salaryNow() != salary);
        } else if (outcome == QLatin1String("not recorded")) {
            QVERIFY(!recorded);
            QVERIFY2(err.contains(QStringLiteral("сервер ответил, что документ не записан")), qPrintable(err));
            QCOMPARE(documents(), 0);
            QCOMPARE(salaryNow(), salary);
            QVERIFY(!journal.hasUnconfirmed());
        } else {
            QVERIFY(!recorded);
            QVERIFY2(err.contains(QStringLiteral("пока неизвестно, записан ли документ")), qPrintable(err));
            QVERIFY(journal.hasUnconfirmed());
            // Once the server answers, the same sale is looked up, not made again.
            waiter.onFlagWait = nullptr;
            const JournalReceipt again = journal.recordSale(sale);
            QVERIFY(again.confirmedLate);
            QVERIFY(!journal.hasUnconfirmed());
            QCOMPARE(documents(), 1);
            const JournalReceipt next = journal.recordSale(sale);
            QVERIFY(!next.confirmedLate);
            QCOMPARE(next.number, again.number + 1);
        }
    }

    // A sale when the server has gone away: said once, libpq's own words
    // at most once under «Подробности».
    void statementsRunSideBySide_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("outside a transaction") << false;
        QTest::newRow("inside a transaction") << true;
    }

    // A session carries one statement at a time: one started while another
    // still has rows to give must neither break the session nor cut the
    // other short, as the local files let them run side by side.
    void statementsRunSideBySide()
    {
        QFETCH(bool, inTransaction);
        DbTool::serverInit(cs(), true);
        auto engine = std::make_unique<PgEngine>(cs());
        const PgEngine &pg = *engine;
        Connection db(std::move(engine));
        const int process = pg.sessionProcess();
        QVERIFY(process > 0);
        if (inTransaction)
            db.begin();
        auto expectRows = [](Statement &st, int from, int to) {
            for (int i = from; i <= to; ++i) {
                QVERIFY(st.step());
                QCOMPARE(st.columnInt64(0), i);
            }
        };
        Statement a(db, QStringLiteral("SELECT g FROM generate_series(1, 4) AS g"));
        expectRows(a, 1, 1);
        {
            Statement b(db, QStringLiteral("SELECT g FROM generate_series(10, 13) AS g"));
            expectRows(b, 10, 10);
            Statement change(db, QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + 1 WHERE № = 2"));
            while (change.step()) {
            }
            QCOMPARE(db.changes(), 1);
            expectRows(b, 11, 13);
            QVERIFY(!b.step());
        }
        expectRows(a, 2, 4);
        QVERIFY(!a.step());
        {
            // Left with rows unread once another has started.
            Statement left(db, QStringLiteral("SELECT g FROM generate_series(1, 3) AS g"));
            expectRows(left, 1, 1);
            Statement next(db, QStringLiteral("SELECT 7"));
            expectRows(next, 7, 7);
        }
        Statement after(db, QStringLiteral("SELECT 8"));
        expectRows(after, 8, 8);
        QVERIFY(!after.step());
        if (inTransaction)
            db.commit();
        QCOMPARE(pg.sessionProcess(), process); // the same session all along
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 2")).toDouble(),
                 52001.0);
    }

    void lostServerIsSaidOnce()
    {
        DbTool::serverInit(cs(), true);
        SalesJournal journal(std::make_unique<Connection>(std::make_unique<PgEngine>(cs())), QStringLiteral("К8"));
        m_server.stop();
        const QString err = errorOf([&] { journal.recordSale(oneLine(3, 100)); });
        m_server.start();
        QVERIFY2(err.startsWith(QStringLiteral("Продажа не записана")), qPrintable(err));
        QVERIFY2(err.count(QStringLiteral("Подробности")) <= 1, qPrintable(err));
        QVERIFY2(err.count(QStringLiteral("failed")) <= 1, qPrintable(err));
        QCOMPARE(m_server.scalar(QStringLiteral("SELECT count(*) FROM \"Продажи\" WHERE \"Касса\" = 'К8'")).toInt(), 0);
    }

    // A row another counter locks while a third already queues for it: the
    // queue's place and then the holder's end are two locks in turn, each
    // with the server's 5 s; the client keeps the whole wait at 5 s. The
    // holder lets go only once the program has waited 3 s on it, long after
    // the program's 5 s in all, so the post is refused as busy; waiting on
    // each lock afresh, it would have gone through.
    void rowLockWaitHoldsItsLimitInAll()
    {
        DbTool::serverInit(cs(), true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        staff.setRecNo(4);
        OtherSession holder(cs());
        holder.exec("BEGIN");
        holder.exec("SELECT 1 FROM \"Sotr\" WHERE \"№\" = 4 FOR UPDATE");
        PGconn *queued = PQconnectdb(cs().toUtf8().constData());
        const auto closeQueued = qScopeGuard([queued] { PQfinish(queued); });
        PQclear(PQexec(queued, "SET lock_timeout = '4s'"));
        QVERIFY(PQsendQuery(queued, "UPDATE \"Sotr\" SET \"Зарплата\" = 1 WHERE \"№\" = 4"));
        OtherSession watcher(cs());
        QTRY_VERIFY(watcher.value("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'transactionid'") ==
                    QLatin1String("1"));

        int sinceOnHolder = -1;
        bool released = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (released)
                return;
            if (sinceOnHolder < 0) {
                if (watcher.value("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'sdobnica' AND "
                                  "wait_event = 'transactionid'") != QLatin1String("0"))
                    sinceOnHolder = 0;
                return;
            }
            if (++sinceOnHolder * 20 >= 3000) {
                holder.exec("COMMIT");
                released = true;
            }
        });
        poll.start(20);
        staff.edit();
        staff.setFieldText(Schema::kSalary, QStringLiteral("4444"));
        const QString err = errorOf([&] { staff.post(); });
        poll.stop();
        if (!released)
            holder.exec("COMMIT");
        while (PGresult *r = PQgetResult(queued))
            PQclear(r);
        QVERIFY2(err.contains(QStringLiteral("занята другой программой")), qPrintable(err));
        QVERIFY(m_server.scalar(QStringLiteral("SELECT \"Зарплата\"::text FROM \"Sotr\" WHERE \"№\" = 4")).toString() !=
                QLatin1String("4444"));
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
