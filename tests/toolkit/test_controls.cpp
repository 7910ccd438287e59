/*
 * Exercises the program's own controls one at a time: the masked date box, the gauge, the flat
 * button, the shadowed label and the hiding of scroll bars. Most tests build a control on the
 * stack, drive it through its setters or through simulated keys, clicks and wheel turns, and
 * compare what it then reports. Tests of focus and clicks place it in a shown window, because
 * focus and positions mean little without one. Methods ending in _data() feed rows to the method
 * of the same name. The last test repeats the main checks on controls created by a Designer form,
 * where the properties arrive through setupUi().
 */
#include "GuiTestSupport.h"

#include "toolkit/Gauge.h"
#include "toolkit/MaskDateEdit.h"
#include "toolkit/ScrollBars.h"
#include "toolkit/ShadowLabel.h"
#include "toolkit/SpeedButton.h"
#include "ui_ControlsProbe.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void dateEmptyPattern();
    void dateTyped_data();
    void dateTyped();
    void dateEmptyTypesFromTheStart_data();
    void dateEmptyTypesFromTheStart();
    void dateFilledKeepsTheClickedPosition();
    void dateSetMaskText_data();
    void dateSetMaskText();
    void gaugeText_data();
    void gaugeText();
    void speedButtonStyle_data();
    void speedButtonStyle();
    void speedButtonAccessibleName();
    void speedButtonTakesNoFocus();
    void shadowLabelDrawsShadow();
    void shadowLabelAccessibleName();
    void hiddenScrollBarsStillScroll();
    void builtFromDesignerForm();
};

void TestControls::dateEmptyPattern()
{
    MaskDateEdit edit;
    // Ten characters whatever is filled in: two for the day, a dot, two for the month, a dot, four
    // for the year, with a blank for each missing digit.
    QCOMPARE(edit.maskText(), QStringLiteral("  .  .    "));
    QCOMPARE(edit.displayText(), QStringLiteral("  .  .    "));
    QVERIFY(edit.isBlank());
    // text() drops the blanks, which is why the value is maskText().
    QCOMPARE(edit.text(), QStringLiteral(".."));

    edit.setMaskText(QStringLiteral("01.02.2003"));
    QVERIFY(!edit.isBlank());
    edit.clearDate();
    QCOMPARE(edit.maskText(), QStringLiteral("  .  .    "));
}

void TestControls::dateTyped_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full date") << QStringLiteral("05112020") << QStringLiteral("05.11.2020");
    QTest::newRow("day only") << QStringLiteral("05") << QStringLiteral("05.  .    ");
    QTest::newRow("day and month") << QStringLiteral("3112") << QStringLiteral("31.12.    ");
    // A refused letter does not move the cursor, so after "ab" the digits 1 and 2 still land in
    // the day.
    QTest::newRow("letters refused") << QStringLiteral("ab12") << QStringLiteral("12.  .    ");
    // Eight digits fill the mask; the trailing 99 finds no free place and is dropped.
    QTest::newRow("too many digits") << QStringLiteral("0102200399") << QStringLiteral("01.02.2003");
}

void TestControls::dateTyped()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    MaskDateEdit edit;
    edit.show();
    edit.setFocus();
    // Puts the cursor at the day by hand, so that this test covers typing alone; where the cursor
    // goes when focus arrives is tested separately below.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.maskText(), shown);
}

// However the focus arrives in an empty date box, the digits typed next fill
// it from the day on.
void TestControls::dateEmptyTypesFromTheStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("focus set by a command (Enter in the box before)") << QStringLiteral("command");
    QTest::newRow("Tab") << QStringLiteral("tab");
    QTest::newRow("click in the middle") << QStringLiteral("middle");
    QTest::newRow("click at the end") << QStringLiteral("end");
    QTest::newRow("click again after typing was cleared") << QStringLiteral("again");
}

