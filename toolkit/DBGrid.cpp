#include "toolkit/DBGrid.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "data/Dataset.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"

namespace {

constexpr int kIndicatorWidth = 12;
constexpr int kTextMargin = 2;

// Paints every data cell itself: surface set up, hook, fill, text. Reads the
// model directly so a cell costs one text and one value lookup.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(DBGrid *grid, DatasetModel *model) : QStyledItemDelegate(grid), m_grid(grid), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const QModelIndex current = m_grid->currentIndex();
        const bool selected = current.isValid() && current.row() == row;

        DrawSurface surface{option.palette.color(QPalette::Active, QPalette::Base), option.font,
                            option.palette.color(QPalette::Active, QPalette::Text)};
        if (const DrawColumnCell &hook = m_grid->drawColumnCell()) {
            const DrawCellInfo cell{
                option.rect,         column,  m_model->fieldName(column), m_model->cellValue(row, column),
                m_model->recNo(row), selected};
            hook(cell, surface);
        } else if (selected) {
            surface.background = option.palette.color(QPalette::Active, QPalette::Highlight);
            surface.textColor = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        }

        painter->fillRect(option.rect, surface.background);
        const QString text = m_model->cellText(row, column);
        if (text.isEmpty())
            return;
        painter->save();
        painter->setFont(surface.font);
        painter->setPen(surface.textColor);
        const QRect textRect = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        // A text wider than its cell is read from its start and cut with «…»
        // at the end; centred, it lost both ends.
        const QFontMetrics metrics(surface.font);
        if (metrics.horizontalAdvance(text) > textRect.width()) {
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              metrics.elidedText(text, Qt::ElideRight, textRect.width()));
        } else {
            painter->drawText(textRect, int(m_model->alignment(column) | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        }
        painter->restore();
    }

private:
    DBGrid *m_grid;
    DatasetModel *m_model;
};

// Narrow record indicator column; the style's header margins would elide the
// glyph, so the text is drawn centred over the plain section.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(true);
        setHighlightSections(false);
        setFixedWidth(kIndicatorWidth);
    }

    QSize sizeHint() const override { return {kIndicatorWidth, QHeaderView::defaultSectionSize()}; }

protected:
    // Rows are never resized here, so the whole section is a click target
    // (QHeaderView ignores presses on the resize grips of fixed sections).
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QHeaderView::mousePressEvent(event);
        const int section = logicalIndexAt(event->position().toPoint());
        if (section >= 0)
            Q_EMIT sectionPressed(section);
    }
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Vertical).toString() : QString();
        if (!text.isEmpty()) {
            painter->save();
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(rect, Qt::AlignCenter | Qt::TextDontClip, text);
            painter->restore();
        }
    }
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setVerticalHeader(new IndicatorHeader(this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this, m_model));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go to the window's next or previous control: walking
    // the columns kept the keyboard in the grid for good. The arrows walk it.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true); // pressed look; no action is bound
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setAttribute(Qt::WA_Hover);
    titles->viewport()->setAttribute(Qt::WA_Hover);
    titles->setMouseTracking(true);
    titles->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    m_model->setHeaderFont(titles->font());

    connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!m_applyingWidths && logical >= 0 && logical < m_columns.size())
            m_columns[logical].width = size;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        syncFromDataset();
    });
    updateRowHeight();
}

DBGrid::~DBGrid()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

void DBGrid::setDataset(Dataset *dataset)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    // The model connects first, so it has caught up when the grid follows.
    m_model->setDataset(dataset);
    if (dataset) {
        const DatasetLink *link = DatasetLink::of(dataset);
        m_connections << connect(link, &DatasetLink::currentChanged, this, &DBGrid::syncFromDataset)
                      << connect(link, &DatasetLink::stateChanged, this, &DBGrid::syncFromDataset);
    }
    syncFromDataset();
}

Dataset *DBGrid::dataset() const
{
    return m_dataset;
}

void DBGrid::setColumns(const QList<DBGridColumn> &columns)
{
    m_columns = columns;
    applyColumns();
}

