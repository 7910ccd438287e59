#include "TestSupport.h"

#include "data/FilterText.h"

#include <QTest>

// The filter form, parsed without a database.
class TestFilterText : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void parse_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "Фамилия = 'Ravozad'" << true << "Фамилия"
                               << "Ravozad";
        QTest::newRow("no blanks") << "Фамилия='Ravozad'" << true << "Фамилия"
                                   << "Ravozad";
        QTest::newRow("blanks around") << "  Фамилия \t=  'Ravozad'  " << true << "Фамилия"
                                       << "Ravozad";
        QTest::newRow("blanks kept inside") << "Фамилия = ' a b '" << true << "Фамилия"
                                            << " a b ";
        QTest::newRow("empty literal") << "Фамилия = ''" << true << "Фамилия"
                                       << "";
        QTest::newRow("doubled quote") << "Фамилия = 'O''Brien'" << true << "Фамилия"
                                       << "O'Brien";
        QTest::newRow("only a quote") << "Фамилия = ''''" << true << "Фамилия"
                                      << "'";
        QTest::newRow("injection stays a literal") << "Фамилия = 'x'' OR ''1''=''1'" << true << "Фамилия"
                                                   << "x' OR '1'='1";
        QTest::newRow("equals inside") << "Цена = 'a=b'" << true << "Цена"
                                       << "a=b";
        QTest::newRow("bracketed column") << "[В наличии] = 'Есть'" << true << "В наличии"
                                          << "Есть";
        QTest::newRow("quoted column") << "\"Цена\" = '5'" << true << "Цена"
                                       << "5";
        QTest::newRow("date literal") << "Дата_изготовления = '18.12.2026'" << true << "Дата_изготовления"
                                      << "18.12.2026";
        QTest::newRow("unquoted literal") << "Фамилия = Ravozad" << false << ""
                                          << "";
        QTest::newRow("lone quote") << "Фамилия = 'O'Brien'" << false << ""
                                    << "";
        QTest::newRow("unclosed") << "Фамилия = 'Ravozad" << false << ""
                                  << "";
        QTest::newRow("double-quoted literal") << "Фамилия = \"Ravozad\"" << false << ""
                                               << "";
        QTest::newRow("second condition") << "Фамилия = 'a' AND Имя = 'b'" << false << ""
                                          << "";
        QTest::newRow("other operator") << "Цена > '5'" << false << ""
                                        << "";
        QTest::newRow("no column") << " = 'a'" << false << ""
                                   << "";
        QTest::newRow("two words") << "Мой склад = 'a'" << false << ""
                                   << "";
        QTest::newRow("column only") << "Пол" << false << ""
                                     << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }
    void parse()
    {
        QFETCH(QString, expression);
        QFETCH(bool, parses);
        QFETCH(QString, column);
        QFETCH(QString, literal);
        const auto term = FilterText::parse(expression);
        QCOMPARE(term.has_value(), parses);
        if (!term)
            return;
        QCOMPARE(term->column, column);
        QCOMPARE(term->literal, literal);
    }

    // Whatever the user typed, quoting it and parsing it back gives it unchanged.
    void quoteLiteralRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "Ravozad"
                               << "'Ravozad'";
        QTest::newRow("quote") << "O'Brien"
                               << "'O''Brien'";
        QTest::newRow("attack") << "' OR '1'='1"
                                << "''' OR ''1''=''1'";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("blanks") << "  "
                                << "'  '";
    }
    void quoteLiteralRoundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(FilterText::quoteLiteral(value), quoted);
        const auto term = FilterText::parse(QStringLiteral("Фамилия = ") + quoted);
        QVERIFY(term);
        QCOMPARE(term->literal, value);
    }
};

QTEST_APPLESS_MAIN(TestFilterText)
#include "test_filtertext.moc"
