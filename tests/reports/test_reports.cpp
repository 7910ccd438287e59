/*
 * Checks shift and period reports by recording sales, returns and Z-reports in a journal and
 * comparing the figures with amounts worked out by hand. A test opens the store's journal for a
 * counter, records documents, with a set clock where the time matters, then asks a JournalReports
 * on the same store for an X, a Z, a past shift or a period. The first document after a Z opens
 * the next shift, so the order of steps decides where a figure falls. The Z is also a link in the
 * journal's hash chain, which JournalCheck walks to confirm it or to name the altered document.
 */
#include "../sales/support_journal.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "reports/JournalReports.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/JournalSchema.h"
#include "tools/dbtool/ServerTool.h"

#include <QCryptographicHash>
#include <QTimeZone>

using JournalTestSupport::draft;
using TestSupport::errorOf;

namespace {

using Lines = QList<std::pair<QString, qint64>>;

// One step of a day at the counter.
struct Step
{
    // Decides which fields play() reads: lines, payment and cashier for a sale, of and cashier for
    // a return, counted and left for a Z. The others are ignored.
    enum Kind { Sale, Return, Z } kind = Sale;
    Lines lines; // a sale's
    Payment payment = Payment::Cash;
    qint64 cashier = 3;
    int of = 0;         // a return: which sale (0 the first), all of it
    qint64 counted = 0; // a Z's, in tenge
    // What a Z leaves in the drawer for the next shift, in tenge like counted; play() turns both
    // into cents.
    qint64 left = 0;
};

Step sale(const Lines &lines, Payment payment = Payment::Cash, qint64 cashier = 3)
{
    // The values are matched to Step's fields by position, so a field added or moved there has to
    // be followed in all three helpers.
    return {Step::Sale, lines, payment, cashier, 0, 0, 0};
}
// Cashier 5 takes the return, not the sale's default 3, so a test can tell whom it is counted
// against. The payment given here is not read: the money goes back the way the sale was paid.
Step returnOf(int sale)
{
    return {Step::Return, {}, Payment::Cash, 5, sale, 0, 0};
}
Step zReport(qint64 counted, qint64 left)
{
    return {Step::Z, {}, Payment::Cash, 0, 0, counted, left};
}

// A moment in December 2026 at a fixed offset of five hours, so hours, day limits and the times
// inside the Z hash don't depend on the machine's time zone.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(5 * 3600));
}

} // namespace

// Lets a list of steps be a column of a data table. The macro has to stand at global scope, hence
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(QList<Step>)

// The shifts and the report figures, on the files and on a private server:
// the figures checked against amounts worked out by hand for each fixture.
class TestReports : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;
    bool server() const { return JournalTestSupport::Store::onServer(); }

    // Gives a new JournalReports on each call, so the figures come from what is stored and not
    // from an earlier object. The default time, 22:00 on the 21st, is later than the steps of
    // play() in these tests. The clock holds its own copy of now because it outlives this call.
    std::unique_ptr<JournalReports> reports(const QString &counter, const QDateTime &now = at(21, 22)) const
    {
        auto r = std::make_unique<JournalReports>(m_store.journalConnection(), counter);
        r->setClock([now] { return now; });
        return r;
    }

    // Plays the steps on counter К1, an hour apart from 9:00; gives the last
    // Z's figures, or the X report when the steps end without one.
    ReportFigures play(const QList<Step> &steps)
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        // Holds sales only, so Step::of counts sales and skips returns and Zs: returnOf(0) is the
        // first sale even when a Z lies between.
        QList<JournalReceipt> sales;
        std::optional<ReportFigures> last;
        int hour = 9;
        for (const Step &s : steps) {
            // The journal and a Z's report get the same moment. Steps start at 9:00 and there is
            // no hour 24, so fifteen steps are the most a day can take.
            const QDateTime when = at(21, hour++);
            journal->setClock([when] { return when; });
            // Forgets an earlier Z, so only a Z in the last place is given back. After sale, Z,
            // sale the caller gets the X of the second shift.
            last.reset();
            switch (s.kind) {
            case Step::Sale:
                sales << journal->recordSale(draft(s.lines, s.cashier, s.payment));
                break;
            case Step::Return: {
                QList<ReturnItem> items;
                // Takes back each line in full, by the line numbers and quantities the journal
                // gave the receipt.
                for (const ReceiptLine &l : sales[s.of].lines)
                    items.append({l.line, l.quantity});
                journal->recordReturn(sales[s.of].code, items, s.cashier, QStringLiteral("Кассир 5"));
                break;
            }
            case Step::Z:
                last = reports(QStringLiteral("К1"), when)
                           ->z(Money::fromCents(s.counted * 100), Money::fromCents(s.left * 100));
                break;
            }
        }
        // The X is read at 22:00, after the last step, and shows the open shift or, with no steps,
        // none.
        return last ? *last : reports(QStringLiteral("К1"))->x();
    }

    // Checks the whole hash chain. A failed QVERIFY2 leaves only this helper, not the test that
    // called it, which is why the tests call it as their last step.
    void verifyOk()
    {
        const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
    }

