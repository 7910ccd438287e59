#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "GuiTestSupport.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBGrid.h"
#include "toolkit/DBImage.h"
#include "toolkit/DatasetLink.h"

namespace {

QByteArray bitmap(const QColor &colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A staff dataset with the controls that follow it: a grid (with its record
// indicator) and a photo box, each counting how often it moved.
struct Followed
{
    Dataset staff{Schema::kStaffConnection, Schema::kStaffQuery};
    DBGrid grid;
    DBImage photo;
    std::unique_ptr<QSignalSpy> gridMoves;
    std::unique_ptr<QSignalSpy> indicatorMoves;
    std::unique_ptr<QSignalSpy> resets;

    Followed()
    {
        staff.open();
        grid.resize(400, 120); // a few rows on screen, so the grid has to scroll
        grid.setDataset(&staff);
        photo.setField(Schema::kPhoto);
        photo.setDataset(&staff);
        grid.show();
        gridMoves = std::make_unique<QSignalSpy>(grid.selectionModel(), &QItemSelectionModel::currentChanged);
        indicatorMoves = std::make_unique<QSignalSpy>(grid.model(), &QAbstractItemModel::headerDataChanged);
        resets = std::make_unique<QSignalSpy>(grid.model(), &QAbstractItemModel::modelReset);
    }
    void clearCounts()
    {
        gridMoves->clear();
        indicatorMoves->clear();
        resets->clear();
    }
    // Times the grid was put on a row (a reset first clears the current index).
    int gridSyncs() const
    {
        int syncs = 0;
        for (const QList<QVariant> &args : *gridMoves)
            syncs += args.at(0).toModelIndex().isValid();
        return syncs;
    }
    int indicatorRow() const
    {
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            if (!grid.indicatorText(row).isEmpty())
                return row;
        return -1;
    }
    QImage picture() const { return photo.picture(); }
};

// The walks of the program, each given a check to run after every step.
using Step = std::function<void()>;
using Walk = std::function<void(Dataset &, const Step &)>;

void loginWalk(Dataset &staff, const Step &step)
{
    staff.first();
    while (!staff.eof()) {
        step();
        staff.next();
    }
}

void filterWalk(Dataset &staff, const Step &step)
{
    staff.setFilter(QString());
    step();
    staff.setFilter(Schema::kSurname + QStringLiteral("=") + Dataset::quoteLiteral(QStringLiteral("Сотрудник7")));
    step();
    staff.setFiltered(true);
    step();
}

void reopenWalk(Dataset &staff, const Step &step)
{
    staff.close();
    step();
    staff.open();
    step();
    staff.setRecNo(staff.recordCount() - 2);
}

void editWalk(Dataset &staff, const Step &step)
{
    // A walk that changes records on its way: the changed rows show afterwards.
    staff.first();
    for (int i = 0; i < 3; ++i) {
        staff.edit();
        staff.setFieldText(Schema::kFirstName, QStringLiteral("Изменено%1").arg(i));
        staff.post();
        step();
        staff.next();
    }
}

} // namespace

Q_DECLARE_METATYPE(Walk)

// Controls held still during a walk end where they would have ended had they
// followed every step, and catch up once.
class TestDatasetLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_dir = std::make_unique<TestSupport::WorkDir>();
        m_dir->createDatabases(false);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        const QString red = m_dir->file(QStringLiteral("red.bmp"));
        const QString blue = m_dir->file(QStringLiteral("blue.bmp"));
        for (const auto &[path, colour] : {std::pair{red, QColor(Qt::red)}, std::pair{blue, QColor(Qt::blue)}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bitmap(colour));
        }
        // Every employee a photo of their own colour, so a photo box that
        // follows a record shows which one.
        for (int i = 0; i < 30; ++i) {
            staff.insert();
            staff.setFieldText(Schema::kSurname, QStringLiteral("Сотрудник%1").arg(i));
            staff.setFieldText(Schema::kFirstName, QStringLiteral("Имя%1").arg(i));
            staff.loadFromFile(Schema::kPhoto, i % 2 ? blue : red);
            staff.post();
        }
    }
    void cleanup() { m_dir.reset(); }

