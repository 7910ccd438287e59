/*
 * Checks that ShownText::Matcher finds a cell exactly when ShownText::of would format that cell as
 * the typed text. The table pins the answers by hand: a row goes through the formatter and then
 * through the matcher, against one expected flag. The second test needs no written answers, since
 * it takes the formatter as the reference and walks over doubles close to chosen starts. The rows
 * depend on the Russian default locale set before the first test, because their texts have a
 * decimal comma.
 */
#include "TestSupport.h"

#include "data/ShownText.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

// Lets FieldType be a column of the data table, where QTest stores and fetches values by their
// meta type.
Q_DECLARE_METATYPE(FieldType)

// The search's matcher answers exactly "is the shown text the typed text",
// without formatting every cell.
class TestShownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // QTest forgets failOnWarning when a test function ends, so it is set again here, before each
    // row, and not once in initTestCase.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void matcher_data()
    {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        const auto f = FieldType::Float;
        const auto i = FieldType::Integer;
        const auto d = FieldType::Date;
        const auto t = FieldType::Text;
        QTest::newRow("price") << QVariant(4500.0) << f << "4500" << true;
        QTest::newRow("price fraction") << QVariant(1050.5) << f << "1050,5" << true;
        QTest::newRow("point is not the separator") << QVariant(1050.5) << f << "1050.5" << false;
        QTest::newRow("trailing zero is not shown") << QVariant(4500.0) << f << "4500,0" << false;
        QTest::newRow("blank is not shown") << QVariant(4500.0) << f << " 4500" << false;
        QTest::newRow("other price") << QVariant(4501.0) << f << "4500" << false;
        // 0.1 + 0.2 is 0.30000000000000004 as a double. Fifteen significant digits give
        // 0.300000000000000, and the trailing zeros go, which leaves 0,3.
        QTest::newRow("sum shown rounded") << QVariant(0.1 + 0.2) << f << "0,3" << true;
        QTest::newRow("sum not its digits") << QVariant(0.1 + 0.2) << f << "0,30000000000000004" << false;
        QTest::newRow("fifteen digits") << QVariant(123456789012345.0) << f << "123456789012345" << true;
        // One digit more than fifteen: 1234567890123456 rounds to 1,23456789012346 and takes an
        // exponent, so its plain digits are not what is shown.
        QTest::newRow("sixteen digits") << QVariant(1234567890123456.0) << f << "1,23456789012346E15" << true;
        QTest::newRow("tiny") << QVariant(1e-300) << f << "1E-300" << true;
        QTest::newRow("denormal") << QVariant(std::numeric_limits<double>::denorm_min()) << f << "4,94065645841247E-324"
                                  << true;
        QTest::newRow("largest") << QVariant(std::numeric_limits<double>::max()) << f << "1,79769313486232E308" << true;
        // The sign of a negative zero is not shown, so the text 0 must find it.
        QTest::newRow("negative zero") << QVariant(-0.0) << f << "0" << true;
        // A comparison with a fixed tolerance would take 1e-300 for zero; the shown text is
        // 1E-300, so it must not match.
        QTest::newRow("zero is not tiny") << QVariant(1e-300) << f << "0" << false;
        QTest::newRow("negative") << QVariant(-12.5) << f << "-12,5" << true;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << f << "INF" << true;
        // The cell's own type may differ from the column's: SQLite columns can hold a whole number
        // or text where a float is declared.
        QTest::newRow("whole number in a float column") << QVariant(qlonglong(4500)) << f << "4500" << true;
        QTest::newRow("text in a number column") << QVariant(QStringLiteral("дорого")) << f << "дорого" << true;
        QTest::newRow("letters are no number") << QVariant(4500.0) << f << "дорого" << false;
        QTest::newRow("integer") << QVariant(qlonglong(7)) << i << "7" << true;
        QTest::newRow("integer sign") << QVariant(qlonglong(-7)) << i << "-7" << true;
        QTest::newRow("integer plus not shown") << QVariant(qlonglong(7)) << i << "+7" << false;
        QTest::newRow("integer leading zero") << QVariant(qlonglong(7)) << i << "07" << false;
        QTest::newRow("integer of 19 digits")
            << QVariant(qlonglong(1234567890123456789LL)) << i << "1234567890123456789" << true;
        QTest::newRow("float in an integer column") << QVariant(2.5) << i << "2,5" << true;
        QTest::newRow("date") << QVariant(QDate(2026, 12, 18)) << d << "18.12.2026" << true;
        QTest::newRow("date other day") << QVariant(QDate(2026, 12, 18)) << d << "19.12.2026" << false;
        QTest::newRow("date with blank") << QVariant(QDate(2026, 12, 18)) << d << " 18.12.2026" << false;
        QTest::newRow("date as iso") << QVariant(QDate(2026, 12, 18)) << d << "2026-12-18" << false;
        // Stored text that starts with an ISO date is shown in the display form, without its time,
        // while the next row's unreadable date is shown as it is stored.
        QTest::newRow("date text of another tool")
            << QVariant(QStringLiteral("2026-12-18 10:00")) << d << "18.12.2026" << true;
        QTest::newRow("date text that is no date")
            << QVariant(QStringLiteral("202x-05-01")) << d << "202x-05-01" << true;
        QTest::newRow("text") << QVariant(QStringLiteral("Торт")) << t << "Торт" << true;
        QTest::newRow("text is exact") << QVariant(QStringLiteral("Торт")) << t << "торт" << false;
        QTest::newRow("null") << QVariant() << t << "" << true;
        QTest::newRow("null is not a blank") << QVariant() << t << " " << false;
        // A null cell is shown as empty text, not as zero, so a search for 0 must pass it by.
        QTest::newRow("null number") << QVariant() << f << "0" << false;
    }
    void matcher()
    {
        QFETCH(QVariant, cell);
        QFETCH(FieldType, type);
        QFETCH(QString, text);
        QFETCH(bool, found);
        // The formatter is held to the expected flag first. A wrong row therefore fails here, and
        // cannot make a wrong matcher look right on the next line.
        QCOMPARE(ShownText::of(cell, type) == text, found);
        QCOMPARE(ShownText::Matcher(text, type).matches(cell), found);
    }

    // Around numbers that the fifteenth digit rounds, every neighbour agrees
    // with its formatted text.
    void neighboursAgree()
    {
        // The starts include the largest whole number of fifteen digits, values next to 1e-5, and
        // 2.675, which has no exact double.
        const double starts[] = {0.3, 4500.0, 1050.5, 999999999999999.0, 1e-5, 9.99999999999999e-6, 2.675, 1e21};
        for (const double start : starts) {
            const QString text = ShownText::of(QVariant(start), FieldType::Float);
            const ShownText::Matcher matcher(text, FieldType::Float);
            double up = start, down = start;
            // At 4500 neighbouring doubles lie about 9.1e-13 apart, and the shown text changes
            // about 5e-12 away, so the sixth step up already shows 4500,00000000001. The extra
            // term is 4.5e-14 times the step: it rounds away up to step 10, where the walk visits
            // neighbour after neighbour, and adds about three doubles by step 63.
            for (int step = 0; step < 64; ++step) {
                for (const double v : {up, down}) {
                    const bool shown = ShownText::of(QVariant(v), FieldType::Float) == text;
                    if (matcher.matches(QVariant(v)) != shown)
                        QFAIL(qPrintable(QStringLiteral("%1 near %2").arg(v, 0, 'g', 17).arg(text)));
                }
                // Steps of growing size cross the rounding edges.
                up = std::nextafter(up, INFINITY) + std::abs(start) * 1e-17 * step;
                down = std::nextafter(down, -INFINITY) - std::abs(start) * 1e-17 * step;
            }
        }
    }
};

// No application object is made, as nothing here needs one. The moc output has to be included
// after the class, because a Q_OBJECT class defined in a .cpp file is not visible to other units.
QTEST_APPLESS_MAIN(TestShownText)
#include "test_showntext.moc"
