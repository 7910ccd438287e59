#include "TestSupport.h"
#include "support_journal.h"

#include "data/Connection.h"
#include "sales/JournalCheck.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

// A counter killed at any moment of a sale: what the journal holds and what
// the salaries were credited always agree, and every number the recorder
// saw committed is there.
class TestJournalCrash : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;

    // The commission the journal says the employee was credited, in mills.
    qint64 journalMills(qint64 key) const
    {
        // A return's commission goes to the cashier of its sale.
        const QVariant v =
            m_store.scalar(QStringLiteral("SELECT COALESCE(sum(h.Комиссия), 0) FROM Продажи h LEFT JOIN Продажи b "
                                          "ON b.Код = h.Основание WHERE COALESCE(b.Кассир, h.Кассир) = ?"),
                           {key});
        if (JournalTestSupport::Store::onServer())
            return JournalCheck::parseDecimal(v.toString().toLatin1(), 3).value_or(-1);
        return v.toLongLong();
    }

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void killedAnywhereJournalAndSalariesAgree()
    {
        m_store.reset();
        qint64 before[5];
        for (int key = 1; key <= 4; ++key)
            before[key] = m_store.salaryMills(key);
        QRandomGenerator random(20261221);
        qint64 documents = 0;
        for (int round = 0; round < 8; ++round) {
            QProcess loop;
            QStringList args{m_store.workDir(), QStringLiteral("К1")};
            if (JournalTestSupport::Store::onServer())
                args << m_store.connectionString();
            loop.start(QStringLiteral(SDOBNICA_JOURNAL_LOOP), args);
            QVERIFY(loop.waitForStarted());
            // Until it is under way, then a while longer: killed mid-sale.
            QVERIFY2(loop.waitForReadyRead(60000), loop.readAllStandardError().constData());
            QThread::usleep(random.bounded(200000));
            loop.kill();
            QVERIFY(loop.waitForFinished());
            const QList<QByteArray> printed = loop.readAllStandardOutput().split('\n');
            qint64 lastSeen = 0;
            for (const QByteArray &n : printed)
                if (!n.isEmpty())
                    lastSeen = qMax(lastSeen, n.toLongLong());

            const qint64 now = m_store.scalar(QStringLiteral("SELECT count(*) FROM Продажи")).toLongLong();
            QVERIFY(now > documents);
            documents = now;
            const qint64 top = m_store.scalar(QStringLiteral("SELECT max(Номер) FROM Продажи")).toLongLong();
            QCOMPARE(top, now); // gapless
            QVERIFY2(top >= lastSeen, qPrintable(QStringLiteral("%1 committed, %2 kept").arg(lastSeen).arg(top)));
            for (int key = 1; key <= 4; ++key)
                QCOMPARE(m_store.salaryMills(key) - before[key], journalMills(key));
            const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
            QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
            QCOMPARE(v.checked, now);
        }
    }
};

SDOBNICA_CORE_TEST_MAIN(TestJournalCrash)
#include "test_journalcrash.moc"
