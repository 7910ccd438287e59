#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "signin/Unit16.h"

#include <QPushButton>
#include <QStyleOptionButton>

// «Information!» as it is drawn: both buttons hold their picture and their
// whole text, inside the window. Run offscreen and on a real X server.
class TestInformation : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // The part of the button the style draws its picture and text in.
    static QRect contentBounds(QPushButton *button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_app = std::make_unique<AppFixture>();
        QVERIFY(m_app->started());
        m_app->script().clear();
    }
    void cleanup() { m_app.reset(); }

    void buttonsHoldTheirTextAndPicture()
    {
        Form16->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form16));
        for (QPushButton *button : {Form16->sBitBtn1, Form16->sBitBtn2}) {
            const QString what = button->text();
            // What the button asks for: its picture, the gap and the whole text.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(QStringLiteral("%1: needs %2, has %3")
                                                                                   .arg(what)
                                                                                   .arg(button->sizeHint().width())
                                                                                   .arg(button->width())));
            const QRect contents = contentBounds(button);
            const int needed = button->iconSize().width() + 4 + button->fontMetrics().horizontalAdvance(what);
            QVERIFY2(needed <= contents.width(),
                     qPrintable(QStringLiteral("%1: needs %2 of %3").arg(what).arg(needed).arg(contents.width())));
            // Inside the window, beside each other.
            QVERIFY(Form16->rect().contains(button->geometry()));
        }
        QVERIFY(!Form16->sBitBtn1->geometry().intersects(Form16->sBitBtn2->geometry()));
        // The places and the font are kept: the first button where it was, both 39 high, 12-pixel bold.
        QCOMPARE(Form16->sBitBtn1->geometry().topLeft(), QPoint(8, 58));
        QCOMPARE(Form16->sBitBtn2->height(), 39);
        QCOMPARE(Form16->sBitBtn2->font().pixelSize(), 12);
        QVERIFY(Form16->sBitBtn2->font().bold());
        // The background still covers the whole window.
        QVERIFY(Form16->Image1->geometry().contains(Form16->rect()));

        Form16->hide();
    }
};

SDOBNICA_TEST_MAIN(TestInformation)
#include "test_information.moc"
