/*
 * Sells at the counter against a real PostgreSQL server that can be stopped in the middle of a
 * commit, then compares the prompts, the window and the tables. One server serves the whole run
 * and its receipts stay there, while the application is built anew for each data row. A deferred
 * trigger stretches the commit, a timer in the window's loop notices that over a second connection
 * and stops the server, and the waiter's callback lets it go on at a chosen wait. The order
 * matters: the server must be running again before the tables are queried.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"
#include "PgTestServer.h"
#include "ServerPause.h"

#include "data/Dataset.h"
#include "data/Money.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "sales/Unit3.h"
#include "tools/dbtool/ServerTool.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Dialogs::Answer;
using Dialogs::Button;

// A sale at the counter while the server holds its commit and then stops
// altogether: the cashier is told what really happened, the window paints
// meanwhile, and the sale is never recorded twice.
class TestServerSale : public QObject
{
    Q_OBJECT

    std::unique_ptr<PgTestServer> m_pg;
    std::unique_ptr<AppFixture> m_app;

    QString cs() const { return m_pg->connectionString(); }
    qint64 receipts() const { return m_pg->scalar(u"SELECT count(*) FROM \"Продажи\""_s).toLongLong(); }
    QString salary() const
    {
        return m_pg->scalar(u"SELECT \"Зарплата\"::text FROM \"Sotr\" WHERE \"№\" = 4"_s).toString();
    }

    // Completes the sale with the answers queued in the order the dialogs ask for them. A product
    // is added only when the list is empty, so a second call after an unknown outcome completes
    // the same open sale instead of starting another.
    void sell(const QList<Answer> &answers)
    {
        RecordingScript &script = m_app->script();
        if (Form3->sListView1->topLevelItemCount() == 0) {
            Form3->ADOQuery1->setRecNo(1);
            // Queued before the signal, since the double click asks for its text while it is being
            // handled.
            script.pushText(u"2"_s);
            Q_EMIT Form3->DBGrid1->dblClick();
        }
        script.clear();
        for (const Answer &a : answers)
            script.push(a);
        Form3->SpeedButton2->click();
    }
    bool unconfirmedShown() const
    {
        const auto *label = Form3->findChild<QLabel *>(u"LabelUnconfirmed"_s);
        // A label counts as visible only while its window is shown too, so this relies on the
        // show() in init().
        return label && label->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PgTestServer::available())
            QSKIP("PostgreSQL is not installed here");
        m_pg = std::make_unique<PgTestServer>();
        DbTool::serverInit(cs(), true);
        // Sessions of this run answer within 8 s.
        PgEngine::setStatementTimeoutMs(3000);
        ServerSettings::setOverride(cs());
    }
    void cleanupTestCase()
    {
        ServerSettings::setOverride(std::nullopt);
        PgEngine::setStatementTimeoutMs(0);
        m_pg.reset();
    }
    void init()
    {
        // Qt forgets this after each test function, so it is set again every time.
        QTest::failOnWarning(TestSupport::anyWarning());
        AppFixture::Options options;
        options.showLogin = false;
        m_app = std::make_unique<AppFixture>(options);
        QVERIFY(m_app->started());
        AppFixture::logInAs(u"Нурланова Айгерим"_s, 4);
        Form3->show();
    }
    void cleanup()
    {
        // The application goes first: dropping a trigger needs an exclusive lock on the table,
        // which a transaction left open by its session would block.
        m_app.reset();
        m_pg->exec(u"DROP TRIGGER IF EXISTS held ON \"Продажи\""_s);
    }

    void pausedDuringTheCommit_data()
    {
        QTest::addColumn<bool>("refused"); // the server refuses the commit when it goes on
        QTest::addColumn<int>("resumeAt"); // at which wait for a worker the server goes on
        QTest::addColumn<QString>("told"); // what the cashier reads first after the payment
        QTest::addColumn<bool>("recorded");
        QTest::newRow("written after all") << false << 1 << u"продажа записана: чек № "_s << true;
        QTest::newRow("refused after all") << true << 1 << u"сервер ответил, что документ не записан"_s << false;
        // Not recorded here speaks of the first completion only. With 1000 the callback does not
        // resume the server within the expected few waits, so it stays stopped until sell()
        // returns.
        QTest::newRow("still stopped") << false << 1000 << u"пока неизвестно, записан ли документ"_s << false;
    }
    void pausedDuringTheCommit()
    {
        QFETCH(bool, refused);
        QFETCH(int, resumeAt);
        QFETCH(QString, told);
        QFETCH(bool, recorded);
        // The commit takes a while on the server and its end cannot be
        // cancelled: the moment to stop the server is seen from outside.
        m_pg->exec(u"CREATE OR REPLACE FUNCTION held_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "FOR i IN 1..5 LOOP BEGIN PERFORM pg_sleep(0.25); EXCEPTION WHEN query_canceled THEN NULL; END; "
                   "END LOOP; IF %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NULL; END $$"_s.arg(
                       refused ? u"true"_s : u"false"_s));
        m_pg->exec(u"DROP TRIGGER IF EXISTS held ON \"Продажи\""_s);
        // Being deferred, the function runs at COMMIT and not at the INSERT. Its five sleeps of
        // 0.25 s hold the commit for about 1.25 s; a cancel ends just the current sleep, and an
        // exception raised there turns the commit into a rollback.
        m_pg->exec(u"CREATE CONSTRAINT TRIGGER held AFTER INSERT ON \"Продажи\" DEFERRABLE INITIALLY DEFERRED "
                   "FOR EACH ROW EXECUTE FUNCTION held_commit()"_s);
        // Earlier rows leave their receipts behind, so the checks compare with this count and not
        // with a fixed number.
        const qint64 before = receipts();
        const QString salaryBefore = salary();

        ServerPause pause(cs());
        CountingWaiter waiter;
        Waiter::install(&waiter);
        // Also runs when a failed check returns early, and before the waiter itself is destroyed,
        // so no pointer to a dead local stays installed.
        const auto restore = qScopeGuard([] { Wait::installServerWaiter(); });
        waiter.onFlagWait = [&](int n) {
            if (n >= resumeAt && pause.isPaused())
                pause.resume();
        };
        PGconn *watcher = PQconnectdb(cs().toUtf8().constData());
        const auto closeWatcher = qScopeGuard([watcher] { PQfinish(watcher); });
        int ticks = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            // A query to a stopped server would block the window's loop. Once a wait for a worker
            // has begun, the server is not stopped again, even if the resumed commit is still
            // sleeping.
            if (pause.isPaused() || waiter.flagWaits > 0)
                return;
            PGresult *r = PQexec(watcher, "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'sdobnica' "
                                          "AND wait_event = 'PgSleep'");
            // The count arrives as text, and a failed query has no rows.
            const bool sleeping = PQntuples(r) > 0 && qstrcmp(PQgetvalue(r, 0, 0), "0") != 0;
            PQclear(r);
            if (sleeping)
                pause.pause();
        });
        watch.start(20);
        if (recorded)
            sell(
                {{Button::Cash, QString()}, {Button::Ok, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        else
            sell({{Button::Cash, QString()}, {Button::Ok, QString()}});
        watch.stop();
        pause.resume();
        QVERIFY2(ticks > 10, "the window's loop turned while the program waited");
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        const QList<Dialogs::Prompt> &prompts = m_app->script().prompts();
        QVERIFY(prompts.size() >= 2);
        QVERIFY2(prompts[1].text.contains(told), qPrintable(prompts[1].text));
        // The refusal's own text contains these words, so only the unknown outcome is checked: it
        // must not be told as a refusal.
        if (!recorded && !refused)
            QVERIFY2(!prompts[1].text.contains(u"не записан"_s), qPrintable(prompts[1].text));
        if (recorded) {
            QCOMPARE(receipts(), before + 1);
            QVERIFY(salary() != salaryBefore);
            QCOMPARE(Form3->sListView1->topLevelItemCount(), 0);
            return;
        }
        QCOMPARE(Form3->sListView1->topLevelItemCount(), 2); // the product and the total row: still open
        if (refused) {
            QCOMPARE(receipts(), before);
            QCOMPARE(salary(), salaryBefore);
            QVERIFY(!unconfirmedShown());
            return;
        }
        // Unknown: marked in the window; the next completion looks it up
        // first and finds it, so it is recorded once.
        QVERIFY(unconfirmedShown());
        waiter.onFlagWait = nullptr;
        sell({{Button::Cash, QString()}, {Button::Ok, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        QVERIFY2(m_app->script().prompts().value(1).text.contains(u"продажа записана: чек № "_s),
                 qPrintable(m_app->script().prompts().value(1).text));
        QVERIFY(!unconfirmedShown());
        // Two completions, one receipt: a second insert would give before + 2.
        QCOMPARE(receipts(), before + 1);
        QCOMPARE(Form3->sListView1->topLevelItemCount(), 0);
    }
};

SDOBNICA_TEST_MAIN(TestServerSale)
#include "test_serversale.moc"
