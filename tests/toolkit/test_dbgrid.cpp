/*
 * Drives a database grid and its item model against a real staff dataset, in both directions:
 * moving, editing or filtering the dataset must show in the grid, and keys, clicks and focus
 * changes in the grid must reach the dataset. Each test starts from its own working directory with
 * fresh databases and an open dataset, with a script installed that answers dialogs and records
 * them. Tests needing real mouse or focus handling put the grid into a shown window, while the
 * rest use a bare grid or model. Grid rows count from 0 and record numbers from 1, so row 2 is
 * record 3; a record not yet posted reports -1.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "DialogScript.h"
#include "GuiTestSupport.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DatasetModel.h"

namespace {

// Five columns in this order; tests refer to them by index, and the drawing test multiplies by 5,
// so adding or moving one means changing those too. The widths add up to 468 pixels, which fits
// the 560 pixel window of GridWindow without sideways scrolling.
QList<DBGridColumn> staffColumns()
{
    const Qt::Alignment c = Qt::AlignHCenter;
    return {{.field = Schema::kSurname, .width = 94, .alignment = c, .titleAlignment = c, .boldTitle = true},
            {.field = Schema::kFirstName, .width = 105, .alignment = c, .titleAlignment = c, .boldTitle = true},
            {.field = Schema::kBirthDate, .width = 120, .alignment = c, .titleAlignment = c, .boldTitle = true},
            {.field = Schema::kSex, .width = 54, .alignment = c, .titleAlignment = c, .boldTitle = true},
            {.field = Schema::kSalary, .width = 95, .alignment = c, .titleAlignment = c, .boldTitle = true}};
}

// Counts through a second, newly opened dataset, so the answer comes from what was stored and not
// from the rows the tested dataset holds in memory.
int countInFile()
{
    Dataset fresh(Schema::kStaffConnection, Schema::kStaffQuery);
    fresh.open();
    return fresh.recordCount();
}

// Lists the surnames in row order, so a position in the result is also a grid row: value(2)
// belongs to record 3.
QStringList surnames(const Dataset &ds)
{
    QStringList out;
    const int column = ds.fieldIndex(Schema::kSurname);
    for (int row = 0; row < ds.recordCount(); ++row)
        out << ds.text(row, column);
    return out;
}

// The point is in viewport coordinates, so mouse events must go to grid.viewport() and not to the
// grid itself. The cell has to be scrolled into view for a click there to land on it.
QPoint cellCentre(const DBGrid &grid, int row, int column = 0)
{
    return grid.visualRect(grid.model()->index(row, column)).center();
}

} // namespace

// A grid in a window with a second control to take the focus.
struct GridWindow
{
    // The window is held by value, while the grid and line edit are plain pointers: adding them to
    // the window's layout makes them its children, and it deletes them. The dataset is only
    // borrowed and must outlive the struct.
    QWidget window;
    DBGrid *grid = new DBGrid;
    QLineEdit *other = new QLineEdit;

    explicit GridWindow(Dataset *ds)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->setColumns(staffColumns());
        grid->setDataset(ds);
        window.resize(560, 400);
    }
    // Returns false when the window is not exposed or the grid did not get the focus, which
    // depends on the desktop the test runs on. Callers then skip instead of failing.
    bool showActive()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // Keyboard focus belongs to the active window, so the window is activated first; otherwise
        // setFocus would only note the grid as the one to get focus later.
        QApplication::setActiveWindow(&window);
        grid->setFocus(Qt::OtherFocusReason);
        return grid->hasFocus();
    }
};

class TestDBGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void modelFollowsDataset();
    void modelShowsCellsAndTitles();
    void columnsAndWidths();
    void gridMovesDataset();
    void datasetMovesGrid();
    void recordIndicator();
    void tabLeavesTheGrid();
    void ctrlDelete_data();
    void ctrlDelete();
    void ctrlDeleteFailureIsShown();
    void ctrlDeleteOnEmptyAsksNothing();
    void focusLossCancelsUntouchedInsert();
    void leavingPendingRecord();
    void doubleClickAnywhere();
    void drawHookGetsFreshSurfaces();
    void aLongTextIsReadFromItsStart();

private:
    // Declared in order of creation. The installer holds a raw pointer to the script, and the
    // dataset works on files created through the directory, so each must go before what it depends
    // on.
    std::unique_ptr<TestSupport::WorkDir> m_dir;
    std::unique_ptr<Dataset> m_staff;
    std::unique_ptr<RecordingScript> m_script;
    std::unique_ptr<DialogScriptInstaller> m_installed;
};

// Runs before each test function and again for each data row, so records deleted or added by one
// case are not seen by the next.
void TestDBGrid::init()
{
    QTest::failOnWarning(TestSupport::anyWarning());
    m_dir = std::make_unique<TestSupport::WorkDir>();
    m_dir->createDatabases(true);
    m_staff = std::make_unique<Dataset>(Schema::kStaffConnection, Schema::kStaffQuery);
    m_staff->open();
    // Tests address records 1 to 3 directly, so fewer demo records would make them fail in
    // confusing places; this stops them at the cause.
    QVERIFY2(m_staff->recordCount() >= 3, "the demo staff has at least three employees");
    m_script = std::make_unique<RecordingScript>();
    m_installed = std::make_unique<DialogScriptInstaller>(m_script.get());
}

void TestDBGrid::cleanup()
{
    // Reverse order of init(): the installer goes before the script it points to, and the dataset
    // before the directory with its databases.
    m_installed.reset();
    m_script.reset();
    m_staff.reset();
    m_dir.reset();
}

void TestDBGrid::modelFollowsDataset()
{
    DatasetModel model;
    // Checks the model's signals and indexes whenever it changes and reports breaches as test
    // failures. Inserting or removing rows without the matching begin and end signals fails here
    // even if the row counts below come out right.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFields({Schema::kSurname, Schema::kSalary});
    model.setDataset(m_staff.get());
    const int n = m_staff->recordCount();
    QCOMPARE(model.rowCount(), n);
    QCOMPARE(model.columnCount(), 2);

    // The pending record appears as an extra row after the n stored ones. With 5 records it would
    // be row 5, the row count 6, and its record number -1 because it has no place in the dataset
    // yet.
    m_staff->insert();
    QCOMPARE(model.rowCount(), n + 1);
    QCOMPARE(model.pendingRow(), n);
    QCOMPARE(model.index(n, 0).data(DatasetModel::RecNoRole).toInt(), -1);
    m_staff->setFieldText(Schema::kSurname, QStringLiteral("Новикова"));
    m_staff->setFieldText(Schema::kSalary, QStringLiteral("12,5"));
    QCOMPARE(model.index(n, 0).data().toString(), QStringLiteral("Новикова"));
    m_staff->cancel();
    QCOMPARE(model.rowCount(), n);
    QCOMPARE(model.pendingRow(), -1);

    // The same insert, now posted: the extra row turns into a stored one, so the count stays at n
    // + 1 and later steps build on that.
    m_staff->insert();
    m_staff->setFieldText(Schema::kSurname, QStringLiteral("Новикова"));
    m_staff->post();
    QCOMPARE(model.rowCount(), n + 1);
    QVERIFY(surnames(*m_staff).contains(QStringLiteral("Новикова")));

    // An edit shows its pending value on the current row until it ends.
    m_staff->setRecNo(1);
    const QString before = model.index(0, 0).data().toString();
    m_staff->edit();
    m_staff->setFieldText(Schema::kSurname, QStringLiteral("Правка"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Правка"));
    m_staff->cancel();
    QCOMPARE(model.index(0, 0).data().toString(), before);

    // One record was added above and one is removed here, so the count is back at n, the value the
    // later checks compare with.
    m_staff->setRecNo(1);
    m_staff->remove();
    QCOMPARE(model.rowCount(), n);

    // Setting the filter text and switching filtering on are separate steps; the expected single
    // row is the record posted above, which the filter finds by its surname.
    m_staff->setFilter(Schema::kSurname + QStringLiteral(" = ") + Dataset::quoteLiteral(QStringLiteral("Новикова")));
    m_staff->setFiltered(true);
    QCOMPARE(model.rowCount(), 1);
    m_staff->setFiltered(false);
    QCOMPARE(model.rowCount(), n);

    // After a reload the model must still match, and a closed dataset counts as zero rows until it
    // is opened again, with the same model attached throughout.
    m_staff->reload();
    QCOMPARE(model.rowCount(), n);
    m_staff->close();
    QCOMPARE(model.rowCount(), 0);
    m_staff->open();
    QCOMPARE(model.rowCount(), n);
}

void TestDBGrid::modelShowsCellsAndTitles()
{
    DatasetModel model;
    // Three cases in one set: a column with everything given, one naming a field the dataset
    // lacks, and one with only a field name. The second must stay as a blank column, so that the
    // columns after it keep their index.
    model.setColumns({{Schema::kSalary, QStringLiteral("Оклад"), Qt::AlignRight, Qt::AlignHCenter, true},
                      {QStringLiteral("НетТакого")},
                      {Schema::kSurname}});
    QFont titleFont(QStringLiteral("Tahoma"));
    model.setHeaderFont(titleFont);
    model.setDataset(m_staff.get());

    const int salary = m_staff->fieldIndex(Schema::kSalary);
    const int surname = m_staff->fieldIndex(Schema::kSurname);
    for (int row = 0; row < m_staff->recordCount(); ++row) {
        QCOMPARE(model.index(row, 0).data().toString(), m_staff->text(row, salary));
        QCOMPARE(model.index(row, 0).data(DatasetModel::ValueRole), m_staff->value(row, salary));
        QCOMPARE(model.index(row, 1).data().toString(), QString());
        QCOMPARE(model.index(row, 2).data().toString(), m_staff->text(row, surname));
        QCOMPARE(model.index(row, 2).data(DatasetModel::RecNoRole).toInt(), row + 1);
        QVERIFY(!(model.flags(model.index(row, 0)) & Qt::ItemIsEditable));
    }
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Оклад"));
    // Without a title of its own a column shows its field name, and without a bold title it gives
    // no font, leaving the header to use its default.
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), Schema::kSurname);
    QVERIFY(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::FontRole).isValid());
    // Only the horizontal part is compared, since the model may combine it with a vertical
    // alignment. The title is centred while the cells of the same column are right-aligned, so the
    // two must be kept apart.
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight);

    // No columns configured: every field in table order.
    DatasetModel all;
    all.setDataset(m_staff.get());
    QCOMPARE(all.columnCount(), m_staff->fieldCount());
    QCOMPARE(all.fieldName(1), m_staff->fieldName(1));
}

void TestDBGrid::columnsAndWidths()
{
    DBGrid grid;
    grid.setColumns(staffColumns());
    grid.setDataset(m_staff.get());
    const QList<DBGridColumn> columns = staffColumns();
    QCOMPARE(grid.model()->columnCount(), columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        QCOMPARE(grid.columnWidth(i), columns[i].width);
        QCOMPARE(grid.model()->headerData(i, Qt::Horizontal).toString(), columns[i].field);
    }
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(grid.showGrid());
    QVERIFY(grid.horizontalHeader()->sectionsClickable());
    QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // The vertical header serves as the narrow record indicator strip, so it must not take the
    // width of ordinary row numbers.
    QVERIFY(grid.verticalHeader()->width() <= 16);

    // Bold titles follow the grid's font, set after the columns as a form does.
    QFont font(QStringLiteral("Tahoma"));
    // The size is set only after the columns exist, so the title font has to be derived again from
    // the new grid font: bold kept, 13 pixels taken over.
    font.setPixelSize(13);
    grid.setFont(font);
    const QFont title = grid.model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>();
    QVERIFY(title.bold());
    QCOMPARE(title.pixelSize(), 13);

    // A width the user set survives a reload.
    grid.horizontalHeader()->resizeSection(1, 150);
    // Column 1 was configured as 105 and dragged to 150. The reload must not put the configured
    // width back, and column 0, which was not touched, still has its 94.
    m_staff->reload();
    QCOMPARE(grid.columnWidth(1), 150);
    QCOMPARE(grid.columnWidth(0), columns[0].width);
}

void TestDBGrid::gridMovesDataset()
{
    GridWindow w(m_staff.get());
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QCOMPARE(m_staff->recNo(), 1);
    QCOMPARE(w.grid->currentIndex().row(), 0);

    // Row 2 is the third record. Clicking in column 1 also shows that any cell selects the whole
    // row, not just the cell under the mouse.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cellCentre(*w.grid, 2, 1));
    QCOMPARE(m_staff->recNo(), 3);
    QVERIFY(w.grid->selectionModel()->isRowSelected(2, {}));

    QTest::keyClick(w.grid, Qt::Key_Up);
    QCOMPARE(m_staff->recNo(), 2);
    QTest::keyClick(w.grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_staff->recNo(), 1);

    // The record indicator column moves the record too, up to its edges.
    QWidget *indicator = w.grid->verticalHeader()->viewport();
    // The indicator has a viewport of its own, but its sections line up with the grid's rows, so
    // the height is taken from the grid's row positions.
    QTest::mouseClick(indicator, Qt::LeftButton, {},
                      QPoint(4, w.grid->rowViewportPosition(1) + w.grid->rowHeight(1) / 2));
    QCOMPARE(m_staff->recNo(), 2);
    // One pixel below the top edge of row 2. Near a section border a header view normally offers
    // resizing, and such a press must still choose the record.
    QTest::mouseClick(indicator, Qt::LeftButton, {}, QPoint(4, w.grid->rowViewportPosition(2) + 1));
    QCOMPARE(m_staff->recNo(), 3);
}

void TestDBGrid::datasetMovesGrid()
{
    GridWindow w(m_staff.get());
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    m_staff->setRecNo(3);
    QCOMPARE(w.grid->currentIndex().row(), 2);
    QVERIFY(w.grid->selectionModel()->isRowSelected(2, {}));
    // The old row must be deselected when the dataset moves; a selection that merely grew would
    // still pass the check before this one.
    QCOMPARE(w.grid->selectionModel()->selectedRows().size(), 1);
    m_staff->first();
    QCOMPARE(w.grid->currentIndex().row(), 0);
    m_staff->next();
    QCOMPARE(w.grid->currentIndex().row(), 1);

    // Many more rows than fit: the grid scrolls to the record.
    for (int i = 0; i < 60; ++i) {
        // With 60 more records than at the start, the rows no longer fit in a window 400 pixels
        // high, so the last one can only be visible after scrolling.
        m_staff->insert();
        m_staff->setFieldText(Schema::kSurname, QStringLiteral("Сотрудник%1").arg(i));
        m_staff->post();
    }
    m_staff->last();
    const int last = m_staff->recordCount() - 1;
    QCOMPARE(w.grid->currentIndex().row(), last);
    // Partly visible is enough here, hence intersects and not contains.
    QVERIFY(w.grid->viewport()->rect().intersects(w.grid->visualRect(w.grid->model()->index(last, 0))));

    // A reload puts the dataset on its first record, and the grid has to come back from the bottom
    // with it.
    m_staff->reload();
    QCOMPARE(w.grid->currentIndex().row(), 0);
}

void TestDBGrid::recordIndicator()
{
    DBGrid grid;
    grid.setColumns(staffColumns());
    grid.setDataset(m_staff.get());
    m_staff->setRecNo(2);
    QCOMPARE(grid.indicatorText(0), QString());
    QCOMPARE(grid.indicatorText(1), QStringLiteral("▶"));
    QCOMPARE(grid.indicatorText(2), QString());

    const int n = m_staff->recordCount();
    // The mark belongs to the current row only: it leaves row 1, and the pending row n shows an
    // asterisk in place of the arrow.
    m_staff->insert();
    QCOMPARE(grid.model()->rowCount(), n + 1);
    QCOMPARE(grid.indicatorText(n), QStringLiteral("*"));
    QCOMPARE(grid.indicatorText(1), QString());
    QCOMPARE(grid.currentIndex().row(), n);
    m_staff->cancel();
    QCOMPARE(grid.model()->rowCount(), n);
    // The row is asked from the dataset, so the check does not depend on which record becomes
    // current after cancelling.
    QCOMPARE(grid.indicatorText(m_staff->currentRow()), QStringLiteral("▶"));
}

// Tab leaves the grid for the next control and Shift+Tab comes back, however
// many columns and records there are: the keyboard is never kept in a grid.
// The record and the cell stay where they were; the arrows walk the cells.
void TestDBGrid::tabLeavesTheGrid()
{
    GridWindow w(m_staff.get());
    if (!w.showActive())
        QSKIP("the window could not take the focus here");
    m_staff->setRecNo(2);
    QCOMPARE(w.grid->currentIndex().column(), 0);
    QTest::keyClick(w.grid, Qt::Key_Tab);
    QVERIFY(w.other->hasFocus());
    QCOMPARE(m_staff->recNo(), 2);
    // Qt delivers Shift+Tab as the Backtab key with the Shift modifier, so both are given.
    QTest::keyClick(w.other, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.grid->hasFocus());
    QCOMPARE(m_staff->recNo(), 2);
    QCOMPARE(w.grid->currentIndex().column(), 0);
    // The line edit is the only other control, so going backwards from the grid wraps round to it
    // as well.
    QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(w.other->hasFocus());

    w.grid->setFocus(Qt::OtherFocusReason);
    // Right moves the cell within the record and Down moves the record, from 2 to 3; neither may
    // hand the focus on as Tab does.
    QTest::keyClick(w.grid, Qt::Key_Right);
    QCOMPARE(w.grid->currentIndex().column(), 1);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(m_staff->recNo(), 3);
    QVERIFY(w.grid->hasFocus());
}

// Only Ok deletes; closing the box counts the same as Cancel. The button travels as an int and is
// cast back in the test.
void TestDBGrid::ctrlDelete_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("ok") << int(Dialogs::Button::Ok) << true;
    QTest::newRow("cancel") << int(Dialogs::Button::Cancel) << false;
    QTest::newRow("closed") << int(Dialogs::Button::Closed) << false;
}

void TestDBGrid::ctrlDelete()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    DBGrid grid;
    grid.setColumns(staffColumns());
    grid.setDataset(m_staff.get());
    const int n = m_staff->recordCount();
    m_staff->setRecNo(2);
    const QString victim = m_staff->fieldText(Schema::kSurname);
    // The surname of the record after the victim, at row 2. Once record 2 is gone it must have
    // moved up to row 1, which proves the right record was deleted.
    const QString second = surnames(*m_staff).value(2);

    // The answer is queued before the key press, because the question is asked and answered while
    // keyClick is still running.
    m_script->pushButton(Dialogs::Button(answer));
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(m_script->prompts().size(), 1);
    const Dialogs::Prompt prompt = m_script->prompts().first();
    QCOMPARE(prompt.kind, Dialogs::Kind::Confirmation);
    QCOMPARE(prompt.text, QStringLiteral("Delete record?"));
    QCOMPARE(prompt.buttons, (QList<Dialogs::Button>{Dialogs::Button::Ok, Dialogs::Button::Cancel}));
    QCOMPARE(m_staff->recordCount(), deleted ? n - 1 : n);
    QCOMPARE(grid.model()->rowCount(), m_staff->recordCount());
    // Checked in the stored data as well, so a row that vanished only from memory would not pass.
    QCOMPARE(countInFile(), deleted ? n - 1 : n);
    if (deleted) {
        QCOMPARE(surnames(*m_staff).value(1), second);
        QCOMPARE(grid.currentIndex().row(), m_staff->currentRow());
    } else {
        QCOMPARE(m_staff->fieldText(Schema::kSurname), victim);
    }

    // Delete alone does nothing.
    QTest::keyClick(&grid, Qt::Key_Delete);
    // Still the one prompt from before, so the plain key did not even ask.
    QCOMPARE(m_script->prompts().size(), 1);
}

void TestDBGrid::ctrlDeleteFailureIsShown()
{
    DBGrid grid;
    grid.setDataset(m_staff.get());
    m_staff->setRecNo(1);
    // Another dataset removes the record first, so this delete must fail.
    {
        // In its own scope, so this dataset is destroyed before the grid tries to delete the same
        // record.
        Dataset other(Schema::kStaffConnection, Schema::kStaffQuery);
        other.open();
        other.setRecNo(1);
        other.remove();
    }
    // Taken after the other dataset's removal: this is the count the failed delete has to leave
    // unchanged.
    const int n = m_staff->recordCount();
    m_script->pushButton(Dialogs::Button::Ok); // Delete record?
    m_script->pushButton(Dialogs::Button::Ok); // the error box
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    // Comes first because the script's own report says more about an extra or missing dialog than
    // a wrong count would.
    QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
    QCOMPARE(m_script->prompts().size(), 2);
    QCOMPARE(m_script->prompts().at(1).kind, Dialogs::Kind::Exception);
    QVERIFY(!m_script->prompts().at(1).text.isEmpty());
    QCOMPARE(m_staff->recordCount(), n);
}

void TestDBGrid::ctrlDeleteOnEmptyAsksNothing()
{
    // A surname nobody has, so the dataset is open but empty. No answer is queued for the script,
    // as no question may come up.
    m_staff->setFilter(Schema::kSurname + QStringLiteral(" = 'Никто'"));
    m_staff->setFiltered(true);
    QVERIFY(m_staff->isEmpty());
    DBGrid grid;
    grid.setDataset(m_staff.get());
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(m_script->prompts().isEmpty());
}

void TestDBGrid::focusLossCancelsUntouchedInsert()
{
    GridWindow w(m_staff.get());
    if (!w.showActive())
        QSKIP("the window could not take the focus here");
    const int n = m_staff->recordCount();

    m_staff->insert();
    QCOMPARE(w.grid->model()->rowCount(), n + 1);
    // An insert with nothing typed is dropped without a question when the focus moves on, and its
    // row leaves the grid.
    w.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_staff->state(), Dataset::State::Browse);
    QCOMPARE(w.grid->model()->rowCount(), n);

    // A changed pending record stays.
    w.grid->setFocus(Qt::OtherFocusReason);
    m_staff->insert();
    m_staff->setFieldText(Schema::kSurname, QStringLiteral("Набрано"));
    // Here a field was filled in, so leaving must neither drop nor post the record. It is
    // cancelled afterwards so that the next part starts in Browse.
    w.other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(m_staff->state(), Dataset::State::Insert);
    m_staff->cancel();

    // Another window taking the focus is not leaving the grid.
    w.grid->setFocus(Qt::OtherFocusReason);
    m_staff->insert();
    // The event is built by hand and sent straight to the grid, so the reason is exactly a change
    // of active window, without needing a second window.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.grid, &away);
    QCOMPARE(m_staff->state(), Dataset::State::Insert);
    m_staff->cancel();
    QVERIFY(m_script->prompts().isEmpty());
}

void TestDBGrid::leavingPendingRecord()
{
    GridWindow w(m_staff.get());
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const int n = m_staff->recordCount();

    // Untouched: dropped, and the clicked record becomes current.
    m_staff->insert();
    // The click has two effects in order: the pending row n is dropped, then row 1 becomes
    // current, giving record 2.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cellCentre(*w.grid, 1));
    QCOMPARE(m_staff->state(), Dataset::State::Browse);
    QCOMPARE(m_staff->recordCount(), n);
    QCOMPARE(m_staff->recNo(), 2);

    // Typed: written, nothing lost.
    m_staff->insert();
    m_staff->setFieldText(Schema::kSurname, QStringLiteral("Записана"));
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cellCentre(*w.grid, 0));
    QCOMPARE(m_staff->state(), Dataset::State::Browse);
    // Moving away from a typed record posts it, so a separately opened dataset finds one record
    // more, and still no dialog was shown.
    QCOMPARE(countInFile(), n + 1);
    QCOMPARE(m_staff->recNo(), 1);
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QVERIFY(m_script->prompts().isEmpty());
}

void TestDBGrid::doubleClickAnywhere()
{
    GridWindow w(m_staff.get());
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy spy(w.grid, &DBGrid::dblClick);

    const QPoint cell = cellCentre(*w.grid, 1, 2);
    // The plain click only chooses the record; click and double click together must give one
    // signal, not two.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_staff->recNo(), 2);

    // Below the last row.
    const QPoint empty(20, w.grid->viewport()->height() - 3);
    // Makes sure the point really is below the rows; with more demo records it could hit a cell,
    // and the test would no longer check the empty area.
    QVERIFY(!w.grid->indexAt(empty).isValid());
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_staff->recNo(), 2);
    // A click on empty space usually clears the selection in an item view; here the current record
    // must stay selected.
    QVERIFY(w.grid->selectionModel()->isRowSelected(1, {}));

    // Ctrl+click on the current row keeps it selected.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell);
    // In a standard view Ctrl+click toggles a selected row off, which would leave the grid with a
    // current record but no highlight.
    QVERIFY(w.grid->selectionModel()->isRowSelected(1, {}));
    QCOMPARE(w.grid->selectionModel()->selectedRows().size(), 1);

    // On a title.
    QWidget *titles = w.grid->horizontalHeader()->viewport();
    // Ten pixels inside column 1, away from the border, where the header would take the press as
    // the start of resizing.
    const QPoint title(w.grid->columnViewportPosition(1) + 10, titles->height() / 2);
    QTest::mouseClick(titles, Qt::LeftButton, {}, title);
    // A title click has no action: no sorting, no column selection, no move.
    QCOMPARE(m_staff->recNo(), 2);
    QCOMPARE(w.grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w.grid->model()->index(0, 0).data().toString(), surnames(*m_staff).first());
    QTest::mouseDClick(titles, Qt::LeftButton, {}, title);
    QCOMPARE(spy.count(), 3);
}

// A text wider than its centred cell shows its first letters, as the same
// text drawn from the cell's start would, and ends in «…», not in its last
// letters cut off.
void TestDBGrid::aLongTextIsReadFromItsStart()
{
    const QString longSurname = QStringLiteral("Кондитерская «Алма» и сыновья");
    m_staff->setRecNo(2);
    m_staff->edit();
    m_staff->setFieldText(Schema::kSurname, longSurname);
    m_staff->postOrCancel();
    m_staff->setRecNo(1); // the long one is not the highlighted row
    DBGrid grid;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    grid.setFont(font);
    grid.setColumns(staffColumns());
    grid.setDataset(m_staff.get());
    grid.resize(600, 300);
    // Grabbing paints the grid into an image without showing a window. The picture covers the
    // whole widget, headers included.
    const QImage image = grid.grab().toImage();
    // visualRect counts from the viewport, the grabbed image from the grid's corner, so the
    // rectangle is shifted by the viewport's position.
    const QRect cell = grid.visualRect(grid.model()->index(1, 0)).translated(grid.viewport()->pos());
    // Guards the premise: if the text fitted, nothing would be shortened and the comparisons below
    // would prove nothing.
    QVERIFY(QFontMetrics(font).horizontalAdvance(longSurname) > cell.width());

    // Paints the text as the cell is expected to: same font and palette colours, left-aligned,
    // with 2 pixels free on each side.
    const auto drawn = [&](const QString &text) {
        QImage reference(cell.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(grid.palette().color(QPalette::Active, QPalette::Base));
        QPainter painter(&reference);
        painter.setFont(font);
        painter.setPen(grid.palette().color(QPalette::Active, QPalette::Text));
        painter.drawText(QRect(QPoint(0, 0), cell.size()).adjusted(2, 0, -2, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return reference;
    };
    // Brought to the format of the reference pictures, so that the comparison turns on the pixels
    // alone.
    const QImage shown = image.copy(cell).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage start = drawn(longSurname);
    // The first third is compared with the full text, the rest with the shortened one. For a cell
    // 93 pixels wide that is 31 pixels of beginning and 62 of end.
    const int head = cell.width() / 3;
    QCOMPARE(shown.copy(0, 0, head, cell.height()), start.copy(0, 0, head, cell.height()));
    // The 4 pixels are the two margins of 2 used in drawn(), so the text is shortened to the width
    // it is really drawn in.
    const QImage end = drawn(QFontMetrics(font).elidedText(longSurname, Qt::ElideRight, cell.width() - 4));
    QCOMPARE(shown.copy(head, 0, cell.width() - head, cell.height()),
             end.copy(head, 0, cell.width() - head, cell.height()));
}

void TestDBGrid::drawHookGetsFreshSurfaces()
{
    DBGrid grid;
    QPalette palette = grid.palette();
    // Unusual colours, so a surface that carries them can only have got them from this palette and
    // not from a default.
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    palette.setColor(QPalette::Text, QColor(1, 2, 3));
    grid.setPalette(palette);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    grid.setFont(font);
    grid.setColumns(staffColumns());
    grid.setDataset(m_staff.get());
    grid.resize(600, 300);
    m_staff->setRecNo(2);
    // Leaves a pending record as the current row, so the grab below paints stored rows and the
    // pending one together.
    m_staff->insert();

    struct Seen
    {
        DrawCellInfo cell;
        DrawSurface surface;
    };
    QList<Seen> seen;
    grid.setDrawColumnCell([&](const DrawCellInfo &cell, DrawSurface &surface) {
        // Copied before the changes below, so the list holds what the grid handed over and not
        // what the hook made of it.
        seen.append({cell, surface});
        // Changes that must not reach the next cell.
        surface.font.setBold(true);
        surface.background = Qt::red;
        surface.textColor = Qt::green;
    });
    const QImage image = grid.grab().toImage();

    const int rows = m_staff->recordCount();
    // recordCount() leaves out the pending record, hence the extra row: 5 stored records would
    // need at least 30 calls. More are allowed, as a cell may be painted more than once.
    QVERIFY(seen.size() >= (rows + 1) * 5);
    bool sawPending = false;
    for (const Seen &s : std::as_const(seen)) {
        QCOMPARE(s.surface.background, QColor(250, 251, 252));
        QCOMPARE(s.surface.textColor, QColor(1, 2, 3));
        QVERIFY(!s.surface.font.bold());
        QCOMPARE(s.surface.font.pixelSize(), 11);
        QCOMPARE(s.cell.fieldName, staffColumns().at(s.cell.column).field);
        // The row is worked out from the painted rectangle, independently of the record number it
        // is compared with; row == rows is the pending one.
        const int row = grid.rowAt(s.cell.rect.center().y());
        if (row == rows) {
            sawPending = true;
            QCOMPARE(s.cell.recNo, -1);
            QVERIFY(s.cell.selected); // the pending record is the current row
        } else {
            QCOMPARE(s.cell.recNo, row + 1);
            QVERIFY(!s.cell.selected);
            QCOMPARE(s.cell.value, m_staff->value(row, m_staff->fieldIndex(s.cell.fieldName)));
        }
        QCOMPARE(s.cell.rect, grid.visualRect(grid.model()->index(row, s.cell.column)));
    }
    // Without this the loop could pass without having met the pending row at all.
    QVERIFY(sawPending);
    // The grid fills with the surface the hook left.
    const QRect r = grid.visualRect(grid.model()->index(0, 0)).translated(grid.viewport()->pos());
    // Two pixels in from the corner lies beside the centred text, so the colour read is the
    // background the hook set.
    QCOMPARE(QColor(image.pixel(r.left() + 2, r.top() + 2)), QColor(Qt::red));
    m_staff->cancel();

    // Selected is the current row whether or not the grid has the focus.
    seen.clear();
    m_staff->setRecNo(3);
    // The picture is thrown away; the grab is wanted only for the calls it makes to the hook.
    grid.grab();
    QVERIFY(!grid.hasFocus());
    bool sawSelected = false;
    for (const Seen &s : std::as_const(seen)) {
        QCOMPARE(s.cell.selected, s.cell.recNo == 3);
        sawSelected |= s.cell.selected;
    }
    // An empty list would get through the loop above, so at least one selected cell must have been
    // painted.
    QVERIFY(sawSelected);
}

SDOBNICA_TEST_MAIN(TestDBGrid)
#include "test_dbgrid.moc"
