#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTableView>
#include <QVariant>

#include "toolkit/DatasetModel.h"
#include "toolkit/GridCell.h"

class Dataset;

// One grid column: field name, title (empty: the field name), width in pixels,
// alignment of the cells and of the title, bold title.
//   DBGrid1->setColumns({{.field = "Цена", .width = 107, .alignment = Qt::AlignHCenter,
//                         .titleAlignment = Qt::AlignHCenter}});
struct DBGridColumn
{
    QString field;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    bool boldTitle = false;
};

// A data-bound grid over a Dataset: record indicator at the left ("▶" current,
// "*" pending insert), whole-row single selection kept in step with the
// dataset's cursor both ways, Tab/Shift+Tab to the next control, no in-place
// editing, Ctrl+Delete deletes the current record after "Delete record?",
// and a pending insert with no changes is cancelled when the focus leaves.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    // With no columns set every field is shown in table order.
    void setColumns(const QList<DBGridColumn> &columns);
    QList<DBGridColumn> columns() const { return m_columns; }

    void setDrawColumnCell(DrawColumnCell hook);
    const DrawColumnCell &drawColumnCell() const { return m_drawColumnCell; }

    // The record indicator shown on a row ("▶", "*" or empty).
    QString indicatorText(int row) const;

Q_SIGNALS:
    // A double-click anywhere in the grid, empty area and titles included.
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    void syncFromDataset();
    void moveDatasetTo(int row);
    void applyColumns();
    void applyColumnWidths();
    void deleteCurrent();
    void updateRowHeight();

    DatasetModel *m_model = nullptr;
    QPointer<Dataset> m_dataset;
    QList<DBGridColumn> m_columns;
    DrawColumnCell m_drawColumnCell;
    QList<QMetaObject::Connection> m_connections;
    bool m_syncing = false;
    bool m_applyingWidths = false;
};
