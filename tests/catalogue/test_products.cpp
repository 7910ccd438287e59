/*
 * Checks the products window Form5 and its edit dialog Form14: entering a product, deleting one,
 * and loading a record into the dialog and writing it back. Results are read from the window's own
 * dataset and, where storage matters, from the file through a second dataset or raw SQL, because a
 * row can be right in one and missing from the other. init() rebuilds the application and opens
 * the window before every test or data row. Form14 loads the record current in Form5, so tests
 * position ADOQuery1 before they open the dialog.
 */
#include "support_catalogue.h"

#include "catalogue/Unit14.h"
#include "catalogue/Unit5.h"
#include "data/DateText.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"

using Dialogs::Button;

// The numbers rest on five records, among them 1 Эклер from Сдобница, 2 Торт from Сладкий мир at
// 1500 and out of stock, and 3 Тортик from O'Brien. prompts() keeps growing during a test, so a
// later size check counts the earlier prompts too.
class ProductsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_fixture;

    // A failed QVERIFY returns from this helper alone; the caller carries on, with the failure
    // already recorded.
    static void openProducts()
    {
        Form1->show();
        Form2->ComboBox1->clear();
        Form2->ComboBox1->addItem("Ravozad Dozov", 1);
        Form1->SpeedButton6->click();
        QVERIFY(Form5->isVisible());
    }
    static void fillEntryRow(const QString &name, const QString &maker, const QString &date)
    {
        Form5->Edit1->setText(name);
        Form5->Edit2->setText(maker);
        Form5->Edit3->setMaskText(date);
    }
    // Count of records in the file itself, not in any window's snapshot.
    static int productsInFile()
    {
        Dataset check(Schema::kAssortmentConnection, Schema::kProductsQuery);
        check.open();
        return check.recordCount();
    }

