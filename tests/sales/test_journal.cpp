/*
 * Drives the sales journal through sales, returns and deliberate failures, and compares the
 * receipt handed back with the stored rows and the cashiers' salaries. Each test starts from a
 * reset store, opens one or more journals under a counter name and records drafts. The same
 * expectations run against the local files or the PostgreSQL server, and tests that make sense on
 * one engine only skip themselves on the other. Several tests end by recomputing the hash chain
 * over the stored documents, so numbering, content and chain are checked together. On the server a
 * counter name is held while its journal is open, so a journal must be closed before the same name
 * is opened again.
 */
#include "PgTestServer.h"
#include "RawSql.h"
#include "TestSupport.h"
#include "support_journal.h"

#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/Schema.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "tools/dbtool/ServerTool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>

#include <libpq-fe.h>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using JournalTestSupport::draft;
using TestSupport::errorOf;

namespace {

using Lines = QList<std::pair<QString, qint64>>;

// The table name is pasted into the statement, since SQL takes no bound parameter in place of a
// table. Pass a literal name only.
qint64 count(const JournalTestSupport::Store &store, const QString &table)
{
    // Row counts before and after a refused record are how the tests tell a full rollback from a
    // half-written document.
    return store.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

// Another session on the server, holding what it holds until it ends.
class OtherSession
{
public:
    // PQconnectdb hands back a connection object even when connecting failed, so success shows
    // only in PQstatus below. The temporary UTF-8 buffer lives until the call returns, which is
    // long enough.
    explicit OtherSession(const QString &connectionString) : m_conn(PQconnectdb(connectionString.toUtf8().constData()))
    {
        // qFatal ends the whole run: without this second session a lock test would pass or fail
        // for the wrong reason.
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("other session: %s", PQerrorMessage(m_conn));
    }
    // Finishing the connection makes the server roll back a transaction left open, which frees its
    // row locks. The lock test relies on this and sends no ROLLBACK.
    ~OtherSession() { PQfinish(m_conn); }
    void exec(const char *sql)
    {
        // Both result kinds count as success because callers send BEGIN, which returns no rows, as
        // well as SELECT, which does.
        PGresult *r = PQexec(m_conn, sql);
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            qFatal("other session: %s", PQerrorMessage(m_conn));
        PQclear(r);
    }

private:
    // Owned here from the constructor to the destructor.
    PGconn *m_conn;
};

} // namespace

// The sales journal on either engine: what a sale and a return write, the
// numbering and the chain per counter, the name of a counter on a shared
// server, failures that must leave nothing behind, and the check.
class TestJournal : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;
    // Decides which tests skip themselves and which stored form is expected where the engines
    // differ.
    bool server() const { return JournalTestSupport::Store::onServer(); }

private Q_SLOTS:
    // Runs before every test function and every data row, so rows of one table do not see each
    // other's receipts.
    void init()
    {
        // Has to be set anew for each test, because Qt Test drops the setting when a test function
        // ends.
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store.reset();
    }

    // Prices are whole tenge, while expected totals are in hundredths and commissions in
    // thousandths. The commission is a tenth of the total, so its count of thousandths equals the
    // total's count of hundredths: 1000.00 is 100000, and its tenth, 100.000, is 100000 too.
    void saleRecordedWithLinesAndCommission_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<int>("payment");
        QTest::addColumn<qint64>("received"); // tenge, -1: the total
        QTest::addColumn<qint64>("totalCents");
        QTest::addColumn<qint64>("changeCents");
        QTest::addColumn<qint64>("commissionMills");
        QTest::addColumn<QStringList>("quantities"); // as stored

