/*
 * Tests the cart of the sales window through its widgets: adding by double-click or key, refused
 * quantities, totals, removal and a new purchase. Each test runs in an application of its own,
 * built by init() and destroyed by cleanup(). Answers to the boxes are queued in f->script before
 * the action that opens them, and the prompts that were shown are compared afterwards. The cart is
 * visible in the list rows, in costLines(), in the totals sum and summa and in the label, and the
 * tests check that these stay in step.
 */
#include "GuiTestSupport.h"
#include "support_sales.h"

#include "data/Dataset.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "staff/Unit8.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

// Each price serves a case: 75 x 1,5 gives half a tenge, 0,1 and 0,2 have no exact binary form,
// one product has no price at all, and 1001 lies just above the highlighting threshold of 1000. At
// 6000000000000 a single piece fits the money range of 9999999999999,99, but two do not. Changing
// a price here changes the expected rows throughout the tests.
const QList<Product> kProducts{
    {"Баурсак", 150.0}, {"Пирожное", 75.0},       {"Вода", 0.1},
    {"Сок", 0.2},       {"Без цены", QVariant()}, {"Ювелирный торт", 6000000000000.0},
    {"Торт", 1001.0},
};

} // namespace

// The cart of the sales counter under the pinned comma locale.
class TestCart : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalesFixture> f;

