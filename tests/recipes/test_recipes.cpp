/*
 * Checks the recipes window as a user meets it: the texts in its memos, the fixed positions and
 * captions, and how four buttons show and hide four panels that lie on the same spot. One window
 * is built before the first case and shared by all of them, and init() hides the panels again
 * before each case and each data row. Button and panel numbers differ: buttons 1, 2, 3 and 4
 * toggle panels 2, 1, 4 and 3.
 */
#include "GuiTestSupport.h"

#include "recipes/RecipeTexts.h"
#include "recipes/Unit6.h"

#include <QPlainTextEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using RecipeTexts::Recipe;

class TestRecipes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void texts_data();
    void texts();
    void layout();
    void toggles_data();
    void toggles();
    // Qt Test runs the slots in the order declared here. This case leaves extra text in Memo8, so
    // texts() has to come before it.
    void stateKeptAcrossHideAndShow();

private:
    // The position in this list plus one is the panel number that panelOnTop() and toggles() work
    // with, so the order must stay 1 to 4.
    QList<QFrame *> panels() const { return {m_form->sPanel1, m_form->sPanel2, m_form->sPanel3, m_form->sPanel4}; }
    QAbstractButton *button(int number) const
    {
        switch (number) {
        case 1:
            return m_form->SpeedButton1;
        case 2:
            return m_form->SpeedButton2;
        case 3:
            return m_form->SpeedButton3;
        default:
            return m_form->SpeedButton4;
        }
    }
    // 1..4 for the panel the user sees, 0 when none covers the spot.
    int panelOnTop() const
    {
        // The panels share one rectangle, as layout() checks, so the centre of the first, (485,
        // 239), lies in all four.
        const QPoint centre = m_form->sPanel1->geometry().center();
        // childAt() gives the innermost visible child, which may be a widget inside a panel, so
        // the loop climbs the parents until it meets a panel or the form itself.
        for (QWidget *w = m_form->childAt(centre); w && w != m_form; w = w->parentWidget()) {
            // A QPlainTextEdit is a QFrame too, so the cast can succeed for a memo; only
            // membership in the list counts. A failed cast gives null, which is not in the list
            // either.
            const int index = int(panels().indexOf(qobject_cast<QFrame *>(w)));
            if (index >= 0)
                return index + 1;
        }
        return 0;
    }

    TForm6 *m_form = nullptr;
};

void TestRecipes::initTestCase()
{
    m_form = new TForm6;
    m_form->show();
    // The mouse clicks and childAt() lookups of later cases need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestRecipes::cleanupTestCase()
{
    delete m_form;
}

void TestRecipes::init()
{
    // Qt Test drops this setting when a test function ends, so it is made anew before each one.
    QTest::failOnWarning(TestSupport::anyWarning());
    // Every case starts with all recipes put away.
    for (QFrame *panel : panels())
        panel->hide();
}

void TestRecipes::texts_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("recipe");
    QTest::addColumn<bool>("ingredients");
    QTest::addColumn<int>("lines");
    // Counted from 0: Memo7 checks its first line with 0, Memo4 the last of its 14 lines with 13.
    QTest::addColumn<int>("spotLine");
    QTest::addColumn<QString>("spotText");
    QTest::newRow("Memo1") << u"Memo1"_s << int(Recipe::Cake) << true << 9 << 3 << u"сахар - 1,5 стакана"_s;
    QTest::newRow("Memo2") << u"Memo2"_s << int(Recipe::Cake) << false << 8 << 7
                           << u"Выдержим торт 30 минут в холодильнике. "_s;
    QTest::newRow("Memo3") << u"Memo3"_s << int(Recipe::Buns) << true << 10 << 2 << u"масло сливочное или "_s;
    QTest::newRow("Memo4") << u"Memo4"_s << int(Recipe::Buns) << false << 14 << 13 << u"240°С."_s;
    QTest::newRow("Memo5") << u"Memo5"_s << int(Recipe::RaisinBiscuits) << true << 8 << 1 << u"масло сливочное или "_s;
    QTest::newRow("Memo6") << u"Memo6"_s << int(Recipe::RaisinBiscuits) << false << 7 << 3
                           << u"и поставим на 2–3 часа в холодильник. "_s;
    QTest::newRow("Memo7") << u"Memo7"_s << int(Recipe::JamBiscuits) << true << 7 << 0
                           << u"200 грамм масла сливочного, "_s;
    QTest::newRow("Memo8") << u"Memo8"_s << int(Recipe::JamBiscuits) << false << 16 << 3
                           << u"толщиной 2 — 3 миллиметра. Формочками вырезать"_s;
}

void TestRecipes::texts()
{
    QFETCH(QString, memo);
    QFETCH(int, recipe);
    QFETCH(bool, ingredients);
    QFETCH(int, lines);
    QFETCH(int, spotLine);
    QFETCH(QString, spotText);
    const QStringList expected =
        ingredients ? RecipeTexts::ingredients(Recipe(recipe)) : RecipeTexts::method(Recipe(recipe));
    // A failed QCOMPARE leaves the function, so a list of the wrong length stops here before it is
    // indexed with spotLine.
    QCOMPARE(expected.size(), lines);
    QCOMPARE(expected[spotLine], spotText);
    auto *box = m_form->findChild<QPlainTextEdit *>(memo);
    QVERIFY(box);
    QCOMPARE(box->toPlainText().split(u'\n'), expected);
    QVERIFY(!box->isReadOnly());
    QCOMPARE(box->font().family(), u"Tahoma"_s);
    QVERIFY(box->font().bold() && box->font().italic());
    // pixelSize() is -1 for a font set in points, so this also fixes the unit.
    QCOMPARE(box->font().pixelSize(), 12);
    // Both sides are booleans: ingredient lists must be centred and method texts must not be.
    QCOMPARE(box->document()->defaultTextOption().alignment() == Qt::AlignHCenter, ingredients);
}

