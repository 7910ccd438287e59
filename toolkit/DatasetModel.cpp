/*
 * Presents a dataset as a table, reading each cell from the dataset at the moment a view asks for
 * it. The model keeps its own row count, pending flag, edited row and indicator row, and changes
 * them along with the signals views rely on. DatasetLink drives it: a reset or a differing record
 * count rebuilds everything through resetFromDataset(), while a state change adds or removes the
 * pending last row and then moves the indicator. Columns are resolved to dataset field indexes at
 * each reset, so painting needs no lookup by name.
 */
#include "toolkit/DatasetModel.h"

#include "toolkit/DatasetLink.h"

const QString DatasetModel::kCurrentIndicator = QStringLiteral("\u25B6");
const QString DatasetModel::kInsertIndicator = QStringLiteral("*");

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void DatasetModel::setDataset(Dataset *dataset)
{
    // A needless reset would make attached views drop their selection.
    if (dataset == m_dataset)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        const DatasetLink *link = DatasetLink::of(dataset);
        // The destroyed signal is taken from the dataset itself; the reset it causes leaves the
        // model with no rows.
        m_connections << connect(link, &DatasetLink::rowsReset, this, &DatasetModel::resetFromDataset)
                      << connect(link, &DatasetLink::rowChanged, this, &DatasetModel::onRowChanged)
                      << connect(link, &DatasetLink::stateChanged, this, &DatasetModel::onStateChanged)
                      << connect(link, &DatasetLink::currentChanged, this, &DatasetModel::onCurrentChanged)
                      << connect(dataset, &QObject::destroyed, this, &DatasetModel::resetFromDataset);
    }
    resetFromDataset();
}

void DatasetModel::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    resetFromDataset();
}

void DatasetModel::setFields(const QStringList &fields)
{
    QList<Column> columns;
    for (const QString &f : fields)
        columns.append(Column{f});
    setColumns(columns);
}

void DatasetModel::setHeaderFont(const QFont &font)
{
    m_headerFont = font;
    // With no columns the last section would be -1, an invalid range.
    if (!m_shown.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_shown.size()) - 1);
}

QString DatasetModel::fieldName(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown.at(column).field : QString();
}

Qt::Alignment DatasetModel::alignment(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown.at(column).alignment : Qt::AlignLeft;
}

int DatasetModel::indicatorRow() const
{
    return m_indicatorRow;
}

int DatasetModel::datasetCount() const
{
    // A dataset that is being destroyed is no longer a Dataset; QPointer is
    // already null then.
    return m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
}

void DatasetModel::resolveFields()
{
    // Both lists are filled in step, so one column number indexes either of them.
    m_shown.clear();
    m_fieldIndex.clear();
    const bool active = m_dataset && m_dataset->isActive();
    // With nothing configured the field list comes from the dataset, so an inactive one shows no
    // columns.
    if (m_columns.isEmpty()) {
        if (active) {
            for (int i = 0; i < m_dataset->fieldCount(); ++i) {
                m_shown.append(Column{m_dataset->fieldName(i)});
                m_fieldIndex.append(i);
            }
        }
        return;
    }
    m_shown = m_columns;
    // Configured columns stay while the dataset is inactive, with index -1, so their titles remain
    // on show.
    for (const Column &c : std::as_const(m_columns))
        m_fieldIndex.append(active ? m_dataset->fieldIndex(c.field) : -1);
}

void DatasetModel::resetFromDataset()
{
    // Columns, count and flags change between the begin and end calls, so views see them change as
    // one.
    beginResetModel();
    resolveFields();
    m_rowCount = datasetCount();
    const Dataset::State state = m_dataset ? m_dataset->state() : Dataset::State::Inactive;
    m_pending = state == Dataset::State::Insert;
    m_editRow = state == Dataset::State::Edit ? m_dataset->currentRow() : -1;
    // With 5 records and an insert pending, the rows run from 0 to 5 and the indicator stands on
    // row 5, wherever the cursor is.
    m_indicatorRow = m_pending ? m_rowCount : (m_dataset && m_dataset->isActive() ? m_dataset->currentRow() : -1);
    endResetModel();
}

