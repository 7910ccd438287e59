/*
 * Exercises Form, the window base class, from its rounded outline and window flags to dragging,
 * keys, placement and errors on showing. Each test sets up a form, usually shows it, sends
 * synthetic mouse or key events, and reads back position, visibility, result code or pixels.
 * CountingForm makes the show and close hooks countable and can fail on purpose, and DragFixture
 * adds a picture that serves as drag handle with a label lying on it. Drag tests wait until the
 * window is exposed before noting its position, since later positions are compared with that one.
 */
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "data/AppError.h"
#include "toolkit/Form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

// Overrides two hooks of Form so that a test can see how often they ran, and can make the show
// hook throw.
class CountingForm : public Form
{
public:
    using Form::Form;
    int shows = 0;
    int closeRequests = 0;
    bool throwOnShow = false;
    bool visibleInHandler = true;

protected:
    void formShow() override
    {
        // Counted before the throw, so a failing handler still shows up in the number.
        ++shows;
        visibleInHandler = isVisible();
        if (throwOnShow)
            throw AppError(QStringLiteral("Не удалось открыть таблицу"));
    }
    void formCloseRequested() override
    {
        ++closeRequests;
        // Passes the request on, so that Form's own way of closing is what the tests see.
        Form::formCloseRequested();
    }
};

// A borderless form with a background picture that carries the drag handle.
struct DragFixture
{
    // Owns the other two through Qt's parent links: the form deletes the picture, and the picture
    // deletes the label. The raw pointers are valid only as long as the form is.
    CountingForm form;
    QLabel *background;
    QLabel *caption;

    DragFixture()
    {
        form.setFrame(Form::Frame::Borderless);
        form.setClientSize(300, 200);
        background = new QLabel(&form);
        background->setGeometry(0, 0, 300, 200);
        // A control lying on the picture, as the labels of the menu do.
        caption = new QLabel(QStringLiteral("Надпись"), background);
        caption->setGeometry(100, 100, 80, 20);
        // Only the picture is registered. The label on top of it is not, which
        // pressOnChildControlDoesNotDrag() depends on.
        form.addDragHandle(background);
    }
};

} // namespace

class TestForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void roundedMask_data();
    void roundedMask();
    void roundedMaskShape_data();
    void roundedMaskShape();
    void flags_data();
    void flags();
    void dragMovesWindow_data();
    void dragMovesWindow();
    void pressOnChildControlDoesNotDrag();
    void formSurfaceAsHandle();
    void escape();
    void escapeClicksCancelButton();
    void buttonResultAfterHandler();
    void enterKey();
    void closeOnlyHides();
    void placementOnce_data();
    void placementOnce();
    void showHandlerErrorShownAndWindowShown();
    void checkedRadioButtonsStandOut_data();
    void checkedRadioButtonsStandOut();
};

// Pixels count from 0, so the last column is 788 and the last row 450. The rows near the corners
// fit an arc of radius 16 centred at 16, 16: the point 2, 2 is about 20 away from the centre and
// outside, the point 10, 10 about 8.5 away and inside.
void TestForm::roundedMask_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // Main menu size, 789 x 451.
    QTest::newRow("top-left corner") << 0 << 0 << false;
    QTest::newRow("top-right corner") << 788 << 0 << false;
    QTest::newRow("bottom-left corner") << 0 << 450 << false;
    QTest::newRow("bottom-right corner") << 788 << 450 << false;
    QTest::newRow("near top-left corner") << 2 << 2 << false;
    // Mirror image of 2, 2: two pixels in from the last column and the last row.
    QTest::newRow("near bottom-right corner") << 786 << 448 << false;
    QTest::newRow("top edge middle") << 394 << 0 << true;
    QTest::newRow("bottom edge middle") << 394 << 450 << true;
    QTest::newRow("left edge middle") << 0 << 225 << true;
    QTest::newRow("right edge middle") << 788 << 225 << true;
    QTest::newRow("inside corner circle") << 10 << 10 << true;
    QTest::newRow("top edge after the arc") << 16 << 0 << true;
    QTest::newRow("left edge after the arc") << 0 << 16 << true;
    // One past the last column and, in the next row, one past the last line: the mask must not
    // reach beyond the client area.
    QTest::newRow("past the right edge") << 789 << 225 << false;
    QTest::newRow("past the bottom edge") << 394 << 451 << false;
    QTest::newRow("centre") << 394 << 225 << true;
}