    void walksCatchUpOnceWhereTheyWouldHaveEnded_data()
    {
        QTest::addColumn<Walk>("walk");
        QTest::addColumn<int>("startRow");
        QTest::newRow("login list") << Walk(loginWalk) << 5;
        QTest::newRow("filter") << Walk(filterWalk) << 5;
        QTest::newRow("close and open") << Walk(reopenWalk) << 5;
        QTest::newRow("edits on the way") << Walk(editWalk) << 12;
    }
    void walksCatchUpOnceWhereTheyWouldHaveEnded()
    {
        QFETCH(Walk, walk);
        QFETCH(int, startRow);

        // The same walk with controls that follow every step...
        Followed following;
        QVERIFY(QTest::qWaitForWindowExposed(&following.grid));
        following.staff.setRecNo(startRow + 1);
        following.grid.setCurrentIndex(following.grid.model()->index(startRow, 2)); // a column of the user's
        walk(following.staff, [] {});

        // ...and with controls held still.
        Followed held;
        QVERIFY(QTest::qWaitForWindowExposed(&held.grid));
        held.staff.setRecNo(startRow + 1);
        held.grid.setCurrentIndex(held.grid.model()->index(startRow, 2));
        const QModelIndex before = held.grid.currentIndex();
        const QImage pictureBefore = held.picture();
        const int indicatorBefore = held.indicatorRow();
        QVERIFY(!pictureBefore.isNull());
        held.clearCounts();
        int steps = 0;
        {
            const ControlsDisabled still(&held.staff);
            walk(held.staff, [&] {
                ++steps;
                QCOMPARE(held.grid.currentIndex(), before);
                QCOMPARE(held.indicatorRow(), indicatorBefore);
                QCOMPARE(held.picture(), pictureBefore);
            });
            QCOMPARE(held.gridMoves->count(), 0);
            QCOMPARE(held.indicatorMoves->count(), 0);
            QCOMPARE(held.resets->count(), 0);
        }
        QVERIFY(steps >= 2);

        QCOMPARE(held.staff.currentRow(), following.staff.currentRow());
        QCOMPARE(held.grid.currentIndex().row(), following.grid.currentIndex().row());
        QCOMPARE(held.grid.currentIndex().column(), following.grid.currentIndex().column());
        QCOMPARE(held.indicatorRow(), following.indicatorRow());
        QCOMPARE(held.picture(), following.picture());
        // Scrolled to show it (from where it was, so not always to the same offset).
        QVERIFY(held.grid.viewport()->rect().contains(held.grid.visualRect(held.grid.currentIndex())));
        QCOMPARE(held.grid.model()->rowCount(), following.grid.model()->rowCount());
        for (int row = 0; row < held.grid.model()->rowCount(); ++row)
            QCOMPARE(held.grid.model()->index(row, 1).data(), following.grid.model()->index(row, 1).data());
        QVERIFY2(held.gridSyncs() <= 1, qPrintable(QString::number(held.gridSyncs())));
        QVERIFY(held.resets->count() <= 1);
    }

    void disablingNests()
    {
        Followed held;
        DatasetLink *link = DatasetLink::of(&held.staff);
        QCOMPARE(DatasetLink::of(&held.staff), link); // one link per dataset
        {
            const ControlsDisabled outer(&held.staff);
            {
                const ControlsDisabled inner(&held.staff);
                held.staff.last();
            }
            QVERIFY(link->controlsDisabled());
            QCOMPARE(held.grid.currentIndex().row(), 0); // the inner end is not the end of the walk
        }
        QVERIFY(!link->controlsDisabled());
        QCOMPARE(held.grid.currentIndex().row(), held.staff.recordCount() - 1);
    }

private:
    std::unique_ptr<TestSupport::WorkDir> m_dir;
};

SDOBNICA_TEST_MAIN(TestDatasetLink)
#include "test_datasetlink.moc"
