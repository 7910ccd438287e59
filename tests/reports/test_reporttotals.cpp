/*
 * Records random sales and returns through SalesJournal, works out a period's figures a second
 * time straight from the receipts it got back, and compares them with what JournalReports gives.
 * playRandom fills the store and returns the receipts; compareAll passes them to expectedFigures
 * and sets both results side by side as text made by describe. The helpers and tests work on the
 * one journal behind m_store, so the order of steps matters: journals are closed before totals are
 * dropped or a counter is opened again, and a clean verify comes before the tampering.
 */
#include "../sales/support_journal.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "reports/JournalReports.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/JournalTotals.h"
#include "tools/dbtool/ServerTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

// One article on sale, its price in cents. Name and maker together identify it, as in the product
// rows of the report.
struct Product
{
    QString name, maker;
    qint64 priceCents = 0;
};

// Chosen for awkward cases. The same éclair comes from two makers, so grouping by name alone would
// merge two rows. The price 33333 with quantity 0.5 gives 16666.5 cents, so a line cost has to be
// rounded. One name holds a semicolon and others quotes or a number sign.
const QList<Product> kProducts{
    {QStringLiteral("Эклер шоколадный"), QStringLiteral("Сдобница"), 45000},
    {QStringLiteral("Эклер шоколадный"), QStringLiteral("Кондитер Алматы"), 43000},
    {QStringLiteral("Чай"), QStringLiteral("Сдобница"), 15000},
    {QStringLiteral("Торт «Наполеон»"), QStringLiteral("Сдобница"), 1250050},
    {QStringLiteral("Печенье; овсяное"), QStringLiteral("Сдобница"), 33333},
    {QStringLiteral("Круассан"), QStringLiteral("Пекарня №1"), 27000},
};
const QStringList kQuantities{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.5"), QStringLiteral("1.25"),
                              QStringLiteral("3")};
// The position in this list is also the index of the counter's journal in playRandom.
const QStringList kCounters{QStringLiteral("К1"), QStringLiteral("К2"), QStringLiteral("К3")};

// The figures of a period worked out here from the documents as recorded,
// beside the code under test.
ReportFigures expectedFigures(const QList<JournalReceipt> &documents, QDate from, QDate to, const QString &counter)
{
    // One pass over the receipts fills the sums. The maps keep one entry per cashier, product or
    // counter, created with zeros on first use; they become lists at the end.
    ReportFigures f;
    QMap<qint64, ReportCashierRow> cashiers;
    // Keyed by name and maker. The value holds the quantity as the integer from parseQuantity, so
    // that fractions add up exactly, and the amount.
    QMap<std::pair<QString, QString>, std::pair<qint64, Money>> products;
    QMap<QString, ReportCounterRow> counters;
    // All 24 hours get a row, also those without documents, so the hour of a receipt can be used
    // directly as an index below.
    for (int h = 0; h < 24; ++h)
        f.hours.append({h, 0, Money()});
    for (const JournalReceipt &r : documents) {
        // Both ends of the period are included: with from and to on 21.12, a receipt at 00:00 and
        // one at 23:59 that day both count. An empty counter means all counters.
        if (r.time.date() < from || r.time.date() > to || (!counter.isEmpty() && r.counter != counter))
            continue;
        const bool card = r.payment == Payment::Card;
        ReportCounterRow &c = counters[r.counter];
        c.counter = r.counter;
        // Net figures take the total of sales and returns alike. A return carries a negative
        // total, so a sale of 45000 and its full return of -45000 leave a net of 0.
        c.net += r.total;
        (card ? c.card : c.cash) += r.total;
        ReportCashierRow &who = cashiers[r.cashier];
        who.cashier = r.cashier;
        who.name = r.cashierName;
        who.net += r.total;
        who.commissionMills += r.commissionMills;
        f.hours[r.time.time().hour()].net += r.total;
        if (r.isReturn) {
            ++f.returns;
            ++c.returns;
            // Subtracting the negative total makes the returned amount positive: a total of -15000
            // adds 15000 here. Returns raise neither the cashier's nor the hour's receipt count,
            // though they do lower both nets.
            f.returnsAmount -= r.total;
            (card ? f.cardReturns : f.cashReturns) -= r.total;
        } else {
            ++f.receipts;
            ++c.receipts;
            ++who.receipts;
            ++f.hours[r.time.time().hour()].receipts;
            f.receiptsAmount += r.total;
            (card ? f.cardSales : f.cashSales) += r.total;
        }
        for (const ReceiptLine &l : r.lines) {
            // Quantity and cost are added as recorded, with no case for returns, so the sign has
            // to come from the line itself.
            auto &p = products[{l.name, l.maker}];
            p.first += JournalCheck::parseQuantity(l.quantity.toLatin1()).value();
            p.second += l.cost;
        }
    }
    f.net = f.receiptsAmount - f.returnsAmount;
    // The average is over sales only; returns change neither part of the division. A period
    // without sales gives zero rather than a division by zero.
    f.average = f.receipts > 0 ? f.receiptsAmount.dividedBy(f.receipts) : Money();
    f.cashExpected = f.cashSales - f.cashReturns;
    f.cashiers = cashiers.values();
    // Highest net first, then the lower cashier number. Numbers are unique here, so the order is
    // fixed even with equal nets, which the text comparison depends on.
    std::sort(f.cashiers.begin(), f.cashiers.end(), [](const ReportCashierRow &a, const ReportCashierRow &b) {
        return a.net.cents() != b.net.cents() ? a.net.cents() > b.net.cents() : a.cashier < b.cashier;
    });
    for (auto it = products.constBegin(); it != products.constEnd(); ++it)
        f.products.append(
            {it.key().first, it.key().second, QString::fromLatin1(JournalCheck::quantityText(it->first)), it->second});
    std::sort(f.products.begin(), f.products.end(), [](const ReportProductRow &a, const ReportProductRow &b) {
        if (a.net.cents() != b.net.cents())
            return a.net.cents() > b.net.cents();
        // Equal nets fall back to name and then maker. Two éclairs with the same net are thus
        // ordered by maker, «Кондитер Алматы» before «Сдобница».
        return a.name != b.name ? a.name < b.name : a.maker < b.maker;
    });
    // A QMap gives its values in key order, so the counters come out sorted by name.
    f.counters = counters.values();
    return f;
}