void TestRecipes::layout()
{
    for (QFrame *panel : panels()) {
        QCOMPARE(panel->geometry(), QRect(248, 70, 475, 339));
        // Holds because init() has hidden the panels just before.
        QVERIFY(panel->isHidden());
    }
    QCOMPARE(m_form->SpeedButton2->text(), u"Торт"_s);
    QCOMPARE(m_form->SpeedButton1->text(), u"Булочки"_s);
    QCOMPARE(m_form->SpeedButton4->text(), u"Печенье с изюмом"_s);
    QCOMPARE(m_form->SpeedButton3->text(), u"Печенье с повидлом"_s);
    QCOMPARE(m_form->SpeedButton2->geometry(), QRect(29, 114, 65, 38));
    QCOMPARE(m_form->SpeedButton3->geometry(), QRect(13, 234, 231, 41));
    QCOMPARE(m_form->sLabelFX1->text(), u"Рецепты от \"Сдобницы\""_s);
    QCOMPARE(m_form->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m_form->Memo4->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m_form->Memo6->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(m_form->Memo8->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (QLabel *picture : {m_form->Image2, m_form->Image3, m_form->Image4, m_form->Image5}) {
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(picture->hasScaledContents());
    }
    QCOMPARE(m_form->Image5->geometry(), QRect(250, 38, 215, 153));
}

void TestRecipes::toggles_data()
{
    // Buttons pressed in order (1 "Булочки", 2 "Торт", 3 "Печенье с повидлом",
    // 4 "Печенье с изюмом"), the panels left visible, and the one on top.
    QTest::addColumn<QList<int>>("presses");
    // In ascending order, because toggles() collects the panels from 1 to 4 whatever the order of
    // the presses.
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<int>("top");
    QTest::newRow("cake") << QList<int>{2} << QList<int>{1} << 1;
    QTest::newRow("cake twice") << QList<int>{2, 2} << QList<int>{} << 0;
    QTest::newRow("buns") << QList<int>{1} << QList<int>{2} << 2;
    QTest::newRow("raisin") << QList<int>{4} << QList<int>{3} << 3;
    QTest::newRow("jam") << QList<int>{3} << QList<int>{4} << 4;
    // Stacking is fixed and does not follow the order of presses: button 3 shows panel 4, button 2
    // then shows panel 1, and panel 4 still covers it.
    QTest::newRow("jam then cake: cake covered") << QList<int>{3, 2} << QList<int>{1, 4} << 4;
    QTest::newRow("jam put away uncovers cake") << QList<int>{3, 2, 3} << QList<int>{1} << 1;
    QTest::newRow("buns cover cake") << QList<int>{2, 1} << QList<int>{1, 2} << 2;
    QTest::newRow("buns again uncover cake") << QList<int>{2, 1, 1} << QList<int>{1} << 1;
    QTest::newRow("cake under raisin") << QList<int>{4, 2} << QList<int>{1, 3} << 3;
    QTest::newRow("all four") << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4} << 4;
    // The presses show panels 2, 1, 4 and 3, then hide 4 and 3, which leaves 1 and 2 with 2 on
    // top.
    QTest::newRow("all, top two away") << QList<int>{1, 2, 3, 4, 3, 4} << QList<int>{1, 2} << 2;
}

void TestRecipes::toggles()
{
    QFETCH(QList<int>, presses);
    QFETCH(QList<int>, visible);
    QFETCH(int, top);
    // The clicks reach the buttons even with panels open: the panels begin at x = 248, while the
    // wide SpeedButton3 ends at 243.
    for (int number : presses)
        QTest::mouseClick(button(number), Qt::LeftButton);
    QList<int> shown;
    for (int i = 0; i < 4; ++i)
        if (!panels()[i]->isHidden())
            shown << i + 1;
    QCOMPARE(shown, visible);
    QCOMPARE(panelOnTop(), top);
}

void TestRecipes::stateKeptAcrossHideAndShow()
{
    QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(m_form->SpeedButton3, Qt::LeftButton);
    m_form->Memo8->moveCursor(QTextCursor::End);
    QTest::keyClicks(m_form->Memo8, u" (tea!)"_s);
    // Closing must only hide the window, since the same object is used again below and by
    // cleanupTestCase().
    m_form->close();
    QVERIFY(m_form->isHidden());
    // A press while the window is away still toggles the panel's own state.
    m_form->SpeedButton1->click();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Buttons 2, 3 and 1 were pressed once each, so panels 1, 4 and 2 are open and panel 3 is not.
    QVERIFY(!m_form->sPanel1->isHidden());
    QVERIFY(!m_form->sPanel2->isHidden());
    QVERIFY(m_form->sPanel3->isHidden());
    QVERIFY(!m_form->sPanel4->isHidden());
    QCOMPARE(panelOnTop(), 4);
    QVERIFY(m_form->Memo8->toPlainText().endsWith(u"Приятного аппетита! (tea!)"_s));
}

SDOBNICA_TEST_MAIN(TestRecipes)
#include "test_recipes.moc"