private Q_SLOTS:
    void init()
    {
        // Set before the application is built, so that a warning during its start fails the test
        // too.
        QTest::failOnWarning(TestSupport::anyWarning());
        f = std::make_unique<SalesFixture>(kProducts);
        QVERIFY(f->ok());
    }
    // Destroys the application at the end of its own test. Left to the assignment in init(), the
    // new one would be built while the old one was still alive.
    void cleanup() { f.reset(); }

    void windowAtStart()
    {
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 0 тг."));
        QCOMPARE(Form3->summa, QStringLiteral("0"));
        QVERIFY(Form3->sum.isZero());
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
        QVERIFY(Form3->SpeedButton4->isHidden());
        // The casts give the widgets, which are of different classes, one common type for the
        // list. isHidden() asks for the widget's own state, so it would not pass merely because a
        // parent is not shown.
        for (QWidget *hidden : {static_cast<QWidget *>(Form3->SpeedButton3), static_cast<QWidget *>(Form3->Memo1),
                                static_cast<QWidget *>(Form3->Edit1), static_cast<QWidget *>(Form3->CbLine),
                                static_cast<QWidget *>(Form3->CheckLarge)})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        // The two boxes are hidden but checked, so the state they start with is the one that
        // counts.
        QVERIFY(Form3->CbLine->isChecked() && Form3->CheckLarge->isChecked());
        QVERIFY(Form3->SpeedButton2->isVisible() && Form3->SpeedButton5->isVisible());

        const QStringList captions{"Наименование", "Цена", "Количество", "Стоимость"};
        const QList<int> widths{101, 80, 80, 85};
        QCOMPARE(Form3->sListView1->columnCount(), 4);
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(Form3->sListView1->headerItem()->text(c), captions[c]);
            QCOMPARE(Form3->sListView1->columnWidth(c), widths[c]);
        }
        QVERIFY(!Form3->sListView1->header()->sectionsClickable());

        const QList<DBGridColumn> columns = Form3->DBGrid1->columns();
        QCOMPARE(columns.size(), 4);
        const QStringList fields{"Наименование", "Изготовитель", "В_наличии", "Цена"};
        const QList<int> gridWidths{129, 100, 83, 107};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(columns[c].field, fields[c]);
            QCOMPARE(columns[c].width, gridWidths[c]);
            QCOMPARE(columns[c].alignment, Qt::Alignment(Qt::AlignHCenter));
        }
        QVERIFY(Form3->DBGrid1->drawColumnCell());
    }

    // The shared highlighting rules (tested as a table in the catalogue) are
    // installed on the price column with this window's threshold, 1000.
    void gridCellsUseTheSalesRules()
    {
        // Calls the installed callback directly with a cell made by hand, so nothing depends on
        // painted pixels. Column 3 is the price column in the order checked above, and 1001 is the
        // first whole price beyond the threshold.
        DrawCellInfo cell;
        cell.fieldName = "Цена";
        cell.column = 3;
        cell.value = 1001.0;
        cell.recNo = 2;
        DrawSurface surface{QColor(Qt::green), Form3->DBGrid1->font(), QColor(Qt::black)};
        Form3->DBGrid1->drawColumnCell()(cell, surface);
        QVERIFY(surface.font.bold());
    }

    // `row` is the cart row as rows() joins it, and `cost` the bare number. As the cart holds a
    // single line, that number is also the expected total, so one column serves the cost line,
    // summa and sum.
    void addToCart_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("label");
        QTest::newRow("2 x 150") << "Баурсак"
                                 << "2"
                                 << "Баурсак|150 тг.|2 шт.|300 тг."
                                 << "300"
                                 << "Итог: 300 тг.";
        // The quantity is shown as typed but counted without its blanks: " 2 " leaves two blanks
        // before the unit, one typed and one from the row's own format, and the cost is still 2 x
        // 150 = 300.
        QTest::newRow("blanks kept") << "Баурсак"
                                     << " 2 "
                                     << "Баурсак|150 тг.| 2  шт.|300 тг."
                                     << "300"
                                     << "Итог: 300 тг.";
        // The comma is the decimal separator under the pinned locale; the same number with a full
        // stop is among the refused answers below.
        QTest::newRow("1,5 x 150") << "Баурсак"
                                   << "1,5"
                                   << "Баурсак|150 тг.|1,5 шт.|225 тг."
                                   << "225"
                                   << "Итог: 225 тг.";
        // Counted exactly, where the whole-tenge recount used to fail.
        QTest::newRow("1,5 x 75") << "Пирожное"
                                  << "1,5"
                                  << "Пирожное|75 тг.|1,5 шт.|112,5 тг."
                                  << "112,5"
                                  << "Итог: 112,5 тг.";
        // Three decimals are the most a quantity may have, and 0,125 x 150 = 18,75 still comes out
        // in whole hundredths.
        QTest::newRow("three decimals") << "Баурсак"
                                        << "0,125"
                                        << "Баурсак|150 тг.|0,125 шт.|18,75 тг."
                                        << "18,75"
                                        << "Итог: 18,75 тг.";
        // The largest whole quantity allowed; 1000 is refused below. 999 x 75 = 74925.
        QTest::newRow("just under a thousand") << "Пирожное"
                                               << "999"
                                               << "Пирожное|75 тг.|999 шт.|74925 тг."
                                               << "74925"
                                               << "Итог: 74925 тг.";
        // In binary floating point 3 x 0.1 comes to slightly more than 0.3, which would show if
        // the cost were counted in doubles and printed in full.
        QTest::newRow("price 0,1") << "Вода"
                                   << "3"
                                   << "Вода|0,1 тг.|3 шт.|0,3 тг."
                                   << "0,3"
                                   << "Итог: 0,3 тг.";
        // The cost is far above what 32 bits hold, about 4.29 thousand million, and has to be
        // written out in full, without an exponent.
        QTest::newRow("beyond 32 bits") << "Ювелирный торт"
                                        << "1"
                                        << "Ювелирный торт|6000000000000 тг.|1 шт.|6000000000000 тг."
                                        << "6000000000000"
                                        << "Итог: 6000000000000 тг.";
    }
    void addToCart()
    {
        QFETCH(QString, product);
        QFETCH(QString, quantity);
        QFETCH(QString, row);
        QFETCH(QString, cost);
        QFETCH(QString, label);
        // Shown by hand first, so that finding it hidden at the end proves that adding a product
        // hides it.
        Form3->SpeedButton4->show();
        f->add(product, quantity);
        // Checked before the prompts are read: a wrong box is then reported with the script's own
        // account, and first() is not reached.
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        const Dialogs::Prompt &input = f->script.prompts().first();
        QCOMPARE(input.kind, Kind::Input);
        QCOMPARE(input.caption, QStringLiteral("Информация!"));
        QCOMPARE(input.text, QStringLiteral("Введите количество товара: "));
        QCOMPARE(input.value, QString());
        QCOMPARE(f->script.prompts().size(), 1);

        QCOMPARE(f->rows(), QStringList{row});
        QCOMPARE(Form3->costLines(), QStringList{cost});
        QCOMPARE(Form3->sLabelFX2->text(), label);
        QCOMPARE(Form3->summa, cost);
        QCOMPARE(Form3->sum.toText(), cost);
        QVERIFY(Form3->SpeedButton4->isHidden());
        // Item has to point at the row just added, which is the first one in a fresh cart.
        QCOMPARE(Form3->Item, Form3->sListView1->topLevelItem(0));
    }

    // Nothing is appended for an answer that is no amount: no half-filled row,
    // the cost lines stay aligned and the total keeps its value.
    void refusedAnswersAppendNothing_data()
    {
        // Three kinds of answer are mixed here. A null quantity stands for the cancelled box, an
        // empty message for an answer dropped without a word, and a text for an answer refused
        // with exactly that message.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message"); // empty: no message at all
        // QString() is null, which the test tells apart with isNull() and turns into
        // addCancelled(). An empty literal would be typed as an answer instead.
        QTest::newRow("cancel") << "Баурсак" << QString() << "";
        QTest::newRow("blanks only") << "Баурсак"
                                     << "   "
                                     << "";
        // Tabs and line ends count as blanks, so this answer is dropped silently like the one
        // before and gets no rule.
        QTest::newRow("control characters") << "Баурсак"
                                            << "\t\r\n"
                                            << "";
        // What a quantity is, said in words, whatever was wrong with it.
        const QString rule =
            QStringLiteral("Количество — число больше 0 и меньше 1000, не более трёх знаков после запятой, например 2 "
                           "или 1,5.");
        QTest::newRow("no number") << "Баурсак"
                                   << "два" << rule;
        QTest::newRow("a letter for a zero") << "Баурсак"
                                             << "1o" << rule;
        // Refused outright: the full stop is read neither as a decimal comma nor as a separator to
        // skip, which would turn 1.5 into 15.
        QTest::newRow("full stop") << "Баурсак"
                                   << "1.5" << rule;
        QTest::newRow("quantity with blanks") << "Баурсак"
                                              << " x " << rule;
        // The lower bound itself is excluded, as the rule says "greater than 0".
        QTest::newRow("zero") << "Баурсак"
                              << "0" << rule;
        QTest::newRow("negative") << "Пирожное"
                                  << "-3" << rule;
        // The upper bound is excluded as well; 999 is accepted in the table above.
        QTest::newRow("a thousand") << "Пирожное"
                                    << "1000" << rule;
        QTest::newRow("a salary's worth") << "Пирожное"
                                          << "99999999" << rule;
        // Small but above zero, so it is the fourth decimal that makes it fail.
        QTest::newRow("four decimals") << "Пирожное"
                                       << "0,0005" << rule;
        // Said in words rather than as the conversion error of an empty text.
        const QString noPrice = QStringLiteral("У товара «Без цены» не указана цена, поэтому его нельзя добавить в "
                                               "покупку. Цену задаёт администратор в разделе «Продукция».");
        QTest::newRow("no price") << "Без цены"
                                  << "2" << noPrice;
        // Both the price and the quantity are bad here, and the message is about the price: the
        // price is judged before the quantity text, although the box for the quantity has been
        // answered by then.
        QTest::newRow("no price, no number either") << "Без цены"
                                                    << "два" << noPrice;
        // 2 x 6000000000000 is 12000000000000, beyond the limit for a single line already. The
        // message therefore names the two factors, not a total.
        QTest::newRow("cost beyond range") << "Ювелирный торт"
                                           << "2"
                                           << "Сумма «2» × «6000000000000» вне допустимого диапазона: по модулю она "
                                              "не может превышать 9999999999999,99 тг.";
    }
    void refusedAnswersAppendNothing()
    {
        QFETCH(QString, product);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        // One good line goes in first, so that "nothing changed" is checked against a cart with
        // contents. Its prompt is cleared afterwards, and the counts below cover the refused
        // answer alone.
        f->add("Баурсак", "2");
        Form3->SpeedButton4->show();
        f->script.clear();

        // The null test has to come first: a cancelled row has an empty message too and would
        // otherwise be typed as an empty answer.
        if (quantity.isNull())
            f->addCancelled(product);
        else if (message.isEmpty())
            f->add(product, quantity);
        else
            f->add(product, quantity, {Dialogs::Button::Ok});
        // One prompt is the quantity box alone; two are the box followed by the message. A silent
        // refusal that began to speak would fail on the count.
        if (message.isEmpty()) {
            QCOMPARE(f->script.prompts().size(), 1);
        } else {
            QCOMPARE(f->script.prompts().size(), 2);
            QCOMPARE(f->script.prompts()[1].kind, Kind::Exception);
            QCOMPARE(f->script.prompts()[1].text, message);
        }
        QCOMPARE(f->rows(), QStringList{"Баурсак|150 тг.|2 шт.|300 тг."});
        QCOMPARE(Form3->costLines(), QStringList{"300"});
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        QCOMPARE(Form3->summa, QStringLiteral("300"));
        QVERIFY(Form3->SpeedButton4->isVisible()); // the refused command changed nothing
    }

    // The first pair adds 10 and 20 cents to exactly 30, where doubles would give
    // 0.30000000000000004. The second pair adds 112,5 twice, so the total is 0,3 + 225 = 225,3;
    // the halves must not be rounded line by line.
    void totalsAreExact()
    {
        f->add("Вода", "1");
        f->add("Сок", "1");
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 0,3 тг."));
        QCOMPARE(Form3->sum.cents(), qint64(30));
        f->add("Пирожное", "1,5");
        f->add("Пирожное", "1,5");
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 225,3 тг."));
        QCOMPARE(Form3->summa, QStringLiteral("225,3"));
        QCOMPARE(f->rows().size(), 4); // the same product twice: two rows, never merged
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }

    // Quantity 1 keeps each line within the range, so it is the sum that is refused: 6000000000000
    // twice is 12000000000000. The check has to come before anything is appended, otherwise a row
    // or a cost line would stay behind without being part of the total.
    void aTotalBeyondTheRangeIsRefused()
    {
        f->add("Ювелирный торт", "1");
        f->script.clear();
        f->add("Ювелирный торт", "1", {Dialogs::Button::Ok});
        QCOMPARE(f->script.prompts().size(), 2);
        QCOMPARE(f->script.prompts()[1].text,
                 QStringLiteral("Сумма 12000000000000 тг. вне допустимого диапазона: по модулю она не может "
                                "превышать 9999999999999,99 тг."));
        QCOMPARE(f->rows().size(), 1);
        QCOMPARE(Form3->costLines().size(), 1);
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 6000000000000 тг."));
        QCOMPARE(Form3->sum.toText(), QStringLiteral("6000000000000"));
    }

    void removeSelectedRow()
    {
        f->add("Баурсак", "2");
        f->add("Пирожное", "1,5");
        f->add("Вода", "1");
        // A widget reports hasFocus() only while its window is the active one, so the window is
        // activated before the focus is set.
        QApplication::setActiveWindow(Form3);
        Form3->sListView1->setFocus();
        QVERIFY(Form3->sListView1->hasFocus());
        // The middle row is taken so that a cost line removed at the wrong index would show: the
        // rows left are 300 and 0,1, and the label goes from 412,6 to 300,1.
        Form3->sListView1->setCurrentItem(Form3->sListView1->topLevelItem(1));
        f->script.clear();
        Form3->SpeedButton4->show();
        Form3->SpeedButton4->click();
        QVERIFY2(f->script.prompts().isEmpty(), qPrintable(f->script.report()));
        QCOMPARE(f->rows(), QStringList({"Баурсак|150 тг.|2 шт.|300 тг.", "Вода|0,1 тг.|1 шт.|0,1 тг."}));
        QCOMPARE(Form3->costLines(), QStringList({"300", "0,1"}));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300,1 тг."));
        // Removal hands the focus back to the products and hides its own button, so a test that
        // removes twice has to select again in between.
        QVERIFY(Form3->DBGrid1->hasFocus());
        QVERIFY(Form3->SpeedButton4->isHidden());
    }

    // A line shown as selected is removed even when the list lost the focus
    // to the grid, as happens when the cashier goes back to the products.
    void removeAVisiblySelectedRowWithoutFocus()
    {
        f->add("Баурсак", "2");
        f->add("Пирожное", "1,5");
        QApplication::setActiveWindow(Form3);
        Form3->sListView1->setCurrentItem(Form3->sListView1->topLevelItem(0));
        Form3->DBGrid1->setFocus();
        // Both halves of the situation are checked before the click: the list has no focus, yet
        // its row is still selected. Without them the test could pass for the wrong reason.
        QVERIFY(!Form3->sListView1->hasFocus());
        QVERIFY(Form3->sListView1->topLevelItem(0)->isSelected());
        f->script.clear();
        Form3->SpeedButton4->show();
        Form3->SpeedButton4->click();
        QVERIFY2(f->script.prompts().isEmpty(), qPrintable(f->script.report()));
        QCOMPARE(f->rows(), QStringList({"Пирожное|75 тг.|1,5 шт.|112,5 тг."}));
        QCOMPARE(Form3->costLines(), QStringList({"112,5"}));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 112,5 тг."));
    }

    // Names that share a long beginning still read differently in the cart's
    // narrow first column, and each line tells its whole name on hover.
    void namesSharingTheirBeginningLookDifferent()
    {
        const QString first = QStringLiteral("Пирожное «Картошка» с кремом");
        const QString second = QStringLiteral("Пирожное «Картошка» с орехом");
        // The application from init() is destroyed before another is built, as make_unique runs
        // before the assignment would release the old one.
        f.reset();
        f = std::make_unique<SalesFixture>(QList<Product>{{first, 100.0}, {second, 120.0}, {"Вода", 0.1}});
        QVERIFY(f->ok());
        f->add(first, "1");
        // The short name goes between the long ones, which puts these in rows 0 and 2, where
        // alternating row colours are the same.
        f->add("Вода", "1");
        f->add(second, "1");
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QTreeWidget *list = Form3->sListView1;
        QCOMPARE(list->topLevelItemCount(), 3);
        // A selected row or a focus frame would make the two pictures differ whatever the text, so
        // both are taken away first.
        list->clearSelection();
        Form3->DBGrid1->setFocus();

        // Cut at their ends, both names would show the same beginning.
        const QFontMetrics metrics(list->font());
        const int width = list->columnWidth(0);
        // These two checks prove the premise: the name does not fit its column, and cutting both
        // names at the right would leave the same text. If a font made the names fit, the picture
        // comparison would say nothing about shortening.
        QVERIFY(metrics.horizontalAdvance(first) > width);
        QCOMPARE(metrics.elidedText(first, Qt::ElideRight, width - 8),
                 metrics.elidedText(second, Qt::ElideRight, width - 8));

        // Rows 0 and 2 share their background; only the text can tell them apart.
        QApplication::processEvents();
        // Cut down to the first column, because the prices 100 and 120 in the next one would make
        // the pictures differ by themselves. The height of 1 << 20 is merely larger than any row,
        // so only the width is limited.
        const QRect a = list->visualItemRect(list->topLevelItem(0)).intersected(QRect(0, 0, width, 1 << 20));
        const QRect b = list->visualItemRect(list->topLevelItem(2)).intersected(QRect(0, 0, width, 1 << 20));
        QVERIFY(!a.isEmpty());
        // Images of different sizes are unequal in any case, so the sizes have to match before the
        // contents mean anything.
        QCOMPARE(a.size(), b.size());
        const QImage shownFirst = list->viewport()->grab(a).toImage();
        const QImage shownSecond = list->viewport()->grab(b).toImage();
        QVERIFY(shownFirst != shownSecond);

        QCOMPARE(list->topLevelItem(0)->toolTip(0), first);
        QCOMPARE(list->topLevelItem(2)->toolTip(0), second);
        QCOMPARE(list->topLevelItem(1)->toolTip(0), QStringLiteral("Вода"));
    }

    // In the last case a row was selected, but the new purchase empties the list before the
    // removal; the focus alone must not count as a selection.
    void removeNeedsASelection_data()
    {
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("newPurchaseFirst");
        QTest::newRow("no focus, nothing selected") << false << false << false;
        QTest::newRow("focus, nothing selected") << true << false << false;
        QTest::newRow("after new purchase, focus kept") << true << true << true;
    }
    void removeNeedsASelection()
    {
        QFETCH(bool, focus);
        QFETCH(bool, selection);
        QFETCH(bool, newPurchaseFirst);
        f->add("Баурсак", "2");
        QApplication::setActiveWindow(Form3);
        if (selection)
            Form3->sListView1->setCurrentItem(Form3->sListView1->topLevelItem(0));
        if (focus)
            Form3->sListView1->setFocus();
        else
            Form3->DBGrid1->setFocus();
        // Clicked after the selection and the focus are set, so the button meets a cart that had a
        // selected row a moment ago.
        if (newPurchaseFirst)
            Form3->SpeedButton5->click();
        // Taken after the optional new purchase: the expected cart is empty in that case and holds
        // one row in the others.
        const QStringList before = f->rows();
        f->script.clear();
        f->script.pushButton(Button::Ok);
        // click() works on a hidden button as long as it is enabled, so the command can be tried
        // even though add() has hidden the button.
        Form3->SpeedButton4->click();
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Information);
        QCOMPARE(f->script.prompts()[0].text, QStringLiteral("Выберите товар, который хотите удалить из корзины!"));
        QCOMPARE(f->script.prompts()[0].buttons, QList<Button>{Button::Ok});
        QCOMPARE(f->rows(), before);
    }

    // A total row left in the cart (payment cancelled) has no cost line:
    // removing it, or a product after it, keeps the costs with their rows.
    void removingAroundALeftTotalRowKeepsCostsAligned()
    {
        f->add("Баурсак", "2");
        // Answers the payment box with Cancel, which leaves the total row in the list. The cart
        // then has three rows but two cost lines, and from the second product on a row's index is
        // no longer the index of its cost.
        f->script.push({Button::Cancel, QString()}); // the payment
        Form3->SpeedButton2->click();
        f->add("Пирожное", "2");
        QCOMPARE(f->rows().size(), 3);
        QCOMPARE(Form3->costLines(), QStringList({"300", "150"}));
        QApplication::setActiveWindow(Form3);
        Form3->sListView1->setFocus();

        // Removing the total row must take no cost line with it. Using its row index 1 on the
        // costs would delete the 150 of the product that follows.
        Form3->sListView1->setCurrentItem(Form3->sListView1->topLevelItem(1)); // the total row
        Form3->SpeedButton4->click();
        QCOMPARE(f->rows(), QStringList({"Баурсак|150 тг.|2 шт.|300 тг.", "Пирожное|75 тг.|2 шт.|150 тг."}));
        QCOMPARE(Form3->costLines(), QStringList({"300", "150"}));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 450 тг."));

        // The focus is set again because the removal moved it to the grid. Row 1 is now the second
        // product, so this time its cost goes too and 450 - 150 = 300 remains.
        Form3->sListView1->setFocus();
        Form3->sListView1->setCurrentItem(Form3->sListView1->topLevelItem(1));
        Form3->SpeedButton4->click();
        QCOMPARE(Form3->costLines(), QStringList{"300"});
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }

    // The two totals part here: summa and the label return to 0 while sum keeps the 300 of the
    // finished cart. Clearing sum along with them would look tidy but break this rule, and code
    // reading sum after a new purchase must expect the old amount.
    void newPurchaseKeepsSum()
    {
        f->add("Баурсак", "2");
        Form3->SpeedButton4->show();
        Form3->SpeedButton5->click();
        QVERIFY(f->rows().isEmpty());
        QVERIFY(Form3->costLines().isEmpty());
        QCOMPARE(Form3->summa, QStringLiteral("0"));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 0 тг."));
        QCOMPARE(Form3->sum.toText(), QStringLiteral("300")); // completion still needs it
        QVERIFY(Form3->SpeedButton4->isVisible());            // not its business
    }

    void clickInTheCartShowsRemove()
    {
        f->add("Баурсак", "2");
        QVERIFY(Form3->SpeedButton4->isHidden());
        const QRect first = Form3->sListView1->visualItemRect(Form3->sListView1->topLevelItem(0));
        // Item views take their mouse events at the viewport, so the click goes there;
        // visualItemRect() gives coordinates in that same widget.
        QTest::mouseClick(Form3->sListView1->viewport(), Qt::LeftButton, {}, first.center());
        QVERIFY(Form3->SpeedButton4->isVisible());
        QVERIFY(Form3->sListView1->topLevelItem(0)->isSelected());
        // Hidden again so that the second click has to show the button by itself. The point lies
        // below the single row.
        Form3->SpeedButton4->hide();
        // An empty part of the list counts as well.
        QTest::mouseClick(Form3->sListView1->viewport(), Qt::LeftButton, {}, QPoint(10, 200));
        QVERIFY(Form3->SpeedButton4->isVisible());
        QCOMPARE(Form3->sListView1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Sends real mouse events where add() emits the signal itself, so this covers the way from the
    // grid to the command. The first click makes the row current; the product must end up in the
    // cart exactly once, although several clicks arrive.
    void realDoubleClickAddsTheCurrentProduct()
    {
        QVERIFY(f->select("Торт"));
        f->script.pushText("1");
        // The cell is looked up from the dataset's current row, so the click lands on the product
        // that select() found, wherever the table's order puts it.
        const int row = Form3->ADOQuery1->currentRow();
        const QRect cell = Form3->DBGrid1->visualRect(Form3->DBGrid1->model()->index(row, 1));
        QTest::mouseClick(Form3->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(Form3->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->rows(), QStringList{"Торт|1001 тг.|1 шт.|1001 тг."});
    }

    // The keyboard reaches the same command: Enter or Space on a product asks
    // for the quantity; other keys only move through the grid.
    void enterOrSpaceOnAProductAsksForTheQuantity_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void enterOrSpaceOnAProductAsksForTheQuantity()
    {
        QFETCH(int, key);
        QVERIFY(f->select("Торт"));
        Form3->DBGrid1->setFocus();
        f->script.pushText("2");
        // The key goes to the grid itself, which was given the focus, and 2 x 1001 = 2002 shows
        // that the selected product was the one added.
        QTest::keyClick(Form3->DBGrid1, Qt::Key(key));
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->rows(), QStringList{"Торт|1001 тг.|2 шт.|2002 тг."});
        // Moving down must not open a box, so the number of prompts stays at 1.
        QTest::keyClick(Form3->DBGrid1, Qt::Key_Down);
        QCOMPARE(f->script.prompts().size(), 1);
    }

    // Emits the signal directly, since select() finds nothing in an empty list and add() would
    // stop there. The quantity is still asked for first; the second prompt then says that there is
    // no product to add.
    void emptyAssortmentReadsEmptyPrice()
    {
        f.reset();
        f = std::make_unique<SalesFixture>(QList<Product>{});
        QVERIFY(f->ok());
        f->script.pushText("2");
        f->script.pushButton(Dialogs::Button::Ok);
        Q_EMIT Form3->DBGrid1->dblClick();
        QCOMPARE(f->script.prompts().size(), 2);
        QCOMPARE(f->script.prompts()[1].text,
                 QStringLiteral("В списке товаров нет ни одного товара: добавить в покупку нечего."));
        QVERIFY(f->rows().isEmpty());
    }

    // Leaving and coming back keeps the cart; the grid rereads the table.
    void showReloadsTheAssortmentAndKeepsTheCart()
    {
        f->add("Баурсак", "2");
        // The button is shown and a later product selected beforehand, so that the hidden button
        // and record 1 after coming back can only be the work of showing the window again.
        Form3->SpeedButton4->show();
        QVERIFY(f->select("Торт"));
        Form3->SpeedButton1->click();
        QVERIFY(Form3->isHidden());
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form8->ADOQuery1->recNo(), 1);

        // Written straight to the file while the window is hidden. The new product can be found
        // later only if showing the window reads the table again.
        RawSql::exec("tovar.mdb", "INSERT INTO Ассортимент (Наименование, Цена) VALUES ('Новинка', 500)");
        Form1->hide();
        Form3->show();
        QVERIFY(Form3->SpeedButton4->isHidden());
        QCOMPARE(Form3->ADOQuery1->recNo(), 1);
        QVERIFY(f->select("Новинка"));
        // The assortment was replaced, but the cart row and its total come through unchanged, as
        // they do not depend on the grid's records.
        QCOMPARE(f->rows(), QStringList{"Баурсак|150 тг.|2 шт.|300 тг."});
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
    }
};

// TestCart is declared with Q_OBJECT in a .cpp, so its generated moc code has to be included after
// the class, at the end.
SDOBNICA_TEST_MAIN(TestCart)
#include "test_cart.moc"
