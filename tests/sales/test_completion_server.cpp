#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "PgTestServer.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "sales/OutboxWatch.h"
#include "sales/Unit3.h"
#include "signin/ExitSequence.h"
#include "staff/Unit8.h"
#include "toolkit/ShadowLabel.h"
#include "tools/dbtool/ServerTool.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Dialogs::Answer;
using Dialogs::Button;

// The sale at the counter on the shared PostgreSQL server: recorded with its
// commission in one transaction there, and kept on the counter until the
// server is back when it is gone at the moment of recording.
class TestCompletionServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<PgTestServer> m_pg;
    std::unique_ptr<AppFixture> m_app;
    Money m_total;

    QString salary(qint64 key) const
    {
        return m_pg->scalar(u"SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = ?"_s, {QString::number(key)}).toString();
    }
    qint64 receipts() const { return m_pg->scalar(u"SELECT count(*) FROM \"Продажи\""_s).toLongLong(); }

    // One product of 2 in the cart, then «Завершить покупку» with the answers.
    void sell(const QList<Answer> &answers)
    {
        RecordingScript &script = m_app->script();
        if (Form3->sListView1->topLevelItemCount() == 0) {
            Form3->ADOQuery1->setRecNo(1);
            m_total = Money::product(u"2"_s, Form3->ADOQuery1->fieldText(Schema::kPricePosition));
            script.pushText(u"2"_s);
            Q_EMIT Form3->DBGrid1->dblClick();
        }
        script.clear();
        for (const Answer &a : answers)
            script.push(a);
        Form3->SpeedButton2->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!PgTestServer::available())
            QSKIP("PostgreSQL is not installed here");
        m_pg = std::make_unique<PgTestServer>();
        DbTool::serverInit(m_pg->connectionString(), true);
        ServerSettings::setOverride(m_pg->connectionString());
    }
    void cleanupTestCase()
    {
        ServerSettings::setOverride(std::nullopt);
        m_pg.reset();
    }
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        AppFixture::Options options;
        options.showLogin = false;
        m_app = std::make_unique<AppFixture>(options);
        QVERIFY(m_app->started());
        AppFixture::logInAs(u"Нурланова Айгерим"_s, 4);
        Form3->show();
    }
    void cleanup() { m_app.reset(); }

    void saleRecordedWithItsCommission()
    {
        const qint64 before = receipts();
        const double salaryBefore = salary(4).toDouble();
        sell({{Button::Cash, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        QCOMPARE(receipts(), before + 1);
        QCOMPARE(m_pg->scalar(u"SELECT \"Сумма\" FROM \"Продажи\" ORDER BY \"Код\" DESC LIMIT 1"_s).toString(),
                 QString::number(m_total.cents() / 100) + u'.' +
                     QString::number(m_total.cents() % 100).rightJustified(2, u'0'));
        QCOMPARE(m_pg->scalar(u"SELECT \"Кассир\" FROM \"Продажи\" ORDER BY \"Код\" DESC LIMIT 1"_s).toLongLong(), 4);
        QCOMPARE(salary(4).toDouble(), salaryBefore + m_total.toDouble() / 10);
        QVERIFY(Form3->sListView1->topLevelItemCount() == 0);
        QVERIFY(Form8->ADOQuery1->isActive());
    }

    // The server gone before the sale was sent: the sale is kept on the
    // counter, said so, and reaches the server with its commission once,
    // ahead of the next sale, when the server is back.
    void serverGoneWhenRecordingKeepsTheSaleOnTheCounter()
    {
        const qint64 before = receipts();
        const QString salaryBefore = salary(4);
        m_pg->stop();
        sell({{Button::Cash, QString()}, {Button::Ok, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        m_pg->start();
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        const QList<Dialogs::Prompt> &prompts = m_app->script().prompts();
        QCOMPARE(prompts.size(), 4);
        QCOMPARE(prompts[1].kind, Dialogs::Kind::Information);
        QVERIFY2(prompts[1].text.startsWith(u"Нет связи с сервером: продажа "_s) &&
                     prompts[1].text.contains(u"сохранена на этой кассе"_s),
                 qPrintable(prompts[1].text));
        QCOMPARE(receipts(), before);
        QCOMPARE(salary(4), salaryBefore);
        QCOMPARE(Form3->sListView1->topLevelItemCount(), 0);
        QVERIFY(Form3->outboxWatch()->label()->isVisible());
        QCOMPARE(Form3->outboxWatch()->label()->text(), u"Нет связи с сервером · ждут отправки: 1"_s);

        // With the server back, the kept sale goes first, then the new one.
        sell({{Button::Cash, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        QCOMPARE(receipts(), before + 2);
        QCOMPARE(salary(4).toDouble(), salaryBefore.toDouble() + 2 * m_total.toDouble() / 10);
        QCOMPARE(m_pg->scalar(u"SELECT count(*) FROM (SELECT \"Касса\" FROM \"Продажи\" GROUP BY \"Касса\" "
                              u"HAVING max(\"Номер\") <> count(*)) AS gaps"_s)
                     .toLongLong(),
                 0);
        QVERIFY(!Form3->outboxWatch()->label()->isVisible());
        // Nothing waits: leaving says nothing more.
        m_app->script().clear();
        sayLeavingNotice();
        QVERIFY(m_app->script().prompts().isEmpty());
    }

    // The background attempt delivers what waits without a window waiting.
    void keptSaleDeliveredInTheBackground()
    {
        const qint64 before = receipts();
        const double salaryBefore = salary(4).toDouble();
        m_pg->stop();
        sell({{Button::Cash, QString()}, {Button::Ok, QString()}, {Button::No, QString()}, {Button::Ok, QString()}});
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        OutboxWatch *watch = Form3->outboxWatch();
        QSignalSpy attempted(watch, &OutboxWatch::attempted);
        // Still away: the attempt fails quietly and the line stays.
        watch->tryNow();
        QVERIFY(attempted.wait(30000));
        QCOMPARE(watch->label()->text(), u"Нет связи с сервером · ждут отправки: 1"_s);
        // Leaving now says how many wait and that they are kept.
        m_app->script().clear();
        m_app->script().push({Button::Ok, QString()});
        sayLeavingNotice();
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
        QCOMPARE(m_app->script().prompts().size(), 1);
        QVERIFY2(m_app->script().prompts()[0].text.startsWith(u"Чеков, записанных без связи с сервером и ещё не "
                                                              u"переданных на него: 1."_s),
                 qPrintable(m_app->script().prompts()[0].text));
        m_pg->start();
        watch->tryNow();
        QVERIFY(attempted.wait(30000));
        QVERIFY(!watch->label()->isVisible());
        QCOMPARE(receipts(), before + 1);
        QCOMPARE(salary(4).toDouble(), salaryBefore + m_total.toDouble() / 10);
    }
};

SDOBNICA_TEST_MAIN(TestCompletionServer)
#include "test_completion_server.moc"
