/*
 * Checks that the windows made at start-up share one decoded copy of each picture, and that it
 * draws pixel for pixel like a picture decoded separately. Sharing is read from cacheKey, which is
 * equal for copies of one QIcon or QPixmap and differs for those made separately. Drawing is
 * compared through QImage.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "toolkit/Form.h"
#include "toolkit/Pictures.h"
#include "toolkit/SpeedButton.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>

using namespace Qt::StringLiterals;

// The program's pictures, decoded once for all the windows made at start-up,
// and drawn as a picture decoded on its own draws.
class PicturesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // Matches on the path and not on the icon, so a button with the right path but an empty icon
    // is still returned and fails the test's null check. Hidden windows are searched too, as
    // topLevelWidgets includes them.
    static QList<SpeedButton *> buttonsShowing(const QString &path)
    {
        QList<SpeedButton *> found;
        for (QWidget *window : QApplication::topLevelWidgets())
            for (SpeedButton *button : window->findChildren<SpeedButton *>())
                if (button->pictureFile() == path)
                    found << button;
        return found;
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_app = std::make_unique<AppFixture>();
        QVERIFY(m_app->started());
    }
    void cleanup() { m_app.reset(); }

    void buttonPicturesAreSharedAndDrawnAsBefore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("atLeast"); // buttons of the windows made at start-up
        QTest::newRow("back") << u":/pictures/back.png"_s << 6;
        QTest::newRow("pause") << u":/pictures/pause.png"_s << 1;
        QTest::newRow("play") << u":/pictures/play.png"_s << 1;
        QTest::newRow("exit") << u":/pictures/exit.png"_s << 1;
    }
    void buttonPicturesAreSharedAndDrawnAsBefore()
    {
        QFETCH(QString, path);
        QFETCH(int, atLeast);
        const QList<SpeedButton *> buttons = buttonsShowing(path);
        // Without this bound an empty list would skip the loop below. For "back" five buttons
        // fail, while six or seven pass.
        QVERIFY2(buttons.size() >= atLeast, qPrintable(u"%1 buttons show %2"_s.arg(buttons.size()).arg(path)));
        // The icon a layout's iconset made, decoding the file itself.
        QIcon own;
        own.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
        QVERIFY(!own.isNull());
        // Holds one entry per distinct icon: six buttons sharing an icon leave one key, and a
        // single button with its own copy makes it two.
        QSet<qint64> keys;
        for (SpeedButton *button : buttons) {
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
            keys << button->icon().cacheKey();
            const QSize size = button->iconSize();
            // Only a Normal picture was added to own, so Qt derives the other two modes from it,
            // and the shared icon must match there as well.
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
                QCOMPARE(button->icon().pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage());
        }
        QCOMPARE(keys.size(), 1);
        QCOMPARE(*keys.begin(), Pictures::icon(path).cacheKey());
    }

    void backgroundsAreSharedAndDrawnAsBefore()
    {
        QHash<QString, int> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<Form *>(window);
            if (!form)
                continue;
            form->loadDeferredPictures();
            for (QLabel *label : form->findChildren<QLabel *>()) {
                // A label without this property gives an empty string and is skipped.
                const QString path = label->property(Form::kDeferredPictureProperty).toString();
                if (path.isEmpty())
                    continue;
                const QPixmap drawn = label->pixmap();
                QVERIFY2(!drawn.isNull(), qPrintable(path));
                QCOMPARE(drawn.cacheKey(), Pictures::pixmap(path).cacheKey());
                // Images of different formats do not compare equal, and a pixmap may keep its
                // pixels in another format than the decoded file, so the file's image is converted
                // first.
                QCOMPARE(drawn.toImage(), QImage(path).convertToFormat(drawn.toImage().format()));
                // Counted by path, so the checks after the loop fail if no labels were found and
                // nothing was compared.
                ++shown[path];
            }
        }
        // The menu, the sales window and the recipes' dishes among them.
        QVERIFY(shown.contains(u":/pictures/menu.png"_s));
        QVERIFY(shown.contains(u":/pictures/sales.png"_s));
        QCOMPARE(shown.value(u":/pictures/dish1.png"_s), 1);
    }

    // Both lookups must also stay silent, since init turns warnings into failures.
    void aPathThatNamesNoPictureGivesNone()
    {
        QVERIFY(Pictures::pixmap(u":/pictures/none.png"_s).isNull());
        QVERIFY(Pictures::icon(u":/pictures/none.png"_s).isNull());
    }
};

SDOBNICA_TEST_MAIN(PicturesTest)
#include "test_pictures.moc"
