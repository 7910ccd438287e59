/*
 * Plays short scripted steps on a Cart and compares all that it shows: rows, cost lines, label,
 * summa and sum. Each step string goes through step(), which turns a thrown AppError into its
 * message, so accepted and refused steps take the same path. rowsOf() and stateOf() flatten the
 * cart into text for the comparison. steps() checks where accepted sequences end, refusals()
 * checks that a refused step leaves the state untouched, and the receiptLines tests check what the
 * cart hands over for the journal. Each test builds its own Cart, so nothing carries over from one
 * to the next.
 */
#include "TestSupport.h"

#include "data/AppError.h"
#include "sales/Cart.h"
#include "sales/Journal.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs one step on the cart: "add|name|price|quantity", "total", "remove|k",
// "clear" or "recount". Gives the error message of a refused step, else "".
QString step(Cart &cart, const QString &op)
{
    // Empty parts are kept by split(), so a script with two bars in a row passes an empty price
    // and still finds its quantity in fourth place. No field may hold a bar itself.
    const QStringList parts = op.split(u'|');
    try {
        // value() gives an empty string for a part the script leaves out. The maker is derived
        // from the name, so receiptLines() can tell that it travelled with its product.
        if (parts[0] == u"add")
            cart.addProduct(parts.value(1), QStringLiteral("Изготовитель %1").arg(parts.value(1)), parts.value(2),
                            parts.value(3));
        else if (parts[0] == u"total")
            cart.appendTotal();
        else if (parts[0] == u"remove")
            return cart.removeRow(parts.value(1).toInt()) ? QString() : QStringLiteral("no such row");
        else if (parts[0] == u"clear")
            cart.clear();
        else if (parts[0] == u"recount")
            cart.recount();
        else
            return QStringLiteral("unknown step ") + op;
    } catch (const AppError &e) {
        // Only AppError becomes text; another exception leaves step() and fails the test.
        return e.message();
    }
    // A blank quantity ends here too, although it adds no row, so an empty answer means "not
    // refused" and the rows have to be checked separately.
    return {};
}

// Joins the cells with the bar the scripts use, so an expected row is one literal. A total row
// shows dashes in its two middle cells.
QStringList rowsOf(const Cart &cart)
{
    QStringList out;
    for (const CartRow &row : cart.rows())
        out << row.cells().join(u'|');
    return out;
}

// Everything the window shows of the cart, to compare before and after a refusal.
QString stateOf(const Cart &cart)
{
    // Label, summa and sum are all listed because they can differ: after "clear" the label says 0
    // while the sum keeps the last total.
    return rowsOf(cart).join(u'\n') + QStringLiteral("\ncosts ") + cart.costLines().join(u' ') +
           QStringLiteral("\nlabel ") + cart.totalText() + QStringLiteral("\nsumma ") + cart.summa() +
           QStringLiteral("\nsum ") + cart.sum().toText();
}

} // namespace