void TestControls::dateEmptyTypesFromTheStart()
{
    QFETCH(QString, how);
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *edit = new MaskDateEdit(&window);
    // The fixed size gives the click points below a meaning: in a box 120 wide, x = 60 is the
    // middle and x = 115 lies near the right edge.
    edit->setGeometry(0, 30, 120, 24);
    window.show();
    // Keyboard focus takes effect only in the active window; without this hasFocus() below could
    // fail for reasons unrelated to the date box.
    QApplication::setActiveWindow(&window);
    // The focus starts elsewhere so that each way of entering really moves it into the date box.
    // The cursor is then left at 7, inside the year (positions 6 to 9), where typed digits would
    // go if entering did not move it.
    before->setFocus();
    // Where a previous visit left the cursor.
    edit->setCursorPosition(7);
    if (how == QLatin1String("command")) {
        edit->setFocus();
    } else if (how == QLatin1String("tab")) {
        QTest::keyClick(before, Qt::Key_Tab);
    } else {
        if (how == QLatin1String("again")) {
            // Here the box already has the focus when it is clicked for the second time: typing
            // "01" moves the cursor on, and clearDate() empties the text, so a rule tied only to
            // the arrival of focus would not be enough.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(60, 12));
            QTest::keyClicks(edit, QStringLiteral("01"));
            edit->clearDate();
        }
        const QPoint at = how == QLatin1String("end") ? QPoint(115, 12) : QPoint(60, 12);
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    }
    QVERIFY(edit->hasFocus());
    // Eight digits make a full date only when the first goes to position 0; starting further right
    // would leave the day blank.
    QTest::keyClicks(edit, QStringLiteral("05112020"));
    QCOMPARE(edit->maskText(), QStringLiteral("05.11.2020"));
}

void TestControls::dateFilledKeepsTheClickedPosition()
{
    QWidget window;
    auto *edit = new MaskDateEdit(&window);
    edit->setGeometry(0, 0, 120, 24);
    edit->setMaskText(QStringLiteral("12.03.2020"));
    window.show();
    QApplication::setActiveWindow(&window);
    const QPoint at(60, 12);
    // Asked before the click, while nothing has moved the cursor yet. It must be above 0, or a box
    // that wrongly jumped to the start would pass as well.
    const int expected = edit->cursorPositionAt(at);
    QVERIFY(expected > 0);
    QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    QCOMPARE(edit->cursorPosition(), expected);
}

void TestControls::dateSetMaskText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << QStringLiteral("12.03.2020") << QStringLiteral("12.03.2020");
    QTest::newRow("empty pattern") << QStringLiteral("  .  .    ") << QStringLiteral("  .  .    ");
    // Null text is a way of clearing the box, not of leaving it as it was.
    QTest::newRow("empty text") << QString() << QStringLiteral("  .  .    ");
    QTest::newRow("partial, blanks kept") << QStringLiteral("1 .0 .    ") << QStringLiteral("1 .0 .    ");
    // Blanks hold their places: " 1" stays a blank and a 1 and is not shifted to "1 ".
    QTest::newRow("leading blanks kept") << QStringLiteral(" 1. 2.2000") << QStringLiteral(" 1. 2.2000");
    // A dot in the text closes its group early, so the month "3" becomes "3 " and the year still
    // starts in its own place.
    QTest::newRow("short group") << QStringLiteral("12.3.2020") << QStringLiteral("12.3 .2020");
    // Without dots the digits run on from one group to the next: 12 to the day, 03 to the month,
    // and the year stays blank.
    QTest::newRow("digits only") << QStringLiteral("1203") << QStringLiteral("12.03.    ");
    QTest::newRow("not a date") << QStringLiteral("ab.cd.efgh") << QStringLiteral("  .  .    ");
}

void TestControls::dateSetMaskText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MaskDateEdit edit;
    // Starts from a full date, so that any character the second call failed to replace would show
    // in the result.
    edit.setMaskText(QStringLiteral("09.09.1999"));
    edit.setMaskText(text);
    QCOMPARE(edit.maskText(), shown);
    QCOMPARE(edit.maskText().size(), 10);
}

void TestControls::gaugeText_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << 0 << QString() << QStringLiteral("0%");
    QTest::newRow("middle") << 42 << QString() << QStringLiteral("42%");
    QTest::newRow("done") << 100 << QString() << QStringLiteral("100%");
    // The value is held within 0 to 100 before it becomes text: 150 reads "100%" and, in the next
    // row, -5 reads "0%".
    QTest::newRow("above the range") << 150 << QString() << QStringLiteral("100%");
    QTest::newRow("below the range") << -5 << QString() << QStringLiteral("0%");
    QTest::newRow("other suffix") << 7 << QStringLiteral(" %") << QStringLiteral("7 %");
}