void DBGrid::applyColumns()
{
    QList<DatasetModel::Column> modelColumns;
    for (const DBGridColumn &c : std::as_const(m_columns))
        modelColumns.append({c.field, c.title, c.alignment, c.titleAlignment, c.boldTitle});
    m_model->setColumns(modelColumns); // resets, which applies the widths
}

void DBGrid::applyColumnWidths()
{
    m_applyingWidths = true;
    for (int i = 0; i < m_columns.size() && i < m_model->columnCount(); ++i)
        setColumnWidth(i, m_columns.at(i).width);
    m_applyingWidths = false;
}

void DBGrid::setDrawColumnCell(DrawColumnCell hook)
{
    m_drawColumnCell = std::move(hook);
    viewport()->update();
}

QString DBGrid::indicatorText(int row) const
{
    return m_model->headerData(row, Qt::Vertical).toString();
}

void DBGrid::syncFromDataset()
{
    if (m_syncing)
        return;
    m_syncing = true;
    int row = -1;
    if (m_dataset && m_dataset->isActive())
        row = m_model->pendingRow() >= 0 ? m_model->pendingRow() : m_dataset->currentRow();
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
        const int column = qMax(0, currentIndex().column());
        const QModelIndex index = m_model->index(row, qMin(column, m_model->columnCount() - 1));
        if (currentIndex() != index || !selectionModel()->isRowSelected(row, {}))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else if (currentIndex().isValid()) {
        selectionModel()->clear();
    }
    m_syncing = false;
    viewport()->update();
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The current row is painted as selected; repaint both rows.
    if (previous.isValid() && previous.row() != current.row())
        viewport()->update(visualRect(previous).adjusted(-viewport()->width(), 0, viewport()->width(), 0));
    if (!m_syncing && current.isValid() && current.row() != previous.row())
        moveDatasetTo(current.row());
}

QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex &index, const QEvent *) const
{
    // The selection is always exactly the current row: a click on the empty
    // area or a Ctrl+click must not leave the grid without one.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void DBGrid::moveDatasetTo(int row)
{
    if (!m_dataset || !m_dataset->isActive())
        return;
    if (row == m_model->pendingRow())
        return;
    m_syncing = true;
    const Dataset::State state = m_dataset->state();
    bool ok = true;
    if (state == Dataset::State::Insert || state == Dataset::State::Edit) {
        // Leaving a pending record writes it, as moving a dataset's cursor
        // does; one nobody changed is simply dropped.
        ok = runCommand([this] {
            if (m_dataset->isModified())
                m_dataset->post();
            else
                m_dataset->cancel();
        });
    }
    if (ok && m_dataset && row >= 0 && row < m_dataset->recordCount() && m_dataset->currentRow() != row)
        runCommand([this, row] { m_dataset->setRecNo(row + 1); });
    m_syncing = false;
    syncFromDataset();
}

void DBGrid::deleteCurrent()
{
    if (!m_dataset || !m_dataset->isActive())
        return;
    const bool inserting = m_dataset->state() == Dataset::State::Insert;
    if (!inserting && m_dataset->isEmpty())
        return;
    if (Dialogs::confirmOkCancel(QStringLiteral("Delete record?")) != Dialogs::Button::Ok)
        return;
    runCommand([this, inserting] {
        // Deleting a record not yet written only drops it.
        if (inserting)
            m_dataset->cancel();
        else
            m_dataset->remove();
    });
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteCurrent();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Only a move to another control of the window counts as leaving the
    // grid; a dialog or another window taking the focus does not.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (m_dataset && m_dataset->state() == Dataset::State::Insert && !m_dataset->isModified())
        runCommand([this] { m_dataset->cancel(); });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT dblClick();
}

bool DBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport())) {
        Q_EMIT dblClick();
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_model->setHeaderFont(horizontalHeader()->font());
        updateRowHeight();
    }
}

void DBGrid::updateRowHeight()
{
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}