private Q_SLOTS:
    // Runs before each data row as well, so every row starts from an empty store where receipts
    // and shifts are numbered from 1.
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store.reset();
    }

    void figures_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        // cents: receipts, their amount, returns, their amount, net, average,
        // cash sales, cash returns, card sales, card returns, left at start,
        // cash expected; then counted and difference for a Z (-1: none).
        QTest::addColumn<QList<qint64>>("expected");
        const Lines pastry{{QStringLiteral("2"), 450}, {QStringLiteral("1"), 150}}; // 1050
        // 1050 in cash, 3 × 125 = 375 by card and 0.25 × 125 = 31.25 in cash make 1456.25. A third
        // of that is 485.4167, so the average is rounded to 48542 cents.
        QTest::newRow("cash and card") << QList<Step>{sale(pastry),
                                                      sale({{QStringLiteral("3"), 125}}, Payment::Card, 4),
                                                      sale({{QStringLiteral("0.25"), 125}})}
                                       << QList<qint64>{3, 145625, 0, 0, 145625, 48542, 108125,
                                                        0, 37500,  0, 0, 108125, -1,    -1};
        // The average stays 1350 / 2 = 675, since returns don't lower it. The drawer got 1050 and
        // gave 1050 back, so no cash is expected.
        QTest::newRow("return in the same shift")
            << QList<Step>{sale(pastry), sale({{QStringLiteral("1"), 300}}, Payment::Card), returnOf(0)}
            << QList<qint64>{2, 135000, 1, 105000, 30000, 67500, 105000, 105000, 30000, 0, 0, 0, -1, -1};
        // The 300 go back to the card, so the drawer still holds the 1050 of the cash sale.
        QTest::newRow("card return in the same shift leaves the drawer alone")
            << QList<Step>{sale(pastry), sale({{QStringLiteral("1"), 300}}, Payment::Card), returnOf(1)}
            << QList<qint64>{2, 135000, 1, 30000, 105000, 67500, 105000, 0, 30000, 30000, 0, 105000, -1, -1};
        // A return counts in the shift it is made in, not the one that sold the goods: 50 - 1000 =
        // -950. The drawer starts with the 200 left by the Z, so the expected cash is 200 - 1000 =
        // -800, and it is not cut off at zero.
        QTest::newRow("return in a later shift: a negative total")
            << QList<Step>{sale({{QStringLiteral("1"), 1000}}), zReport(1000, 200),
                           sale({{QStringLiteral("1"), 50}}, Payment::Card), returnOf(0)}
            << QList<qint64>{1, 5000, 1, 100000, -95000, 5000, 0, 100000, 5000, 0, 20000, -80000, -1, -1};
        // The counted cash is just what was expected, so the difference is 0, which must be
        // present and not be taken for a missing value.
        QTest::newRow("one sale, then the Z")
            << QList<Step>{sale({{QStringLiteral("1"), 100}}), zReport(100, 40)}
            << QList<qint64>{1, 10000, 0, 0, 10000, 10000, 10000, 0, 0, 0, 0, 10000, 10000, 0};
        // Cash is 1050 + 99 = 1149 and the card's 375 stay out of it. With 1100 counted the
        // difference is -49: negative means short.
        QTest::newRow("Z short of the expected cash")
            << QList<Step>{sale(pastry), sale({{QStringLiteral("3"), 125}}, Payment::Card),
                           sale({{QStringLiteral("1"), 99}}), zReport(1100, 500)}
            << QList<qint64>{3, 152400, 0, 0, 152400, 50800, 114900, 0, 37500, 0, 0, 114900, 110000, -4900};
        // The figures are those of the last Z alone. 300 left and 99 sold make 399 expected; 1300
        // counted is 901 over.
        QTest::newRow("second shift starts with what the Z left")
            << QList<Step>{sale(pastry), zReport(1050, 300), sale({{QStringLiteral("1"), 99}}), zReport(1300, 0)}
            << QList<qint64>{1, 9900, 0, 0, 9900, 9900, 9900, 0, 0, 0, 30000, 39900, 130000, 90100};
    }
    void figures()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<qint64>, expected);
        const ReportFigures f = play(steps);
        // Same order as the list above the expected column. The casts aside, a shift in either
        // list compares the wrong amounts.
        const QList<qint64> got{f.receipts,
                                f.receiptsAmount.cents(),
                                f.returns,
                                f.returnsAmount.cents(),
                                f.net.cents(),
                                f.average.cents(),
                                f.cashSales.cents(),
                                f.cashReturns.cents(),
                                f.cardSales.cents(),
                                f.cardReturns.cents(),
                                f.leftAtStart.cents(),
                                f.cashExpected.cents(),
                                f.counted ? f.counted->cents() : -1,
                                f.difference ? f.difference->cents() : -1};
        QCOMPARE(got, expected);
        // What the rows of the report add up to is the summary.
        qint64 hours = 0, cashiers = 0, products = 0;
        for (const ReportHourRow &h : f.hours)
            hours += h.net.cents();
        for (const ReportCashierRow &c : f.cashiers)
            cashiers += c.net.cents();
        for (const ReportProductRow &p : f.products)
            products += p.net.cents();
        // There is a row for each hour of the day, with or without documents, so an hour can be
        // used as the index.
        QCOMPARE(f.hours.size(), 24);
        QCOMPARE(hours, f.net.cents());
        QCOMPARE(cashiers, f.net.cents());
        QCOMPARE(products, f.net.cents());
        verifyOk();
    }

    // Cashiers, products and hours of one shift, worked out by hand.
    void rowsOfAShift()
    {
        // The steps end without a Z, so the shift stays open; the figures are then read by a
        // separate report instead of being taken from play().
        play({sale({{QStringLiteral("2"), 450}, {QStringLiteral("1"), 150}}, Payment::Cash, 3), // 9:00
              sale({{QStringLiteral("1.5"), 100}}, Payment::Card, 4),                           // 10:00
              returnOf(0),                                                                      // 11:00
              sale({{QStringLiteral("0.5"), 450}}, Payment::Cash, 3)});                         // 12:00
        const ReportFigures f = reports(QStringLiteral("К1"))->x();
        QCOMPARE(f.kind, ReportKind::X);
        QVERIFY(f.shift);
        QCOMPARE(f.shift->number, qint64(1));
        QVERIFY(!f.shift->closed);
        // Cashier 3: 1050 + 225 sold; cashier 5 took the return of 1050.
        QCOMPARE(f.cashiers.size(), 3);
        QCOMPARE(f.cashiers[0].cashier, qint64(3));
        QCOMPARE(f.cashiers[0].receipts, qint64(2));
        QCOMPARE(f.cashiers[0].net.cents(), qint64(127500));
        // Commission is in thousandths of a tenge: 127500 is 127.5, a tenth of the 1275 sold. The
        // digits match the cents only because the share is a tenth.
        QCOMPARE(f.cashiers[0].commissionMills, qint64(127500));
        QCOMPARE(f.cashiers[1].cashier, qint64(4));
        QCOMPARE(f.cashiers[1].net.cents(), qint64(15000));
        QCOMPARE(f.cashiers[2].cashier, qint64(5));
        // A cashier with returns and no sales still gets a row. The 1050 and its commission are
        // taken off cashier 5, who took the return, while cashier 3, who sold the goods, keeps
        // both.
        QCOMPARE(f.cashiers[2].receipts, qint64(0));
        QCOMPARE(f.cashiers[2].net.cents(), qint64(-105000));
        QCOMPARE(f.cashiers[2].commissionMills, qint64(-105000));
        // «Изделие 1»: 2 - 2 + 1.5 + 0.5 = 2, 900 - 900 + 150 + 225; «Изделие 2»: 1 - 1.
        QCOMPARE(f.products.size(), 2);
        QCOMPARE(f.products[0].name, QStringLiteral("Изделие 1"));
        QCOMPARE(f.products[0].quantity, QStringLiteral("2"));
        QCOMPARE(f.products[0].net.cents(), qint64(37500));
        // A product sold and wholly returned keeps its row, with a quantity and a net of 0.
        QCOMPARE(f.products[1].name, QStringLiteral("Изделие 2"));
        QCOMPARE(f.products[1].quantity, QStringLiteral("0"));
        QCOMPARE(f.products[1].net.cents(), qint64(0));
        QCOMPARE(f.hours[9].receipts, qint64(1));
        QCOMPARE(f.hours[9].net.cents(), qint64(105000));
        // An hour with only a return has no receipts but a negative net.
        QCOMPARE(f.hours[11].receipts, qint64(0));
        QCOMPARE(f.hours[11].net.cents(), qint64(-105000));
        QCOMPARE(f.hours[12].net.cents(), qint64(22500));
        QCOMPARE(f.hours[8].net.cents(), qint64(0));
        // The rows by counter belong to the period report and stay empty for a shift.
        QVERIFY(f.counters.isEmpty());
    }

    void shiftsNumberedPerCounterAndZOnce()
    {
        auto k1 = m_store.open(QStringLiteral("К1"));
        auto k2 = m_store.open(QStringLiteral("К2"));
        // A shift exists only once a document is recorded, so a Z before the first sale has
        // nothing to close and must be refused.
        const QString none = errorOf([&] { reports(QStringLiteral("К1"))->z(Money(), Money()); });
        QVERIFY2(none.contains(QStringLiteral("нет ни одного документа")), qPrintable(none));
        k1->recordSale(draft({{QStringLiteral("1"), 100}}));
        k1->recordSale(draft({{QStringLiteral("1"), 200}}));
        k2->recordSale(draft({{QStringLiteral("1"), 300}}));
        const ReportFigures z = reports(QStringLiteral("К1"))->z(Money::fromCents(30000), Money::fromCents(5000));
        QCOMPARE(z.kind, ReportKind::Z);
        QCOMPARE(z.shift->number, qint64(1));
        QVERIFY(z.shift->closed);
        // SHA-256 written as hex: 32 bytes, 64 characters.
        QCOMPARE(z.shift->zHash.size(), 64);
        QCOMPARE(z.shift->leftForNext->cents(), qint64(5000));
        // The shift just closed must not be closed a second time; until a new sale there is no
        // other to close.
        const QString twice = errorOf([&] { reports(QStringLiteral("К1"))->z(Money(), Money()); });
        QVERIFY2(twice.contains(QStringLiteral("уже закрыта")), qPrintable(twice));
        // Nothing opened until the next sale: the X report has no shift.
        const ReportFigures idle = reports(QStringLiteral("К1"))->x();
        QVERIFY(!idle.shift);
        QCOMPARE(idle.receipts, qint64(0));
        // Without an open shift the drawer is still expected to hold the 50 that the Z left.
        QCOMPARE(idle.cashExpected.cents(), qint64(5000));
        // Neither the refused Zs nor the idle X may have added a shift row.
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT count(*) FROM Смены WHERE Касса = 'К1'")).toLongLong(), 1);

        // This sale opens К1's second shift, while К2, which had no Z, goes on in its first.
        k1->recordSale(draft({{QStringLiteral("1"), 50}}));
        k2->recordSale(draft({{QStringLiteral("1"), 60}}));
        // Shows that receipt numbers run on over a Z: К1's third receipt is number 3 in shift 2,
        // not number 1 again.
        const QVariantList shifts = m_store.query(
            QStringLiteral("SELECT Касса || '-' || Номер || '-' || Смена FROM Продажи ORDER BY Касса, Номер"));
        QStringList got;
        for (const QVariant &v : shifts)
            got << v.toString();
        // Counter, number, shift.
        QCOMPARE(got, (QStringList{QStringLiteral("К1-1-1"), QStringLiteral("К1-2-1"), QStringLiteral("К1-3-2"),
                                   QStringLiteral("К2-1-1"), QStringLiteral("К2-2-1")}));
        const ReportFigures second = reports(QStringLiteral("К1"))->x();
        QCOMPARE(second.shift->number, qint64(2));
        QCOMPARE(second.leftAtStart.cents(), qint64(5000));
        // 50 left by the Z and 50 sold for cash since.
        QCOMPARE(second.cashExpected.cents(), qint64(10000));
        // The closed shift reads back as its Z, unchanged by the later sale.
        const ReportFigures first = reports(QStringLiteral("К1"))->shift(1, QString());
        QCOMPARE(first.kind, ReportKind::Z);
        QCOMPARE(first.receiptsAmount.cents(), qint64(30000));
        QCOMPARE(first.shift->zHash, z.shift->zHash);
        QCOMPARE(reports(QStringLiteral("К2"))->x().shift->number, qint64(1));
        verifyOk();
    }

    // The Z hash is what README's recipe makes of the stored row: anyone can
    // check it with sha256sum.
    void zHashAsDocumented()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        journal->setClock([] { return at(21, 9); });
        journal->recordSale(draft({{QStringLiteral("2"), 450}}));
        journal->setClock([] { return at(21, 10); });
        const JournalReceipt last = journal->recordSale(draft({{QStringLiteral("1"), 150}}, 4, Payment::Card));
        // The card receipt comes last, so the hash has to start from the newest document of any
        // payment, while the expected cash counts only the 900 of the first.
        const ReportFigures z =
            reports(QStringLiteral("К1"), at(21, 21, 30))->z(Money::fromCents(95050), Money::fromCents(20000));
        // In order: the last receipt's hash, the mark Z, counter, shift, time opened (that of the
        // first sale), time closed, cash at the start, expected, counted, difference, left for the
        // next shift, and the first and last receipt numbers. A change of order, of the two
        // decimals or of the time format gives another hash.
        const QStringList lines{last.hash,
                                QStringLiteral("Z"),
                                QStringLiteral("К1"),
                                QStringLiteral("1"),
                                QStringLiteral("2026-12-21T09:00:00+05:00"),
                                QStringLiteral("2026-12-21T21:30:00+05:00"),
                                QStringLiteral("0.00"),
                                QStringLiteral("900.00"),
                                QStringLiteral("950.50"),
                                QStringLiteral("50.50"),
                                QStringLiteral("200.00"),
                                QStringLiteral("1"),
                                QStringLiteral("2")};
        // Each line ends in a newline, the last one too, and the text is hashed as UTF-8, which
        // matters for the Cyrillic counter name.
        const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
        QCOMPARE(z.shift->zHash, expected);
        // The stored row has to carry the same hash as the figures handed back.
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT \"Хеш_Z\" FROM Смены WHERE Касса = 'К1'")).toString(), expected);
        // The next document chains to the Z, not to the last receipt.
        QCOMPARE(journal->recordSale(draft({{QStringLiteral("1"), 10}})).previousHash, expected);
        verifyOk();
    }

    void impossibleZAmountsRefused()
    {
        m_store.open(QStringLiteral("К1"))->recordSale(draft({{QStringLiteral("1"), 100}}));
        // Leaving 2 tenge in the drawer is impossible when only 1 was counted.
        const QString more =
            errorOf([&] { reports(QStringLiteral("К1"))->z(Money::fromCents(100), Money::fromCents(200)); });
        QVERIFY2(more.contains(QStringLiteral("больше пересчитанных")), qPrintable(more));
        const QString negative = errorOf([&] { reports(QStringLiteral("К1"))->z(Money::fromCents(-100), Money()); });
        QVERIFY2(negative.contains(QStringLiteral("отрицательными")), qPrintable(negative));
        // The refused Zs must leave the shift as it was, open and present; the first check guards
        // the use of shift in the next one.
        QVERIFY(reports(QStringLiteral("К1"))->x().shift);
        QVERIFY(!reports(QStringLiteral("К1"))->x().shift->closed);
    }

    void verifyFindsAChangedShift_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("reason");
        QTest::newRow("counted cash rewritten")
            << QStringLiteral("UPDATE Смены SET Пересчитано = Пересчитано + 1 WHERE Касса = 'К1' AND Номер = 1")
            << QStringLiteral("К1, смена № 1") << QStringLiteral("Z-отчёт изменён");
        QTest::newRow("left for the next shift rewritten")
            << QStringLiteral("UPDATE Смены SET Остаток_конец = 0 WHERE Касса = 'К1' AND Номер = 1")
            << QStringLiteral("К1, смена № 1") << QStringLiteral("Z-отчёт изменён");
        // The Z's row is untouched here, but receipt 2 lies within shift 1 and claims shift 2, so
        // the receipt itself is named.
        QTest::newRow("receipt moved to the next shift")
            << QStringLiteral("UPDATE Продажи SET Смена = 2 WHERE Касса = 'К1' AND Номер = 2")
            << QStringLiteral("К1-000002") << QStringLiteral("другую смену");
        // Receipt and shift limits are altered to agree with each other. What gives the change
        // away is the Z hash, which covers the last receipt number.
        QTest::newRow("receipt moved and the Z's end with it")
            << QStringLiteral("UPDATE Продажи SET Смена = 2 WHERE Касса = 'К1' AND Номер = 2;"
                              "UPDATE Смены SET Последний_номер = 1 WHERE Касса = 'К1' AND Номер = 1;"
                              "UPDATE Смены SET Первый_номер = 2 WHERE Касса = 'К1' AND Номер = 2")
            << QStringLiteral("К1, смена № 1") << QStringLiteral("Z-отчёт изменён");
        // With the first shift's row gone the numbers begin at 2, and the missing number is what
        // gets reported.
        QTest::newRow("Z removed") << QStringLiteral("DELETE FROM Смены WHERE Касса = 'К1' AND Номер = 1")
                                   << QStringLiteral("К1, смена № 1") << QStringLiteral("пропущен");
        // The third shift says it begins at receipt 4, which doesn't exist; the counter has three
        // receipts.
        QTest::newRow("shift added") << QStringLiteral("INSERT INTO Смены (Касса, Номер, Открыта, Остаток_начало, "
                                                       "Первый_номер) VALUES ('К1', 3, 'x', 0, 4)")
                                     << QStringLiteral("К1, смена № 3") << QStringLiteral("нет ни одного документа");
        // The false hash has the right length, so only working it out anew can show that it is
        // wrong.
        QTest::newRow("Z hash replaced") << QStringLiteral(
                                                "UPDATE Смены SET \"Хеш_Z\" = '%1' WHERE Касса = 'К1' AND Номер = 1")
                                                .arg(QString(64, u'b'))
                                         << QStringLiteral("К1, смена № 1") << QStringLiteral("Z-отчёт изменён");
    }
    void verifyFindsAChangedShift()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, document);
        QFETCH(QString, reason);
        {
            // К1 gets two receipts, a Z and a third receipt in shift 2; К0 adds one untouched
            // receipt, so the check also has to pass over a sound counter.
            auto journal = m_store.open(QStringLiteral("К1"));
            journal->recordSale(draft({{QStringLiteral("1"), 100}}));
            journal->recordSale(draft({{QStringLiteral("1"), 200}}));
            reports(QStringLiteral("К1"))->z(Money::fromCents(30000), Money::fromCents(1000));
            journal->recordSale(draft({{QStringLiteral("1"), 300}}));
            m_store.open(QStringLiteral("К0"))->recordSale(draft({{QStringLiteral("1"), 7}}));
        }
        {
            // The journal must verify before it is altered, or a failure afterwards would prove
            // nothing. Four checked documents are the receipts, 3 + 1; the Z is not in the count.
            const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
            QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
            QCOMPARE(v.checked, qint64(4));
        }
        // Statements are split at semicolons, so none of the rows above may have one inside a
        // value.
        for (const QString &sql : tamper.split(u';', Qt::SkipEmptyParts))
            m_store.exec(sql);
        // Batches of one, of three, which splits the four receipts, and one larger than the
        // journal: the finding must not depend on where a batch ends.
        for (const int batch : {1, 3, 20000}) {
            const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection(), batch);
            QVERIFY(!v.ok);
            QCOMPARE(v.document, document);
            QVERIFY2(v.reason.contains(reason), qPrintable(v.reason));
        }
    }

    void periodOverTwoCounters()
    {
        auto k1 = m_store.open(QStringLiteral("К1"));
        auto k2 = m_store.open(QStringLiteral("К2"));
        // One minute before the day and, further down, midnight right after it: both limits of the
        // period are tried from outside.
        k1->setClock([] { return at(20, 23, 59); });
        k1->recordSale(draft({{QStringLiteral("1"), 1000}})); // the day before
        k1->setClock([] { return at(21, 8); });
        const JournalReceipt sold = k1->recordSale(draft({{QStringLiteral("2"), 450}}));
        k1->setClock([] { return at(21, 9); });
        k1->recordSale(draft({{QStringLiteral("1"), 125}}, 4, Payment::Card));
        k2->setClock([] { return at(21, 9, 30); });
        k2->recordSale(draft({{QStringLiteral("1"), 300}}, 5));
        k2->setClock([] { return at(22, 0); });
        k2->recordSale(draft({{QStringLiteral("1"), 70}}, 5)); // the day after
        k1->setClock([] { return at(21, 20); });
        // Only one of the two pieces goes back, 450 of the 900.
        k1->recordReturn(sold.code, {{1, QStringLiteral("1")}}, 3, QStringLiteral("Кассир 3"));

        auto r = reports(QStringLiteral("К1"));
        // The list holds the counters of the whole journal, though this report was made for К1.
        QCOMPARE(r->counters(), (QStringList{QStringLiteral("К1"), QStringLiteral("К2")}));
        const ReportFigures all = r->period(QDate(2026, 12, 21), QDate(2026, 12, 21), QString());
        QCOMPARE(all.kind, ReportKind::Period);
        // On the 21st: 900 + 125 + 300 = 1325 sold, 450 returned, 875 net. The sales of 1000 and
        // 70 on the days around it stay out.
        QCOMPARE(all.receipts, qint64(3));
        QCOMPARE(all.receiptsAmount.cents(), qint64(132500));
        QCOMPARE(all.returnsAmount.cents(), qint64(45000));
        QCOMPARE(all.net.cents(), qint64(87500));
        // A period has no drawer to start from, so this is cash sales less cash returns: 900 + 300
        // - 450 = 750.
        QCOMPARE(all.cashExpected.cents(), qint64(75000));
        QCOMPARE(all.leftAtStart.cents(), qint64(0));
        QCOMPARE(all.counters.size(), 2);
        QCOMPARE(all.counters[0].counter, QStringLiteral("К1"));
        QCOMPARE(all.counters[0].receipts, qint64(2));
        QCOMPARE(all.counters[0].returns, qint64(1));
        QCOMPARE(all.counters[0].net.cents(), qint64(57500));
        // Net split by payment: 900 - 450 = 450 in cash and 125 by card, together the 575 above.
        QCOMPARE(all.counters[0].cash.cents(), qint64(45000));
        QCOMPARE(all.counters[0].card.cents(), qint64(12500));
        QCOMPARE(all.counters[1].counter, QStringLiteral("К2"));
        QCOMPARE(all.counters[1].net.cents(), qint64(30000));
        // Both end days are included: the 300 of the 21st and the 70 sold at midnight of the 22nd.
        // К1's documents are left out.
        const ReportFigures one = r->period(QDate(2026, 12, 20), QDate(2026, 12, 22), QStringLiteral("К2"));
        QCOMPARE(one.receipts, qint64(2));
        QCOMPARE(one.net.cents(), qint64(37000));
        QCOMPARE(one.counters.size(), 1);
        // A period whose start is after its end is refused with a message, not answered with empty
        // figures.
        const QString backwards = errorOf([&] { r->period(QDate(2026, 12, 22), QDate(2026, 12, 21), QString()); });
        QVERIFY2(backwards.contains(QStringLiteral("позже")), qPrintable(backwards));
    }

    // A journal from before shifts: the column and the table added once at
    // open, its documents the counter's first shift, still chained.
    void oldJournalUpgraded()
    {
        {
            auto journal = m_store.open(QStringLiteral("К1"));
            journal->recordSale(draft({{QStringLiteral("1"), 100}}));
            journal->recordSale(draft({{QStringLiteral("1"), 200}}));
        }
        // The index goes before the column it covers, because some databases refuse to drop a
        // column that an index still uses.
        m_store.exec(QStringLiteral("DROP INDEX Продажи_касса_смена"));
        m_store.exec(QStringLiteral("ALTER TABLE Продажи DROP COLUMN Смена"));
        m_store.exec(QStringLiteral("DROP TABLE Смены"));
        if (server()) {
            // server-init adds them to such a server and changes nothing else.
            QCOMPARE(DbTool::serverInit(m_store.connectionString(), false), DbTool::ServerInit::Created);
            QCOMPARE(DbTool::serverInit(m_store.connectionString(), false), DbTool::ServerInit::AlreadyThere);
        }
        {
            auto journal = m_store.open(QStringLiteral("К1"));
            // Both old receipts were put into shift 1 during the upgrade.
            QCOMPARE(m_store.scalar(QStringLiteral("SELECT count(*) FROM Продажи WHERE Смена = 1")).toLongLong(), 2);
            auto again = reports(QStringLiteral("К1")); // a second opening changes nothing
            QCOMPARE(m_store.scalar(QStringLiteral("SELECT count(*) FROM Смены")).toLongLong(), 1);
            const ReportFigures x = again->x();
            QCOMPARE(x.shift->number, qint64(1));
            QCOMPARE(x.receiptsAmount.cents(), qint64(30000));
            // The upgraded shift can be closed like any other; the next sale keeps the receipt
            // numbering, 3 after the two old ones, and falls into shift 2.
            again->z(Money::fromCents(30000), Money());
            QCOMPARE(journal->recordSale(draft({{QStringLiteral("1"), 5}})).number, qint64(3));
        }
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT Смена FROM Продажи WHERE Номер = 3")).toLongLong(), 2);
        // The old receipts, the Z and the new receipt have to form one unbroken chain, so the
        // upgrade must not have changed anything their hashes cover.
        verifyOk();
    }
};

// As with any Q_OBJECT class in a .cpp file, moc's output is included after it; without that line
// the test would not link.
SDOBNICA_CORE_TEST_MAIN(TestReports)
#include "test_reports.moc"
