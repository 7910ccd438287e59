/*
 * Runs a sales journal against a real PostgreSQL server that the tests stop and start, and checks
 * what an outbox file on the counter holds and later delivers. Sales go in through the journal,
 * fall back to the outbox while the server is down, and reach the server through a later sale or
 * return, a direct delivery call, or the command-line tool run as a separate process. The tests
 * share one store, so a scenario resets it first and measures salaries as differences from a
 * starting value. Results are judged from the server's own tables: row counts, numbering, chain
 * verification and credited commission.
 */
#include "PgTestServer.h"
#include "TestSupport.h"
#include "support_journal.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/Outbox.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

using JournalTestSupport::draft;

namespace {

using Lines = QList<std::pair<QString, qint64>>;

// Turns a decimal database value into whole thousandths, so commissions compare as exact integers:
// 10.000 becomes 10000. Text that does not parse gives -1 instead of an error.
qint64 millsOf(const QVariant &v)
{
    return JournalCheck::parseDecimal(v.toString().toLatin1(), 3).value_or(-1);
}

} // namespace

// Sales made while the server is away wait on the counter and reach the
// server exactly once, numbered and chained as if it had never gone.
class TestOutbox : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;

    // Each call makes a new connection, separate from the one the journal holds, which lets a test
    // deliver an outbox directly.
    std::unique_ptr<Connection> server() const
    {
        return std::make_unique<Connection>(std::make_unique<PgEngine>(m_store.connectionString()));
    }
    // The counter name goes to both the journal and the outbox, so kept receipts continue that
    // counter's numbering. The folder decides which file is used: opening the same folder again
    // finds the receipts still waiting there. The journal takes ownership of the outbox.
    std::unique_ptr<SalesJournal> openWithOutbox(const QString &counter, const QString &folder) const
    {
        auto journal = m_store.open(counter);
        journal->setOutbox(std::make_unique<Outbox>(Outbox::pathIn(folder), counter));
        return journal;
    }
    qint64 onServer(const QString &sql, const QVariantList &params = {}) const
    {
        return m_store.scalar(sql, params).toLongLong();
    }
    // Every counter's numbers 1..n without a gap, each Ид once, the chain whole.
    void checkJournal(qint64 expected) const
    {
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM Продажи")), expected);
        QCOMPARE(onServer(QStringLiteral("SELECT count(DISTINCT Ид) FROM Продажи")), expected);
        // A counter whose highest number differs from its row count comes out as a row here:
        // numbers 1, 2, 4 give max 4 against count 3.
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM (SELECT Касса FROM Продажи GROUP BY Касса "
                                         "HAVING max(Номер) <> count(*)) AS gaps")),
                 0);
        const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
        QCOMPARE(v.checked, expected);
    }
    // The commission the server's journal says each employee was credited.
    qint64 journalMills(qint64 key) const
    {
        // A return has Основание pointing at its sale, so the join charges its negative commission
        // to the cashier of that sale, not to whoever took the goods back. A plain sale has no
        // such row and falls back to its own Кассир. COALESCE around the sum gives 0 for an
        // employee with no sales.
        return millsOf(m_store.scalar(QStringLiteral("SELECT COALESCE(sum(h.Комиссия), 0) FROM Продажи h LEFT JOIN "
                                                     "Продажи b ON b.Код = h.Основание WHERE COALESCE(b.Кассир, "
                                                     "h.Кассир) = ?"),
                                      {key}));
    }

