#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "data/Schema.h"

// Under the pinned comma locale.
class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "300" << qint64(30000);
        QTest::newRow("comma fraction") << "112,5" << qint64(11250);
        QTest::newRow("tenth") << "0,1" << qint64(10);
        QTest::newRow("blanks around") << "  2  " << qint64(200);
        QTest::newRow("tab and newline") << "\t7\n" << qint64(700);
        QTest::newRow("sign") << "+5" << qint64(500);
        QTest::newRow("negative") << "-75" << qint64(-7500);
        QTest::newRow("exponent") << "1,5E2" << qint64(15000);
        QTest::newRow("negative exponent") << "125e-1" << qint64(1250);
        QTest::newRow("no whole part") << ",25" << qint64(25);
        QTest::newRow("no fraction digits") << "4," << qint64(400);
        QTest::newRow("half cent rounds away from zero") << "0,005" << qint64(1);
        QTest::newRow("negative half cent") << "-0,005" << qint64(-1);
        QTest::newRow("just under half") << "0,00499999999999999999" << qint64(0);
        QTest::newRow("2,675 is exact here") << "2,675" << qint64(268);
        QTest::newRow("minus zero") << "-0" << qint64(0);
        QTest::newRow("tiny") << "1e-300" << qint64(0);
        QTest::newRow("largest") << "9999999999999,99" << Money::kMaxCents;
        QTest::newRow("largest negative") << "-9999999999999,99" << -Money::kMaxCents;
        QTest::newRow("rounds up to the largest") << "9999999999999,985" << Money::kMaxCents;
        QTest::newRow("leading zeros") << "000000000000000000000012" << qint64(1200);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Money::parse(text).cents(), cents);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "abc"
                                 << "'abc' is not a valid floating point value";
        QTest::newRow("empty") << ""
                               << "'' is not a valid floating point value";
        QTest::newRow("full stop under a comma locale") << "1.5"
                                                        << "'1.5' is not a valid floating point value";
        QTest::newRow("thousands blank") << "1 000"
                                         << "'1 000' is not a valid floating point value";
        QTest::newRow("exponent without digits") << "1e"
                                                 << "'1e' is not a valid floating point value";
        QTest::newRow("beyond double") << "1e400"
                                       << "'1e400' is not a valid floating point value";
        QTest::newRow("one cent too many")
            << "10000000000000"
            << "Сумма «10000000000000» вне допустимого диапазона: по модулю она не может "
               "превышать 9999999999999,99 тг.";
        QTest::newRow("rounds beyond")
            << "-9999999999999,995"
            << "Сумма «-9999999999999,995» вне допустимого диапазона: по модулю она не может "
               "превышать 9999999999999,99 тг.";
        QTest::newRow("32-bit wrap would have hidden it") << "1e20"
                                                          << "Сумма «1e20» вне допустимого диапазона: по модулю она не "
                                                             "может превышать 9999999999999,99 тг.";
    }
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            Money::parse(text);
            QFAIL("accepted");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void product_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("cost");
        QTest::newRow("2 x 150") << "2"
                                 << "150"
                                 << "300";
        QTest::newRow("blanks kept out") << " 2 "
                                         << "150"
                                         << "300";
        QTest::newRow("1,5 x 150") << "1,5"
                                   << "150"
                                   << "225";
        QTest::newRow("1,5 x 75") << "1,5"
                                  << "75"
                                  << "112,5";
        QTest::newRow("zero") << "0"
                              << "150"
                              << "0";
        QTest::newRow("negative") << "-1"
                                  << "75"
                                  << "-75";
        QTest::newRow("0,1 x 0,1 rounds") << "0,1"
                                          << "0,1"
                                          << "0,01";
        QTest::newRow("third rounds half away") << "0,5"
                                                << "0,01"
                                                << "0,01";
        QTest::newRow("negative half away") << "-0,5"
                                            << "0,01"
                                            << "-0,01";
        QTest::newRow("many decimals") << "1,333"
                                       << "99,99"
                                       << "133,29";
        QTest::newRow("price with exponent") << "3"
                                             << "1,2E3"
                                             << "3600";
        QTest::newRow("largest") << "9999999999999,99"
                                 << "1"
                                 << "9999999999999,99";
        QTest::newRow("beyond 32 bits") << "3000000"
                                        << "1000"
                                        << "3000000000";
        QTest::newRow("long quantity") << "0,33333333333333333333333333333"
                                       << "300"
                                       << "100";
    }
    void product()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, cost);
        QCOMPARE(Money::product(quantity, price).toText(), cost);
    }

    void productRefused_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity no number") << "два"
                                            << "150"
                                            << "'два' is not a valid floating point value";
        QTest::newRow("empty price") << "2"
                                     << ""
                                     << "'' is not a valid floating point value";
        QTest::newRow("beyond the range")
            << "100000"
            << "100000000000"
            << "Сумма «100000» × «100000000000» вне допустимого диапазона: по модулю она не может превышать "
               "9999999999999,99 тг.";
    }
    void productRefused()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, message);
        try {
            Money::product(quantity, price);
            QFAIL("accepted");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void sums()
    {
        QCOMPARE((Money::parse("0,1") + Money::parse("0,2")).toText(), QStringLiteral("0,3"));
        Money total;
        for (int i = 0; i < 10; ++i)
            total += Money::parse("0,1");
        QCOMPARE(total, Money::parse("1"));
        QCOMPARE((Money::parse("300") + Money::parse("-300")).toText(), QStringLiteral("0"));
        QVERIFY((Money::parse("300") + Money::parse("-300")).isZero());

        Money big = Money::parse("9999999999999,99");
        try {
            big += Money::parse("0,01");
            QFAIL("wrapped");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Сумма 10000000000000 тг. вне допустимого диапазона: по модулю она не "
                                                 "может превышать 9999999999999,99 тг."));
        }
        QCOMPARE(big.cents(), Money::kMaxCents); // unchanged by the refused sum
    }

    void text_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tenth");
        QTest::addColumn<double>("tenthValue");
        QTest::addColumn<QByteArray>("tenthStored"); // as the commission is credited
        QTest::newRow("300") << qint64(30000) << "300"
                             << "30" << 30.0 << QByteArray("30");
        QTest::newRow("125") << qint64(12500) << "125"
                             << "12,5" << 12.5 << QByteArray("12.5");
        QTest::newRow("112,5") << qint64(11250) << "112,5"
                               << "11,25" << 11.25 << QByteArray("11.25");
        QTest::newRow("12,35") << qint64(1235) << "12,35"
                               << "1,235" << 1.235 << QByteArray("1.235");
        QTest::newRow("0,05") << qint64(5) << "0,05"
                              << "0,005" << 0.005 << QByteArray("0.005");
        QTest::newRow("zero") << qint64(0) << "0"
                              << "0" << 0.0 << QByteArray("0");
        QTest::newRow("negative") << qint64(-7550) << "-75,5"
                                  << "-7,55" << -7.55 << QByteArray("-7.55");
        QTest::newRow("largest") << Money::kMaxCents << "9999999999999,99"
                                 << "999999999999,999" << 999999999999.999 << QByteArray("999999999999.999");
    }
    void text()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, tenth);
        QFETCH(double, tenthValue);
        QFETCH(QByteArray, tenthStored);
        const Money m = Money::fromCents(cents);
        QCOMPARE(m.toText(), text);
        QCOMPARE(m.tenthText(), tenth);
        QCOMPARE(m.tenthValue(), tenthValue);
        QCOMPARE(m.tenth().stored(), tenthStored);
        QCOMPARE(m.tenth().toDouble(), tenthValue);
        QCOMPARE(Money::parse(text), m); // the text reads back as the same amount
    }

    // The commission on a sale of 12,35 is 1,235: the salary gains all three
    // decimals, as the sales counter credits it.
    void commissionWithAThirdDecimalIsCreditedExactly()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        Dataset staff(Schema::kStaffConnection);
        staff.setSql(QStringLiteral("UPDATE Sotr SET Зарплата = 1000 WHERE № = 1"));
        staff.execSql();
        staff.setSql(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key"));
        staff.setParameter(QStringLiteral("amount"),
                           QVariant::fromValue(Money::parse(QStringLiteral("12,35")).tenth()));
        staff.setParameter(QStringLiteral("key"), 1);
        staff.execSql();
        staff.clearParameters();
        staff.setSql(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = 1"));
        staff.open();
        QCOMPARE(staff.fieldText(Schema::kSalary), QStringLiteral("1001,235"));
        QCOMPARE(staff.fieldFloat(Schema::kSalary), 1001.235);
    }

    // Exact quantities as the journal keeps them: digits with a full stop.
    void plainDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain"); // empty: refused
        QTest::newRow("whole") << QStringLiteral("2") << QStringLiteral("2");
        QTest::newRow("comma, blanks, trailing zeros") << QStringLiteral(" 12,3400 ") << QStringLiteral("12.34");
        QTest::newRow("below one") << QStringLiteral("0,05") << QStringLiteral("0.05");
        QTest::newRow("negative") << QStringLiteral("-1,5") << QStringLiteral("-1.5");
        QTest::newRow("minus zero") << QStringLiteral("-0,0") << QStringLiteral("0");
        QTest::newRow("exponent up") << QStringLiteral("2,5e3") << QStringLiteral("2500");
        QTest::newRow("exponent down") << QStringLiteral("1e-5") << QStringLiteral("0.00001");
        QTest::newRow("30 digits") << QStringLiteral("1e29") << QStringLiteral("1") + QString(29, u'0');
        QTest::newRow("31 digits") << QStringLiteral("1e30") << QString();
        QTest::newRow("30 decimals") << QStringLiteral("1e-30") << QStringLiteral("0.") + QString(29, u'0') + u'1';
        QTest::newRow("31 decimals") << QStringLiteral("1e-31") << QString();
        QTest::newRow("full stop") << QStringLiteral("1.5") << QString();
    }
    void plainDecimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        const QString error = TestSupport::errorOf([&] { QCOMPARE(Money::plainDecimal(text), plain); });
        QCOMPARE(error.isEmpty(), !plain.isEmpty());
        if (!error.isEmpty() && text != QStringLiteral("1.5"))
            QVERIFY2(error.contains(QStringLiteral("слишком длинное")), qPrintable(error));
    }

    // Differences and averages of reports: exact, and refused past the range.
    void subtractNegateAverage_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("difference");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("average"); // a / count, half away from zero
        QTest::newRow("plain") << qint64(145625) << qint64(90000) << qint64(55625) << qint64(3) << qint64(48542);
        QTest::newRow("below zero") << qint64(5000) << qint64(100000) << qint64(-95000) << qint64(1) << qint64(5000);
        QTest::newRow("half rounds up") << qint64(5) << qint64(0) << qint64(5) << qint64(2) << qint64(3);
        QTest::newRow("just under half") << qint64(4) << qint64(0) << qint64(4) << qint64(3) << qint64(1);
        QTest::newRow("negative half away from zero")
            << qint64(-5) << qint64(0) << qint64(-5) << qint64(2) << qint64(-3);
        QTest::newRow("largest over largest count")
            << Money::kMaxCents << Money::kMaxCents << qint64(0) << qint64(1'000'000'007) << qint64(1'000'000);
    }
    void subtractNegateAverage()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, difference);
        QFETCH(qint64, count);
        QFETCH(qint64, average);
        const Money x = Money::fromCents(a), y = Money::fromCents(b);
        QCOMPARE((x - y).cents(), difference);
        QCOMPARE((-(x - y)).cents(), -difference);
        Money z = x;
        z -= y;
        QCOMPARE(z.cents(), difference);
        QCOMPARE(x.dividedBy(count).cents(), average);
    }
    void subtractionOutOfRangeRefused()
    {
        const Money top = Money::fromCents(Money::kMaxCents);
        const QString err = TestSupport::errorOf([&] { (-top) - Money::fromCents(1); });
        QVERIFY2(err.contains(QStringLiteral("вне допустимого диапазона")), qPrintable(err));
        QVERIFY(!TestSupport::errorOf([&] { top.dividedBy(0); }).isEmpty());
    }
};

SDOBNICA_CORE_TEST_MAIN(TestMoney)
#include "test_money.moc"
