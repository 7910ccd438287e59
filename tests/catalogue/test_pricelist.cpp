/*
 * Drives the price list window through its real controls and checks which record the dataset ends
 * on, how many records are left and what the prompts say. init() builds an application and opens
 * Form4 before every test or data row, and cleanup() destroys it. Searching moves the current
 * record and leaves the rows alone, while filtering narrows the rows themselves. Answers to
 * prompts are queued in the fixture's script before the click that raises them, and the prompts
 * are read back afterwards.
 */
#include "support_catalogue.h"

#include "catalogue/PriceSearch.h"
#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "signin/Unit1.h"

using Dialogs::Button;

// The expected numbers rest on five catalogue records: 1 and 4 are named Эклер, 2 is Торт, 3 is
// Тортик and 5 has an empty name. A change to those records means recomputing the expectations
// here.
class PriceListTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    static void openPriceList()
    {
        Form1->show();
        Form1->SpeedButton2->click();
        QVERIFY(Form4->isVisible());
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_fixture = catalogueApp();
        QVERIFY(m_fixture->started());
        openPriceList();
    }
    void cleanup() { m_fixture.reset(); }

    void searchColumnsAreOfferedInOrder()
    {
        QStringList items;
        for (int i = 0; i < Form4->ComboBox1->count(); ++i)
            items << Form4->ComboBox1->itemText(i);
        QCOMPARE(items, (QStringList{"Наименование", "Изготовитель", "Дата_изготовления", "В_наличии", "Цена"}));
        QCOMPARE(Form4->ComboBox1->currentIndex(), 0);
        QVERIFY(Form4->BitBtn4->isDefault());
    }

    // start: record number before "Искать"; answers: how each "Поиск завершен!" is closed.
    void search_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Button>>("answers");
        QTest::addColumn<int>("expected");
        using L = QList<Button>;
        QTest::newRow("lower case is another text") << 1 << "Наименование"
                                                    << "торт" << L{Button::Ok} << 1;
        QTest::newRow("a prefix is no match") << 1 << "Наименование"
                                              << "Тор" << L{Button::Ok} << 1;
        // The search begins at the record after the current one. Record 1 is itself Эклер, yet the
        // answer is 4, and this is what lets repeated clicks advance.
        QTest::newRow("the current row is skipped") << 1 << "Наименование"
                                                    << "Эклер" << L{} << 4;
        QTest::newRow("after the last match, back to it") << 4 << "Наименование"
                                                          << "Эклер" << L{Button::Ok} << 4;
        // Closing the prompt without OK starts over, and this second pass includes the first row:
        // record 1 is Эклер and is taken at once, so no second prompt follows.
        QTest::newRow("closed otherwise: from the first row") << 4 << "Наименование"
                                                              << "Эклер" << L{Button::Closed} << 1;
        // The pass from the top finds nothing either and prompts a second time. OK then returns to
        // record 2, where the click was made.
        QTest::newRow("no match anywhere, closed then OK") << 2 << "Наименование"
                                                           << "Пончик" << L{Button::Closed, Button::Ok} << 2;
        QTest::newRow("empty text finds an empty value") << 1 << "Наименование"
                                                         << "" << L{} << 5;
        // Values are compared as displayed text, so a price is searched as 1500 and a date as
        // 03.12.2026.
        QTest::newRow("price as the grid shows it") << 1 << "Цена"
                                                    << "1500" << L{} << 2;
        QTest::newRow("date as the grid shows it") << 1 << "Дата_изготовления"
                                                   << "03.12.2026" << L{} << 3;
        QTest::newRow("stock") << 3 << "В_наличии"
                               << "Есть" << L{} << 4;
        QTest::newRow("maker with an apostrophe") << 1 << "Изготовитель"
                                                  << "O'Brien" << L{} << 3;
        QTest::newRow("from the last row: finished at once") << 5 << "Изготовитель"
                                                             << "Сдобница" << L{Button::Ok} << 5;
    }
    void search()
    {
        QFETCH(int, start);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QList<Button>, answers);
        QFETCH(int, expected);
        // Queued ahead because the prompts open and close inside click(), before the test gets
        // control back.
        for (Button b : answers)
            m_fixture->script().pushButton(b);
        Form4->ADOQuery1->setRecNo(start);
        Form4->ComboBox1->setCurrentText(column);
        Form4->Edit1->setText(text);
        Form4->BitBtn4->click();
        QCOMPARE(Form4->ADOQuery1->recNo(), expected);
        QCOMPARE(Form4->y, column);
        QVERIFY2(!m_fixture->script().unexpected(), qPrintable(m_fixture->script().report()));
        QCOMPARE(m_fixture->script().prompts().size(), answers.size());
        // A text no record holds is said so; one found before is the end.
        bool anywhere = false;
        // Rows count from 0 here, while recNo() counts from 1. The scan covers the whole table and
        // not just the records after start, because the wording depends on it: Эклер from record 4
        // is merely finished, Пончик is reported as absent.
        const int field = Form4->ADOQuery1->fieldIndex(column);
        for (int row = 0; row < Form4->ADOQuery1->recordCount(); ++row)
            anywhere = anywhere || Form4->ADOQuery1->text(row, field) == text;
        const QString said =
            anywhere ? QStringLiteral("Поиск завершен!")
                     : QStringLiteral("Поиск завершен: в столбце «%1» нет значения «%2».").arg(column, text);
        for (const auto &prompt : m_fixture->script().prompts()) {
            QCOMPARE(prompt.kind, Dialogs::Kind::Information);
            QCOMPARE(prompt.text, said);
        }
    }

    // Starting from record 1, three clicks visit 3, 4 and 5. The fourth finds nothing further,
    // raises the single prompt and stays on 5.
    void repeatedSearchesStepThroughTheMatches()
    {
        Form4->ComboBox1->setCurrentText("В_наличии");
        Form4->Edit1->setText("Есть");
        m_fixture->script().pushButton(Button::Ok);
        QList<int> visited;
        for (int i = 0; i < 4; ++i) {
            Form4->BitBtn4->click();
            visited << Form4->ADOQuery1->recNo();
        }
        QCOMPARE(visited, (QList<int>{3, 4, 5, 5}));
        QCOMPARE(m_fixture->script().prompts().size(), 1);
    }

    // Edit2 holds the filter value, yet Return there runs the search for the text in Edit1.
    // Without first() in between, the second search would start on record 3 and have no match
    // ahead of it.
    void enterInEitherBoxSearches()
    {
        Form4->ComboBox1->setCurrentText("Наименование");
        Form4->Edit1->setText("Тортик");
        QTest::keyClick(Form4->Edit1, Qt::Key_Return);
        QCOMPARE(Form4->ADOQuery1->recNo(), 3);
        Form4->ADOQuery1->first();
        QTest::keyClick(Form4->Edit2, Qt::Key_Return);
        QCOMPARE(Form4->ADOQuery1->recNo(), 3);
    }

    void clearingTheSearchGoesToTheFirstRow()
    {
        Form4->ADOQuery1->setRecNo(4);
        Form4->Edit1->setText("Эклер");
        Form4->BitBtn1->click();
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
        QVERIFY(Form4->Edit1->text().isEmpty());
    }

    // An apostrophe inside the value is doubled so that it cannot end the quoted text early:
    // O'Brien becomes 'O''Brien'. Without a column there is no expression at all.
    void filterQuotesTheValue()
    {
        QCOMPARE(filterExpression("Изготовитель", "O'Brien"), QStringLiteral("Изготовитель='O''Brien'"));
        QCOMPARE(filterExpression("", "O'Brien"), QString());
        Form4->RadioButton2->setChecked(true);
        Form4->Edit2->setText("O'Brien");
        Form4->BitBtn2->click();
        QVERIFY(Form4->ADOQuery1->filtered());
        QCOMPARE(Form4->ADOQuery1->recordCount(), 2);
        // Record numbers count within the filtered rows, so Тортик, record 3 of the full list, is
        // now number 1.
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
        QCOMPARE(Form4->ADOQuery1->fieldText(Schema::kName), QStringLiteral("Тортик"));
    }

    // radio counts from 1, with 0 for none chosen. A value without a column filters nothing, so
    // Эклер with no radio still shows 5 records and not 2.
    void filterByEachColumn_data()
    {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("name") << 1 << "Эклер" << 2;
        QTest::newRow("maker") << 2 << "Сдобница" << 2;
        QTest::newRow("date") << 3 << "02.12.2026" << 1;
        QTest::newRow("price") << 4 << "350" << 2;
        QTest::newRow("no radio chosen: every row") << 0 << "Эклер" << 5;
    }
    void filterByEachColumn()
    {
        QFETCH(int, radio);
        QFETCH(QString, value);
        QFETCH(int, count);
        QRadioButton *buttons[] = {Form4->RadioButton1, Form4->RadioButton2, Form4->RadioButton3, Form4->RadioButton4};
        if (radio > 0)
            buttons[radio - 1]->setChecked(true);
        Form4->Edit2->setText(value);
        Form4->BitBtn2->click();
        QCOMPARE(Form4->ADOQuery1->recordCount(), count);
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
        QVERIFY(!m_fixture->script().unexpected());
    }

    // The filter compares whole values: Торт leaves one record, without Тортик. This narrowing
    // comes first because clearing an unfiltered list would prove nothing.
    void emptyValueOrClearShowsEveryRow()
    {
        Form4->RadioButton1->setChecked(true);
        Form4->Edit2->setText("Торт");
        Form4->BitBtn2->click();
        QCOMPARE(Form4->ADOQuery1->recordCount(), 1);
        Form4->BitBtn3->click();
        QVERIFY(Form4->Edit2->text().isEmpty());
        QVERIFY(!Form4->ADOQuery1->filtered());
        QCOMPARE(Form4->ADOQuery1->recordCount(), 5);
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
    }

    // The second row starts with a working filter so that two outcomes can be told apart: keeping
    // the old filter would leave 2 records, showing everything gives 5.
    void aValueTheColumnCannotTakeIsReportedAndTheListUnfiltered_data()
    {
        QTest::addColumn<bool>("filteredBefore");
        QTest::addColumn<bool>("byDate");
        QTest::newRow("no filter before") << false << false;
        QTest::newRow("a maker filter in force") << true << false;
        QTest::newRow("a date partly typed") << false << true;
    }
    void aValueTheColumnCannotTakeIsReportedAndTheListUnfiltered()
    {
        QFETCH(bool, filteredBefore);
        QFETCH(bool, byDate);
        if (filteredBefore) {
            Form4->RadioButton2->setChecked(true);
            Form4->Edit2->setText("O'Brien");
            Form4->BitBtn2->click();
            QCOMPARE(Form4->ADOQuery1->recordCount(), 2);
        }
        (byDate ? Form4->RadioButton3 : Form4->RadioButton4)->setChecked(true);
        // The value fails on the type of the chosen column: 21.12. has no year, дорого is no
        // number. The message promises all products, so an earlier filter must not stay in force.
        Form4->Edit2->setText(byDate ? "21.12." : "дорого");
        m_fixture->script().pushButton(Button::Ok);
        Form4->BitBtn2->click();
        QCOMPARE(m_fixture->script().prompts().size(), 1);
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Exception);
        QCOMPARE(m_fixture->script().lastPrompt().text,
                 byDate ? QStringLiteral("Дата изготовления — дата в виде ДД.ММ.ГГГГ, например 05.06.1995. Отбор по "
                                         "значению «21.12.» не применён: показаны все товары.")
                        : QStringLiteral("Цена — число, например 1050 или 1050,5. Отбор по значению «дорого» не "
                                         "применён: показаны все товары."));
        QVERIFY(!Form4->ADOQuery1->filtered());
        QCOMPARE(Form4->ADOQuery1->recordCount(), 5);
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
    }

    // Leaving hides the window without resetting it. On return the filter still holds, giving 2
    // records and not 5, and the search column and text are kept although no search was run with
    // them.
    void everythingSurvivesAVisit()
    {
        Form4->RadioButton2->setChecked(true);
        Form4->Edit2->setText("O'Brien");
        Form4->BitBtn2->click();
        Form4->ComboBox1->setCurrentText("Цена");
        Form4->Edit1->setText("350");
        Form4->SpeedButton1->click();
        QVERIFY(!Form4->isVisible());
        openPriceList();
        QCOMPARE(Form4->ADOQuery1->recordCount(), 2);
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
        QCOMPARE(Form4->Edit2->text(), QStringLiteral("O'Brien"));
        QVERIFY(Form4->RadioButton2->isChecked());
        QCOMPARE(Form4->ComboBox1->currentText(), QStringLiteral("Цена"));
        QCOMPARE(Form4->Edit1->text(), QStringLiteral("350"));
    }

    // Form5 adds the record without being shown. Form4 keeps the 5 rows it has already read; the
    // next opening reads 6 and puts the position back from 3 to 1.
    void theListIsReadAfreshOnEveryShow()
    {
        Form4->ADOQuery1->setRecNo(3);
        Form5->Edit1->setText("Круассан");
        Form5->Edit2->setText("Сдобница");
        Form5->Edit3->setMaskText("06.12.2026");
        Form5->Button1->click();
        QCOMPARE(Form4->ADOQuery1->recordCount(), 5); // not while it is shown
        Form4->SpeedButton1->click();
        openPriceList();
        QCOMPARE(Form4->ADOQuery1->recordCount(), 6);
        QCOMPARE(Form4->ADOQuery1->recNo(), 1);
        QCOMPARE(recordsNamed(Form4->ADOQuery1, "Круассан").size(), 1);
    }
};

SDOBNICA_TEST_MAIN(PriceListTest)
#include "test_pricelist.moc"
