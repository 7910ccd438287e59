/*
 * Two read-only table models that turn journal records into display text, one for a list of
 * receipts and one for the lines of a single receipt. Each keeps its own list, replaced whole by
 * its setter inside a model reset; a view then asks for counts, headings and cells, and data()
 * picks the record by row and the text by column. The line model borrows moneyText() from the
 * receipt model, so amounts read alike in both tables.
 */
#include "sales/JournalModel.h"

#include "sales/ReturnQuantities.h"

namespace {

const QString kTenge = QStringLiteral(" тг.");
const QString kPieces = QStringLiteral(" шт.");

} // namespace

QString ReceiptListModel::paymentText(Payment payment)
{
    // Two outcomes: a payment that is not Card is shown as cash.
    return payment == Payment::Card ? QStringLiteral("Картой") : QStringLiteral("Наличными");
}

QString ReceiptListModel::moneyText(Money amount)
{
    return amount.toText() + kTenge;
}

void ReceiptListModel::setReceipts(const QList<JournalReceipt> &receipts, const QHash<qint64, QString> &numbers)
{
    // The list and the numbers change together between begin and end, so a view never pairs new
    // receipts with old numbers. A reset drops selection and persistent indexes; to return to a
    // document, keep its Код and ask rowOf() afterwards.
    beginResetModel();
    m_receipts = receipts;
    m_numbers = numbers;
    endResetModel();
}

int ReceiptListModel::rowOf(qint64 code) const
{
    for (int r = 0; r < m_receipts.size(); ++r)
        if (m_receipts[r].code == code)
            return r;
    return -1;
}

int ReceiptListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_receipts.size());
}

int ReceiptListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ReceiptListModel::text(const JournalReceipt &receipt, int column) const
{
    switch (column) {
    case Number:
        return receipt.numberText();
    case Time:
        return receipt.time.toString(QStringLiteral("HH:mm:ss"));
    case Document: {
        if (!receipt.isReturn)
            return QStringLiteral("Продажа");
        // A return without a basis, or whose basis is not in m_numbers, gives an empty string here
        // and reads plainly "Возврат". With 17 -> "К1-000042" in the hash, a return with basis 17
        // reads "Возврат по К1-000042".
        const QString original = receipt.basis ? m_numbers.value(*receipt.basis) : QString();
        return original.isEmpty() ? QStringLiteral("Возврат") : QStringLiteral("Возврат по %1").arg(original);
    }
    case Cashier:
        return receipt.cashierName;
    case Total:
        return moneyText(receipt.total);
    case Paid:
        return paymentText(receipt.payment);
    default:
        return {};
    }
}

QVariant ReceiptListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes, which is what lets the row be used below
    // without a bounds test.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const JournalReceipt &receipt = m_receipts[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(receipt, index.column());
    case Qt::TextAlignmentRole:
        // The cast makes the variant hold a plain int instead of a flags type.
        return int(index.column() == Cashier ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    // Answered the same for every column, so a document can be identified from whichever of its
    // cells is selected.
    case CodeRole:
        return receipt.code;
    default:
        return {};
    }
}

QVariant ReceiptListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Number:
        return QStringLiteral("Номер");
    case Time:
        return QStringLiteral("Время");
    case Document:
        return QStringLiteral("Документ");
    case Cashier:
        return QStringLiteral("Кассир");
    case Total:
        return QStringLiteral("Сумма");
    case Paid:
        return QStringLiteral("Оплата");
    default:
        return {};
    }
}

void ReceiptLinesModel::setLines(const QList<ReceiptLine> &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

int ReceiptLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ReceiptLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceiptLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReceiptLine &line = m_lines[index.row()];
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == Name ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Name:
        return line.name;
    case Price:
        return ReceiptListModel::moneyText(line.price);
    case Quantity:
        // The outer QString forces a finished string, since with Qt's string builder enabled the +
        // yields a temporary type that QVariant does not take.
        return QString(ReturnQuantities::shown(line.quantity) + kPieces);
    case Cost:
        return ReceiptListModel::moneyText(line.cost);
    default:
        return {};
    }
}

QVariant ReceiptLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Наименование");
    case Price:
        return QStringLiteral("Цена");
    case Quantity:
        return QStringLiteral("Количество");
    case Cost:
        return QStringLiteral("Стоимость");
    default:
        return {};
    }
}