void TestForm::roundedMask()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    Form form;
    form.setFrame(Form::Frame::Borderless);
    form.setClientSize(789, 451);
    // Called once the size is set, as the outline depends on it.
    form.applyRoundedShape();
    QCOMPARE(form.mask().contains(QPoint(x, y)), inside);
}

void TestForm::roundedMaskShape_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("menu") << 789 << 451;
    QTest::newRow("sales") << 814 << 405;
    QTest::newRow("price list") << 507 << 440;
    QTest::newRow("odd small") << 41 << 37;
}

// The shape covers exactly the client area, is symmetric, and each corner is
// cut by a convex arc: the cut shrinks row by row towards the straight edges.
void TestForm::roundedMaskShape()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // The right and bottom bounds are exclusive by one more pixel, so a region meant to cover 789
    // by 451 is asked for with 790 by 452. The two values of 32 are the full width and height of
    // the corner ellipse, which makes each arc 16 pixels high, the number of rows walked below.
    const QRegion r = Form::roundRectRegion(0, 0, width + 1, height + 1, 32, 32);
    QCOMPARE(r.boundingRect(), QRect(0, 0, width, height));
    // No cut can be wider than this, so the first row has nothing to fail against.
    int previousCut = width;
    for (int y = 0; y < 16; ++y) {
        int cut = 0;
        // Counts the missing pixels at the left end of the row. The limit of half the width ends
        // the scan on a row that has none set in its left half.
        while (cut < width / 2 && !r.contains(QPoint(cut, y)))
            ++cut;
        QVERIFY2(cut <= previousCut, qPrintable(QStringLiteral("row %1").arg(y)));
        previousCut = cut;
        for (int x = 0; x < width; ++x) {
            const bool in = r.contains(QPoint(x, y));
            // The left cut predicts the whole row: with width 41 and a cut of 3, exactly the
            // pixels 3 to 37 must be set. This checks the right corner and rules out gaps.
            QCOMPARE(in, x >= cut && x < width - cut);
            // Compares with the row as far from the bottom as y is from the top; for height 37,
            // row 0 goes with row 36.
            QCOMPARE(r.contains(QPoint(x, height - 1 - y)), in);
        }
    }
    QVERIFY(!r.contains(QPoint(0, 0)));
    // Row 15 must reach the edge. Together with the missing pixel at 0, 0 this proves that there
    // was a cut and that it ended within the 16 rows.
    QCOMPARE(previousCut, 0);
}

// Both enums are stored as int and cast back in flags(), so they need no meta-type declaration.
void TestForm::flags_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("icons");
    QTest::addColumn<bool>("frameless");
    QTest::newRow("borderless") << int(Form::Frame::Borderless) << int(Form::BorderIcons::None) << true;
    QTest::newRow("single, none") << int(Form::Frame::Single) << int(Form::BorderIcons::None) << false;
    QTest::newRow("single, maximise") << int(Form::Frame::Single) << int(Form::BorderIcons::MaximiseOnly) << false;
}