void DatasetModel::onRowChanged(int row)
{
    // A different count means that records came or went, which dataChanged for one row cannot
    // express.
    if (datasetCount() != m_rowCount) {
        resetFromDataset();
        return;
    }
    if (row >= 0 && row < m_rowCount && !m_shown.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
}

void DatasetModel::onStateChanged()
{
    if (!m_dataset || datasetCount() != m_rowCount) {
        resetFromDataset();
        return;
    }
    const Dataset::State state = m_dataset->state();
    const bool pending = state == Dataset::State::Insert;
    if (pending != m_pending) {
        if (pending) {
            // The pending row goes after the delivered ones, at index m_rowCount. The flag must
            // flip between the begin and end calls because rowCount() depends on it.
            beginInsertRows({}, m_rowCount, m_rowCount);
            m_pending = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, m_rowCount, m_rowCount);
            m_pending = false;
            endRemoveRows();
        }
    }
    // The old row is remembered so that it is repainted when the edit ends, even if the cursor has
    // moved on.
    const int oldEdit = m_editRow;
    m_editRow = state == Dataset::State::Edit ? m_dataset->currentRow() : -1;
    // An edit shows its pending values; its end shows the stored ones again.
    for (int row : {oldEdit, m_editRow}) {
        if (row >= 0 && row < m_rowCount && !m_shown.isEmpty())
            Q_EMIT dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
    }
    // Comes last because the indicator depends on m_pending and on the new rowCount().
    onCurrentChanged();
}

void DatasetModel::onCurrentChanged()
{
    const int old = m_indicatorRow;
    m_indicatorRow = m_pending ? m_rowCount : (m_dataset && m_dataset->isActive() ? m_dataset->currentRow() : -1);
    // A cursor past the rows announced to the views, such as 7 when there are 5, gets no
    // indicator.
    if (m_indicatorRow >= rowCount())
        m_indicatorRow = -1;
    if (old != m_indicatorRow)
        headerRowsChanged(old, m_indicatorRow);
}

void DatasetModel::headerRowsChanged(int a, int b)
{
    // Either row may be -1 or just removed: after a cancelled insert the old indicator row equals
    // the new row count and is skipped.
    const int rows = rowCount();
    for (int row : {a, b}) {
        if (row >= 0 && row < rows)
            Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    }
}

bool DatasetModel::locateCell(int row, int column, int *field, bool *pending) const
{
    if (!m_dataset || column < 0 || column >= m_fieldIndex.size())
        return false;
    *field = m_fieldIndex.at(column);
    *pending = row == m_editRow || (m_pending && row == m_rowCount);
    // A pending row skips the range test, since the insert row lies at m_rowCount, one past the
    // delivered rows. A column index of -1 always means no value.
    return *field >= 0 && (*pending || (row >= 0 && row < m_rowCount));
}

QString DatasetModel::cellText(int row, int column) const
{
    int field = -1;
    bool pending = false;
    if (!locateCell(row, column, &field, &pending))
        return {};
    try {
        return pending ? m_dataset->fieldText(field) : m_dataset->text(row, field);
    } catch (...) {
        // Painting never throws; an unreadable cell shows empty.
    }
    return {};
}

QVariant DatasetModel::cellValue(int row, int column) const
{
    int field = -1;
    bool pending = false;
    if (!locateCell(row, column, &field, &pending))
        return {};
    try {
        return pending ? m_dataset->fieldValue(field) : m_dataset->value(row, field);
    } catch (...) {
        // As for the text.
    }
    return {};
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rowCount + (m_pending ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case ValueRole:
        return cellValue(index.row(), index.column());
    case RecNoRole:
        return recNo(index.row());
    case Qt::TextAlignmentRole:
        // Vertical centring is added here, so a column need give just its horizontal alignment.
        return QVariant::fromValue(Qt::Alignment(alignment(index.column()) | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole || section < 0 || section >= rowCount())
            return {};
        // Tested before the indicator, because during an insert m_indicatorRow is this same row
        // and would get the current mark.
        if (m_pending && section == m_rowCount)
            return kInsertIndicator;
        if (section == m_indicatorRow)
            return kCurrentIndicator;
        return QString();
    }
    if (section < 0 || section >= m_shown.size())
        return {};
    const Column &c = m_shown.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.title.isEmpty() ? c.field : c.title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(c.titleAlignment | Qt::AlignVCenter));
    case Qt::FontRole:
        if (c.boldTitle) {
            QFont f = m_headerFont;
            f.setBold(true);
            return f;
        }
        // An empty variant leaves the view's own font in force, so m_headerFont takes effect for
        // bold titles alone.
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    // Selectable, never editable in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