// Turns the figures into one line per row, with amounts in cents, so that no difference is hidden
// by rounding. Rows keep their list order, so a wrong order fails the comparison as well as a
// wrong number.
QString describe(const ReportFigures &f)
{
    QStringList out;
    out << QStringLiteral("receipts %1 %2 returns %3 %4 net %5 average %6")
               .arg(f.receipts)
               .arg(f.receiptsAmount.cents())
               .arg(f.returns)
               .arg(f.returnsAmount.cents())
               .arg(f.net.cents())
               .arg(f.average.cents());
    out << QStringLiteral("cash %1 - %2 card %3 - %4 expected %5")
               .arg(f.cashSales.cents())
               .arg(f.cashReturns.cents())
               .arg(f.cardSales.cents())
               .arg(f.cardReturns.cents())
               .arg(f.cashExpected.cents());
    for (const ReportCashierRow &c : f.cashiers)
        out << QStringLiteral("cashier %1 %2 %3 %4 %5")
                   .arg(c.cashier)
                   .arg(c.name)
                   .arg(c.receipts)
                   .arg(c.net.cents())
                   .arg(c.commissionMills);
    for (const ReportProductRow &p : f.products)
        out << QStringLiteral("product %1 / %2 %3 %4").arg(p.name, p.maker, p.quantity).arg(p.net.cents());
    for (const ReportHourRow &h : f.hours)
        out << QStringLiteral("hour %1 %2 %3").arg(h.hour).arg(h.receipts).arg(h.net.cents());
    for (const ReportCounterRow &c : f.counters)
        out << QStringLiteral("counter %1 %2 %3 %4 %5 %6")
                   .arg(c.counter)
                   .arg(c.receipts)
                   .arg(c.returns)
                   .arg(c.net.cents())
                   .arg(c.cash.cents())
                   .arg(c.card.cents());
    return out.join(u'\n');
}

} // namespace

