#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "data/Dataset.h"

// What the data-bound controls (grid, its record indicator, picture box)
// follow instead of the dataset itself. A walk over the records disables the
// controls so that they do not follow every step (a grid scrolls and repaints,
// a picture box decodes its photo); enabling them again brings them up to date
// once, on the record where the walk ended.
class DatasetLink : public QObject
{
    Q_OBJECT
public:
    // The dataset's link, made on first use and owned by the dataset.
    static DatasetLink *of(Dataset *dataset);

    Dataset *dataset() const { return m_dataset; }

    // Nests; the controls catch up when the outermost disable is undone.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

Q_SIGNALS:
    // As the dataset's own signals, held back while the controls are disabled.
    void rowsReset();
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(Dataset::State state);

private:
    explicit DatasetLink(Dataset *dataset);
    void catchUp();

    QPointer<Dataset> m_dataset;
    int m_disabled = 0;
    // What happened while disabled.
    bool m_reset = false;
    bool m_stateChanged = false;
    bool m_currentChanged = false;
    QList<int> m_changedRows;
};

// Disables a dataset's controls for the scope of a walk:
//   const ControlsDisabled still(staff);
class ControlsDisabled
{
public:
    explicit ControlsDisabled(Dataset *dataset);
    ~ControlsDisabled();
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    QPointer<DatasetLink> m_link;
};
