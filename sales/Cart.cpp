#include "sales/Cart.h"

#include "data/AppError.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/TypedText.h"
#include "sales/Journal.h"

#include <limits>

namespace {

// The costs of the product rows (and one more), added exactly: only the total
// has to be within the range, not every partial sum on the way.
Money totalOf(const QList<CartRow> &rows, int skip, Money extra)
{
    qint64 cents = extra.cents();
    for (int r = 0; r < rows.size(); ++r) {
        if (r == skip || rows[r].isTotal())
            continue;
        const qint64 add = rows[r].cost.cents();
        // Each cost is far inside 64 bits; only a very long cart could overflow.
        if ((add > 0 && cents > std::numeric_limits<qint64>::max() - add) ||
            (add < 0 && cents < std::numeric_limits<qint64>::min() - add))
            throw AppError(QStringLiteral("Сумма покупки вне допустимого диапазона: по модулю она не может превышать "
                                          "%1 тг.")
                               .arg(Money::maxText()));
        cents += add;
    }
    return Money::fromCents(cents);
}

} // namespace

QStringList CartRow::cells() const
{
    if (isTotal())
        return {name, Cart::kTotalDashes, Cart::kTotalDashes, cost.toText() + Cart::kPriceSuffix};
    return {name, price + Cart::kPriceSuffix, quantity + Cart::kQuantitySuffix, cost.toText() + Cart::kPriceSuffix};
}

int Cart::addProduct(const QString &name, const QString &maker, const QString &price, const QString &quantity)
{
    if (TypedText::trimBlanks(quantity).isEmpty())
        return -1;
    const QString refused = TypedText::quantityRefusal(quantity);
    if (!refused.isEmpty())
        throw AppError(refused);
    Money priceAmount;
    try {
        priceAmount = Money::parse(price);
    } catch (const AppError &) {
        // A number beyond the range is said as the range error it is.
        double number = 0;
        if (NumberText::tryParseFloat(price, &number))
            throw;
        throw AppError(QStringLiteral("Цена товара %1 (%2) — не число, поэтому его нельзя добавить в покупку. Цену "
                                      "задаёт администратор в разделе «Продукция».")
                           .arg(Quote::guillemets(name), Quote::guillemets(price)));
    }
    // Everything is worked out before the row is appended: a refusal leaves
    // the rows and the cost lines exactly as they were.
    const Money cost = Money::product(quantity, price);
    const QString exact = Money::plainDecimal(quantity);
    const Money total = totalOf(m_rows, -1, cost);

    CartRow row;
    row.name = name;
    row.maker = maker;
    row.price = price;
    row.quantity = quantity;
    row.exactQuantity = exact;
    row.priceAmount = priceAmount;
    row.cost = cost;
    m_rows.append(row);
    showTotal(total);
    return rowCount() - 1;
}

int Cart::appendTotal()
{
    CartRow row;
    row.kind = CartRow::Kind::Total;
    row.name = kTotalCaption;
    // The text of the last successful recount, as the total label shows it.
    row.cost = Money::parse(m_summa);
    m_rows.append(row);
    return rowCount() - 1;
}

bool Cart::removeRow(int index)
{
    if (index < 0 || index >= rowCount())
        return false;
    const Money total = totalOf(m_rows, index, Money());
    m_rows.removeAt(index);
    showTotal(total);
    return true;
}

void Cart::clear()
{
    m_rows.clear();
    m_summa = QStringLiteral("0");
    m_totalText = kEmptyTotal;
}

Money Cart::recount()
{
    const Money total = totalOf(m_rows, -1, Money());
    showTotal(total);
    return total;
}

QStringList Cart::costLines() const
{
    QStringList lines;
    for (const CartRow &r : m_rows)
        if (!r.isTotal())
            lines.append(r.cost.toText());
    return lines;
}

QList<ReceiptLine> Cart::receiptLines() const
{
    QList<ReceiptLine> lines;
    for (const CartRow &r : m_rows) {
        // A row of quantity 0 sells nothing and costs nothing.
        if (r.isTotal() || r.exactQuantity == u"0")
            continue;
        ReceiptLine line;
        line.line = int(lines.size()) + 1;
        line.name = r.name;
        line.maker = r.maker;
        line.price = r.priceAmount;
        line.quantity = r.exactQuantity;
        line.cost = r.cost;
        lines.append(line);
    }
    return lines;
}

void Cart::showTotal(Money total)
{
    m_sum = total;
    m_summa = total.toText();
    m_totalText = kTotalCaption + m_summa + kPriceSuffix;
}
