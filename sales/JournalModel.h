#pragma once

#include "sales/Journal.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

// The documents of one day of one counter, as the «Чеки» window lists them.
class ReceiptListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Time, Document, Cashier, Total, Paid, ColumnCount };
    static constexpr int CodeRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // numbers: the receipt number of each sale a return refers to, by its Код.
    void setReceipts(const QList<JournalReceipt> &receipts, const QHash<qint64, QString> &numbers = {});
    const QList<JournalReceipt> &receipts() const { return m_receipts; }
    // The row of the document with that Код, -1 when it is not listed.
    int rowOf(qint64 code) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString paymentText(Payment payment);
    static QString moneyText(Money amount);

private:
    QString text(const JournalReceipt &receipt, int column) const;

    QList<JournalReceipt> m_receipts;
    QHash<qint64, QString> m_numbers;
};

// The lines of one document, in the cart's columns.
class ReceiptLinesModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Name, Price, Quantity, Cost, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setLines(const QList<ReceiptLine> &lines);
    const QList<ReceiptLine> &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ReceiptLine> m_lines;
};
