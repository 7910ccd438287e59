/*
 * Pins down, with tables of values, how JournalCheck turns quantities, amounts, times and days
 * into exact text or integers and back. Each slot takes a row of its data function, calls one or
 * two of those functions and compares the result. Refused input comes back as an empty optional,
 * which the tables write as an empty text, -1 or an invalid date. A changed expectation here means
 * that the text of journal entries changes too.
 */
#include "TestSupport.h"

#include "sales/JournalCheck.h"

#include <QDateTime>
#include <QTimeZone>

// The exact numbers and texts the journal hashes and checks.
class TestJournalText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void quantityCanonical_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("canonical"); // empty: refused
        QTest::newRow("whole") << QByteArray("2") << QByteArray("2");
        QTest::newRow("trailing zeros") << QByteArray("1.50") << QByteArray("1.5");
        QTest::newRow("leading zeros") << QByteArray("007.0") << QByteArray("7");
        QTest::newRow("below one") << QByteArray("0.250") << QByteArray("0.25");
        QTest::newRow("negative") << QByteArray("-1.5") << QByteArray("-1.5");
        // Zero loses its sign, so equal quantities have one text.
        QTest::newRow("minus zero") << QByteArray("-0.000") << QByteArray("0");
        QTest::newRow("millionth") << QByteArray("0.000001") << QByteArray("0.000001");
        QTest::newRow("beyond a millionth") << QByteArray("0.0000001") << QByteArray();
        // Seven decimals are accepted when those beyond the sixth are zeros; the row above has a 1
        // there and is refused.
        QTest::newRow("zero beyond a millionth") << QByteArray("1.0000000") << QByteArray("1");
        QTest::newRow("comma") << QByteArray("1,5") << QByteArray();
        QTest::newRow("exponent") << QByteArray("1e3") << QByteArray();
        QTest::newRow("blank") << QByteArray(" 1") << QByteArray();
        QTest::newRow("plus") << QByteArray("+1") << QByteArray();
        QTest::newRow("no whole part") << QByteArray(".5") << QByteArray();
        QTest::newRow("no decimals") << QByteArray("5.") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("sign only") << QByteArray("-") << QByteArray();
        QTest::newRow("a million") << QByteArray("1000000") << QByteArray("1000000");
        // The limit of a million is itself allowed, as the row above shows, but nothing over it.
        QTest::newRow("more than a million") << QByteArray("1000000.5") << QByteArray();
    }
    void quantityCanonical()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, canonical);
        const auto q = JournalCheck::parseQuantity(text);
        // An empty expectation means the parser must refuse; the return keeps the empty optional
        // from being read below.
        if (canonical.isEmpty()) {
            QVERIFY2(!q, text.constData());
            return;
        }
        QVERIFY2(q.has_value(), text.constData());
        QCOMPARE(JournalCheck::quantityText(*q), canonical);
    }

    void lineCostRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<QByteArray>("quantity");
        QTest::addColumn<qint64>("priceCents");
        QTest::addColumn<qint64>("cost"); // -1: out of range
        QTest::newRow("whole") << QByteArray("3") << qint64(12500) << qint64(37500);
        QTest::newRow("a third, down") << QByteArray("0.333") << qint64(35) << qint64(12); // 11.655
        // 2.5 × 1 = 2.5 goes to 3, and in the next row -1.5 × 3 = -4.5 goes to -5: halves move
        // away from zero on both sides.
        QTest::newRow("half, up") << QByteArray("2.5") << qint64(1) << qint64(3);
        QTest::newRow("half, negative") << QByteArray("-1.5") << qint64(3) << qint64(-5);
        QTest::newRow("just below half") << QByteArray("0.499999") << qint64(1) << qint64(0);
        // The exact product is 1499999999999998.5. It has one digit more than a double can hold
        // reliably, so the half is kept only by integer arithmetic.
        QTest::newRow("large price") << QByteArray("1.5") << qint64(999'999'999'999'999)
                                     << qint64(1'499'999'999'999'999);
        QTest::newRow("all digits") << QByteArray("999999.999999") << qint64(100) << qint64(100'000'000);
        // The cost would be about 10^21, while a 64-bit integer ends near 9.2 × 10^18; the answer
        // is empty instead of a wrapped number.
        QTest::newRow("beyond 64 bits") << QByteArray("1000000") << qint64(999'999'999'999'999) << qint64(-1);
    }
    void lineCostRoundsHalfAwayFromZero()
    {
        QFETCH(QByteArray, quantity);
        QFETCH(qint64, priceCents);
        QFETCH(qint64, cost);
        const auto c = JournalCheck::lineCost(*JournalCheck::parseQuantity(quantity), priceCents);
        // -1 can stand for "no value" only because no row has a real cost of -1.
        QCOMPARE(c.value_or(-1), cost);
    }

    void amountsAsPlainDecimals_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("tenge") << qint64(105000) << 2 << QByteArray("1050.00");
        // Fewer digits than the scale are padded with zeros: 5 at scale 2 is 0.05.
        QTest::newRow("tiyn") << qint64(5) << 2 << QByteArray("0.05");
        QTest::newRow("negative") << qint64(-4500) << 2 << QByteArray("-45.00");
        QTest::newRow("thousandths") << qint64(3125) << 3 << QByteArray("3.125");
        QTest::newRow("zero") << qint64(0) << 3 << QByteArray("0.000");
    }
    void amountsAsPlainDecimals()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        QFETCH(QByteArray, text);
        // Checked both ways, so a stored text reads back as the very same integer.
        QCOMPARE(JournalCheck::decimalText(units, scale), text);
        QCOMPARE(JournalCheck::parseDecimal(text, scale), std::optional<qint64>(units));
    }

    void storedDecimalsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("units"); // at scale 2; -1: refused
        QTest::newRow("server's trailing zeros") << QByteArray("12.50") << qint64(1250);
        QTest::newRow("no point") << QByteArray("-3") << qint64(-300);
        // Extra decimals pass when they are zeros; the 5 in the next row would be lost, so that
        // text is refused rather than rounded.
        QTest::newRow("zeros beyond the scale") << QByteArray("1.2500") << qint64(125);
        QTest::newRow("a digit beyond the scale") << QByteArray("1.255") << qint64(-1);
        QTest::newRow("not a number") << QByteArray("NaN") << qint64(-1);
        QTest::newRow("two points") << QByteArray("1.2.3") << qint64(-1);
    }
    void storedDecimalsRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, units);
        QCOMPARE(JournalCheck::parseDecimal(text, 2).value_or(-1), units);
    }

    void timeWithItsOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("Almaty") << 5 * 3600 << QStringLiteral("2026-12-21T19:40:05+05:00");
        QTest::newRow("UTC") << 0 << QStringLiteral("2026-12-21T19:40:05+00:00");
        // -(3 × 3600 + 1800) is -12600 seconds, or -03:30; the minutes take no sign of their own.
        QTest::newRow("west, half hour") << -(3 * 3600 + 1800) << QStringLiteral("2026-12-21T19:40:05-03:30");
    }
    void timeWithItsOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, text);
        QCOMPARE(JournalCheck::timeText(QDateTime(QDate(2026, 12, 21), QTime(19, 40, 5), QTimeZone(offset))), text);
    }

    void days_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("ISO") << QStringLiteral("2026-12-21") << QDate(2026, 12, 21);
        QTest::newRow("Russian") << QStringLiteral("21.12.2026") << QDate(2026, 12, 21);
        QTest::newRow("no such day") << QStringLiteral("31.02.2026") << QDate();
        QTest::newRow("short year") << QStringLiteral("21.12.26") << QDate();
        QTest::newRow("slashes") << QStringLiteral("21/12/2026") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void days()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        // A refused text becomes the invalid date the table holds, and two such dates compare
        // equal.
        QCOMPARE(JournalCheck::parseDay(text).value_or(QDate()), day);
    }
};

SDOBNICA_CORE_TEST_MAIN(TestJournalText)
#include "test_journaltext.moc"