void TestForm::flags()
{
    QFETCH(int, frame);
    QFETCH(int, icons);
    QFETCH(bool, frameless);
    Form form;
    form.setFrame(Form::Frame(frame), Form::BorderIcons(icons));
    form.setClientSize(224, 132);
    const Qt::WindowFlags f = form.windowFlags();
    // Window types share bits, and Qt::Dialog includes the bit of Qt::Window. Only comparing the
    // whole masked type tells a plain window from the dialog type a QDialog has by default.
    QCOMPARE(f & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(f.testFlag(Qt::FramelessWindowHint), frameless);
    // No system menu and so no close box; Qt would add both for a maximise
    // button, so there is none.
    QVERIFY(!f.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!f.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
    if (!frameless) {
        // This hint switches off the platform's default decorations, so that a title bar appears
        // only because the title hint asks for it.
        QVERIFY(f.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(f.testFlag(Qt::WindowTitleHint));
    }
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(form.minimumSize(), QSize(224, 132));
    QCOMPARE(form.maximumSize(), QSize(224, 132));
}

// A drag may be started with any of these three buttons, not just the left one.
void TestForm::dragMovesWindow_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestForm::dragMovesWindow()
{
    QFETCH(Qt::MouseButton, button);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("the mouse-following fallback runs where the platform cannot move windows");
    DragFixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    const QPoint start = f.form.pos();

    QTest::mousePress(f.background, button, {}, QPoint(10, 10));
    QTest::mouseMove(f.background, QPoint(60, 40));
    // Grabbed at 10, 10 and moved to 60, 40, the window must follow by the difference, 50, 30.
    QCOMPARE(f.form.pos(), start + QPoint(50, 30));
    // The handle moved with the window, so the same local point is 50,30 further.
    QTest::mouseMove(f.background, QPoint(5, 20));
    // Relative to the grab point 10, 10 the pointer is now at -5, +10, which is added to the
    // offset of 50, 30 and gives 45, 40.
    QCOMPARE(f.form.pos(), start + QPoint(45, 40));
    QTest::mouseRelease(f.background, button, {}, QPoint(5, 20));

    const QPoint dropped = f.form.pos();
    // After the release the drag must be over, so a further move leaves the window where it was
    // dropped.
    QTest::mouseMove(f.background, QPoint(100, 100));
    QCOMPARE(f.form.pos(), dropped);
}

void TestForm::pressOnChildControlDoesNotDrag()
{
    DragFixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    const QPoint start = f.form.pos();
    // The label ignores the press, so it reaches the picture; it must not drag.
    QTest::mousePress(f.caption, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(f.caption, QPoint(40, 40));
    QTest::mouseRelease(f.caption, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(f.form.pos(), start);
}

void TestForm::formSurfaceAsHandle()
{
    CountingForm form;
    form.setFrame(Form::Frame::Single);
    form.setClientSize(288, 222);
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(10, 10, 100, 20);
    // The form is its own handle here, so its bare surface can be dragged without a picture on it.
    form.addDragHandle(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint start = form.pos();

    QTest::mousePress(&form, Qt::RightButton, {}, QPoint(200, 150));
    QTest::mouseMove(&form, QPoint(210, 170));
    QTest::mouseRelease(&form, Qt::RightButton, {}, QPoint(210, 170));
    // From 200, 150 to 210, 170 makes 10, 20.
    QCOMPARE(form.pos(), start + QPoint(10, 20));

    // A press on a control is the control's, not a drag.
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(edit, QPoint(50, 15));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(50, 15));
    // Still the offset of the first drag: the move over the edit field added nothing.
    QCOMPARE(form.pos(), start + QPoint(10, 20));
}

// By default Escape neither hides the form nor emits rejected(), unlike in a plain QDialog. Only
// after setEscapeRejects(true) does it do both, once.
void TestForm::escape()
{
    CountingForm form;
    form.setClientSize(200, 100);
    QSignalSpy rejected(&form, &QDialog::rejected);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(rejected.count(), 0);

    form.setEscapeRejects(true);
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// Escape must act as a click on the chosen button, so the button's handler runs and the result set
// for that button closes the form.
void TestForm::escapeClicksCancelButton()
{
    CountingForm form;
    form.setClientSize(322, 109);
    auto *retry = new QPushButton(QStringLiteral("Сменить пользователя"), &form);
    auto *cancel = new QPushButton(QStringLiteral("Выйти из программы"), &form);
    cancel->move(176, 58);
    int handled = 0;
    connect(cancel, &QPushButton::clicked, &form, [&] { ++handled; });
    form.setButtonResult(cancel, QDialog::Rejected);
    form.setEscapeButton(cancel);
    form.show();
    retry->setFocus();
    QTest::keyClick(&form, Qt::Key_Escape);
    // The count shows that the handler really ran. A bare reject() would also have hidden the form
    // with the same result.
    QCOMPARE(handled, 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));

    // A disabled cancel button is not clicked by Escape.
    form.show();
    cancel->setEnabled(false);
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(handled, 1);
    // With the button disabled, Escape does not fall back on the plain reject of QDialog either:
    // the form stays open.
    QVERIFY(form.isVisible());
}

// A button's own handler has to run while the form is still open; only then does the form close
// with the button's result.
void TestForm::buttonResultAfterHandler()
{
    CountingForm form;
    form.setClientSize(322, 109);
    auto *retry = new QPushButton(QStringLiteral("Сменить пользователя"), &form);
    bool visibleInHandler = false;
    connect(retry, &QPushButton::clicked, &form, [&] { visibleInHandler = form.isVisible(); });
    // Makes 11, which is neither Accepted nor Rejected, so the check shows that the code arrives
    // unchanged.
    form.setButtonResult(retry, QDialog::Accepted + 10);
    form.show();
    retry->click();
    QVERIFY(visibleInHandler);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted + 10));
}

void TestForm::enterKey()
{
    CountingForm form;
    form.setClientSize(200, 100);
    auto *edit = new QLineEdit(&form);
    auto *first = new QPushButton(QStringLiteral("Ok"), &form);
    auto *second = new QPushButton(QStringLiteral("Войти"), &form);
    first->move(0, 40);
    second->move(100, 40);
    QSignalSpy firstClicked(first, &QPushButton::clicked);
    QSignalSpy secondClicked(second, &QPushButton::clicked);
    form.show();
    edit->setFocus();

    // QDialog would click the first auto-default button here.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(firstClicked.count(), 0);
    QCOMPARE(secondClicked.count(), 0);
    QVERIFY(form.isVisible());

    // From here on Enter in the edit field clicks the named button, although the other one was
    // created first.
    form.setEnterButton(second);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(firstClicked.count(), 0);
    QCOMPARE(secondClicked.count(), 1);
}

void TestForm::closeOnlyHides()
{
    // QPointer becomes null when its object is deleted, so the check after close() would notice a
    // form that destroyed itself. The form lives on the heap because such a deletion must be
    // possible to observe.
    QPointer<CountingForm> form = new CountingForm;
    form->setClientSize(200, 100);
    auto *edit = new QLineEdit(form);
    form->show();
    edit->setText(QStringLiteral("Иванов"));
    form->close();
    QVERIFY(form);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->closeRequests, 1);
    form->show();
    // The same edit field still holds its text, so closing and showing again does not rebuild the
    // form or clear its controls.
    QCOMPARE(edit->text(), QStringLiteral("Иванов"));
    // The form has no parent that would delete it.
    delete form;
}

void TestForm::placementOnce_data()
{
    QTest::addColumn<int>("placement");
    QTest::newRow("desktop centre") << int(Form::Placement::DesktopCentre);
    QTest::newRow("screen centre") << int(Form::Placement::ScreenCentre);
}

void TestForm::placementOnce()
{
    QFETCH(int, placement);
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The first placement centres over the whole desktop, which may span several screens; the
    // second over the primary screen without the space reserved for panels.
    const QRect area = Form::Placement(placement) == Form::Placement::DesktopCentre ? screen->virtualGeometry()
                                                                                    : screen->availableGeometry();
    CountingForm form;
    form.setFrame(Form::Frame::Borderless);
    form.setClientSize(301, 151);
    form.setPlacement(Form::Placement(placement));
    QVERIFY(!form.placedOnce());
    form.show();
    QVERIFY(form.placedOnce());
    // Whole-number division drops the half pixel of the odd sizes: on a 1024 by 768 area starting
    // at 0, 0 the window would stand at 361, 308.
    QCOMPARE(form.pos(), QPoint(area.left() + (area.width() - 301) / 2, area.top() + (area.height() - 151) / 2));

    // Dragged elsewhere, the window keeps its place on the next show.
    form.move(17, 23);
    form.hide();
    form.show();
    QCOMPARE(form.pos(), QPoint(17, 23));
    // Shows that the show handler did run the second time, and that only the placing was left out.
    QCOMPARE(form.shows, 2);
}

void TestForm::showHandlerErrorShownAndWindowShown()
{
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    // Two answers, because the handler throws on each of the two shows and every error brings up a
    // box.
    script.pushButton(Button::Ok);
    script.pushButton(Button::Ok);

    CountingForm form;
    form.setClientSize(200, 100);
    form.throwOnShow = true;
    form.show();
    // The error is reported in a box and goes no further: it neither leaves show() nor keeps the
    // window hidden.
    QVERIFY(form.isVisible());
    QCOMPARE(form.shows, 1);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.lastPrompt().kind, Kind::Exception);
    QCOMPARE(script.lastPrompt().text, QStringLiteral("Не удалось открыть таблицу"));

    // The handler runs again on every show.
    form.hide();
    form.show();
    QVERIFY(form.isVisible());
    QCOMPARE(form.shows, 2);
    QCOMPARE(script.prompts().size(), 2);
    QVERIFY2(!script.unexpected(), qPrintable(script.report()));
}

void TestForm::checkedRadioButtonsStandOut_data()
{
    QTest::addColumn<QString>("background");
    QTest::newRow("maroon dialog") << QStringLiteral("rgb(128, 64, 64)");
    QTest::newRow("dark picture") << QStringLiteral("rgb(40, 25, 20)");
    QTest::newRow("light picture") << QStringLiteral("rgb(235, 220, 200)");
}

// On every background the program uses, a checked radio button shows a
// bright dot that the unchecked one lacks, and its caption keeps its colour.
void TestForm::checkedRadioButtonsStandOut()
{
    QFETCH(QString, background);
    Form form;
    // The name ties the style rule to the form alone; without it the background colour could pass
    // to the radio buttons as well.
    form.setObjectName(QStringLiteral("probe"));
    form.setStyleSheet(QStringLiteral("#probe { background-color: %1; }").arg(background));
    form.setClientSize(200, 80);
    auto *checked = new QRadioButton(QStringLiteral("Есть"), &form);
    auto *unchecked = new QRadioButton(QStringLiteral("Нету"), &form);
    checked->setStyleSheet(QStringLiteral("color: white;"));
    checked->setGeometry(10, 10, 80, 20);
    unchecked->setGeometry(10, 40, 80, 20);
    checked->setChecked(true);
    form.show();
    // Counts yellowish pixels in the leftmost 20 columns, where the indicator is. The limit on
    // blue keeps out the white caption, with blue 255, and the light background, with blue 200;
    // the two darker backgrounds fail the limit on red.
    const auto brightDot = [](QWidget *radio) {
        const QImage image = radio->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < qMin(image.width(), 20); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 150 && c.blue() < 120;
            }
        return n;
    };
    // Nine pixels are as many as a 3 by 3 dot has, so a few stray pixels would not pass.
    QVERIFY2(brightDot(checked) >= 9, qPrintable(QString::number(brightDot(checked))));
    QCOMPARE(brightDot(unchecked), 0);
    // The button's own style sheet must still contain its colour after the form has been shown.
    QVERIFY(checked->styleSheet().contains(QStringLiteral("color: white;")));
}

// The generated .moc file is included at the end because a class with Q_OBJECT is defined in this
// source file and not in a header; the generated code needs the full class above it.
SDOBNICA_TEST_MAIN(TestForm)
#include "test_form.moc"