private Q_SLOTS:
    void init()
    {
        // Set before the application is built so that warnings raised while it starts fail the
        // test as well, and set in init() because QTest drops the setting after each test.
        QTest::failOnWarning(TestSupport::anyWarning());
        m_fixture = catalogueApp();
        QVERIFY(m_fixture->started());
        openProducts();
        // A widget has focus only inside the active window, so the hasFocus() checks depend on
        // Form5 being active.
        QApplication::setActiveWindow(Form5);
    }
    void cleanup() { m_fixture.reset(); }

    // The price 50 is offered by a fresh window only: after an add the box is empty and does not
    // return to 50.
    void entryRowStartsAsSpecified()
    {
        QVERIFY(Form5->Edit1->text().isEmpty());
        QCOMPARE(Form5->Edit3->maskText(), DateText::kEmptyPattern);
        QCOMPARE(Form5->Edit5->text(), QStringLiteral("50"));
        QVERIFY(!Form5->sCheckBox1->isChecked() && !Form5->sCheckBox2->isChecked());
    }

    // Each row leaves out one required box, the last all three, and even then a single prompt is
    // expected. Price and stock are not required: other tests here add a product without the one
    // or the other.
    void missingEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("date");
        QTest::newRow("no name") << ""
                                 << "Сдобница"
                                 << "01.12.2026";
        QTest::newRow("no maker") << "Эклер"
                                  << ""
                                  << "01.12.2026";
        QTest::newRow("no date") << "Эклер"
                                 << "Сдобница"
                                 << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void missingEntriesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, maker);
        QFETCH(QString, date);
        fillEntryRow(name, maker, date);
        m_fixture->script().pushButton(Button::Ok);
        Form5->Button1->click();
        QCOMPARE(m_fixture->script().prompts().size(), 1);
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Warning);
        QCOMPARE(m_fixture->script().lastPrompt().text, QStringLiteral("Заполните все поля!"));
        QCOMPARE(productsInFile(), 5);
        QCOMPARE(Form5->Edit1->text(), name); // the boxes keep what was typed
        QCOMPARE(Form5->Edit2->text(), maker);
    }

    // After an add the dataset stands on the new record, so fieldText() reads Круассан without any
    // positioning. The boxes are emptied, but the stock choice stays ticked and applies to the
    // next product too.
    void addingWritesTheRowAndEmptiesTheBoxes()
    {
        fillEntryRow("Круассан", "Сдобница", "06.12.2026");
        Form5->sCheckBox2->setChecked(true);
        Form5->Edit5->setText("420");
        Form5->Button1->click();
        QVERIFY2(!m_fixture->script().unexpected(), qPrintable(m_fixture->script().report()));
        QCOMPARE(productsInFile(), 6);
        Dataset *products = Form5->ADOQuery1;
        QCOMPARE(products->recordCount(), 6);
        QCOMPARE(products->fieldText(Schema::kName), QStringLiteral("Круассан"));
        QCOMPARE(products->fieldText(Schema::kInStock), QStringLiteral("Нету"));
        QCOMPARE(products->fieldText(Schema::kMadeOn), QStringLiteral("06.12.2026"));
        QCOMPARE(products->fieldFloat(Schema::kPrice), 420.0);
        QVERIFY(Form5->Edit1->text().isEmpty());
        QVERIFY(Form5->Edit2->text().isEmpty());
        QCOMPARE(Form5->Edit3->maskText(), DateText::kEmptyPattern);
        QVERIFY(Form5->Edit5->text().isEmpty());
        QVERIFY(Form5->sCheckBox2->isChecked());

        // A second add without a new price adds a product with no price.
        fillEntryRow("Пончик", "Сдобница", "07.12.2026");
        Form5->Button1->click();
        QCOMPARE(productsInFile(), 7);
        // An empty price box is stored as null, not as 0 or as the 50 the window started with.
        QVERIFY(products->fieldIsNull(Schema::kPrice));
        QCOMPARE(products->fieldText(Schema::kInStock), QStringLiteral("Нету"));
    }

    void noStockChoiceStoresAnEmptyStock()
    {
        fillEntryRow("Безе", "Сдобница", "08.12.2026");
        Form5->Button1->click();
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kInStock), QString());
        QVERIFY(!m_fixture->script().unexpected());
    }

    // A value its column cannot take is found before a record is started.
    void aBadValueStartsNoRecord_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        const QString date = QStringLiteral("Дата изготовления — дата в виде ДД.ММ.ГГГГ, например 05.06.1995.");
        // Three ways to fail: an incomplete date, a complete one naming a day February lacks, and
        // a number with a letter in it. No box is blank in any row, so the message about empty
        // fields does not come instead.
        QTest::newRow("partly typed date") << "12.0 .    "
                                           << "100" << date;
        QTest::newRow("no such day") << "31.02.2026"
                                     << "100" << date;
        QTest::newRow("a letter for a zero") << "08.12.2026"
                                             << "1o0" << QStringLiteral("Цена — число, например 1050 или 1050,5.");
    }
    void aBadValueStartsNoRecord()
    {
        QFETCH(QString, date);
        QFETCH(QString, price);
        QFETCH(QString, message);
        fillEntryRow("Безе", "Сдобница", date);
        Form5->Edit5->setText(price);
        m_fixture->script().pushButton(Button::Ok);
        Form5->Button1->click();
        QCOMPARE(m_fixture->script().prompts().size(), 1);
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Exception);
        QCOMPARE(m_fixture->script().lastPrompt().text, message);
        // Price and date are both given good values, whichever was bad, so the same second add
        // works for every row.
        Form5->Edit5->setText("100");
        QCOMPARE(Form5->ADOQuery1->state(), Dataset::State::Browse);
        QCOMPARE(Form5->ADOQuery1->recordCount(), 5);
        QCOMPARE(Form5->Edit1->text(), QStringLiteral("Безе"));
        // The next good add writes exactly one complete record.
        Form5->Edit3->setMaskText("08.12.2026");
        Form5->Button1->click();
        QCOMPARE(productsInFile(), 6);
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kMadeOn), QStringLiteral("08.12.2026"));
    }

    // Enter on an empty box prompts and stays; on a filled one it moves on, from Edit1 to Edit2 to
    // Edit3. Return and the keypad's Enter are separate keys in Qt, so both are pressed.
    void enterMovesBetweenTheBoxes()
    {
        Form5->Edit1->setFocus();
        m_fixture->script().pushButton(Button::Ok);
        QTest::keyClick(Form5->Edit1, Qt::Key_Return);
        QCOMPARE(m_fixture->script().lastPrompt().text, QStringLiteral("Заполните поле!"));
        QVERIFY(Form5->Edit1->hasFocus());

        Form5->Edit1->setText("Эклер");
        QTest::keyClick(Form5->Edit1, Qt::Key_Return);
        QVERIFY(Form5->Edit2->hasFocus());

        m_fixture->script().pushButton(Button::Ok);
        QTest::keyClick(Form5->Edit2, Qt::Key_Enter);
        QCOMPARE(m_fixture->script().prompts().size(), 2);
        QVERIFY(Form5->Edit2->hasFocus());

        Form5->Edit2->setText("Сдобница");
        QTest::keyClick(Form5->Edit2, Qt::Key_Return);
        QVERIFY(Form5->Edit3->hasFocus());
        QCOMPARE(productsInFile(), 5); // Enter never adds
        QVERIFY(!m_fixture->script().unexpected());
    }

    // Refusal is tried before consent because a deletion shifts the record numbers the other steps
    // rely on: with Торт gone, Тортик would be record 2 and no longer 3.
    void deleteAsksFirst()
    {
        Form5->ADOQuery1->setRecNo(2);
        m_fixture->script().pushButton(Button::No);
        Form5->Button2->click();
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Confirmation);
        QCOMPARE(m_fixture->script().lastPrompt().text, QStringLiteral("Удалить товар «Торт» (Сладкий мир)?"));
        // The parentheses keep the comma inside the braces from being read as a further macro
        // argument.
        QCOMPARE(m_fixture->script().lastPrompt().buttons, (QList<Button>{Button::Yes, Button::No}));
        QCOMPARE(productsInFile(), 5);
        // The question follows the grid to the product it is on.
        Form5->ADOQuery1->setRecNo(3);
        m_fixture->script().pushButton(Button::No);
        Form5->Button2->click();
        QCOMPARE(m_fixture->script().lastPrompt().text, QStringLiteral("Удалить товар «Тортик» (O'Brien)?"));
        QCOMPARE(productsInFile(), 5);
        Form5->ADOQuery1->setRecNo(2);
        m_fixture->script().pushButton(Button::Yes);
        Form5->Button2->click();
        QCOMPARE(productsInFile(), 4);
        // Тортик is still in the table, so recordsNamed() has to match whole names for this to be
        // empty.
        QVERIFY(recordsNamed(Form5->ADOQuery1, "Торт").isEmpty());
    }

    void deleteOnAnEmptyTableSaysSoAndDeletesNothing()
    {
        // Destroyed explicitly first: the assignment alone would build the new application while
        // the old one still existed.
        m_fixture.reset();
        m_fixture = catalogueApp({});
        openProducts();
        // Nothing to name, so nothing to ask: only said.
        m_fixture->script().pushButton(Button::Ok);
        Form5->Button2->click();
        QVERIFY(!m_fixture->script().unexpected());
        QCOMPARE(m_fixture->script().prompts().size(), 1);
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Information);
        QCOMPARE(Form5->ADOQuery1->state(), Dataset::State::Browse);
        // With no current record the dialog has nothing to load, so the double click must leave it
        // closed.
        Form5->DBGrid1DblClick();
        QVERIFY(!Form14->isVisible());
    }

    // A maker longer than the box shows its start.
    void theDialogShowsTheStartOfLongTexts()
    {
        Dataset *products = Form5->ADOQuery1;
        products->setRecNo(2);
        const QString maker = QStringLiteral("Кондитерская «Алма» при фабрике «Рахат», цех номер четыре");
        products->edit();
        products->setFieldText(Schema::kMaker, maker);
        products->postOrCancel();
        Form5->DBGrid1DblClick();
        QVERIFY(Form14->isVisible());
        QCOMPARE(Form14->Edit2->text(), maker);
        // Makes sure the text really is wider than the box; otherwise the next check would say
        // nothing about which part is visible. QLineEdit::setText() leaves the cursor at the end,
        // which brings the tail into view, so the cursor has to be moved back to 0.
        QVERIFY(Form14->Edit2->fontMetrics().horizontalAdvance(maker) > Form14->Edit2->width());
        QCOMPARE(Form14->Edit2->cursorPosition(), 0);
    }

    // A full round trip on record 2. Stock appears twice, as text in Edit4 and as the radio pair,
    // where RadioButton2 stands for Нету and RadioButton1 for Есть. Switching the pair is enough
    // to change what is stored.
    void theDialogLoadsAndWritesBack()
    {
        Form5->ADOQuery1->setRecNo(2);
        Form5->DBGrid1DblClick();
        QVERIFY(Form14->isVisible());
        QCOMPARE(Form14->Edit1->text(), QStringLiteral("Торт"));
        QCOMPARE(Form14->Edit2->text(), QStringLiteral("Сладкий мир"));
        QCOMPARE(Form14->sDateEdit1->maskText(), QStringLiteral("02.12.2026"));
        QCOMPARE(Form14->Edit3->text(), QStringLiteral("1500"));
        QCOMPARE(Form14->Edit4->text(), QStringLiteral("Нету"));
        QVERIFY(Form14->RadioButton2->isChecked());

        Form14->Edit1->setText("Торт «Прага»");
        Form14->Edit3->setText("1650,5");
        Form14->RadioButton1->setChecked(true);
        Form14->SpeedButton1->click();
        QVERIFY(!Form14->isVisible());
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kName), QStringLiteral("Торт «Прага»"));
        QCOMPARE(Form5->ADOQuery1->fieldFloat(Schema::kPrice), 1650.5);
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kInStock), QStringLiteral("Есть"));
        QCOMPARE(recordsNamed(Form5->ADOQuery1, "Торт «Прага»"), QList<int>{2});
    }

    void exitWritesNothing()
    {
        Form5->ADOQuery1->setRecNo(1);
        Form5->DBGrid1DblClick();
        Form14->Edit1->setText("Изменено");
        Form14->SpeedButton2->click();
        QVERIFY(!Form14->isVisible());
        // Read from the file, since the dataset in Form5 could still show the old name after an
        // unwanted write. A newly opened dataset stands on its first record, the one the dialog
        // had loaded.
        Dataset check(Schema::kAssortmentConnection, Schema::kProductsQuery);
        check.open();
        QCOMPARE(check.fieldText(Schema::kName), QStringLiteral("Эклер"));
    }

    void aStockTextOfNeitherKindLeavesThePairAsItWas()
    {
        Form5->ADOQuery1->setRecNo(1);
        Form5->ADOQuery1->edit();
        Form5->ADOQuery1->setFieldText(Schema::kInStock, "под заказ");
        Form5->ADOQuery1->post();
        // Chosen beforehand so that an unchanged pair can be recognised. The text под заказ
        // matches neither button, so RadioButton2 stays on, and applying then stores Нету in place
        // of под заказ.
        Form14->RadioButton2->setChecked(true);
        Form5->DBGrid1DblClick();
        QCOMPARE(Form14->Edit4->text(), QStringLiteral("под заказ"));
        QVERIFY(Form14->RadioButton2->isChecked());
        Form14->SpeedButton1->click();
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kInStock), QStringLiteral("Нету"));
    }

    void theDialogStaysBoundToTheProductItLoaded()
    {
        Form5->ADOQuery1->setRecNo(3);
        Form5->DBGrid1DblClick();
        Form5->ADOQuery1->setRecNo(1); // the grid moves on meanwhile
        Form14->Edit2->setText("Новый изготовитель");
        Form14->SpeedButton1->click();
        const int maker = Form5->ADOQuery1->fieldIndex(Schema::kMaker);
        // text() counts rows from 0: row 2 is record 3, which the dialog loaded, and row 0 is
        // record 1, where the grid has moved. Writing to the current record would change the wrong
        // product.
        QCOMPARE(Form5->ADOQuery1->text(2, maker), QStringLiteral("Новый изготовитель"));
        QCOMPARE(Form5->ADOQuery1->text(0, maker), QStringLiteral("Сдобница"));
    }

    // Two answers for two prompts: Yes confirms the deletion of record 3, OK closes the warning
    // the dialog gives because its product is gone. The file stays at 4 records, so applying does
    // not bring the product back.
    void aProductDeletedMeanwhileIsNotWritten()
    {
        Form5->ADOQuery1->setRecNo(3);
        Form5->DBGrid1DblClick();
        m_fixture->script().pushButton(Button::Yes);
        Form5->Button2->click();
        m_fixture->script().pushButton(Button::Ok);
        Form14->SpeedButton1->click();
        QCOMPARE(m_fixture->script().lastPrompt().kind, Dialogs::Kind::Warning);
        QCOMPARE(productsInFile(), 4);
        QCOMPARE(Form5->ADOQuery1->state(), Dataset::State::Browse);
    }

    // Only the price, 1 500 with a space, is at fault, yet the new name is not stored either: one
    // bad value holds back the whole record, and the dialog stays open for a correction.
    void aPriceThatIsNoNumberIsRefusedBeforeAnythingIsWritten()
    {
        Form5->ADOQuery1->setRecNo(2);
        Form5->DBGrid1DblClick();
        Form14->Edit1->setText("Другое имя");
        Form14->Edit3->setText("1 500");
        m_fixture->script().pushButton(Button::Ok);
        Form14->SpeedButton1->click();
        QCOMPARE(m_fixture->script().lastPrompt().text, QStringLiteral("Цена — число, например 1050 или 1050,5."));
        QVERIFY(Form14->isVisible());
        QCOMPARE(Form5->ADOQuery1->state(), Dataset::State::Browse);
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kName), QStringLiteral("Торт"));
    }

    // A price typed with a point is the comma it means, in both dialogs.
    void aPriceWithAPointReadsAsItsComma()
    {
        Form5->ADOQuery1->setRecNo(2);
        Form5->DBGrid1DblClick();
        Form14->Edit3->setText("1050.5");
        Form14->SpeedButton1->click();
        QVERIFY2(!m_fixture->script().unexpected(), qPrintable(m_fixture->script().report()));
        QVERIFY(!Form14->isVisible());
        QCOMPARE(recordsNamed(Form5->ADOQuery1, "Торт").size(), 1);
        Form5->ADOQuery1->setRecNo(2);
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kName), QStringLiteral("Торт"));
        // fieldText() shows the number with a comma, so a typed 1050.5 comes back as 1050,5.
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kPrice), QStringLiteral("1050,5"));

        Form5->Edit1->setText("Рулет");
        Form5->Edit2->setText("Сдобница");
        Form5->Edit3->setMaskText("03.12.2026");
        Form5->Edit5->setText("480.25");
        Form5->Button1->click();
        QVERIFY2(!m_fixture->script().unexpected(), qPrintable(m_fixture->script().report()));
        QCOMPARE(productsInFile(), 6);
        const auto added = recordsNamed(Form5->ADOQuery1, "Рулет");
        QCOMPARE(added.size(), 1);
        Form5->ADOQuery1->setRecNo(added.first());
        QCOMPARE(Form5->ADOQuery1->fieldText(Schema::kPrice), QStringLiteral("480,25"));
    }

    // "Применить" writes back only what the user changed: an untouched field
    // keeps its stored value exactly, and one its box cannot hold in full is
    // refused for editing with a message and carried through whole.
    void untouchedFieldsAreCarriedThroughUnchanged()
    {
        // 5 + 40000 = 40005 characters, more than the 32767 a QLineEdit holds by default, so
        // passing this name through its box would cut it short.
        const QString longName = QStringLiteral("Торт ") + QString(40000, u'я');
        const double price = 0.1 + 0.2; // shown as "0,3", stored as 0.30000000000000004
        RawSql::exec(Schema::kAssortmentFile,
                     QStringLiteral("UPDATE Ассортимент SET Наименование = ?, Цена = ?, Дата_изготовления = "
                                    "'02.12.2026' WHERE rowid = 2"),
                     {longName, price});
        // The update went to the file past the window's dataset, which would otherwise still hand
        // the old record 2 to the dialog.
        Form5->ADOQuery1->reload();
        Form5->ADOQuery1->setRecNo(2);
        // Queued before the dialog opens, because the warning about the oversized field comes up
        // while it loads.
        m_fixture->script().pushButton(Button::Ok);
        Form5->DBGrid1DblClick();
        QCOMPARE(m_fixture->script().prompts().size(), 1);
        const Dialogs::Prompt warning = m_fixture->script().lastPrompt();
        QCOMPARE(warning.kind, Dialogs::Kind::Warning);
        QVERIFY2(warning.text.contains(QStringLiteral("«Наименование»")), qPrintable(warning.text));
        // The Russian locale puts a group separator into 32767, so searching the message for the
        // bare digits would fail.
        QVERIFY2(warning.text.contains(QLocale(QLocale::Russian).toString(32767)), qPrintable(warning.text));
        QVERIFY(Form14->Edit1->isReadOnly());
        QVERIFY(!Form14->Edit2->isReadOnly());

        Form14->Edit2->setText("Новый изготовитель");
        Form14->SpeedButton1->click();
        QVERIFY(!Form14->isVisible());
        // Reads one column of the record straight from the file. An SQL placeholder can stand for
        // a value but not for a column name, hence the substitution into the query text.
        const auto stored = [](const char *column) {
            return RawSql::scalar(
                Schema::kAssortmentFile,
                QStringLiteral("SELECT %1 FROM Ассортимент WHERE rowid = 2").arg(QString::fromUtf8(column)));
        };
        QCOMPARE(stored("Наименование").toString(), longName);
        QCOMPARE(stored("Цена").toDouble(), price);
        QCOMPARE(stored("Дата_изготовления").toString(), QStringLiteral("02.12.2026"));
        // The one box that was changed has to arrive; without this check, the ones above would
        // also pass if nothing had been written.
        QCOMPARE(stored("Изготовитель").toString(), QStringLiteral("Новый изготовитель"));

        // The next product fits its boxes again: nothing stays locked.
        Form5->ADOQuery1->setRecNo(1);
        Form5->DBGrid1DblClick();
        QVERIFY(!Form14->Edit1->isReadOnly());
        QCOMPARE(m_fixture->script().prompts().size(), 1);
    }

    // Form3 keeps its 5 rows while the product is added in Form5. Form5 is left by its own button,
    // then Form1 opens Form3, which reads the file again and has 6.
    void changesReachTheOtherWindowsAtTheirNextShow()
    {
        fillEntryRow("Круассан", "Сдобница", "06.12.2026");
        Form5->Button1->click();
        QCOMPARE(Form3->ADOQuery1->recordCount(), 5);
        Form5->SpeedButton1->click();
        Form1->SpeedButton1->click();
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->ADOQuery1->recordCount(), 6);
        QCOMPARE(recordsNamed(Form3->ADOQuery1, "Круассан").size(), 1);
    }
};

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// below it; without that the test does not link.
SDOBNICA_TEST_MAIN(ProductsTest)
#include "test_products.moc"
