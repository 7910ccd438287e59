/*
 * Relays a dataset's four change signals to the bound controls or, while the disable count is
 * above zero, just notes that they happened. The outermost enableControls() runs catchUp(), which
 * replays the notes as at most one reset, one state and one current signal, plus one rowChanged
 * per distinct row. ControlsDisabled pairs the two calls over a scope, so an early return or an
 * exception enables the controls again as well.
 */
#include "toolkit/DatasetLink.h"

namespace {
// Beyond this many changed rows one reset is cheaper than row by row.
constexpr int kMaxChangedRows = 64;
} // namespace

// Looking among the direct children gives all callers the same link and so one shared disable
// count.
DatasetLink *DatasetLink::of(Dataset *dataset)
{
    if (!dataset)
        return nullptr;
    if (auto *link = dataset->findChild<DatasetLink *>(QString(), Qt::FindDirectChildrenOnly))
        return link;
    return new DatasetLink(dataset);
}

DatasetLink::DatasetLink(Dataset *dataset) : QObject(dataset), m_dataset(dataset)
{
    connect(dataset, &Dataset::rowsReset, this, [this] {
        if (controlsDisabled())
            m_reset = true;
        else
            Q_EMIT rowsReset();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (!controlsDisabled())
            Q_EMIT rowChanged(row);
        else if (!m_reset && !m_changedRows.contains(row)) {
            // The 65th distinct row turns the list into a reset, after which no more rows are
            // noted.
            if (m_changedRows.size() < kMaxChangedRows)
                m_changedRows.append(row);
            else
                m_reset = true;
        }
    });
    connect(dataset, &Dataset::currentChanged, this, [this](int row) {
        if (controlsDisabled())
            m_currentChanged = true;
        else
            Q_EMIT currentChanged(row);
    });
    connect(dataset, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (controlsDisabled())
            m_stateChanged = true;
        else
            Q_EMIT stateChanged(state);
    });
}

void DatasetLink::disableControls()
{
    ++m_disabled;
}

void DatasetLink::enableControls()
{
    // An unmatched call stops at the zero test, so the count cannot go negative. After two
    // disables the first enable takes it from 2 to 1 and returns.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    catchUp();
}

void DatasetLink::catchUp()
{
    // The notes are copied and cleared before anything is emitted, so a slot that disables the
    // controls again starts with none.
    const bool reset = m_reset;
    const bool state = m_stateChanged || reset;
    const bool current = m_currentChanged || reset;
    const QList<int> rows = reset ? QList<int>() : m_changedRows;
    m_reset = m_stateChanged = m_currentChanged = false;
    m_changedRows.clear();
    if (!m_dataset)
        return;
    // The rows first: a grid that follows the state then meets rows that are
    // already current and is put on its record once.
    if (reset)
        Q_EMIT rowsReset();
    if (state)
        Q_EMIT stateChanged(m_dataset->state());
    for (int row : rows)
        Q_EMIT rowChanged(row);
    if (current)
        Q_EMIT currentChanged(m_dataset->currentRow());
}

ControlsDisabled::ControlsDisabled(Dataset *dataset) : m_link(DatasetLink::of(dataset))
{
    if (m_link)
        m_link->disableControls();
}

ControlsDisabled::~ControlsDisabled()
{
    // Null if the dataset was null, or was destroyed during the scope together with its link.
    if (m_link)
        m_link->enableControls();
}