void TestControls::gaugeText()
{
    QFETCH(int, progress);
    QFETCH(QString, suffix);
    QFETCH(QString, text);
    Gauge gauge;
    // An empty suffix in a row means the gauge's default is left alone, which is how those rows
    // check that it is "%".
    if (!suffix.isEmpty())
        gauge.setSuffix(suffix);
    gauge.setProgress(progress);
    QCOMPARE(gauge.text(), text);
    QVERIFY(gauge.isTextVisible());
    QVERIFY(!gauge.accessibleName().isEmpty());
}

void TestControls::speedButtonStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("style");
    // The style is not set by the caller; it follows from which of the two, text and picture, the
    // button has been given.
    QTest::newRow("text") << QStringLiteral("Продажа") << false << int(Qt::ToolButtonTextOnly);
    QTest::newRow("picture") << QString() << true << int(Qt::ToolButtonIconOnly);
    QTest::newRow("both") << QStringLiteral("Применить") << true << int(Qt::ToolButtonTextBesideIcon);
}

void TestControls::speedButtonStyle()
{
    QFETCH(QString, text);
    QFETCH(bool, picture);
    QFETCH(int, style);
    SpeedButton button;
    button.setText(text);
    if (picture) {
        // Deliberately not square, so that swapped sides would show in the icon size checked
        // below.
        QPixmap pixmap(24, 20);
        pixmap.fill(Qt::red);
        button.setPicture(pixmap);
        QCOMPARE(button.iconSize(), QSize(24, 20));
    }
    QCOMPARE(int(button.toolButtonStyle()), style);
    QVERIFY(button.autoRaise());
}

void TestControls::speedButtonAccessibleName()
{
    SpeedButton captioned;
    captioned.setText(QStringLiteral("&Прайс-лист"));
    QCOMPARE(captioned.accessibleName(), QStringLiteral("Прайс-лист"));
    // The name follows a second caption too, so a name taken from the caption must not be mistaken
    // for one the form has given; the last case below is the opposite.
    captioned.setText(QStringLiteral("Продукция"));
    QCOMPARE(captioned.accessibleName(), QStringLiteral("Продукция"));

    // A picture button, named once the form has set it up.
    SpeedButton picture;
    picture.setObjectName(QStringLiteral("SpeedButton1"));
    picture.setToolTip(QStringLiteral("В главное меню"));
    // Sends the polish event that a widget otherwise gets just before it is first shown. By then
    // the tooltip is known, and it is the tooltip that gives the name, not the object name.
    picture.ensurePolished();
    QCOMPARE(picture.accessibleName(), QStringLiteral("В главное меню"));

    // A name given by the form stays.
    SpeedButton named;
    // Given before the caption on purpose: neither setText() nor the polishing afterwards may
    // overwrite it.
    named.setAccessibleName(QStringLiteral("Выход"));
    named.setText(QStringLiteral("exit"));
    named.ensurePolished();
    QCOMPARE(named.accessibleName(), QStringLiteral("Выход"));
}

void TestControls::speedButtonTakesNoFocus()
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *button = new SpeedButton(&window);
    button->setText(QStringLiteral("Продажа"));
    button->move(0, 40);
    window.show();
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // Something else holds the focus before the click, as when a cashier presses a button in the
    // middle of typing.
    edit->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->hasFocus());
}

namespace {
// Counts the pixels whose grey value lies strictly below the threshold. With 100, the grey
// background of 128 is not counted.
int darkPixels(const QImage &image, int threshold)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                ++n;
    return n;
}
} // namespace