        using L = Lines;
        // 2 x 450 + 1 x 100 = 1000 tenge, or 100000. From 1100 received the change is 100, or
        // 10000.
        QTest::newRow("cash with change") << L{{QStringLiteral("2"), 450}, {QStringLiteral("1"), 100}}
                                          << int(Payment::Cash) << qint64(1100) << qint64(100000) << qint64(10000)
                                          << qint64(100000) << QStringList{QStringLiteral("2"), QStringLiteral("1")};
        QTest::newRow("card") << L{{QStringLiteral("3"), 125}} << int(Payment::Card) << qint64(-1) << qint64(37500)
                              << qint64(0) << qint64(37500) << QStringList{QStringLiteral("3")};
        // 0.25 kg at 125 is 31.25: the commission has three decimals.
        QTest::newRow("weighed, commission to the thousandth")
            << L{{QStringLiteral("0.250"), 125}} << int(Payment::Cash) << qint64(-1) << qint64(3125) << qint64(0)
            << qint64(3125) << QStringList{QStringLiteral("0.25")};
    }
    // Checks one sale three times over: in the receipt returned at once, in the receipt read back
    // by a new journal, and in the raw column values.
    void saleRecordedWithLinesAndCommission()
    {
        QFETCH(Lines, lines);
        QFETCH(int, payment);
        QFETCH(qint64, received);
        QFETCH(qint64, totalCents);
        QFETCH(qint64, changeCents);
        QFETCH(qint64, commissionMills);
        QFETCH(QStringList, quantities);

        const qint64 before = m_store.salaryMills(3);
        // Cashier 4 has no part in this sale; an unchanged salary shows that the commission update
        // reaches only the row of cashier 3.
        const qint64 otherBefore = m_store.salaryMills(4);
        auto journal = m_store.open(QStringLiteral("К1"));
        const JournalReceipt r = journal->recordSale(draft(lines, 3, Payment(payment), received));

        QCOMPARE(r.numberText(), QStringLiteral("К1-000001"));
        QCOMPARE(r.total.cents(), totalCents);
        QCOMPARE(r.change.cents(), changeCents);
        QCOMPARE(r.commissionMills, commissionMills);
        QCOMPARE(m_store.salaryMills(3) - before, commissionMills);
        QCOMPARE(m_store.salaryMills(4), otherBefore);

        // What was stored, read back through a journal opened afresh.
        journal.reset();
        // The first journal had to be closed before this: on the server its name stays taken while
        // it is open, and a second open as К1 would be refused.
        journal = m_store.open(QStringLiteral("К1"));
        const JournalReceipt back = journal->receipt(r.code);
        QCOMPARE(back.id, r.id);
        QVERIFY(!back.id.isNull());
        QCOMPARE(back.counter, QStringLiteral("К1"));
        QCOMPARE(back.number, qint64(1));
        QVERIFY(!back.isReturn);
        QCOMPARE(back.cashier, qint64(3));
        QCOMPARE(back.cashierName, QStringLiteral("Кассир 3"));
        QCOMPARE(back.total.cents(), totalCents);
        QCOMPARE(int(back.payment), payment);
        // Received is total plus change: 100000 + 10000 gives the 1100 tenge handed over in the
        // first row. In the rows with -1 the change is 0, so it equals the total.
        QCOMPARE(back.received.cents(), totalCents + changeCents);
        QCOMPARE(back.change.cents(), changeCents);
        QCOMPARE(back.commissionMills, commissionMills);
        QVERIFY(!back.basis);
        // The first document of a counter has no predecessor, so its chain starts from 64 zeros.
        QCOMPARE(back.previousHash, QString(64, u'0'));
        QCOMPARE(back.hash, r.hash);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(back.hash).hasMatch());
        QCOMPARE(back.lines.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(back.lines[i].line, i + 1);
            // Quantities are stored in a normal form without trailing zeros: 0.250 went in and
            // 0.25 comes back. The hash covers this text, so a change of the form would change
            // hashes.
            QCOMPARE(back.lines[i].quantity, quantities[i]);
            QCOMPARE(back.lines[i].price.cents(), lines[i].second * 100);
            QCOMPARE(back.lines[i].name, QStringLiteral("Изделие %1").arg(i + 1));
        }
        // The receipt keeps the offset from UTC it was written with, not only the moment in time.
        QCOMPARE(back.time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());

        // Stored exactly: whole tiyn in the file, exact decimals on the server.
        const QString stored = m_store.scalar(QStringLiteral("SELECT Сумма FROM Продажи")).toString();
        // For a total of 100000 the server column reads 1000.00, while the file holds the integer
        // 100000.
        QCOMPARE(stored, server() ? QString::fromLatin1(JournalCheck::decimalText(totalCents, 2))
                                  : QString::number(totalCents));
        const QString time = m_store.scalar(QStringLiteral("SELECT Время FROM Продажи")).toString();
        // The time is text of a fixed shape, whole seconds with a numeric offset. It is part of
        // the hashed text, so fractions of a second or a Z for UTC would be a change of format.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(time)
                     .hasMatch(),
                 qPrintable(time));
        QCOMPARE(count(m_store, QStringLiteral("Строки_продаж")), qint64(lines.size()));
    }

    // A cart longer than one statement takes: all lines, in order, and the
    // one commission.
    void longSaleRecordedWhole()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        // Prices run from 1 to 7 tenge over and over. That makes 64 full rounds of 28 and then 1 +
        // 2, in all 1795 tenge, so a lost or repeated batch of lines would shift the total.
        Lines lines;
        for (int i = 0; i < 450; ++i)
            lines.append({QStringLiteral("1"), 1 + i % 7});
        const qint64 before = m_store.salaryMills(3);
        const JournalReceipt r = journal->recordSale(draft(lines));
        const JournalReceipt back = journal->receipt(r.code);
        QCOMPARE(back.lines.size(), 450);
        QCOMPARE(back.lines[449].line, 450);
        // 449 % 7 is 1, so the last line costs 2 tenge, or 200. Checking the last line shows that
        // the order held to the end.
        QCOMPARE(back.lines[449].price.cents(), qint64(100 * (1 + 449 % 7)));
        QCOMPARE(back.total.cents(), r.total.cents());
        // The salary is in thousandths and the total in hundredths; a tenth of the total is
        // therefore the same number, here 179500. A commission added once per statement instead of
        // once per sale would show here.
        QCOMPARE(m_store.salaryMills(3) - before, r.total.cents());
        QVERIFY(JournalCheck::verify(*m_store.journalConnection()).ok);
    }

    // The hash is SHA-256 over the previous hash and the text the README
    // describes: rebuilt here by hand from the stored values.
    void hashIsTheDocumentedOne()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        // A fixed clock makes the time in the hashed text known beforehand. The zone is given in
        // seconds, 5 x 3600, and appears in the text as +05:00.
        journal->setClock([] { return QDateTime(QDate(2026, 12, 21), QTime(19, 40, 5), QTimeZone(5 * 3600)); });
        // 1.5 x 200 is 300.00; from 500.00 received the change is 200.00 and the commission
        // 30.000, the amounts spelled out in the text below.
        SaleDraft d = draft({{QStringLiteral("1.5"), 200}}, 2, Payment::Cash, 500);
        // The name holds a backslash and a line break on purpose. Fields in the hashed text are
        // separated by line breaks, so both characters must be escaped, or a name could pass for
        // two fields.
        d.lines[0].name = QStringLiteral("Эклер\\ «Особый»\nновый");
        d.cashierName = QStringLiteral("Dadad Dava");
        const JournalReceipt r = journal->recordSale(d);
        // Only the id is taken from the receipt, as it differs on every run; the rest is literal.
        // The empty field after the commission counts as well: leaving out its line break would
        // give another hash.
        const QByteArray text = QByteArray(64, '0') + "\n" + r.id.toString(QUuid::WithoutBraces).toLatin1() +
                                "\nК1\n1\nпродажа\n2026-12-21T19:40:05+05:00\n2\nDadad Dava\n300.00\nналичные\n"
                                "500.00\n200.00\n30.000\n\n1\nЭклер\\\\ «Особый»\\nновый\nСдобница\n200.00\n1.5\n"
                                "300.00\n";
        QCOMPARE(r.hash.toLatin1(), QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    }

    // The worked example of the README, whose hash sha256sum gave.
    void readmeExampleHashes()
    {
        // Filled by hand and hashed without a store, so a failure here points to the hash text
        // itself and not to reading or writing. The amounts agree: 2 x 450.00 + 150.00 = 1050.00,
        // from 1100.00 the change is 50.00, and the commission is 105.000.
        JournalCheck::StoredDocument d;
        d.previousHash = JournalCheck::zeroHash();
        d.id = "3f2c8a9e-5b1d-4c6e-9a7f-2d4e6b8c0a1f";
        d.counter = "К1";
        d.number = 1;
        d.kind = "продажа";
        d.time = "2026-12-21T19:40:05+05:00";
        d.cashier = 3;
        d.cashierName = "Иванов Сергей";
        d.totalCents = 105000;
        d.payment = "наличные";
        d.receivedCents = 110000;
        d.changeCents = 5000;
        d.commissionMills = 105000;
        d.lines = {{1, "Эклер шоколадный", "Сдобница", 45000, "2", 90000}, {2, "Чай", "Сдобница", 15000, "1", 15000}};
        QCOMPARE(JournalCheck::documentHash(d),
                 QByteArray("220aee03aa8cf382e32708f14b632832c94e90a97a4c56756d4d23b354abb4e2"));
    }

    // Two journals are open at once and record in turn, К1, К2, К1, К2, К1, so a number or
    // previous hash taken from the latest document of the whole table would be wrong from the
    // second record on.
    void numbersPerCounterAndChain()
    {
        auto k1 = m_store.open(QStringLiteral("К1"));
        auto k2 = m_store.open(QStringLiteral("К2"));
        QList<JournalReceipt> first, second;
        for (int i = 0; i < 3; ++i) {
            first << k1->recordSale(draft({{QStringLiteral("1"), 100 + i}}));
            if (i < 2)
                second << k2->recordSale(draft({{QStringLiteral("2"), 50}}, 4));
        }
        QCOMPARE(first[0].number, qint64(1));
        QCOMPARE(first[1].number, qint64(2));
        QCOMPARE(first[2].number, qint64(3));
        QCOMPARE(second[0].number, qint64(1));
        QCOMPARE(second[1].numberText(), QStringLiteral("К2-000002"));
        // Each counter's chain is its own.
        QCOMPARE(first[0].previousHash, QString(64, u'0'));
        QCOMPARE(first[1].previousHash, first[0].hash);
        QCOMPARE(first[2].previousHash, first[1].hash);
        QCOMPARE(second[0].previousHash, QString(64, u'0'));
        QCOMPARE(second[1].previousHash, second[0].hash);
        // The list covers all counters with documents, not just the one whose journal is asked.
        QCOMPARE(k1->counters(), (QStringList{QStringLiteral("К1"), QStringLiteral("К2")}));
        // Today's, newest first, this counter's only.
        const QList<JournalReceipt> today = k1->receipts(QStringLiteral("К1"), QDate::currentDate());
        QCOMPARE(today.size(), 3);
        QCOMPARE(today[0].number, qint64(3));
        QCOMPARE(today[2].number, qint64(1));
        // The day's list comes without the lines of each receipt; a caller that needs them has to
        // ask for the single receipt by its code.
        QVERIFY(today[0].lines.isEmpty());
        QVERIFY(k1->receipts(QStringLiteral("К1"), QDate::currentDate().addDays(-1)).isEmpty());
        const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
        // Three documents of К1 and two of К2: one call checks the chains of both counters.
        QCOMPARE(v.checked, qint64(5));
    }

    void sameNameTwiceOnOneServerRefused()
    {
        // Only a shared server lets two workstations meet under one name.
        if (!server())
            QSKIP("on the files each workstation has a journal of its own");
        auto first = m_store.open(QStringLiteral("К1"));
        // The second open must fail while the first journal is merely open, before it has recorded
        // anything.
        const QString err = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(err.contains(QStringLiteral("Касса «К1» уже работает на другом компьютере")), qPrintable(err));
        auto other = m_store.open(QStringLiteral("К2")); // another name is fine
        first->recordSale(draft({{QStringLiteral("1"), 10}}));
        // Closed, the name is free again.
        first.reset();
        first = m_store.open(QStringLiteral("К1"));

        // A server restart ends the session and its lock: the next record
        // takes the name again, so a second workstation is still refused.
        m_store.server().stop();
        m_store.server().start();
        // Number 2 shows that the sale made before the restart is still counted: numbering goes on
        // from what is stored, not from what the lost session knew.
        QCOMPARE(first->recordSale(draft({{QStringLiteral("1"), 10}})).number, qint64(2));
        const QString again = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(again.contains(QStringLiteral("«К1» уже работает")), qPrintable(again));
    }

    // The counterpart of a reconnect that succeeds: here the name has gone to another session in
    // between, and going on under it would put two writers on one chain.
    void nameTakenMeanwhileRefusesTheRecord()
    {
        if (!server())
            QSKIP("the name is guarded on the server only");
        auto first = m_store.open(QStringLiteral("К1"));
        // Stopping the server ends the session of the first journal, and with it the hold on the
        // name. The journal object itself is left as it was and only meets the loss at its next
        // record.
        m_store.server().stop();
        m_store.server().start();
        // While this counter was away, another workstation took the name.
        auto second = m_store.open(QStringLiteral("К1"));
        const QString err = errorOf([&] { first->recordSale(draft({{QStringLiteral("1"), 10}})); });
        QVERIFY2(err.contains(QStringLiteral("«К1» уже работает")), qPrintable(err));
        // The refusal must come with nothing written, or the new holder of the name would find a
        // document it did not make.
        QCOMPARE(count(m_store, QStringLiteral("Продажи")), qint64(0));
        // The new holder starts at 1, so the refused attempt used up no number.
        QCOMPARE(second->recordSale(draft({{QStringLiteral("1"), 10}})).number, qint64(1));
    }

    // After a lost session the first record takes the name again; refused and
    // rolled back, that record must not leave the counter believing it lost
    // the name, nor let a second workstation have it.
    void nameKeptThroughARefusedRecord()
    {
        if (!server())
            QSKIP("the name is guarded on the server only");
        auto first = m_store.open(QStringLiteral("К1"));
        // Makes sure the journal has held the name and recorded normally before the session is
        // lost.
        QCOMPARE(first->recordSale(draft({{QStringLiteral("1"), 10}})).number, qint64(1));
        m_store.server().stop();
        m_store.server().start();
        SaleDraft refused = draft({{QStringLiteral("1"), 10}});
        // No such cashier exists, so the record fails for a reason that has nothing to do with the
        // name, and does so on the first attempt after the restart.
        refused.cashier = 999;
        const QString err = errorOf([&] { first->recordSale(refused); });
        QVERIFY2(err.contains(QStringLiteral("№ 999 нет в базе персонала")), qPrintable(err));
        // The probe is a second journal: its refusal proves that the first one holds the name on
        // the server, whatever the first one believes.
        const QString taken = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(taken.contains(QStringLiteral("«К1» уже работает")), qPrintable(taken));
        // Two sales, not one: the first must get number 2, since the refused one took none, and
        // the second shows that the name is still held after a successful record too.
        for (qint64 number : {2, 3})
            QCOMPARE(first->recordSale(draft({{QStringLiteral("1"), 10}})).number, number);
        const QString still = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(still.contains(QStringLiteral("«К1» уже работает")), qPrintable(still));
        QVERIFY(JournalCheck::verify(*m_store.journalConnection()).ok);
    }

    void failingRecordLeavesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no such cashier") << QStringLiteral("cashier");
        QTest::newRow("staff record locked by another") << QStringLiteral("locked");
        // The files have no server that could be stopped, so this row exists on the server engine
        // only.
        if (server())
            QTest::newRow("server stopped") << QStringLiteral("stopped");
    }
    // Each fault takes its own way to the same end: the error must say that nothing was written,
    // counts and salary must be as before, and the same journal must go on working.
    void failingRecordLeavesNothing()
    {
        QFETCH(QString, fault);
        std::unique_ptr<SalesJournal> journal;
        if (!server() && fault == QLatin1String("locked")) {
            // Not five seconds of waiting for the other program.
            auto engine = std::make_unique<SqliteEngine>(Schema::kStaffFile);
            // The wait is cut to 100 ms on the handle now, while the engine is still at hand; on
            // the next line it is moved into the connection.
            sqlite3_busy_timeout(engine->handle(), 100);
            journal =
                std::make_unique<SalesJournal>(std::make_unique<Connection>(std::move(engine)), QStringLiteral("К1"));
        } else {
            journal = m_store.open(QStringLiteral("К1"));
        }
        // A good sale first, so that the failed one has something to leave untouched: one receipt,
        // one line and a salary already raised.
        journal->recordSale(draft({{QStringLiteral("1"), 100}}));
        const qint64 salary = m_store.salaryMills(3);

        // Two lines, so that a part written before the failure would show as extra rows in the
        // line table as well as in the receipts.
        SaleDraft d = draft({{QStringLiteral("2"), 150}, {QStringLiteral("1"), 30}});
        QString err;
        if (fault == QLatin1String("cashier")) {
            d.cashier = 999;
            err = errorOf([&] { journal->recordSale(d); });
            QVERIFY2(err.contains(QStringLiteral("№ 999 нет в базе персонала")), qPrintable(err));
        } else if (fault == QLatin1String("locked")) {
            if (server()) {
                // The lock is held until this block ends, which is after the record has returned.
                // The journal must therefore give up by itself; if it waited for the row without
                // limit, the test would hang.
                OtherSession other(m_store.connectionString());
                other.exec("BEGIN");
                // Locks just the row of the cashier whose salary the commission has to change.
                other.exec("SELECT * FROM \"Sotr\" WHERE \"№\" = 3 FOR UPDATE");
                err = errorOf([&] { journal->recordSale(d); });
            } else {
                sqlite3 *other = nullptr;
                QCOMPARE(sqlite3_open(Schema::kStaffFile.toUtf8().constData(), &other), SQLITE_OK);
                // BEGIN IMMEDIATE takes SQLite's write lock at once without changing a row. Others
                // can still read the staff file, but a second writer is turned away as busy.
                QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
                err = errorOf([&] { journal->recordSale(d); });
                // Closing rolls the open transaction back and frees the lock, which the sale at
                // the end of the test needs.
                sqlite3_close(other);
            }
        } else {
            m_store.server().stop();
            err = errorOf([&] { journal->recordSale(d); });
            // The server must run again before the checks below, since the counts and the salary
            // are read from it.
            m_store.server().start();
        }
        QVERIFY2(err.startsWith(QStringLiteral("Продажа не записана")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Ничего не записано")), qPrintable(err));
        QCOMPARE(count(m_store, QStringLiteral("Продажи")), qint64(1));
        QCOMPARE(count(m_store, QStringLiteral("Строки_продаж")), qint64(1));
        QCOMPARE(m_store.salaryMills(3), salary);
        // The failure took no number: the next sale is the second.
        QCOMPARE(journal->recordSale(draft({{QStringLiteral("1"), 100}})).number, qint64(2));
        // The sale of 100 tenge adds 10.000, or 10000; the commission of the failed one, a tenth
        // of 330, must not be in the sum.
        QCOMPARE(m_store.salaryMills(3), salary + 10000);
    }

    // Each row spoils one thing in an otherwise good draft and names a piece of the message that
    // tells the refusals apart.
    void draftRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lines") << QStringLiteral("empty") << QStringLiteral("нет ни одной строки");
        QTest::newRow("quantity no number") << QStringLiteral("quantity") << QStringLiteral("«1,5» в строке 1");
        QTest::newRow("total not the lines' sum") << QStringLiteral("total") << QStringLiteral("не равна сумме строк");
        QTest::newRow("less received than the total") << QStringLiteral("received") << QStringLiteral("меньше суммы");
    }
    void draftRefusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto journal = m_store.open(QStringLiteral("К1"));
        // 2 x 100 is 200 tenge, or 20000. The wrong total is 19000, and the short payment 19999,
        // one hundredth below the limit, so that a check off by one would be noticed.
        SaleDraft d = draft({{QStringLiteral("2"), 100}});
        if (change == QLatin1String("empty"))
            d.lines.clear();
        else if (change == QLatin1String("quantity"))
            d.lines[0].quantity = QStringLiteral("1,5");
        else if (change == QLatin1String("total"))
            d.total = Money::fromCents(19000);
        else
            d.received = Money::fromCents(19999);
        const qint64 salary = m_store.salaryMills(3);
        const QString err = errorOf([&] { journal->recordSale(d); });
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(count(m_store, QStringLiteral("Продажи")), qint64(0));
        QCOMPARE(m_store.salaryMills(3), salary);
    }

    void returnLimitedByEarlierReturns()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        // Cashier 3 sells by card: 3 x 100 and 1.5 x 200.
        const JournalReceipt sale =
            journal->recordSale(draft({{QStringLiteral("3"), 100}, {QStringLiteral("1.5"), 200}}, 3, Payment::Card));
        // Both salaries are read after the sale, so the seller's figure already contains the
        // commission of 60.000 on 600 tenge.
        const qint64 seller = m_store.salaryMills(3);
        const qint64 taker = m_store.salaryMills(4);

        // Cashier 4 takes one of the first back.
        const JournalReceipt r1 =
            journal->recordReturn(sale.code, {{1, QStringLiteral("1")}}, 4, QStringLiteral("К 4"));
        QVERIFY(r1.isReturn);
        // Returns are numbered in the same row as sales, so they are links of the same chain.
        QCOMPARE(r1.number, qint64(2));
        QCOMPARE(r1.basis, std::optional<qint64>(sale.code));
        QCOMPARE(r1.total.cents(), qint64(-10000));
        QCOMPARE(r1.payment, Payment::Card);
        // A return mirrors a sale with the sign turned: what was received equals the negative
        // total, and there is no change.
        QCOMPARE(r1.received.cents(), qint64(-10000));
        QCOMPARE(r1.change.cents(), qint64(0));
        QCOMPARE(r1.commissionMills, qint64(-10000));
        QCOMPARE(r1.cashier, qint64(4));
        QCOMPARE(m_store.salaryMills(3), seller - 10000); // the seller's commission, not the taker's
        QCOMPARE(m_store.salaryMills(4), taker);
        const JournalReceipt stored = journal->receipt(r1.code);
        QCOMPARE(stored.lines.size(), 1);
        QCOMPARE(stored.lines[0].line, 1);
        QCOMPARE(stored.lines[0].quantity, QStringLiteral("-1"));
        QCOMPARE(stored.lines[0].cost.cents(), qint64(-10000));

        // What is left is the quantity sold less the earlier returns: 3 - 1 = 2 at 100 gives 20000
        // for the first line, and the second is whole.
        QList<ReceiptLine> left = journal->returnable(sale.code);
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].quantity, QStringLiteral("2"));
        QCOMPARE(left[0].cost.cents(), qint64(20000));
        QCOMPARE(left[1].quantity, QStringLiteral("1.5"));

        // More than is left: refused, naming what is left, nothing written.
        const QString err = errorOf([&] {
            journal->recordReturn(sale.code, {{1, QStringLiteral("3")}}, 4, QStringLiteral("К 4"));
        });
        QVERIFY2(err.contains(QStringLiteral("не больше 2: продано 3, уже возвращено 1")), qPrintable(err));
        QCOMPARE(count(m_store, QStringLiteral("Продажи")), qint64(2));
        QCOMPARE(m_store.salaryMills(3), seller - 10000);

        // The rest of both lines.
        const JournalReceipt r2 = journal->recordReturn(
            sale.code, {{2, QStringLiteral("1.5")}, {1, QStringLiteral("2")}}, 4, QStringLiteral("К 4"));
        // The lines were asked for in the order 2, 1. They add up to 1.5 x 200 + 2 x 100 = 500
        // tenge, so the seller has lost 10000 + 50000 = 60000 by now, all that the sale had
        // brought.
        QCOMPARE(r2.total.cents(), qint64(-50000));
        QCOMPARE(m_store.salaryMills(3), seller - 60000);
        QVERIFY(journal->returnable(sale.code).isEmpty());
        const QString nothingLeft = errorOf([&] {
            journal->recordReturn(sale.code, {{2, QStringLiteral("0.5")}}, 4, QStringLiteral("К 4"));
        });
        // A line returned in full drops out of the returnable list, yet asking for it still gives
        // the limit, 0, and not a message that the line is unknown.
        QVERIFY2(nothingLeft.contains(QStringLiteral("не больше 0")), qPrintable(nothingLeft));

        // A return of a return, and a line the sale has not.
        const QString ofReturn = errorOf([&] {
            journal->recordReturn(r1.code, {{1, QStringLiteral("1")}}, 4, QStringLiteral("К 4"));
        });
        QVERIFY2(ofReturn.contains(QStringLiteral("сам является возвратом")), qPrintable(ofReturn));
        const JournalReceipt other = journal->recordSale(draft({{QStringLiteral("1"), 80}}));
        const QString noLine = errorOf([&] {
            journal->recordReturn(other.code, {{2, QStringLiteral("1")}}, 4, QStringLiteral("К 4"));
        });
        QVERIFY2(noLine.contains(QStringLiteral("нет строки 2")), qPrintable(noLine));
        // One sale, two returns and the second sale; none of the four refused returns left a
        // document.
        QCOMPARE(count(m_store, QStringLiteral("Продажи")), qint64(4));
        QVERIFY(JournalCheck::verify(*m_store.journalConnection()).ok);
    }

    // A part of a weighed line is rounded, but all parts together never
    // give back more than the line cost.
    void partialReturnsNeverExceedTheCost()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        // 1 kg at 0.35 is 35 tiyn; thirds round to 12 each.
        SaleDraft d = draft({{QStringLiteral("1"), 0}});
        // The draft helper takes prices in whole tenge, so the amounts in hundredths are put in by
        // hand. Line cost, total and received must all agree, or the sale is refused.
        d.lines[0].price = Money::fromCents(35);
        d.lines[0].cost = Money::fromCents(35);
        d.total = Money::fromCents(35);
        d.received = d.total;
        const JournalReceipt sale = journal->recordSale(d);
        // 0.333 x 35 = 11.655, rounded to 12, twice over. The last part would round from 11.69 to
        // 12 as well and make 36, so it must get only the remaining 11.
        qint64 back = 0;
        // Return totals are negative, hence the subtraction.
        for (const char *part : {"0.333", "0.333", "0.334"})
            back -= journal->recordReturn(sale.code, {{1, QString::fromLatin1(part)}}, 3, QStringLiteral("К"))
                        .total.cents();
        QCOMPARE(back, qint64(35));
        QVERIFY(journal->returnable(sale.code).isEmpty());
    }

    // Each row alters stored data behind the journal's back and names the document that must be
    // reported first, along with the kind of fault.
    void verifyFindsTheFirstChange_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("document"); // empty: intact
        QTest::addColumn<QString>("reason");
        QTest::newRow("intact") << QString() << QString() << QString();
        QTest::newRow("changed amount") << QStringLiteral("UPDATE Продажи SET Сумма = Сумма + 1 WHERE Номер = 2")
                                        << QStringLiteral("К1-000002") << QStringLiteral("изменены");
        QTest::newRow("changed line") << QStringLiteral(
                                             "UPDATE Строки_продаж SET Количество = '5' WHERE Строка = 1 AND Продажа = "
                                             "(SELECT Код FROM Продажи WHERE Номер = 4)")
                                      << QStringLiteral("К1-000004") << QStringLiteral("изменены");
        // The lines go first, while the receipt's code can still be looked up by its number. The
        // report names the number that is missing, not the document after the gap.
        QTest::newRow("deleted receipt")
            << QStringLiteral("DELETE FROM Строки_продаж WHERE Продажа = (SELECT Код FROM Продажи WHERE Номер = 3);"
                              "DELETE FROM Продажи WHERE Номер = 3")
            << QStringLiteral("К1-000003") << QStringLiteral("номер пропущен");
        // The number -2 is a parking place, so that two receipts never share a number on the way.
        // Number 2 then holds the former third receipt, whose previous hash is not that of number
        // 1.
        QTest::newRow("two swapped") << QStringLiteral("UPDATE Продажи SET Номер = -2 WHERE Номер = 2;"
                                                       "UPDATE Продажи SET Номер = 2 WHERE Номер = 3;"
                                                       "UPDATE Продажи SET Номер = 3 WHERE Номер = -2")
                                     << QStringLiteral("К1-000002") << QStringLiteral("цепочке");
        // The stored hash no longer fits the content of receipt 4 itself, so the fault is reported
        // there and not at receipt 5, whose previous hash is now wrong too.
        QTest::newRow("rehashed without its successor")
            << QStringLiteral("UPDATE Продажи SET Хеш = '%1' WHERE Номер = 4").arg(QString(64, u'a'))
            << QStringLiteral("К1-000004") << QStringLiteral("изменены");
    }
    void verifyFindsTheFirstChange()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, document);
        QFETCH(QString, reason);
        {
            // The block closes both journals before the data is altered and checked.
            auto journal = m_store.open(QStringLiteral("К1"));
            auto other = m_store.open(QStringLiteral("К0"));
            // Five receipts for each counter, 10 in all. Those of К1 have two lines and those of
            // К0 one, 15 lines together, which is why 15 and 16 are among the batch sizes below.
            for (int i = 1; i <= 5; ++i) {
                journal->recordSale(draft({{QStringLiteral("1"), 10 * i}, {QStringLiteral("2"), 5}}));
                other->recordSale(draft({{QStringLiteral("1"), 7}}, 4));
            }
        }
        // The rows are written without a counter, and the condition for К1 is added here, also
        // inside the nested selects. Without it К0 would be altered too and would be reported
        // first.
        for (const QString &sql : tamper.split(u';', Qt::SkipEmptyParts))
            m_store.exec(
                QString(sql).replace(QStringLiteral("WHERE Номер"), QStringLiteral("WHERE Касса = 'К1' AND Номер")));
        // On the server rows come in batches: a document's lines split between
        // two batches, or a batch ending just where the rows do, is read whole.
        for (const int batch : {1, 2, 3, 4, 7, 15, 16, 20000}) {
            const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection(), batch);
            const QByteArray where = "rows per batch " + QByteArray::number(batch);
            if (document.isEmpty()) {
                QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
                QVERIFY2(v.checked == 10, where.constData());
                continue;
            }
            QVERIFY2(!v.ok, where.constData());
            QCOMPARE(v.document, document);
            // The wording must match too: a right document with the wrong kind of fault would hide
            // a mix-up between changed content, a gap and a broken link.
            QVERIFY2(v.reason.contains(reason), qPrintable(v.reason));
            // К0 sorts first and is intact: its five were checked before.
            QVERIFY2(v.checked == qint64(5) + document.right(1).toInt() - 1, where.constData());
        }
    }

    // A server set up before the journal gets its two tables and nothing else changes.
    void serverInitAddsTheJournal()
    {
        if (!server())
            QSKIP("the server's schema");
        // Brings the database to the state it had before the journal existed: staff there, both
        // journal tables gone.
        m_store.exec(QStringLiteral("DROP TABLE \"Строки_продаж\", \"Продажи\""));
        // A salary with three decimals, so that a rewrite of the staff table that rounds to two
        // would change the text compared below.
        m_store.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 12.345 WHERE \"№\" = 2"));
        const QString staff = m_store
                                  .scalar(QStringLiteral("SELECT string_agg(\"Фамилия\" || \"Зарплата\", ',' "
                                                         "ORDER BY \"№\") FROM \"Sotr\""))
                                  .toString();
        QCOMPARE(DbTool::serverInit(m_store.connectionString(), true), DbTool::ServerInit::Created);
        // Pins the column types in their order. PostgreSQL gives its system columns negative
        // numbers, and attnum > 0 leaves them out.
        QCOMPARE(
            m_store
                .scalar(QStringLiteral("SELECT string_agg(format_type(atttypid, atttypmod), ',' ORDER BY attnum) "
                                       "FROM pg_attribute WHERE attrelid = '\"Продажи\"'::regclass AND attnum > 0"))
                .toString(),
            QStringLiteral("bigint,uuid,text,bigint,text,text,integer,text,numeric(14,2),text,numeric(14,2),"
                           "numeric(14,2),numeric(14,3),bigint,text,text,bigint"));
        QCOMPARE(m_store
                     .scalar(QStringLiteral("SELECT string_agg(\"Фамилия\" || \"Зарплата\", ',' ORDER BY \"№\") "
                                            "FROM \"Sotr\""))
                     .toString(),
                 staff);
        // A second run must be harmless and must say that it found everything in place.
        QCOMPARE(DbTool::serverInit(m_store.connectionString(), true), DbTool::ServerInit::AlreadyThere);
        // A real sale shows that the tables just made are the ones the journal writes to.
        m_store.open(QStringLiteral("К1"))->recordSale(draft({{QStringLiteral("1"), 10}}));

        // A journal table of another shape is refused, naming it; nothing changes.
        m_store.exec(QStringLiteral("DROP TABLE \"Строки_продаж\""));
        // Same name, one column only: setup must compare the fields and not be content that the
        // table exists.
        m_store.exec(QStringLiteral("CREATE TABLE \"Строки_продаж\" (\"Продажа\" bigint)"));
        const QString err = errorOf([&] { DbTool::serverInit(m_store.connectionString(), false); });
        QVERIFY2(err.contains(QStringLiteral("«Строки_продаж» уже есть, но с другими полями")), qPrintable(err));
    }

    void missingFileMadeEmptyOnce()
    {
        if (server())
            QSKIP("the file is the local journal's");
        QVERIFY(QFile::remove(JournalNames::kFile));
        {
            // The journal is closed at the end of the block, so the next open meets a file that is
            // already there and holds one receipt.
            auto journal = m_store.open(QStringLiteral("К1"));
            QVERIFY(journal->madeEmptyFile());
            journal->recordSale(draft({{QStringLiteral("1"), 10}}));
        }
        auto again = m_store.open(QStringLiteral("К1"));
        QVERIFY(!again->madeEmptyFile());
        QCOMPARE(again->receipts(QStringLiteral("К1"), QDate::currentDate()).size(), 1);
        // Both files stay in the rollback journal mode, checked as they open.
        QCOMPARE(m_store.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        // Closed before the file is removed: Windows does not delete a file that is open, and
        // elsewhere the journal would go on with a file that has no name.
        again.reset();

        // An empty file (as a copy cut short leaves) gets its tables.
        QVERIFY(QFile::remove(JournalNames::kFile));
        QFile empty(JournalNames::kFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        auto completed = m_store.open(QStringLiteral("К1"));
        // The file was there, though empty, so it does not count as made, even though its tables
        // had to be.
        QVERIFY(!completed->madeEmptyFile());
        QCOMPARE(completed->recordSale(draft({{QStringLiteral("1"), 10}})).number, qint64(1));
    }

    // In WAL mode SQLite commits attached files one by one: a staff file
    // held in that mode by another program is refused, not sold into.
    void walModeRefused()
    {
        if (server())
            QSKIP("the files' journal mode");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(Schema::kStaffFile.toUtf8().constData(), &other), SQLITE_OK);
        // The WAL mode is kept in the file itself, and the query makes this connection use the
        // file in that mode. As long as it stays open, no other connection can switch the mode
        // back.
        QCOMPARE(sqlite3_exec(other, "PRAGMA journal_mode=WAL; SELECT count(*) FROM Sotr", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QString err = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        sqlite3_close(other);
        // Either the switch back waits for the other program in vain or the
        // mode check refuses: never a journal opened in WAL mode.
        QVERIFY2(err.contains(QStringLiteral("«sotr.mdb»")), qPrintable(err));
        // Once the other program has let go, the file goes back to the rollback journal.
        auto journal = m_store.open(QStringLiteral("К1"));
        QCOMPARE(journal->recordSale(draft({{QStringLiteral("1"), 10}})).number, qint64(1));
        // Read through a connection apart from the journal's, so it is the mode kept in the staff
        // file that is seen.
        QCOMPARE(RawSql::scalar(Schema::kStaffFile, QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("delete"));
    }

#ifdef Q_OS_UNIX
    // A pipe would block the open for ever: it is refused from its directory
    // entry, and nothing is made in its place.
    void pipeInPlaceOfTheJournalRefused()
    {
        if (server())
            QSKIP("the file is the local journal's");
        QFile::remove(JournalNames::kFile);
        // A named pipe opened for reading blocks until someone opens it for writing, and here
        // nobody does: a journal that simply opened the path would hang the test.
        QCOMPARE(::mkfifo(JournalNames::kFile.toUtf8().constData(), 0600), 0);
        const QString err = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(err.contains(QStringLiteral("«prodazhi.mdb» — не обычный файл")), qPrintable(err));
        // The pipe is still there after the refusal, neither removed nor replaced by a new file.
        QCOMPARE(DatabaseFile::entryOf(JournalNames::kFile), DatabaseFile::Entry::Special);
    }
#endif

    void fileThatIsNoJournalRefused()
    {
        if (server())
            QSKIP("the file is the local journal's");
        QFile f(JournalNames::kFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Unlike an empty file, this one has content that is not an SQLite database. It must be
        // refused and not filled with tables, which would destroy whatever it was.
        f.write("Standard Jet DB and more bytes than a header");
        f.close();
        const QString err = errorOf([&] { m_store.open(QStringLiteral("К1")); });
        QVERIFY2(err.contains(QStringLiteral("«prodazhi.mdb»")) && err.contains(QStringLiteral("не является журналом")),
                 qPrintable(err));
    }

    // The limit of 16 is tried on both sides, with names of 16 and 17 characters. Cyrillic letters
    // take two bytes in UTF-8, so a limit counted in bytes would refuse the first of them.
    void counterNameFromSettings_data()
    {
        QTest::addColumn<QVariant>("setting"); // invalid: none
        QTest::addColumn<QString>("name");     // empty: the host name
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QVariant() << QString() << QString();
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << QString() << QString();
        QTest::newRow("set, blanks around") << QVariant(QStringLiteral(" К1 ")) << QStringLiteral("К1") << QString();
        QTest::newRow("sixteen") << QVariant(QStringLiteral("Касса-у-входа-01")) << QStringLiteral("Касса-у-входа-01")
                                 << QString();
        QTest::newRow("seventeen") << QVariant(QStringLiteral("Касса-у-входа-012")) << QString()
                                   << QStringLiteral("длиннее 16 знаков");
    }
    void counterNameFromSettings()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, name);
        QFETCH(QString, error);
        {
            // The block matters: QSettings writes its changes out when it is destroyed, before the
            // name is read below.
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                               QStringLiteral("sdobnica"));
            if (setting.isValid())
                settings.setValue(QLatin1String(JournalNames::kCounterKey), setting);
            else
                settings.remove(QLatin1String(JournalNames::kCounterKey));
        }
        QString got;
        const QString err = errorOf([&] { got = counterName(); });
        // In rows without an expected error this holds for whatever came back, because every
        // string contains the empty one. That no error occurred is checked separately further
        // down.
        QCOMPARE(err.contains(error), true);
        if (!error.isEmpty()) {
            QVERIFY2(!err.isEmpty(), qPrintable(got));
            return;
        }
        QVERIFY2(err.isEmpty(), qPrintable(err));
        if (name.isEmpty()) {
            // Only the part before the first dot is used: a host called front.example gives front.
            const QString host = QSysInfo::machineHostName().section(u'.', 0, 0);
            // A host name is cut to 16 characters where a name from the settings would be refused,
            // since nobody chose it for this purpose and the counter still needs a name.
            QCOMPARE(got, host.isEmpty() ? QStringLiteral("Касса") : host.left(16));
        } else {
            QCOMPARE(got, name);
        }
    }
};

// The moc output is included after this line because the class with Q_OBJECT is declared in this
// source file and not in a header.
SDOBNICA_CORE_TEST_MAIN(TestJournal)
#include "test_journal.moc"
