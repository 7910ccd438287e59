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
    const QStringList parts = op.split(u'|');
    try {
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
        return e.message();
    }
    return {};
}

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
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("costs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sum");

        QTest::newRow("2 x 150") << QStringList{"add|Баурсак|150|2"} << QStringList{"Баурсак|150 тг.|2 шт.|300 тг."}
                                 << QStringList{"300"} << "Итог: 300 тг."
                                 << "300";
        QTest::newRow("blanks kept in the cell")
            << QStringList{"add|Баурсак|150| 2 "} << QStringList{"Баурсак|150 тг.| 2  шт.|300 тг."}
            << QStringList{"300"} << "Итог: 300 тг."
            << "300";
        QTest::newRow("1,5 x 75 exactly")
            << QStringList{"add|Пирожное|75|1,5"} << QStringList{"Пирожное|75 тг.|1,5 шт.|112,5 тг."}
            << QStringList{"112,5"} << "Итог: 112,5 тг."
            << "112,5";
        QTest::newRow("0,1 + 0,2 is 0,3") << QStringList{"add|Вода|0,1|1", "add|Сок|0,2|1"}
                                          << QStringList{"Вода|0,1 тг.|1 шт.|0,1 тг.", "Сок|0,2 тг.|1 шт.|0,2 тг."}
                                          << QStringList{"0,1", "0,2"} << "Итог: 0,3 тг."
                                          << "0,3";
        QTest::newRow("negative quantity lowers the total")
            << QStringList{"add|Баурсак|150|2", "add|Пирожное|75|-1"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Пирожное|75 тг.|-1 шт.|-75 тг."}
            << QStringList{"300", "-75"} << "Итог: 225 тг."
            << "225";
        QTest::newRow("same product twice, never merged")
            << QStringList{"add|Баурсак|150|1", "add|Баурсак|150|1"}
            << QStringList{"Баурсак|150 тг.|1 шт.|150 тг.", "Баурсак|150 тг.|1 шт.|150 тг."}
            << QStringList{"150", "150"} << "Итог: 300 тг."
            << "300";
        QTest::newRow("blank quantity adds nothing")
            << QStringList{"add|Баурсак|150|2", "add|Пирожное|75|  \t"} << QStringList{"Баурсак|150 тг.|2 шт.|300 тг."}
            << QStringList{"300"} << "Итог: 300 тг."
            << "300";
        QTest::newRow("total row shows the total and takes no cost line")
            << QStringList{"add|Баурсак|150|2", "total"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Итог: |----------|----------|300 тг."}
            << QStringList{"300"} << "Итог: 300 тг."
            << "300";
        QTest::newRow("product after a total row")
            << QStringList{"add|Баурсак|150|2", "total", "add|Пирожное|75|2"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Итог: |----------|----------|300 тг.",
                           "Пирожное|75 тг.|2 шт.|150 тг."}
            << QStringList{"300", "150"} << "Итог: 450 тг."
            << "450";
        QTest::newRow("remove the middle product")
            << QStringList{"add|Баурсак|150|2", "add|Пирожное|75|1,5", "add|Вода|0,1|1", "remove|1"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Вода|0,1 тг.|1 шт.|0,1 тг."} << QStringList{"300", "0,1"}
            << "Итог: 300,1 тг."
            << "300,1";
        QTest::newRow("remove a total row: no cost line goes")
            << QStringList{"add|Баурсак|150|2", "total", "add|Пирожное|75|2", "remove|1"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Пирожное|75 тг.|2 шт.|150 тг."}
            << QStringList{"300", "150"} << "Итог: 450 тг."
            << "450";
        QTest::newRow("remove the product after a total row takes its own line")
            << QStringList{"add|Баурсак|150|2", "total", "add|Пирожное|75|2", "remove|2"}
            << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Итог: |----------|----------|300 тг."}
            << QStringList{"300"} << "Итог: 300 тг."
            << "300";
        QTest::newRow("remove the product before a total row")
            << QStringList{"add|Баурсак|150|2", "add|Пирожное|75|2", "total", "remove|0"}
            << QStringList{"Пирожное|75 тг.|2 шт.|150 тг.", "Итог: |----------|----------|450 тг."}
            << QStringList{"150"} << "Итог: 150 тг."
            << "150";
        QTest::newRow("rows adding up to zero read as empty")
            << QStringList{"add|Баурсак|150|1", "add|Баурсак|150|-1"}
            << QStringList{"Баурсак|150 тг.|1 шт.|150 тг.", "Баурсак|150 тг.|-1 шт.|-150 тг."}
            << QStringList{"150", "-150"} << "Итог: 0 тг."
            << "0";
        QTest::newRow("new purchase keeps the sum")
            << QStringList{"add|Баурсак|150|2", "total", "clear"} << QStringList{} << QStringList{} << "Итог: 0 тг."
            << "300";
        QTest::newRow("after a new purchase the total row shows 0")
            << QStringList{"add|Баурсак|150|2", "clear", "total"} << QStringList{"Итог: |----------|----------|0 тг."}
            << QStringList{} << "Итог: 0 тг."
            << "300";
        QTest::newRow("recount after a new purchase")
            << QStringList{"add|Баурсак|150|2", "clear", "recount"} << QStringList{} << QStringList{} << "Итог: 0 тг."
            << "0";
        // Only the total has to be within the range, whatever the order.
        QTest::newRow("partial sums beyond the range")
            << QStringList{"add|Торт|6000000000000|1", "add|Торт|6000000000000|-1", "add|Торт|6000000000000|1"}
            << QStringList{"Торт|6000000000000 тг.|1 шт.|6000000000000 тг.",
                           "Торт|6000000000000 тг.|-1 шт.|-6000000000000 тг.",
                           "Торт|6000000000000 тг.|1 шт.|6000000000000 тг."}
            << QStringList{"6000000000000", "-6000000000000", "6000000000000"} << "Итог: 6000000000000 тг."
            << "6000000000000";
        QTest::newRow("beyond 32 bits") << QStringList{"add|Торт|6000000000000|1"}
                                        << QStringList{"Торт|6000000000000 тг.|1 шт.|6000000000000 тг."}
                                        << QStringList{"6000000000000"} << "Итог: 6000000000000 тг."
                                        << "6000000000000";
    }
    void steps()
    {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, costs);
        QFETCH(QString, label);
        QFETCH(QString, sum);
        Cart cart;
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
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        const QStringList one{"add|Баурсак|150|2"};
        QTest::newRow("quantity no number") << one << "add|Пирожное|75|два"
                                            << "'два' is not a valid floating point value";
        QTest::newRow("full stop under a comma locale") << one << "add|Пирожное|75|1.5"
                                                        << "'1.5' is not a valid floating point value";
        QTest::newRow("empty price") << one << "add|Без цены||2"
                                     << "'' is not a valid floating point value";
        QTest::newRow("price no number") << one << "add|Странный|сто|2"
                                         << "'сто' is not a valid floating point value";
        QTest::newRow("cost beyond the range")
            << one << "add|Ювелирный торт|6000000000000|2"
            << "Сумма «2» × «6000000000000» вне допустимого диапазона: по модулю она не может превышать "
               "9999999999999,99 тг.";
        QTest::newRow("total beyond the range")
            << QStringList{"add|Ювелирный торт|6000000000000|1"} << "add|Ювелирный торт|6000000000000|1"
            << "Сумма 12000000000000 тг. вне допустимого диапазона: по модулю она не может превышать "
               "9999999999999,99 тг.";
        QTest::newRow("price beyond the range at quantity 0")
            << one << "add|Алмаз|100000000000000|0"
            << "Сумма «100000000000000» вне допустимого диапазона: по модулю она не может превышать "
               "9999999999999,99 тг.";
        QTest::newRow("quantity of too many digits")
            << one << "add|Воздух|0|1e40"
            << "Число «1e40» слишком длинное: в нём может быть не больше 30 цифр.";
        QTest::newRow("remove below the rows") << one << "remove|-1"
                                               << "no such row";
        QTest::newRow("remove past the rows") << QStringList{"add|Баурсак|150|2", "total"} << "remove|2"
                                              << "no such row";
        QTest::newRow("remove from an empty cart") << QStringList{} << "remove|0"
                                                   << "no such row";
        QTest::newRow("removal that takes the total beyond the range")
            << QStringList{"add|Торт|6000000000000|-1", "add|Торт|6000000000000|1", "add|Торт|6000000000000|1"}
            << "remove|0"
            << "Сумма 12000000000000 тг. вне допустимого диапазона: по модулю она не может превышать "
               "9999999999999,99 тг.";
    }
    void refusals()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, op);
        QFETCH(QString, message);
        Cart cart;
        for (const QString &b : before)
            QCOMPARE(step(cart, b), QString());
        const QString was = stateOf(cart);
        QCOMPARE(step(cart, op), message);
        QCOMPARE(stateOf(cart), was);
    }

    // What the journal records: the product rows only, numbered from 1, with
    // exact prices and quantities.
    void receiptLines_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("exact");
        QTest::newRow("whole") << "2"
                               << "2";
        QTest::newRow("comma") << "1,5"
                               << "1.5";
        QTest::newRow("blanks and trailing zero") << " 1,50 "
                                                  << "1.5";
        QTest::newRow("exponent") << "2e3"
                                  << "2000";
        QTest::newRow("small") << "0,05"
                               << "0.05";
        QTest::newRow("negative") << "-0,5"
                                  << "-0.5";
        QTest::newRow("plus sign") << "+3"
                                   << "3";
    }
    void receiptLines()
    {
        QFETCH(QString, typed);
        QFETCH(QString, exact);
        Cart cart;
        QCOMPARE(step(cart, "add|Баурсак|150|1"), QString());
        QCOMPARE(step(cart, "total"), QString());
        QCOMPARE(step(cart, "add|Пирожное|75,25|" + typed), QString());
        const QList<ReceiptLine> lines = cart.receiptLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].line, 1);
        QCOMPARE(lines[0].name, QStringLiteral("Баурсак"));
        QCOMPARE(lines[0].maker, QStringLiteral("Изготовитель Баурсак"));
        QCOMPARE(lines[0].price.cents(), qint64(15000));
        QCOMPARE(lines[0].quantity, QStringLiteral("1"));
        QCOMPARE(lines[1].line, 2);
        QCOMPARE(lines[1].name, QStringLiteral("Пирожное"));
        QCOMPARE(lines[1].price.cents(), qint64(7525));
        QCOMPARE(lines[1].quantity, exact);
        QCOMPARE(lines[1].cost, Money::product(typed, QStringLiteral("75,25")));
        // The cell keeps what was typed.
        QCOMPARE(cart.row(2).quantity, typed);
    }

    // A row of quantity 0 sold nothing: the journal gets the others, numbered on.
    void receiptLinesLeaveOutNothingSold()
    {
        Cart cart;
        for (const QString &op :
             {u"add|Баурсак|150|2"_s, u"add|Вода|0,1|0"_s, u"add|Эклер|125|-0"_s, u"add|Пирожное|75|1"_s})
            QCOMPARE(step(cart, op), QString());
        const QList<ReceiptLine> lines = cart.receiptLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].name, u"Баурсак"_s);
        QCOMPARE(lines[1].name, u"Пирожное"_s);
        QCOMPARE(lines[1].line, 2);
        QCOMPARE(cart.rowCount(), 4); // the cart itself shows all four
    }
};

SDOBNICA_CORE_TEST_MAIN(TestCartModel)
#include "test_cartmodel.moc"