private Q_SLOTS:
    // A skip here, before the first test, skips the whole class.
    void initTestCase()
    {
        if (!PgTestServer::available())
            QSKIP("the PostgreSQL server programs are not installed");
    }
    // Qt forgets this setting after each test function, so it is set again before each one.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }

    void serverAwayMidSessionEverythingArrivesOnce()
    {
        m_store.reset();
        // Read while the server is up and before the first sale, so the three online sales below
        // count in the differences too.
        const qint64 before3 = m_store.salaryMills(3), before4 = m_store.salaryMills(4);
        auto journal = openWithOutbox(QStringLiteral("К1"), m_store.workDir());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!journal->recordSale(draft(Lines{{QStringLiteral("1"), 100}})).offline);

        m_store.server().stop();
        QList<JournalReceipt> kept;
        qint64 offlineMills = 0;
        for (int i = 0; i < 100; ++i) {
            // Cashiers alternate, 3 for even i and 4 for odd i, so a commission credited to the
            // wrong person shows up later.
            const JournalReceipt r =
                journal->recordSale(draft(Lines{{QStringLiteral("2"), 150}, {QStringLiteral("1.5"), 30}}, 3 + i % 2));
            QVERIFY(r.offline);
            // Three online sales took numbers 1 to 3, so the first kept receipt is 4 and the last
            // is 103.
            QCOMPARE(r.number, 4 + i); // the chain runs on through the outage
            offlineMills += r.commissionMills;
            kept.append(r);
        }
        for (int i = 0; i < 5; ++i) {
            // Picks receipts 0, 7, 14, 21 and 28, which mixes sales of cashiers 3 and 4 while
            // cashier 4 takes them all back. One unit of the first line at 150 gives -15000 cents.
            const JournalReceipt r = journal->outbox()->recordReturn(kept[i * 7].id, {{1, QStringLiteral("1")}}, 4,
                                                                     QStringLiteral("Кассир 4"));
            QVERIFY(r.offline);
            QCOMPARE(r.total.cents(), -15000);
            offlineMills += r.commissionMills;
        }
        // More than is left of a line is refused offline as well.
        const QString refused = TestSupport::errorOf([&] {
            // Receipt 0 sold 2 of this line and the loop above already took 1 back, so only 1 is
            // left and 1.5 must fail. The outbox has to count returns that are themselves still
            // waiting.
            journal->outbox()->recordReturn(kept[0].id, {{1, QStringLiteral("1.5")}}, 4, QStringLiteral("Кассир 4"));
        });
        QVERIFY2(refused.contains(QStringLiteral("не больше 1")), qPrintable(refused));
        // 100 sales and 5 returns; the refused return left nothing behind.
        QCOMPARE(journal->outbox()->waiting(), 105);

        m_store.server().start();
        // A return on the server waits for them too.
        const JournalReceipt back =
            journal->recordReturn(onServer(QStringLiteral("SELECT Код FROM Продажи WHERE Номер = 1")),
                                  {{1, QStringLiteral("1")}}, 3, QStringLiteral("Кассир 3"));
        QVERIFY(!back.offline);
        // 3 online sales plus 105 delivered receipts make 108, so this return is 109. A lower
        // number would mean it went ahead of the queue.
        QCOMPARE(back.number, 109);
        offlineMills += back.commissionMills;
        // The next sale on the server goes after what waited.
        const JournalReceipt next = journal->recordSale(draft(Lines{{QStringLiteral("1"), 100}}));
        QVERIFY(!next.offline);
        QCOMPARE(next.number, 110);
        QCOMPARE(journal->outbox()->waiting(), 0);
        checkJournal(110);
        // The four sales of 100 made online, three before the outage and one after, add 10000
        // each; everything else is already in offlineMills.
        QCOMPARE(m_store.salaryMills(3) + m_store.salaryMills(4) - before3 - before4, offlineMills + 4 * 10000);
        // The sum above would hold even if commission went to the wrong one of the two, so each
        // employee is also checked alone.
        for (qint64 key : {3, 4})
            QCOMPARE(m_store.salaryMills(key) - (key == 3 ? before3 : before4), journalMills(key));
        // A return names its sale on the server.
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM Продажи h JOIN Продажи b ON b.Код = h.Основание "
                                         "WHERE h.Вид = 'возврат' AND b.Вид = 'продажа'")),
                 6);
        // Nothing is sent twice.
        auto db = server();
        const Outbox::Delivery again = journal->outbox()->deliver(*db);
        QCOMPARE(again.sent + again.alreadyThere, 0);
        checkJournal(110);
    }

    // Only a server that cannot be reached sends a sale to the outbox: a
    // refusal by the server stays a refusal.
    void refusedSaleIsNotKept()
    {
        m_store.reset();
        auto journal = openWithOutbox(QStringLiteral("К1"), m_store.workDir());
        const QString why = TestSupport::errorOf([&] {
            // The server is up and refuses cashier 999, so the error must reach the caller. The
            // checks below make sure the sale is neither kept for later nor half written.
            journal->recordSale(draft(Lines{{QStringLiteral("1"), 100}}, 999));
        });
        QVERIFY2(why.contains(QStringLiteral("999")), qPrintable(why));
        QCOMPARE(journal->outbox()->waiting(), 0);
        QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM Продажи")), 0);
    }

    // A delivery whose commit reached the server but whose removal here did
    // not is repeated harmlessly: the Ид is already there.
    void deliveredButNotRemovedIsNotSentAgain()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        {
            // The block closes the journal and its outbox before the file is copied.
            auto journal = openWithOutbox(QStringLiteral("К1"), dir);
            m_store.server().stop();
            for (int i = 0; i < 3; ++i)
                QVERIFY(journal->recordSale(draft(Lines{{QStringLiteral("1"), 200}})).offline);
        }
        m_store.server().start();
        // A copy of the file as it was before delivery stands for the cut.
        const QString path = Outbox::pathIn(dir);
        QVERIFY(QFile::copy(path, path + QStringLiteral(".before")));
        // Taken after the sales but before delivery, as the waiting receipts have not been
        // credited on the server yet.
        const qint64 before = m_store.salaryMills(3);
        {
            Outbox outbox(path, QStringLiteral("К1"));
            auto db = server();
            const Outbox::Delivery done = outbox.deliver(*db);
            QCOMPARE(done.sent, 3);
        }
        // QFile::rename does not overwrite an existing file, so the delivered one has to go first.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".before"), path));
        Outbox outbox(path, QStringLiteral("К1"));
        QCOMPARE(outbox.waiting(), 3);
        auto db = server();
        const Outbox::Delivery again = outbox.deliver(*db);
        QCOMPARE(again.sent, 0);
        QCOMPARE(again.alreadyThere, 3);
        QCOMPARE(outbox.waiting(), 0);
        // Three sales of 200 at 20000 each, credited by the first delivery only; a second credit
        // would double this.
        QCOMPARE(m_store.salaryMills(3) - before, 3 * 20000);
        checkJournal(3);
    }

    // A number the server gave meanwhile to another sale under this name
    // stops delivery rather than breaking the chain; nothing is dropped.
    void takenPlaceStopsDeliveryAndKeepsTheReceipt()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        QDir().mkpath(dir + QStringLiteral("/a"));
        auto journal = openWithOutbox(QStringLiteral("К1"), dir + QStringLiteral("/a"));
        m_store.server().stop();
        QVERIFY(journal->recordSale(draft(Lines{{QStringLiteral("1"), 100}})).offline);
        m_store.server().start();
        // The first journal is closed so that the next one under the same name works without its
        // outbox and does not deliver the waiting receipt.
        journal.reset();
        {
            auto other = m_store.open(QStringLiteral("К1")); // no outbox: takes number 1
            QCOMPARE(other->recordSale(draft(Lines{{QStringLiteral("1"), 100}})).number, 1);
        }
        Outbox outbox(Outbox::pathIn(dir + QStringLiteral("/a")), QStringLiteral("К1"));
        auto db = server();
        const QString why = TestSupport::errorOf([&] { outbox.deliver(*db); });
        // The error names the receipt whose number is taken. It stays in the outbox, and the
        // server keeps just the other sale.
        QVERIFY2(why.contains(QStringLiteral("К1-000001")), qPrintable(why));
        QCOMPARE(outbox.waiting(), 1);
        checkJournal(1);
    }

    void twoCountersBackAtDifferentTimes()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        QDir().mkpath(dir + QStringLiteral("/k1"));
        QDir().mkpath(dir + QStringLiteral("/k2"));
        auto k1 = openWithOutbox(QStringLiteral("К1"), dir + QStringLiteral("/k1"));
        auto k2 = openWithOutbox(QStringLiteral("К2"), dir + QStringLiteral("/k2"));
        // К1 has one online sale and К2 none, so the outage gives К1 numbers 2 to 5 and К2 numbers
        // 1 to 4.
        QCOMPARE(k1->recordSale(draft(Lines{{QStringLiteral("1"), 100}})).number, 1);
        m_store.server().stop();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(k1->recordSale(draft(Lines{{QStringLiteral("1"), 100}})).offline);
            QVERIFY(k2->recordSale(draft(Lines{{QStringLiteral("1"), 100}}, 4)).offline);
        }
        m_store.server().start();
        // К2 is back first and sells on; К1 still waits.
        QCOMPARE(k2->recordSale(draft(Lines{{QStringLiteral("1"), 100}}, 4)).number, 5);
        QCOMPARE(k2->outbox()->waiting(), 0);
        QCOMPARE(k1->outbox()->waiting(), 4);
        // One sale of К1 and five of К2. Numbers and chain must already check out while four of К1
        // are outstanding.
        checkJournal(6);
        auto db = server();
        QCOMPARE(k1->outbox()->deliver(*db).sent, 4);
        checkJournal(10);
        QCOMPARE(onServer(QStringLiteral("SELECT max(Номер) FROM Продажи WHERE Касса = 'К1'")), 5);
    }

    // The tool killed at any moment of a delivery: every receipt is on the
    // server or still waits, never both lost nor twice credited.
    void killedDeliveryNeverLosesOrDoubles()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        const qint64 before = m_store.salaryMills(3);
        auto journal = openWithOutbox(QStringLiteral("К1"), dir);
        // The fixed seed repeats the same delays on each run, though where a kill lands still
        // depends on timing.
        QRandomGenerator random(20261222);
        QSet<QString> made;
        qint64 delivered = 0;
        int cutMidway = 0; // rounds killed with part of the outbox sent
        for (int round = 0; round < 50; ++round) {
            m_store.server().stop();
            for (int i = 0; i < 6; ++i) {
                const JournalReceipt r = journal->recordSale(draft(Lines{{QStringLiteral("1"), 10 * (1 + i)}}));
                QVERIFY(r.offline);
                // Without braces the text matches what PostgreSQL gives for Ид::text, so the two
                // can be compared as strings.
                made.insert(r.id.toString(QUuid::WithoutBraces));
            }
            m_store.server().start();
            QProcess send;
            // The tool opens the same outbox file while the journal here stays open, so the
            // journal's later calls must see what the tool removed.
            send.start(QStringLiteral(SDOBNICA_DB), {QStringLiteral("outbox"), QStringLiteral("--send"), dir,
                                                     QStringLiteral("--server"), m_store.connectionString()});
            QVERIFY(send.waitForStarted());
            // Up to 60 ms, so the kill may fall before, during or after the delivery.
            QThread::usleep(random.bounded(60000));
            send.kill();
            QVERIFY(send.waitForFinished());

            QSet<QString> seen;
            for (const QVariant &id : m_store.query(QStringLiteral("SELECT Ид::text FROM Продажи")))
                seen.insert(id.toString());
            const qint64 serverCount = onServer(QStringLiteral("SELECT count(*) FROM Продажи"));
            QCOMPARE(qint64(seen.size()), serverCount); // none twice
            // A receipt killed between commit and removal is both on the server and still pending.
            // The set absorbs that overlap, so only a receipt missing from both places makes the
            // comparison fail.
            for (const OutboxEntry &e : journal->outbox()->pending())
                seen.insert(e.receipt.id.toString(QUuid::WithoutBraces));
            QCOMPARE(seen, made); // none lost
            const qint64 left = journal->outbox()->waiting();
            // The right side is what was outstanding when this round's delivery began. In round 1,
            // 12 made with 4 delivered earlier leaves 8, so 3 still waiting counts as cut midway,
            // while 8 or 0 does not.
            if (left > 0 && left < 6 * (round + 1) - delivered)
                ++cutMidway;
            delivered = serverCount;
            QCOMPARE(m_store.salaryMills(3) - before, journalMills(3));
            // With a single counter, the highest number equal to the row count means receipts
            // arrive in order, with no later one ahead of an earlier one.
            QCOMPARE(onServer(QStringLiteral("SELECT max(Номер) FROM Продажи")), serverCount);
        }
        // Information for the reader; the test does not depend on how many rounds were cut.
        qInfo("rounds killed midway through a delivery: %d of 50", cutMidway);
        auto db = server();
        journal->outbox()->deliver(*db);
        QCOMPARE(journal->outbox()->waiting(), 0);
        checkJournal(made.size());
        QCOMPARE(m_store.salaryMills(3) - before, journalMills(3));
    }

    // The server going away in the middle of a delivery transaction: the
    // delivery fails, nothing is half there, and the next one completes it.
    void serverGoneDuringDeliveryIsRepeated()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        const qint64 before = m_store.salaryMills(3);
        auto journal = openWithOutbox(QStringLiteral("К1"), dir);
        QRandomGenerator random(20261223);
        qint64 made = 0;
        for (int round = 0; round < 5; ++round) {
            m_store.server().stop();
            // Each round adds 40 to whatever earlier rounds left waiting, for 200 in the end.
            for (int i = 0; i < 40; ++i, ++made)
                QVERIFY(journal->recordSale(draft(Lines{{QStringLiteral("1"), 10}})).offline);
            m_store.server().start();
            QProcess send;
            send.start(QStringLiteral(SDOBNICA_DB), {QStringLiteral("outbox"), QStringLiteral("--send"), dir,
                                                     QStringLiteral("--server"), m_store.connectionString()});
            QVERIFY(send.waitForStarted());
            QThread::usleep(random.bounded(80000));
            // Here the server is taken away and the tool is left running; it has to end by itself
            // within a minute.
            m_store.server().stop();
            QVERIFY(send.waitForFinished(60000));
            m_store.server().start();
            const qint64 there = onServer(QStringLiteral("SELECT count(*) FROM Продажи"));
            // Each of these sales has exactly one line, so unequal counts would mean a header
            // stored without its line or the reverse.
            QCOMPARE(onServer(QStringLiteral("SELECT count(*) FROM Строки_продаж")), there);
            QCOMPARE(m_store.salaryMills(3) - before, there * 1000);
            // The sum may exceed made, because a receipt committed but not yet removed counts on
            // both sides. A smaller sum would mean a lost one.
            QVERIFY(there + journal->outbox()->waiting() >= made);
        }
        auto db = server();
        journal->outbox()->deliver(*db);
        checkJournal(made);
        QCOMPARE(m_store.salaryMills(3) - before, made * 1000);
    }

    void toolListsAndSends()
    {
        m_store.reset();
        const QString dir = m_store.workDir();
        {
            auto journal = openWithOutbox(QStringLiteral("К1"), dir);
            m_store.server().stop();
            QVERIFY(journal->recordSale(draft(Lines{{QStringLiteral("2"), 450}})).offline);
            QVERIFY(journal->recordSale(draft(Lines{{QStringLiteral("1"), 150}})).offline);
        }
        // Runs the tool's outbox command to its end and returns the exit code with both output
        // streams joined, so a check need not know which stream a message went to.
        auto tool = [&](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral(SDOBNICA_DB), QStringList{QStringLiteral("outbox")} + args);
            p.waitForFinished(60000);
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        // The server is still stopped here, so listing must work from the folder alone.
        const auto [listCode, list] = tool({dir});
        QCOMPARE(listCode, 0);
        QVERIFY2(list.contains(QStringLiteral("К1-000001")) && list.contains(QStringLiteral("К1-000002")) &&
                     list.contains(QStringLiteral("Ждут отправки на сервер: 2.")),
                 qPrintable(list));
        // Sending without a server ends with code 1 and a message about the server. Both receipts
        // must survive this, as the next send reports 2.
        const auto [downCode, down] =
            tool({QStringLiteral("--send"), dir, QStringLiteral("--server"), m_store.connectionString()});
        QCOMPARE(downCode, 1);
        QVERIFY2(down.contains(QStringLiteral("сервер")), qPrintable(down));
        m_store.server().start();
        const auto [sendCode, sent] =
            tool({QStringLiteral("--send"), dir, QStringLiteral("--server"), m_store.connectionString()});
        QCOMPARE(sendCode, 0);
        QVERIFY2(sent.contains(QStringLiteral("Передано на сервер документов: 2.")), qPrintable(sent));
        checkJournal(2);
        // Arguments without --send are a usage error, which has its own code, 2, apart from the 1
        // of a failed delivery.
        const auto [usageCode, usage] = tool({QStringLiteral("--server"), m_store.connectionString(), dir});
        QCOMPARE(usageCode, 2);
    }
};

SDOBNICA_CORE_TEST_MAIN(TestOutbox)
#include "test_outbox.moc"