// The period report read from the totals gives exactly the figures of the
// documents, over a journal made at random, on the files and on a server;
// verify finds a totals row that no longer matches.
class TestReportTotals : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;
    bool server() const { return JournalTestSupport::Store::onServer(); }

    // Builds a new object over the store's connection at each call. The upgrade part of
    // periodFromTotals needs this, as an object made before the tables were dropped would not show
    // what opening does.
    std::unique_ptr<JournalReports> reports() const
    {
        return std::make_unique<JournalReports>(m_store.journalConnection(), QStringLiteral("К1"));
    }

    // Sales and returns on every counter, by ten cashiers, in cash and by
    // card, every few minutes from 20.12 at 22:00 to 22.12 past 02:00, so
    // that days and hours change under the documents.
    QList<JournalReceipt> playRandom(quint32 seed, int documents)
    {
        QRandomGenerator random(seed);
        // One journal per counter, in the order of kCounters. They are closed when the function
        // returns, so callers go on without an open journal.
        std::vector<std::unique_ptr<SalesJournal>> journals;
        for (const QString &c : kCounters)
            journals.push_back(m_store.open(c));
        QList<JournalReceipt> out;
        QList<int> sales; // indexes into out of sales not yet returned
        QDateTime when(QDate(2026, 12, 20), QTime(22, 0), QTimeZone(5 * 3600));
        const qint64 step = 28 * 3600 / documents;
        for (int i = 0; i < documents; ++i) {
            // Adds between half a step and just under one and a half, so time strictly grows. With
            // 160 documents a step is 630 seconds and the gaps run from 315 to 944. Even the
            // longest gaps add up to less than 42 hours, which ends before 16:00 on 22.12.
            when = when.addSecs(step / 2 + random.bounded(qint64(step)));
            SalesJournal &journal = *journals[random.bounded(int(journals.size()))];
            journal.setClock([when] { return when; });
            const qint64 cashier = 1 + random.bounded(10);
            // About one document in five is a return, once there is a sale left to return.
            if (!sales.isEmpty() && random.bounded(5) == 0) {
                const int which = random.bounded(int(sales.size()));
                // Taking the index out of the list lets a sale be returned at most once. The
                // receipt is copied because out grows below.
                const JournalReceipt sale = out[sales.takeAt(which)];
                QList<ReturnItem> items;
                // The first line is always taken, so a return is never empty; the others go in by
                // an even chance. A quantity of 2 is returned as 1, which gives partial returns,
                // and other quantities are returned whole.
                for (const ReceiptLine &l : sale.lines)
                    if (items.isEmpty() || random.bounded(2) == 0)
                        items.append({l.line, l.quantity == QLatin1String("2") ? QStringLiteral("1") : l.quantity});
                // A return is taken at the sale's counter.
                const int at = int(kCounters.indexOf(sale.counter));
                // The clock set above belongs to the counter drawn at random, which may be another
                // one, so the sale's counter needs the time set too.
                journals[at]->setClock([when] { return when; });
                out << journals[at]->recordReturn(sale.code, items, cashier, QStringLiteral("Кассир %1").arg(cashier));
                continue;
            }
            SaleDraft d;
            const int lines = 1 + random.bounded(4);
            qint64 total = 0;
            for (int n = 1; n <= lines; ++n) {
                const Product &p = kProducts[random.bounded(int(kProducts.size()))];
                ReceiptLine l;
                l.line = n;
                l.name = p.name;
                l.maker = p.maker;
                l.price = Money::fromCents(p.priceCents);
                l.quantity = kQuantities[random.bounded(int(kQuantities.size()))];
                const auto q = JournalCheck::parseQuantity(l.quantity.toLatin1());
                // The draft's cost comes from the checker's own rule for a line, and the total
                // below is the sum of these rounded costs, not a rounding of the exact sum.
                l.cost = Money::fromCents(JournalCheck::lineCost(q.value(), p.priceCents).value());
                total += l.cost.cents();
                d.lines.append(l);
            }
            d.total = d.received = Money::fromCents(total);
            d.payment = random.bounded(3) == 0 ? Payment::Card : Payment::Cash;
            d.cashier = cashier;
            d.cashierName = QStringLiteral("Кассир %1").arg(cashier);
            // The index is noted before the receipt is appended, so it is the place the receipt is
            // about to take.
            sales << int(out.size());
            out << journal.recordSale(d);
        }
        return out;
    }

    void compareAll(JournalReports &r, const QList<JournalReceipt> &documents)
    {
        struct Range
        {
            QDate from, to;
        };
        // In order: the whole journal, one full day in the middle, a range that runs on past the
        // last document, and one that ends before the first and must give only zeros.
        const QList<Range> ranges{{QDate(2026, 12, 20), QDate(2026, 12, 22)},
                                  {QDate(2026, 12, 21), QDate(2026, 12, 21)},
                                  {QDate(2026, 12, 22), QDate(2026, 12, 31)},
                                  {QDate(2026, 12, 1), QDate(2026, 12, 19)}};
        for (const Range &range : ranges)
            for (const QString &counter : {QString(), QStringLiteral("К2")}) {
                const QString got = describe(r.period(range.from, range.to, counter));
                const QString want = describe(expectedFigures(documents, range.from, range.to, counter));
                QVERIFY2(got == want, qPrintable(QStringLiteral("%1..%2 «%3»:\n%4\n--- expected ---\n%5")
                                                     .arg(range.from.toString(Qt::ISODate),
                                                          range.to.toString(Qt::ISODate), counter, got, want)));
            }
    }

    // Removes only the two totals tables and leaves the documents, which is how a journal without
    // totals is imitated.
    void dropTotals()
    {
        m_store.exec(QStringLiteral("DROP TABLE Итоги_часы"));
        m_store.exec(QStringLiteral("DROP TABLE Итоги_товары"));
    }

