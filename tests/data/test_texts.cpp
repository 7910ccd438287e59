/*
 * Checks the conversions between numbers or dates and their text. Floats are written with up to
 * fifteen significant digits and read back with the locale's separator; reading failures come as
 * an AppError that quotes the text, or as false from tryParseFloat. Dates have a display form and
 * a stored form, and their parsers return an empty optional for what is no date. The date tables
 * use an invalid QDate to mean that nothing may be parsed.
 */
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/DateText.h"
#include "data/NumberText.h"

#include <cmath>

// Number and date text under the pinned comma locale.
class TestTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // This class sets no locale itself, while its number rows count on a comma. It is declared
    // before them and so runs first, and a wrong locale shows up here plainly.
    void separatorIsComma() { QCOMPARE(NumberText::decimalSeparator(), QStringLiteral(",")); }

    void formatFloat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 300.0 << "300";
        QTest::newRow("fraction") << 112.5 << "112,5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1.5 << "-1,5";
        QTest::newRow("binary noise rounded") << 0.1 + 0.2 << "0,3";
        // The digits stop after the fifteenth, with no rounding mark: 0,333333333333333.
        QTest::newRow("third") << 1.0 / 3.0 << "0,333333333333333";
        QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 integer digits") << 1234567890123456.0 << "1,23456789012346E15";
        // 1e15 has sixteen digits before the separator, so it takes an exponent although just one
        // of them is not zero. The exponent has neither a plus sign nor leading zeros.
        QTest::newRow("1e15") << 1e15 << "1E15";
        QTest::newRow("1e20") << 1e20 << "1E20";
        // The lower bound of the fixed form belongs to it: 0.00001 is written out, and 0.0000015
        // below it becomes 1,5E-6.
        QTest::newRow("1e-5 stays fixed") << 0.00001 << "0,00001";
        QTest::newRow("below 1e-5") << 0.0000015 << "1,5E-6";
        QTest::newRow("negative tiny") << -0.000001 << "-1E-6";
        QTest::newRow("small fixed") << 0.000025 << "0,000025";
        QTest::newRow("money") << 41500.75 << "41500,75";
        QTest::newRow("no thousands separator") << 1234567.0 << "1234567";
        // The form must be chosen after rounding. The value has fifteen digits before the
        // separator, but rounding to fifteen gives 1000000000000000, which has sixteen and so is
        // written 1E15.
        QTest::newRow("rounds up to next power") << 999999999999999.9 << "1E15";
    }
    void formatFloat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText::formatFloat(value), text);
    }

    // Reading is more lenient than writing: blanks around, a plus sign, a small e and a separator
    // with digits on one side only are accepted, though formatFloat writes none of them.
    void parseFloatValid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "112,5" << 112.5;
        QTest::newRow("blanks around") << "  1,5  " << 1.5;
        QTest::newRow("plus") << "+3" << 3.0;
        QTest::newRow("minus exponent") << "-2,5E3" << -2500.0;
        QTest::newRow("lower e negative exp") << "1e-2" << 0.01;
        QTest::newRow("leading separator") << ",5" << 0.5;
        QTest::newRow("trailing separator") << "5," << 5.0;
        QTest::newRow("own output") << "1,23456789012346E15" << 1.23456789012346e15;
    }
    void parseFloatValid()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, so this does not prove
        // the last bits equal.
        QCOMPARE(NumberText::parseFloat(text), value);
    }

    void parseFloatInvalid_data()
    {
        QTest::addColumn<QString>("text");
        // The point is refused, not taken for a comma or a thousands separator, so 112.5 cannot
        // turn into 1125.
        QTest::newRow("point in comma locale") << "112.5";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("thousands") << "1 000";
        QTest::newRow("letters") << "abc";
        QTest::newRow("two separators") << "1,2,3";
        QTest::newRow("bare exponent") << "1E";
        QTest::newRow("double sign") << "--1";
        // The largest double is about 1.8E308. A larger number is an error and must not come back
        // as infinity.
        QTest::newRow("overflow") << "1E400";
        QTest::newRow("currency suffix") << "300 тг.";
    }
    // Both ways of reading must refuse the same text, one by returning false and the other by
    // throwing. QFAIL is reached only when parseFloat returns.
    void parseFloatInvalid()
    {
        QFETCH(QString, text);
        double v = 0;
        QVERIFY(!NumberText::tryParseFloat(text, &v));
        try {
            NumberText::parseFloat(text);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }

    void roundTrip()
    {
        for (double v : {0.1, 12345.678, -99.99, 1e-7, 3.14159265358979, 7e22}) {
            const QString text = NumberText::formatFloat(v);
            const double back = NumberText::parseFloat(text);
            // Fifteen significant digits are off by at most half a unit in the last one, a
            // relative error of up to 5e-15. The bound of 1e-14 leaves room for that and for the
            // conversion back.
            QVERIFY2(std::abs(back - v) <= std::abs(v) * 1e-14, qPrintable(text));
        }
    }

    // For rows that are refused the value column is not looked at; its 0 just fills the row.
    void parseInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("blanks and sign") << " -7 " << true << -7;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign
        // would be applied only after that literal is read.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("over max") << "2147483648" << false << 0;
        QTest::newRow("fraction") << "1,5" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0;
        QTest::newRow("hex") << "0x10" << false << 0;
        // Far past 64 bits as well, so reading into a wider integer and then checking the range
        // would not be enough by itself.
        QTest::newRow("huge") << "99999999999999999999" << false << 0;
    }
    void parseInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // An accepted row ends here. The rest expects an exception whose message quotes the text
        // as typed.
        if (ok) {
            QCOMPARE(NumberText::parseInt(text), value);
            return;
        }
        try {
            NumberText::parseInt(text);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
    }

    void parseDisplay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "05.01.2020" << QDate(2020, 1, 5);
        QTest::newRow("leap day") << "29.02.2020" << QDate(2020, 2, 29);
        QTest::newRow("no leap day") << "29.02.2021" << QDate();
        QTest::newRow("31 February") << "31.02.2020" << QDate();
        // The mask with nothing typed in it: two blanks, a point, two blanks, a point and four
        // blanks. It is no date, just as empty text is none.
        QTest::newRow("empty mask") << DateText::kEmptyPattern << QDate();
        // A half-filled mask has the full length of ten characters, so length alone proves
        // nothing; the year must not be read as 20.
        QTest::newRow("partial year") << "12.03.20  " << QDate();
        QTest::newRow("partial day") << "1 .03.2020" << QDate();
        QTest::newRow("day zero") << "00.01.2020" << QDate();
        QTest::newRow("month 13") << "01.13.2020" << QDate();
        QTest::newRow("iso is not display") << "2020-01-05" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parseDisplay()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = DateText::parseDisplay(text);
        // The optional must be filled exactly when the row has a valid date, and is read only
        // after that has been checked.
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(*parsed, date);
    }

    // Takes more forms than parseDisplay and parseExactIso: an ISO date, one followed by a time,
    // which is dropped, and the display form.
    void parseStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("iso") << "2020-01-05" << QDate(2020, 1, 5);
        QTest::newRow("iso with time") << "2020-01-05 10:30:00" << QDate(2020, 1, 5);
        QTest::newRow("display form") << "05.01.2020" << QDate(2020, 1, 5);
        QTest::newRow("bad month") << "2020-13-01" << QDate();
        QTest::newRow("junk") << "вчера" << QDate();
    }
    void parseStored()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = DateText::parseStored(text);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(*parsed, date);
    }

    // Every digit position is checked: a letter anywhere is no date, however
    // the other digits add up ("202x-05-01" once read as 01.05.1020).
    void parseExactIso_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QDate>("date");
        QTest::newRow("iso") << QByteArray("2024-05-01") << QDate(2024, 5, 1);
        // Years are four digits with leading zeros. For year 1 toStored must write the zeros too,
        // or the comparison of bytes in the test below fails.
        QTest::newRow("year one") << QByteArray("0001-01-01") << QDate(1, 1, 1);
        QTest::newRow("year 9999") << QByteArray("9999-12-31") << QDate(9999, 12, 31);
        QTest::newRow("letter in year, last") << QByteArray("202x-05-01") << QDate();
        QTest::newRow("letter in year, first") << QByteArray("x024-05-01") << QDate();
        QTest::newRow("letter in month") << QByteArray("2024-0x-01") << QDate();
        QTest::newRow("letter in month, first") << QByteArray("2024-x5-01") << QDate();
        QTest::newRow("letter in day") << QByteArray("2024-05-0x") << QDate();
        QTest::newRow("letter in day, first") << QByteArray("2024-05-x1") << QDate();
        // A blank or a sign is what general number parsers tend to accept in front of digits; here
        // each of the eight places needs a digit.
        QTest::newRow("blank in year") << QByteArray(" 024-05-01") << QDate();
        QTest::newRow("sign in year") << QByteArray("+024-05-01") << QDate();
        QTest::newRow("minus in month") << QByteArray("2024--5-01") << QDate();
        // The colon is 0x3A, right after 9, and the slash in the next row is 0x2F, right before 0.
        // A range check that is off by one would let one of them in.
        QTest::newRow("colon is past nine") << QByteArray("2024-05-0:") << QDate();
        QTest::newRow("slash is before zero") << QByteArray("2024-05-/1") << QDate();
        // The digits are fine but QDate has no year zero, so it takes the calendar check to refuse
        // this.
        QTest::newRow("year zero") << QByteArray("0000-05-01") << QDate();
        QTest::newRow("month 13") << QByteArray("2024-13-01") << QDate();
        QTest::newRow("day zero") << QByteArray("2024-05-00") << QDate();
        QTest::newRow("31 April") << QByteArray("2024-04-31") << QDate();
        // parseStored accepts this text. Here the time would be lost when the date is written
        // back, so it is not an exact date.
        QTest::newRow("with time") << QByteArray("2024-05-01 10:00") << QDate();
        QTest::newRow("short month") << QByteArray("2024-5-01") << QDate();
        QTest::newRow("display form") << QByteArray("01.05.2024") << QDate();
        QTest::newRow("empty") << QByteArray() << QDate();
    }
    void parseExactIso()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QDate, date);
        const auto parsed = DateText::parseExactIso(stored);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed) {
            QCOMPARE(*parsed, date);
            // This is what sets the exact parser apart: a date it accepts can replace the stored
            // bytes and be turned into them again without loss.
            QCOMPARE(DateText::toStored(*parsed).toUtf8(), stored); // writes back the same bytes
        }
    }

    void formats()
    {
        QCOMPARE(DateText::toDisplay(QDate(1985, 4, 2)), QStringLiteral("02.04.1985"));
        QCOMPARE(DateText::toStored(QDate(1985, 4, 2)), QStringLiteral("1985-04-02"));
        QCOMPARE(DateText::kEmptyPattern, QStringLiteral("  .  .    "));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestTexts)
#include "test_texts.moc"
