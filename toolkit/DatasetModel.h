#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "data/Dataset.h"

// A table model that mirrors a Dataset: one row per delivered record plus, while
// the dataset is inserting, one extra last row for the pending record. Cells are
// read from the dataset when asked, nothing is cached per row, so 100,000
// records cost no more than the rows on screen.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1, // the stored value (null QVariant for no value)
        RecNoRole,                    // 1-based record number, -1 for the pending insert
    };

    struct Column
    {
        QString field;
        QString title; // empty: the field name
        Qt::Alignment alignment = Qt::AlignLeft;
        Qt::Alignment titleAlignment = Qt::AlignLeft;
        bool boldTitle = false;
    };

    explicit DatasetModel(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // Visible columns, left to right. With none, every field in table order.
    void setColumns(const QList<Column> &columns);
    void setFields(const QStringList &fields);
    QList<Column> columns() const { return m_columns; }
    // Font of the titles; bold titles are this font made bold.
    void setHeaderFont(const QFont &font);

    // Of the shown columns.
    QString fieldName(int column) const;
    Qt::Alignment alignment(int column) const;

    // Row of the pending insert, -1 when not inserting.
    int pendingRow() const { return m_pending ? m_rowCount : -1; }
    // Row the record indicator points at: the pending row or the cursor.
    int indicatorRow() const;

    // Fast accessors for painting (no QVariant round trip for the text).
    QString cellText(int row, int column) const;
    QVariant cellValue(int row, int column) const;
    int recNo(int row) const { return row < m_rowCount ? row + 1 : -1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static const QString kCurrentIndicator; // "▶"
    static const QString kInsertIndicator;  // "*"

private:
    void resetFromDataset();
    void onRowChanged(int row);
    void onStateChanged();
    void onCurrentChanged();
    void resolveFields();
    int datasetCount() const;
    void headerRowsChanged(int a, int b);
    // Where a cell's value is read: the dataset column, and whether from the
    // pending record rather than a delivered one. False for no value at all.
    bool locateCell(int row, int column, int *field, bool *pending) const;

    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;   // as configured
    QList<Column> m_shown;     // configured, or every field
    QVector<int> m_fieldIndex; // dataset column of each shown column, -1 if absent
    QFont m_headerFont;
    int m_rowCount = 0;
    bool m_pending = false;
    int m_editRow = -1; // row whose pending edit is shown, -1 if none
    int m_indicatorRow = -1;
    QList<QMetaObject::Connection> m_connections;
};