private Q_SLOTS:
    void init()
    {
        // The setting lasts for one test function run, so it is made again before each.
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store.reset();
    }

    void periodFromTotals_data()
    {
        // The column types must match the QFETCH types exactly, hence the quint32 casts in the
        // rows. Fixed seeds make a failing row repeatable.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("documents");
        QTest::newRow("a few") << quint32(7) << 12;
        QTest::newRow("two days of a busy chain") << quint32(2026) << 160;
        QTest::newRow("another journal") << quint32(31337) << 90;
    }
    void periodFromTotals()
    {
        QFETCH(quint32, seed);
        QFETCH(int, documents);
        const QList<JournalReceipt> recorded = playRandom(seed, documents);
        {
            // The inner block ends the life of this reports object before the tables are dropped.
            auto r = reports();
            QVERIFY(JournalTotals::present(*m_store.journalConnection(), QString()));
            compareAll(*r, recorded);
        }
        const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(v.ok, qPrintable(v.document + u' ' + v.reason));
        // Holds only if the journal was empty at the start: the number checked must equal the
        // documents just recorded.
        QCOMPARE(v.checked, qint64(documents));

        // A journal from before the totals gets them from its documents
        // when it is opened: the same figures, checked alike.
        dropTotals();
        // On a server the totals are set up by serverInit before the reports are opened. Created
        // shows that they were really missing; the same call at the end must find them in place.
        if (server())
            QCOMPARE(DbTool::serverInit(m_store.connectionString(), false), DbTool::ServerInit::Created);
        auto upgraded = reports();
        QVERIFY(JournalTotals::present(*m_store.journalConnection(), QString()));
        compareAll(*upgraded, recorded);
        const JournalCheck::VerifyResult again = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(again.ok, qPrintable(again.document + u' ' + again.reason));
        if (server())
            QCOMPARE(DbTool::serverInit(m_store.connectionString(), false), DbTool::ServerInit::AlreadyThere);
    }

    // A journal opened read-only before it had totals is reported from its
    // documents, the same figures.
    void readOnlyWithoutTotals()
    {
        if (server())
            QSKIP("a read-only file");
        const QList<JournalReceipt> recorded = playRandom(5, 40);
        dropTotals();
        const QString path = QDir(m_store.workDir()).filePath(JournalNames::kFile);
        // Has to follow the recording and the dropping, which both write to the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        if (QFileInfo(path).isWritable())
            QSKIP("running as root: the file cannot be made read-only");
        JournalReports r(m_store.journalConnection(), QStringLiteral("К1"));
        // The totals are still absent after the reports were opened, so the figures compared next
        // cannot have come from them.
        QVERIFY(!JournalTotals::present(*m_store.journalConnection(), QString()));
        compareAll(r, recorded);
    }

    void verifyFindsTamperedTotals_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("day");
        // Picks the rows of К2 on 21.12, where the test puts its two known sales. Statements that
        // also name hour 13 or «Чай» depend on the time and the product name set there.
        const QString night = QStringLiteral("День = '2026-12-21' AND Касса = 'К2'");
        QTest::newRow("an amount raised")
            << QStringLiteral("UPDATE Итоги_часы SET Сумма = Сумма + 1 WHERE %1 AND Час = '13' AND Вид = 'продажа'")
                   .arg(night)
            << JournalTotals::kHours << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        QTest::newRow("a receipt more")
            << QStringLiteral("UPDATE Итоги_часы SET Документы = Документы + 1 WHERE %1").arg(night)
            << JournalTotals::kHours << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        QTest::newRow("a commission lowered")
            << QStringLiteral("UPDATE Итоги_часы SET Комиссия = Комиссия - 1 WHERE %1").arg(night)
            << JournalTotals::kHours << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        QTest::newRow("an hour row removed")
            << QStringLiteral("DELETE FROM Итоги_часы WHERE %1").arg(night) << JournalTotals::kHours
            << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        // Playing 20 documents ends on 22.12 at the latest, so this row for 23.12 has no document
        // behind it. It shows that verify also finds surplus rows, not just changed or missing
        // ones.
        QTest::newRow("an hour row added")
            << QStringLiteral("INSERT INTO Итоги_часы (Касса, День, Час, Вид, Оплата, Кассир, Документы, Сумма, "
                              "Комиссия, Кассир_имя) VALUES ('К3', '2026-12-23', '10', 'продажа', 'карта', 1, 1, 100, "
                              "10, 'Кассир 1')")
            << JournalTotals::kHours << QStringLiteral("К3") << QStringLiteral("23.12.2026");
        QTest::newRow("a quantity changed")
            << QStringLiteral("UPDATE Итоги_товары SET Количество = Количество + 1 WHERE %1 AND Наименование = 'Чай'")
                   .arg(night)
            << JournalTotals::kProducts << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        QTest::newRow("a product's amount changed")
            << QStringLiteral("UPDATE Итоги_товары SET Стоимость = Стоимость - 100 WHERE %1 AND Наименование = 'Чай'")
                   .arg(night)
            << JournalTotals::kProducts << QStringLiteral("К2") << QStringLiteral("21.12.2026");
        QTest::newRow("a product row removed")
            << QStringLiteral("DELETE FROM Итоги_товары WHERE %1 AND Наименование = 'Чай'").arg(night)
            << JournalTotals::kProducts << QStringLiteral("К2") << QStringLiteral("21.12.2026");
    }
    void verifyFindsTamperedTotals()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, table);
        QFETCH(QString, counter);
        QFETCH(QString, day);
        // К2 sells tea by cash and a cake by card at 13:00 on the 21st.
        auto k2 = m_store.open(QStringLiteral("К2"));
        // 13:05 falls in hour 13, the one named in the first tampering statement.
        const QDateTime noon(QDate(2026, 12, 21), QTime(13, 5), QTimeZone(5 * 3600));
        k2->setClock([noon] { return noon; });
        SaleDraft tea = JournalTestSupport::draft({{QStringLiteral("2"), 150}}, 3);
        // The draft's line is renamed so that the statements on «Чай» find a row to change.
        tea.lines[0].name = QStringLiteral("Чай");
        k2->recordSale(tea);
        k2->recordSale(JournalTestSupport::draft({{QStringLiteral("1"), 9000}}, 4, Payment::Card));
        // playRandom opens К2 itself, so this journal has to be closed first.
        k2.reset();         // one workstation a counter
        playRandom(11, 20); // the other counters' documents around it
        // The journal must pass before the change, so that the failure afterwards can only come
        // from the tampering.
        const JournalCheck::VerifyResult before = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY2(before.ok, qPrintable(before.document + u' ' + before.reason));

        m_store.exec(tamper);
        const JournalCheck::VerifyResult v = JournalCheck::verify(*m_store.journalConnection());
        QVERIFY(!v.ok);
        QCOMPARE(v.document, table);
        // Beyond failing, verify must name the right table, counter and day, for example «К2» за
        // 21.12.2026.
        QVERIFY2(v.reason.contains(QStringLiteral("«%1» за %2").arg(counter, day)), qPrintable(v.reason));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestReportTotals)
#include "test_reporttotals.moc"
