/*
 * Checks how a goods return handles its quantities: stored() normalises typed text, compare()
 * orders two numbers, shown() turns a stored number into display text, and check() applies a list
 * of typed texts to what is left of a sale. Quantities stay decimal strings from end to end, so
 * the tables can demand an exactness that a double would not give. The texts passed to check() are
 * matched to kLeft by position, and itemsText() flattens the result so that a single comparison
 * covers line numbers, quantities and their order.
 */
#include "TestSupport.h"

#include "sales/ReturnQuantities.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ReceiptLine line(int number, const QString &name, const QString &quantity)
{
    ReceiptLine l;
    l.line = number;
    l.name = name;
    l.quantity = quantity;
    return l;
}

// What is left of a sale: 2 buns, 1.5 kg of cake, 0.25 of a pie.
const QList<ReceiptLine> kLeft{line(1, u"Баурсак"_s, u"2"_s), line(2, u"Торт"_s, u"1.5"_s),
                               line(3, u"Пирог"_s, u"0.25"_s)};

QString itemsText(const QList<ReturnItem> &items)
{
    QStringList out;
    for (const ReturnItem &i : items)
        out << QStringLiteral("%1:%2").arg(i.line).arg(i.quantity);
    return out.join(QLatin1Char(' '));
}

} // namespace

// The quantities a return takes back, as typed, against what is left of the sale.
class TestReturnQuantities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test drops this setting when a test function ends, so it is set again before each data
    // row.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void typedToStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "-" for refused
        QTest::newRow("whole") << u"2"_s << u"2"_s;
        QTest::newRow("comma") << u"1,5"_s << u"1.5"_s;
        QTest::newRow("dot") << u"1.5"_s << u"1.5"_s;
        QTest::newRow("blanks around") << u" 2 "_s << u"2"_s;
        QTest::newRow("trailing zeros") << u"2,50"_s << u"2.5"_s;
        QTest::newRow("leading zeros") << u"007"_s << u"7"_s;
        QTest::newRow("separator first") << u",25"_s << u"0.25"_s;
        QTest::newRow("separator last") << u"3,"_s << u"3"_s;
        // A field of blanks counts as zero, while a lone separator, which has no digit either, is
        // refused further down.
        QTest::newRow("blank is nothing") << u"   "_s << u"0"_s;
        QTest::newRow("letters") << u"два"_s << u"-"_s;
        QTest::newRow("two separators") << u"1,5,0"_s << u"-"_s;
        QTest::newRow("exponent") << u"1e3"_s << u"-"_s;
        QTest::newRow("sign") << u"+1"_s << u"-"_s;
        QTest::newRow("inner blank") << u"1 5"_s << u"-"_s;
        QTest::newRow("separator alone") << u","_s << u"-"_s;
    }
    void typedToStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const std::optional<QString> got = ReturnQuantities::stored(typed);
        // A refusal arrives as an empty optional and is mapped to "-", which no accepted row
        // expects, so one comparison covers both outcomes.
        QCOMPARE(got.value_or(QStringLiteral("-")), stored);
    }

    void compareIsExact_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal forms") << u"2.50"_s << u"2.5"_s << 0;
        QTest::newRow("fraction") << u"0.3"_s << u"0.25"_s << 1;
        QTest::newRow("longer whole") << u"10"_s << u"9.999"_s << 1;
        // This difference of 1e-19 and the 20-digit pair below, which differs by 1, both vanish in
        // a double; compare() has to work on the digits themselves.
        QTest::newRow("tiny difference") << u"1.0000000000000000001"_s << u"1"_s << 1;
        QTest::newRow("beyond a double") << u"12345678901234567890"_s << u"12345678901234567891"_s << -1;
        QTest::newRow("zero") << u"0"_s << u"0.000"_s << 0;
    }
    void compareIsExact()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(ReturnQuantities::compare(a, b), order);
        // Swapping the arguments must flip the sign. QCOMPARE wants equality, so compare() has to
        // return exactly -1, 0 or 1, not just a negative or positive number.
        QCOMPARE(ReturnQuantities::compare(b, a), -order);
    }

    void shownWithTheLocaleSeparator()
    {
        QCOMPARE(ReturnQuantities::shown(u"1.5"_s), QStringLiteral("1,5"));
        QCOMPARE(ReturnQuantities::shown(u"2"_s), QStringLiteral("2"));
        // Trailing zeros are dropped as well as the separator changed: 0.250 is shown as 0,25.
        QCOMPARE(ReturnQuantities::shown(u"0.250"_s), QStringLiteral("0,25"));
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("error"); // a part of the refusal
        QTest::newRow("all that is left") << QStringList{u"2"_s, u"1,5"_s, u"0,25"_s} << u"1:2 2:1.5 3:0.25"_s << u""_s;
        QTest::newRow("part of one line") << QStringList{u"1"_s, u"0"_s, u""_s} << u"1:1"_s << u""_s;
        // Two texts for three lines: check() has to cope with a list shorter than kLeft, and the
        // pie is then not returned.
        QTest::newRow("missing texts are nothing") << QStringList{u""_s, u"1"_s} << u"2:1"_s << u""_s;
        QTest::newRow("exactly the rest, another form")
            << QStringList{u"0"_s, u"1,50"_s, u"0"_s} << u"2:1.5"_s << u""_s;
        QTest::newRow("more than left") << QStringList{u"3"_s, u"0"_s, u"0"_s} << u""_s
                                        << u"В строке «Баурсак» можно вернуть не больше 2 шт., а указано 3."_s;
        // 0.2500001 is over the remaining 0.25 by one ten-millionth, so the limit has no
        // tolerance.
        QTest::newRow("a hair more than left") << QStringList{u"0"_s, u"0"_s, u"0,2500001"_s} << u""_s
                                               << u"можно вернуть не больше 0,25 шт., а указано 0,2500001"_s;
        QTest::newRow("no number") << QStringList{u"2"_s, u"полтора"_s, u"0"_s} << u""_s
                                   << u"Количество в строке «Торт» — не число: «полтора»"_s;
        // A minus sign gets a refusal of its own instead of the "not a number" one that "полтора"
        // gets.
        QTest::newRow("negative") << QStringList{u"-1"_s, u"0"_s, u"0"_s} << u""_s << u"не может быть меньше нуля"_s;
        QTest::newRow("nothing at all") << QStringList{u"0"_s, u""_s, u" "_s} << u""_s << u"нечего возвращать"_s;
        QTest::newRow("refusal after good lines")
            << QStringList{u"1"_s, u"2"_s, u"0"_s} << u""_s << u"«Торт» можно вернуть не больше 1,5 шт., а указано 2"_s;
    }
    void check()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, items);
        QFETCH(QString, error);
        const ReturnQuantities::Checked c = ReturnQuantities::check(kLeft, typed);
        // The two cases need separate checks: contains() is true for an empty string, so an
        // unexpected refusal would slip through the second one.
        if (error.isEmpty())
            QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        else
            QVERIFY2(c.error.contains(error), qPrintable(c.error));
        // A refusal takes nothing back, not even the lines before it.
        QCOMPARE(itemsText(c.items), items);
    }
};

SDOBNICA_CORE_TEST_MAIN(TestReturnQuantities)
#include "test_returnquantities.moc"