void TestControls::shadowLabelDrawsShadow()
{
    // Draws the same white text on mid grey with the given shadow colour, so two pictures differ
    // by the shadow alone.
    auto render = [](const QColor &shadow) {
        ShadowLabel label(QStringLiteral("Сдобница"));
        QPalette pal = label.palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label.setPalette(pal);
        QFont f = label.font();
        f.setPixelSize(24);
        f.setBold(true);
        label.setFont(f);
        label.setShadowColor(shadow);
        label.resize(label.sizeHint());
        QImage image(label.size(), QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        QPainter p(&image);
        // DrawChildren without DrawWindowBackground keeps the label from painting its own
        // background over the grey.
        label.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        return image;
    };
    const QImage withShadow = render(QColor(0, 0, 0, 255));
    // Alpha 0 makes the shadow fully transparent, which serves as the picture without one.
    const QImage without = render(QColor(0, 0, 0, 0));
    // The text itself is drawn either way; only the shadow darkens the grey.
    QVERIFY(darkPixels(withShadow, 100) > 20);
    // White text smoothed into a background of 128 gives values from 128 to 255, so nothing below
    // 100 can come from the text.
    QCOMPARE(darkPixels(without, 100), 0);
    int light = 0;
    // Each comparison adds 0 or 1, counting near-white pixels. This proves the text was drawn, so
    // that the zero above does not come from an empty picture.
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            light += qGray(without.pixel(x, y)) > 200;
    QVERIFY(light > 20);
}

void TestControls::shadowLabelAccessibleName()
{
    ShadowLabel label;
    label.setText(QStringLiteral("Выберите дальнейшее действие!"));
    QCOMPARE(label.accessibleName(), QStringLiteral("Выберите дальнейшее действие!"));
    // A second text must replace the name as well: labels such as the cashier's change while the
    // window is open.
    label.setText(QStringLiteral("Кассир: Иванов Иван"));
    QCOMPARE(label.accessibleName(), QStringLiteral("Кассир: Иванов Иван"));
}

void TestControls::hiddenScrollBarsStillScroll()
{
    // Far larger than the 300 by 200 view in both directions, so both scroll bars are needed and
    // there is a distance to scroll.
    QTableWidget grid(200, 12);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 12; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QString::number(r * 100 + c)));
    grid.resize(300, 200);
    grid.show();
    // The bars get their ranges and visibility from the layout of a shown window; checking that
    // they are visible first gives the later "hidden" checks their worth.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.verticalScrollBar()->isVisible());
    QVERIFY(grid.horizontalScrollBar()->isVisible());

    hideScrollBars(&grid);
    QVERIFY(!grid.verticalScrollBar()->isVisible());
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
    QCOMPARE(grid.verticalScrollBar()->value(), 0);

    // Keyboard: moving the current cell to the end scrolls the view.
    grid.setCurrentCell(0, 0);
    // Ctrl+End goes to the last row and the last column at once, so both bars must move although
    // neither can be seen.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    QVERIFY(grid.horizontalScrollBar()->value() > 0);

    // Wheel: scrolling up from the end.
    const int before = grid.verticalScrollBar()->value();
    const QPointF at(50, 50);
    // An angle of 120 is one notch of a usual wheel, and a positive one scrolls up, so the value
    // must fall. The event goes to the viewport, with the point given both in its own coordinates
    // and on the screen.
    QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheel);
    QVERIFY(grid.verticalScrollBar()->value() < before);
    // Still hidden after the range and position changed.
    QVERIFY(!grid.verticalScrollBar()->isVisible());
}

// The controls are placed by the windows' Designer forms.
void TestControls::builtFromDesignerForm()
{
    QWidget host;
    // Holds only pointers; the controls themselves belong to host and go with it.
    Ui::ControlsProbe ui;
    ui.setupUi(&host);
    host.show();
    // The form sets these properties through the controls' setters, so names, shadow colour and
    // gauge text must come out as they do when set from code.
    QCOMPARE(ui.SpeedButton1->accessibleName(), QStringLiteral("Продажа"));
    QCOMPARE(ui.SpeedButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui.sLabelFX1->accessibleName(), QStringLiteral("Кассир:"));
    QCOMPARE(ui.sLabelFX1->shadowColor(), QColor(0, 0, 0));
    QCOMPARE(ui.MaskEdit1->maskText(), QStringLiteral("  .  .    "));
    QCOMPARE(ui.MaskEdit1->accessibleName(), QStringLiteral("MaskEdit1"));
    QCOMPARE(ui.Gauge1->text(), QStringLiteral("42%"));
}

SDOBNICA_TEST_MAIN(TestControls)
#include "test_controls.moc"