// The cart's bookkeeping with no window: rows, cost lines, the total.
class TestCartModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The setting holds for one test run only, so it is made here, before each function and each
    // data row.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void startsEmpty()
    {
        Cart cart;
        QCOMPARE(cart.rowCount(), 0);
        QVERIFY(cart.costLines().isEmpty());
        QCOMPARE(cart.totalText(), QStringLiteral("Итог: 0 тг."));
        QCOMPARE(cart.summa(), QStringLiteral("0"));
        QVERIFY(cart.sum().isZero());
        QVERIFY(cart.isEmpty());
    }

    void steps_data()
    {
        // rows and costs can differ in length, since a total row has no cost line. The sum column
        // is text without a unit, with a comma before the decimals.
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("costs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sum");

        QTest::newRow("2 x 150") << QStringList{u"add|Баурсак|150|2"_s}
                                 << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s} << QStringList{u"300"_s}
                                 << u"Итог: 300 тг."_s << u"300"_s;
        // The unit is put after the text as typed, hence the two blanks before "шт."; the cost is
        // still worked out from 2.
        QTest::newRow("blanks kept in the cell")
            << QStringList{u"add|Баурсак|150| 2 "_s} << QStringList{u"Баурсак|150 тг.| 2  шт.|300 тг."_s}
            << QStringList{u"300"_s} << u"Итог: 300 тг."_s << u"300"_s;
        QTest::newRow("1,5 x 75 exactly")
            << QStringList{u"add|Пирожное|75|1,5"_s} << QStringList{u"Пирожное|75 тг.|1,5 шт.|112,5 тг."_s}
            << QStringList{u"112,5"_s} << u"Итог: 112,5 тг."_s << u"112,5"_s;
        // Adding doubles would give 0.30000000000000004. In hundredths it is 10 + 20 = 30, shown
        // as 0,3.
        QTest::newRow("0,1 + 0,2 is 0,3")
            << QStringList{u"add|Вода|0,1|1"_s, u"add|Сок|0,2|1"_s}
            << QStringList{u"Вода|0,1 тг.|1 шт.|0,1 тг."_s, u"Сок|0,2 тг.|1 шт.|0,2 тг."_s}
            << QStringList{u"0,1"_s, u"0,2"_s} << u"Итог: 0,3 тг."_s << u"0,3"_s;
        // 300 - 75 = 225. A price may be negative, while a negative quantity is refused.
        QTest::newRow("a negative price lowers the total")
            << QStringList{u"add|Баурсак|150|2"_s, u"add|Скидка|-75|1"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Скидка|-75 тг.|1 шт.|-75 тг."_s}
            << QStringList{u"300"_s, u"-75"_s} << u"Итог: 225 тг."_s << u"225"_s;
        // 2 × 999,999 = 1999,998, which becomes 2000 at two decimals.
        QTest::newRow("largest quantity, three decimals")
            << QStringList{u"add|Мука|2|999,999"_s} << QStringList{u"Мука|2 тг.|999,999 шт.|2000 тг."_s}
            << QStringList{u"2000"_s} << u"Итог: 2000 тг."_s << u"2000"_s;
        QTest::newRow("same product twice, never merged")
            << QStringList{u"add|Баурсак|150|1"_s, u"add|Баурсак|150|1"_s}
            << QStringList{u"Баурсак|150 тг.|1 шт.|150 тг."_s, u"Баурсак|150 тг.|1 шт.|150 тг."_s}
            << QStringList{u"150"_s, u"150"_s} << u"Итог: 300 тг."_s << u"300"_s;
        // Blanks and a tab are neither a product nor an error, unlike a quantity of 0, which is
        // refused with a message.
        QTest::newRow("blank quantity adds nothing") << QStringList{u"add|Баурсак|150|2"_s, u"add|Пирожное|75|  \t"_s}
                                                     << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s}
                                                     << QStringList{u"300"_s} << u"Итог: 300 тг."_s << u"300"_s;
        // From a total row on, the index of a row and the index of its cost line no longer match.
        QTest::newRow("total row shows the total and takes no cost line")
            << QStringList{u"add|Баурсак|150|2"_s, u"total"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Итог: |----------|----------|300 тг."_s}
            << QStringList{u"300"_s} << u"Итог: 300 тг."_s << u"300"_s;
        // The total row is a snapshot: it keeps 300 while the label goes on to 450.
        QTest::newRow("product after a total row")
            << QStringList{u"add|Баурсак|150|2"_s, u"total"_s, u"add|Пирожное|75|2"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Итог: |----------|----------|300 тг."_s,
                           u"Пирожное|75 тг.|2 шт.|150 тг."_s}
            << QStringList{u"300"_s, u"150"_s} << u"Итог: 450 тг."_s << u"450"_s;
        // Rows count from 0, so the row with 75 × 1,5 = 112,5 goes and 300 + 0,1 = 300,1 remains.
        QTest::newRow("remove the middle product")
            << QStringList{u"add|Баурсак|150|2"_s, u"add|Пирожное|75|1,5"_s, u"add|Вода|0,1|1"_s, u"remove|1"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Вода|0,1 тг.|1 шт.|0,1 тг."_s}
            << QStringList{u"300"_s, u"0,1"_s} << u"Итог: 300,1 тг."_s << u"300,1"_s;
        // Row 1 is the total row. Taking its index for a cost line index would drop the 150 and
        // leave the label at 300.
        QTest::newRow("remove a total row: no cost line goes")
            << QStringList{u"add|Баурсак|150|2"_s, u"total"_s, u"add|Пирожное|75|2"_s, u"remove|1"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Пирожное|75 тг.|2 шт.|150 тг."_s}
            << QStringList{u"300"_s, u"150"_s} << u"Итог: 450 тг."_s << u"450"_s;
        // The product is row 2 but its cost line is number 1, because the total row between them
        // has none.
        QTest::newRow("remove the product after a total row takes its own line")
            << QStringList{u"add|Баурсак|150|2"_s, u"total"_s, u"add|Пирожное|75|2"_s, u"remove|2"_s}
            << QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Итог: |----------|----------|300 тг."_s}
            << QStringList{u"300"_s} << u"Итог: 300 тг."_s << u"300"_s;
        // The total row still reads 450 after the removal; only the label, the cost lines and the
        // sum follow it down to 150.
        QTest::newRow("remove the product before a total row")
            << QStringList{u"add|Баурсак|150|2"_s, u"add|Пирожное|75|2"_s, u"total"_s, u"remove|0"_s}
            << QStringList{u"Пирожное|75 тг.|2 шт.|150 тг."_s, u"Итог: |----------|----------|450 тг."_s}
            << QStringList{u"150"_s} << u"Итог: 150 тг."_s << u"150"_s;
        // isEmpty() goes by the total and not by the number of rows: two rows that cancel out
        // count as empty.
        QTest::newRow("rows adding up to zero read as empty")
            << QStringList{u"add|Баурсак|150|1"_s, u"add|Скидка|-150|1"_s}
            << QStringList{u"Баурсак|150 тг.|1 шт.|150 тг."_s, u"Скидка|-150 тг.|1 шт.|-150 тг."_s}
            << QStringList{u"150"_s, u"-150"_s} << u"Итог: 0 тг."_s << u"0"_s;
        // Rows, cost lines and label are emptied, but sum() still gives the 300 of the purchase
        // before.
        QTest::newRow("new purchase keeps the sum") << QStringList{u"add|Баурсак|150|2"_s, u"total"_s, u"clear"_s}
                                                    << QStringList{} << QStringList{} << u"Итог: 0 тг."_s << u"300"_s;
        // The total row takes the 0 that the label shows, not the 300 still held in the sum.
        QTest::newRow("after a new purchase the total row shows 0")
            << QStringList{u"add|Баурсак|150|2"_s, u"clear"_s, u"total"_s}
            << QStringList{u"Итог: |----------|----------|0 тг."_s} << QStringList{} << u"Итог: 0 тг."_s << u"300"_s;
        // recount works the sum out again from the cost lines; with none left, 300 becomes 0.
        QTest::newRow("recount after a new purchase") << QStringList{u"add|Баурсак|150|2"_s, u"clear"_s, u"recount"_s}
                                                      << QStringList{} << QStringList{} << u"Итог: 0 тг."_s << u"0"_s;
        // Only the total has to be within the range, whatever the order.
        QTest::newRow("partial sums beyond the range")
            << QStringList{u"add|Торт|6000000000000|1"_s, u"add|Скидка|-6000000000000|1"_s,
                           u"add|Торт|6000000000000|1"_s}
            << QStringList{u"Торт|6000000000000 тг.|1 шт.|6000000000000 тг."_s,
                           u"Скидка|-6000000000000 тг.|1 шт.|-6000000000000 тг."_s,
                           u"Торт|6000000000000 тг.|1 шт.|6000000000000 тг."_s}
            << QStringList{u"6000000000000"_s, u"-6000000000000"_s, u"6000000000000"_s} << u"Итог: 6000000000000 тг."_s
            << u"6000000000000"_s;
        QTest::newRow("beyond 32 bits") << QStringList{u"add|Торт|6000000000000|1"_s}
                                        << QStringList{u"Торт|6000000000000 тг.|1 шт.|6000000000000 тг."_s}
                                        << QStringList{u"6000000000000"_s} << u"Итог: 6000000000000 тг."_s
                                        << u"6000000000000"_s;
    }
    void steps()
    {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, costs);
        QFETCH(QString, label);
        QFETCH(QString, sum);
        Cart cart;
        // A step refused here fails at once with its own message instead of showing up later as a
        // missing row.
        for (const QString &op : ops)
            QCOMPARE(step(cart, op), QString());
        QCOMPARE(rowsOf(cart), rows);
        QCOMPARE(cart.costLines(), costs);
        QCOMPARE(cart.totalText(), label);
        QCOMPARE(cart.sum().toText(), sum);
        QCOMPARE(cart.isEmpty(), label == QStringLiteral("Итог: 0 тг."));
        // The total row and the label agree with the cost lines, or say 0
        // after a new purchase.
        if (!ops.contains(QStringLiteral("clear")))
            QCOMPARE(cart.summa(), sum);
        else
            QCOMPARE(cart.summa(), ops.last() == u"recount" ? sum : QStringLiteral("0"));
    }

    // A refused step changes nothing at all and says why.
    void refusals_data()
    {
        // The steps in "before" must be accepted, "op" is the one to be refused, and the message
        // is compared whole, so a change of wording has to be made here too.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        // The cart already holds a product, so a refusal that lost or altered something would
        // show.
        const QStringList one{u"add|Баурсак|150|2"_s};
        const QString kRule =
            u"Количество — число больше 0 и меньше 1000, не более трёх знаков после запятой, например 2 или 1,5."_s;
        QTest::newRow("quantity no number") << one << u"add|Пирожное|75|два"_s << kRule;
        // Typed quantities take a comma only, although the journal's quantities are written with a
        // full stop.
        QTest::newRow("full stop under a comma locale") << one << u"add|Пирожное|75|1.5"_s << kRule;
        QTest::newRow("zero") << one << u"add|Пирожное|75|0"_s << kRule;
        QTest::newRow("zero with decimals") << one << u"add|Пирожное|75|0,000"_s << kRule;
        QTest::newRow("negative") << one << u"add|Пирожное|75|-3"_s << kRule;
        // The upper bound itself is out: 1000 is refused, 999,999 is accepted.
        QTest::newRow("a thousand") << one << u"add|Пирожное|75|1000"_s << kRule;
        QTest::newRow("far too many") << one << u"add|Пирожное|75|99999999"_s << kRule;
        QTest::newRow("four decimals") << one << u"add|Пирожное|75|1,0001"_s << kRule;
        // Read as a number this would be 200 and within the range; the notation is what gets it
        // refused.
        QTest::newRow("exponent") << one << u"add|Пирожное|75|2e2"_s << kRule;
        QTest::newRow("empty price") << one << u"add|Без цены||2"_s
                                     << u"Цена товара «Без цены» («») — не число, поэтому его нельзя добавить в "_s
                                        u"покупку. Цену задаёт администратор в разделе «Продукция»."_s;
        QTest::newRow("price no number") << one << u"add|Странный|сто|2"_s
                                         << u"Цена товара «Странный» («сто») — не число, поэтому его нельзя добавить "_s
                                            u"в покупку. Цену задаёт администратор в разделе «Продукция»."_s;
        // The price fits by itself but twice the price does not, so the message names both
        // factors, quantity first.
        QTest::newRow("cost beyond the range")
            << one << u"add|Ювелирный торт|6000000000000|2"_s
            << u"Сумма «2» × «6000000000000» вне допустимого диапазона: по модулю она не может превышать "_s
               u"9999999999999,99 тг."_s;
        // Each cost fits, their sum of 12000000000000 does not. The second row must not stay
        // behind when the sum is refused.
        QTest::newRow("total beyond the range")
            << QStringList{u"add|Ювелирный торт|6000000000000|1"_s} << u"add|Ювелирный торт|6000000000000|1"_s
            << u"Сумма 12000000000000 тг. вне допустимого диапазона: по модулю она не может превышать "_s
               u"9999999999999,99 тг."_s;
        QTest::newRow("price beyond the range")
            << one << u"add|Алмаз|100000000000000|1"_s
            << u"Сумма «100000000000000» вне допустимого диапазона: по модулю она не может превышать "_s
               u"9999999999999,99 тг."_s;
        // At a price of 0 the cost would fit whatever the quantity, so the refusal has to come
        // from the quantity rule.
        QTest::newRow("quantity of too many digits") << one << u"add|Воздух|0|1e40"_s << kRule;
        // removeRow() answers a bad index with false instead of throwing; the text is step()'s
        // own.
        QTest::newRow("remove below the rows") << one << u"remove|-1"_s << u"no such row"_s;
        // The total row counts as a row, so the valid indexes are 0 and 1.
        QTest::newRow("remove past the rows")
            << QStringList{u"add|Баурсак|150|2"_s, u"total"_s} << u"remove|2"_s << u"no such row"_s;
        QTest::newRow("remove from an empty cart") << QStringList{} << u"remove|0"_s << u"no such row"_s;
        // With the discount the total is 6000000000000; without it the two cakes make
        // 12000000000000. So even a row that exists can be refused removal, and must then stay.
        QTest::newRow("removal that takes the total beyond the range")
            << QStringList{u"add|Скидка|-6000000000000|1"_s, u"add|Торт|6000000000000|1"_s,
                           u"add|Торт|6000000000000|1"_s}
            << u"remove|0"_s
            << u"Сумма 12000000000000 тг. вне допустимого диапазона: по модулю она не может превышать "_s
               u"9999999999999,99 тг."_s;
    }
    void refusals()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, op);
        QFETCH(QString, message);
        Cart cart;
        for (const QString &b : before)
            QCOMPARE(step(cart, b), QString());
        // Taken after the preparing steps, so the comparison below covers the refused step alone.
        const QString was = stateOf(cart);
        QCOMPARE(step(cart, op), message);
        QCOMPARE(stateOf(cart), was);
    }

    // What the journal records: the product rows only, numbered from 1, with
    // exact prices and quantities.
    void receiptLines_data()
    {
        // "exact" is the quantity as plain decimal text: blanks and surplus zeros gone, a full
        // stop for the comma.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("exact");
        QTest::newRow("whole") << u"2"_s << u"2"_s;
        QTest::newRow("comma") << u"1,5"_s << u"1.5"_s;
        QTest::newRow("blanks and trailing zero") << u" 1,50 "_s << u"1.5"_s;
        QTest::newRow("largest") << u"999,999"_s << u"999.999"_s;
        QTest::newRow("small") << u"0,05"_s << u"0.05"_s;
        QTest::newRow("smallest") << u"0,001"_s << u"0.001"_s;
        QTest::newRow("leading zero") << u"010"_s << u"10"_s;
    }
    void receiptLines()
    {
        QFETCH(QString, typed);
        QFETCH(QString, exact);
        Cart cart;
        QCOMPARE(step(cart, u"add|Баурсак|150|1"_s), QString());
        QCOMPARE(step(cart, u"total"_s), QString());
        QCOMPARE(step(cart, u"add|Пирожное|75,25|"_s + typed), QString());
        const QList<ReceiptLine> lines = cart.receiptLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].line, 1);
        QCOMPARE(lines[0].name, QStringLiteral("Баурсак"));
        QCOMPARE(lines[0].maker, QStringLiteral("Изготовитель Баурсак"));
        // Prices are compared in hundredths: 150 is 15000 and 75,25 is 7525.
        QCOMPARE(lines[0].price.cents(), qint64(15000));
        QCOMPARE(lines[0].quantity, QStringLiteral("1"));
        QCOMPARE(lines[1].line, 2);
        QCOMPARE(lines[1].name, QStringLiteral("Пирожное"));
        QCOMPARE(lines[1].price.cents(), qint64(7525));
        QCOMPARE(lines[1].quantity, exact);
        // Checks that the cost is the product of this quantity and price; how product() rounds is
        // not tested here.
        QCOMPARE(lines[1].cost, Money::product(typed, QStringLiteral("75,25")));
        // The cell keeps what was typed.
        QCOMPARE(cart.row(2).quantity, typed);
    }

    // A quantity of 0 sells nothing and is refused: the journal gets the
    // others, numbered on, and the cart shows only them.
    void receiptLinesLeaveOutNothingSold()
    {
        Cart cart;
        // The answers are not compared, since the quantities 0 and -0 are refused; the cart's
        // contents are judged below.
        for (const QString &op : {u"add|Баурсак|150|2"_s, u"add|Вода|0,1|0"_s, u"add|Эклер|125|-0"_s})
            step(cart, op);
        QCOMPARE(step(cart, u"add|Пирожное|75|1"_s), QString());
        const QList<ReceiptLine> lines = cart.receiptLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].name, u"Баурсак"_s);
        QCOMPARE(lines[1].name, u"Пирожное"_s);
        QCOMPARE(lines[1].line, 2);
        QCOMPARE(cart.rowCount(), 2);
        QCOMPARE(cart.costLines(), (QStringList{u"300"_s, u"75"_s}));
    }
};

// The .moc file has to be included below because a class with Q_OBJECT is declared in this source
// file and not in a header.
SDOBNICA_CORE_TEST_MAIN(TestCartModel)
#include "test_cartmodel.moc"
