/*
 * Checks the text handling that StatementText does on SQL without running any of it. One test
 * reads the table name out of a statement that selects a whole table, and expects an empty name
 * for other statements. The others quote a name, take the quotes off again and compare two names.
 * They are plain functions of their arguments, so the rows share no state and may run in any
 * order.
 */
#include "TestSupport.h"

#include "data/StatementText.h"

#include <QTest>

// Which statements give editable records, and how names are quoted into the
// statements the dataset writes itself.
class TestStatementText : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // The result serves as both answer and flag: a name means the rows are those of one whole
    // table, empty text means they are not. The name comes back without its quotes but in the case
    // it was typed.
    void wholeTableOf_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table"); // empty: not a whole-table statement
        QTest::newRow("staff at load") << "select* from Sotr"
                                       << "Sotr";
        QTest::newRow("sales at load") << "select*from Ассортимент"
                                       << "Ассортимент";
        QTest::newRow("price list at load") << "SELECT* FROM Ассортимент"
                                            << "Ассортимент";
        // Keywords are matched in either case, yet the name stays sotr and is not turned into
        // Sotr. Comparing it with another spelling is left to sameName.
        QTest::newRow("after a commission") << "SELECT * FROM sotr"
                                            << "sotr";
        // Line breaks and tabs count as blanks, before the statement, between its words and after
        // the name.
        QTest::newRow("blanks and lines") << "  \n select \t *\n from   Sotr \n"
                                          << "Sotr";
        QTest::newRow("trailing semicolon") << "select * from Sotr;"
                                            << "Sotr";
        QTest::newRow("semicolon and blanks") << "select * from Sotr ; "
                                              << "Sotr";
        QTest::newRow("mixed case") << "SeLeCt * FrOm Sotr"
                                    << "Sotr";
        QTest::newRow("brackets") << "select * from [Мой склад]"
                                  << "Мой склад";
        // Inside double quotes a doubled quote stands for one, so the statement's \"Мой
        // \"\"склад\"\"\" names the table Мой \"склад\".
        QTest::newRow("double quotes") << "select * from \"Мой \"\"склад\"\"\""
                                       << "Мой \"склад\"";
        QTest::newRow("back quotes") << "select * from `Sotr`"
                                     << "Sotr";
        QTest::newRow("name with №") << "select * from Таблица№1"
                                     << "Таблица№1";
        QTest::newRow("columns") << "select Фамилия from Sotr"
                                 << "";
        // Anything after the name other than blanks and one semicolon makes the answer empty,
        // because the rows may then be filtered, sorted or joined.
        QTest::newRow("condition") << "select * from Sotr where № = 1"
                                   << "";
        QTest::newRow("order") << "select * from Sotr order by Фамилия"
                               << "";
        QTest::newRow("two tables") << "select * from Sotr, Ассортимент"
                                    << "";
        // A semicolon may end the text, but a second statement behind it must not be overlooked.
        QTest::newRow("second statement") << "select * from Sotr; delete from Sotr"
                                          << "";
        // The star needs no blank on either side, as select*from shows, but a bare name needs one
        // after from; otherwise fromSotr is a single word.
        QTest::newRow("no from blank") << "select * fromSotr"
                                       << "";
        QTest::newRow("update") << "UPDATE Sotr SET Зарплата = 1"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        // A quote that is opened and not closed gives no name, rather than the rest of the text.
        QTest::newRow("unclosed bracket") << "select * from [Sotr"
                                          << "";
    }
    void wholeTableOf()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QCOMPARE(StatementText::wholeTableOf(sql), table);
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "Фамилия"
                               << "\"Фамилия\"";
        QTest::newRow("quote inside") << "a\"b"
                                      << "\"a\"\"b\"";
        // The quote in the name is doubled, so it cannot end the identifier: x\" becomes \"x\"\"
        // and the DROP stays inside the quotes as part of a name.
        QTest::newRow("injection stays a name") << "x\" ; DROP TABLE Sotr; --"
                                                << "\"x\"\" ; DROP TABLE Sotr; --\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
    }
    // Checks both directions on the same row, so quoting followed by unquoting must give back the
    // name, the empty one included.
    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(StatementText::quoteIdentifier(name), quoted);
        QCOMPARE(StatementText::unquoteIdentifier(quoted), name);
    }

    // Forms that quoteIdentifier does not write but statements may contain. Marks come off only as
    // a matching pair around the whole text; otherwise the text is returned unchanged.
    void unquote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("brackets") << "[Мой склад]"
                                  << "Мой склад";
        QTest::newRow("back quotes") << "`Sotr`"
                                     << "Sotr";
        QTest::newRow("bare") << "Sotr"
                              << "Sotr";
        QTest::newRow("one bracket") << "[Sotr"
                                     << "[Sotr";
        QTest::newRow("mismatched") << "[Sotr`"
                                    << "[Sotr`";
        // One quote is both the first and the last character. Without a check for at least two
        // characters it would pass for a pair.
        QTest::newRow("single char") << "\""
                                     << "\"";
    }
    void unquote()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(StatementText::unquoteIdentifier(text), name);
    }

    // Only the Latin letters A to Z are compared without case, which is how SQLite compares
    // identifiers. Имя and имя are therefore two names.
    void sameName_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "Sotr"
                               << "Sotr" << true;
        QTest::newRow("latin case") << "SOTR"
                                    << "sotr" << true;
        QTest::newRow("cyrillic case") << "Имя"
                                       << "имя" << false;
        QTest::newRow("cyrillic equal") << "Имя"
                                        << "Имя" << true;
        QTest::newRow("longer") << "Sotr"
                                << "Sotr1" << false;
        QTest::newRow("not letters") << "["
                                     << "{" << false; // 0x5B and 0x7B differ by 32 but are no letters
        // Another pair that is 32 apart, 0x40 and 0x60, this time just below the letters A and a.
        QTest::newRow("@ and `") << "@"
                                 << "`" << false;
    }
    void sameName()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(StatementText::sameName(a, b), same);
        // The order of the two names must not matter, so each row is also compared the other way
        // round.
        QCOMPARE(StatementText::sameName(b, a), same);
    }
};

QTEST_APPLESS_MAIN(TestStatementText)
#include "test_statementtext.moc"
