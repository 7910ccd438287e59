#pragma once

#include "data/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ReceiptLine;

// One row of the cart: a product as it was added, or a total row appended by
// the completion of a purchase.
struct CartRow
{
    enum class Kind { Product, Total };
    Kind kind = Kind::Product;
    QString name;          // Наименование; "Итог: " on a total row
    QString maker;         // Изготовитель
    QString price;         // the price text as the assortment gives it
    QString quantity;      // the quantity exactly as typed, blanks included
    QString exactQuantity; // its exact value with a full stop: "1.5"
    Money priceAmount;     // the price, exact to the hundredth
    Money cost;            // product: quantity x price; total: the total shown

    bool isTotal() const { return kind == Kind::Total; }
    // The cells as the cart list shows them: caption, price, quantity, cost.
    QStringList cells() const;
};

// The bookkeeping of one customer's purchase at the counter, with no window
// behind it: the rows, the cost list (one line per product row, in row order;
// total rows take none), the total of the last recount and its text. Every
// command checks what it needs before it changes anything, so a refused one
// leaves the cart exactly as it was.
class Cart
{
public:
    static inline const QString kPriceSuffix = QStringLiteral(" тг.");
    static inline const QString kQuantitySuffix = QStringLiteral(" шт.");
    static inline const QString kTotalCaption = QStringLiteral("Итог: ");
    static inline const QString kTotalDashes = QStringLiteral("----------");
    static inline const QString kEmptyTotal = QStringLiteral("Итог: 0 тг.");

    // Appends a product row with its cost line and recounts. A quantity of
    // blanks only adds nothing and returns -1. A quantity TypedText refuses, a
    // price that is no number (an empty price too), or a cost or total beyond
    // the range throws AppError in words. Returns the new row's index.
    int addProduct(const QString &name, const QString &maker, const QString &price, const QString &quantity);

    // Appends the total row ("Итог: ", dashes, the total text) and returns its
    // index. The total is the last successful recount's.
    int appendTotal();

    // Removes a row, with its cost line if it is a product row, and recounts.
    // False for an index that names no row; a removal that would take the
    // total beyond the range throws AppError; either way nothing changes.
    bool removeRow(int row);

    // "Новая покупка": no rows, no cost lines, the text "0"; the total of the
    // last recount is kept.
    void clear();

    // Adds up the cost lines again.
    Money recount();

    int rowCount() const { return int(m_rows.size()); }
    const CartRow &row(int index) const { return m_rows.at(index); }
    const QList<CartRow> &rows() const { return m_rows; }

    QStringList costLines() const;
    // The total of the last recount (not reset by clear()).
    Money sum() const { return m_sum; }
    // Its text ("0" after clear()), which the total row shows.
    QString summa() const { return m_summa; }
    // "Итог: 300 тг."; kEmptyTotal when the cart is new, cleared, or adds up to 0.
    QString totalText() const { return m_totalText; }
    // Nothing to sell: what the completion refuses.
    bool isEmpty() const { return m_totalText == kEmptyTotal; }

    // The product rows as the journal records them, numbered from 1; a row of
    // quantity 0, which sells nothing, is left out.
    QList<ReceiptLine> receiptLines() const;

private:
    void showTotal(Money total);

    QList<CartRow> m_rows;
    Money m_sum;
    QString m_summa = QStringLiteral("0");
    QString m_totalText = kEmptyTotal;
};
