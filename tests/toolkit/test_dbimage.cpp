/*
 * Binds a DBImage to the photo field of an open dataset and checks what it paints as the current
 * record moves, changes, is reloaded, closed or filtered away. The helpers encode a plain picture
 * in memory, write bytes into the work directory and sample the middle pixel of the grabbed
 * widget. The single test stores the photos first, then binds the box and walks the records. Its
 * steps build on one another, so each relies on the record position and the photos left by the
 * step before.
 */
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QtTest>

#include "GuiTestSupport.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBImage.h"

namespace {

QByteArray picture(const QColor &colour, const char *format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An empty string reports a failed open or a short write.
QString writeFile(const TestSupport::WorkDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.file(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QColor centre(DBImage &box)
{
    const QImage shot = box.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

} // namespace

class TestDBImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void showsAndFollowsRecord();
};

void TestDBImage::showsAndFollowsRecord()
{
    TestSupport::WorkDir dir;
    dir.createDatabases(true);
    Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
    staff.open();
    QVERIFY(staff.recordCount() >= 3);

    // Record 1 a red bitmap, record 2 no photo, record 3 bytes that are no
    // bitmap, record 4 (if any) a PNG, which is not read as a bitmap either.
    const QString red = writeFile(dir, QStringLiteral("red.bmp"), picture(Qt::red, "BMP"));
    const QString junk = writeFile(dir, QStringLiteral("junk.bmp"), QByteArray("not a bitmap at all"));
    QVERIFY(!red.isEmpty() && !junk.isEmpty());
    // Leaves the dataset on the record it edited, which is why the test goes back to record 1
    // before binding the box.
    auto setPhoto = [&](int recNo, const QString &path) {
        staff.setRecNo(recNo);
        staff.edit();
        if (path.isEmpty())
            staff.clearField(Schema::kPhoto);
        else
            staff.loadFromFile(Schema::kPhoto, path);
        staff.post();
    };
    setPhoto(1, red);
    setPhoto(2, {});
    setPhoto(3, junk);
    staff.setRecNo(1);

    DBImage box;
    QPalette palette = box.palette();
    // A colour no test picture uses, so a sample of 1, 2, 3 can only be the empty background.
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    box.setPalette(palette);
    box.resize(150, 149);
    box.setField(Schema::kPhoto);
    box.setDataset(&staff);

    QVERIFY(!box.isBlank());
    QCOMPARE(box.picture().size(), QSize(8, 6));
    QCOMPARE(centre(box), QColor(Qt::red)); // stretched over the whole box
    // With its proportions kept, an 8 by 6 picture would be only about 112 pixels high in a 150
    // pixel wide box. Red near both opposite corners shows that it fills the height too.
    const QImage shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(box.contentsRect().topLeft() + QPoint(1, 1)), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(box.contentsRect().bottomRight() - QPoint(1, 1)), QColor(Qt::red));

    staff.next();
    QVERIFY(box.isBlank());
    QCOMPARE(centre(box), QColor(1, 2, 3));
    staff.next();
    QVERIFY(box.isBlank()); // undecodable: blank, no error
    QCOMPARE(centre(box), QColor(1, 2, 3));

    // A change of the current record shows at once.
    const QString green = writeFile(dir, QStringLiteral("green.bmp"), picture(Qt::green, "BMP"));
    // Two calls of next() have led from record 1 to record 3, so the green picture replaces the
    // undecodable bytes.
    staff.edit();
    staff.loadFromFile(Schema::kPhoto, green);
    staff.post();
    QCOMPARE(centre(box), QColor(Qt::green));

    if (staff.recordCount() >= 4) {
        const QString png = writeFile(dir, QStringLiteral("blue.png"), picture(Qt::blue, "PNG"));
        setPhoto(4, png);
        QVERIFY(box.isBlank());
    }

    // The reload is expected to land on record 1, whatever record was current, and to bring its
    // red photo back.
    staff.reload();
    QCOMPARE(staff.recNo(), 1);
    QCOMPARE(centre(box), QColor(Qt::red));
    staff.close();
    QVERIFY(box.isBlank());
    staff.open();
    QVERIFY(!box.isBlank());

    // Filtered down to nobody: blank.
    staff.setFilter(Schema::kSurname + QStringLiteral(" = 'Никто'"));
    staff.setFiltered(true);
    QVERIFY(box.isBlank());
}

SDOBNICA_TEST_MAIN(TestDBImage)
#include "test_dbimage.moc"
