#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "catalogue/Unit14.h"
#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "map/Unit13.h"
#include "recipes/Unit6.h"
#include "sales/JournalWindow.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "staff/Unit8.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

// The keyboard all the way: Tab and Shift+Tab reach every control of every
// window and leave the grids, Enter presses the focused button, the radio
// buttons follow the arrows, and a window that is shown takes the keyboard.
class KeyboardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    static QList<QWidget *> allWindows()
    {
        return {Form2, Form1, Form3, Form4, Form5, Form6, Form7, Form8, Form13, Form14, Form15, Form16};
    }
    // The twelve windows by name, and «Чеки», opened from the sales window.
    QWidget *window(const QString &name)
    {
        if (name == QLatin1String("JournalWindow")) {
            showOnly(Form3);
            JournalWindow *journal = JournalWindow::open(Form3);
            QCoreApplication::processEvents();
            return journal;
        }
        for (QWidget *w : allWindows())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
    static void showOnly(QWidget *shown)
    {
        for (QWidget *w : allWindows())
            if (w != shown)
                w->hide();
        shown->show();
        QCoreApplication::processEvents();
    }
    // The controls a person works with: buttons (but radio buttons and check
    // boxes, which are walked by the arrows), edits, lists and grids, each a
    // whole control (not the edit inside a combo box), shown inside the window.
    static QStringList controlsOf(QWidget *window)
    {
        QStringList names;
        const QRect area(QPoint(0, 0), window->size());
        for (QWidget *control : window->findChildren<QWidget *>()) {
            const bool kind = (qobject_cast<QAbstractButton *>(control) && !qobject_cast<QRadioButton *>(control) &&
                               !qobject_cast<QCheckBox *>(control)) ||
                              qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control) ||
                              qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QAbstractItemView *>(control);
            const QWidget *owner = control->parentWidget();
            const bool part = qobject_cast<const QComboBox *>(owner) || qobject_cast<const QAbstractSpinBox *>(owner) ||
                              qobject_cast<const QAbstractItemView *>(owner) ||
                              (owner && qobject_cast<const QAbstractItemView *>(owner->parentWidget()));
            const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
            if (!kind || part || control->window() != window || !control->isVisible() || !control->isEnabled() ||
                !area.intersects(place))
                continue;
            names << control->objectName();
        }
        names.sort();
        return names;
    }
    // The controls Tab (or Shift+Tab) goes through from the window's focus,
    // pressed more often than the window has controls to reach.
    static QStringList walk(QWidget *window, Qt::Key key, qsizetype controls)
    {
        QApplication::setActiveWindow(window);
        if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
            QTest::keyClick(window, Qt::Key_Tab);
        QStringList names;
        for (qsizetype i = 0; i < 3 * controls + 5; ++i) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus->window() != window)
                break;
            QTest::keyClick(focus, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            // A window made again while shown takes the keyboard back once
            // it is exposed (the map's browser makes it again under X11).
            if (!QApplication::focusWidget())
                static_cast<void>(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
            QWidget *now = QApplication::focusWidget();
            if (now && !names.contains(now->objectName()))
                names << now->objectName();
        }
        names.sort();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        AppFixture::Options options;
        // The map window looks up the location on every show; a closed local
        // port makes that fail at once (one error box) instead of going out.
        options.prepare = [] {
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::currentPath());
            QSettings(QSettings::IniFormat, QSettings::UserScope, "Sdobnica", "sdobnica")
                .setValue("services/locationHost", "127.0.0.1:1");
        };
        m_app = std::make_unique<AppFixture>(options);
        QVERIFY(m_app->started());
        AppFixture::logInAs("Dadad Dava", 2);
    }
    void cleanup()
    {
        if (QWidget *journal = JournalWindow::of(Form3))
            journal->hide();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        m_app.reset();
    }

    void tabReachesEveryControl_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Form2", "Form1", "Form3", "JournalWindow", "Form4", "Form5", "Form6", "Form7",
                                 "Form8", "Form13", "Form14", "Form15", "Form16"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void tabReachesEveryControl()
    {
        QFETCH(QString, name);
        if (name == QLatin1String("Form13"))
            m_app->script().pushButton(Dialogs::Button::Ok); // the lookup's error box
        QWidget *w = window(name);
        QVERIFY(w);
        showOnly(w);
        const QStringList controls = controlsOf(w);
        QVERIFY2(!controls.isEmpty(), qPrintable(name));
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const QStringList walked = walk(w, key, controls.size());
            QStringList missed;
            for (const QString &control : controls)
                if (!walked.contains(control))
                    missed << control;
            QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("%1, %2: not reached: %3; walked: %4")
                                                      .arg(name, key == Qt::Key_Tab ? "Tab" : "Shift+Tab",
                                                           missed.join(", "), walked.join(", "))));
        }
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
    }

    // Enter on a focused button presses it, as Space does; in the product
    // window only Space did.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("prompts"); // message boxes the press shows
        QTest::newRow("products, «Добавить запись»") << "Form5"
                                                     << "Button1" << 1;
        QTest::newRow("price list, «Очистить»") << "Form4"
                                                << "BitBtn1" << 0;
        QTest::newRow("sales, «Новая покупка»") << "Form3"
                                                << "SpeedButton5" << 0;
        QTest::newRow("recipes, «Торт»") << "Form6"
                                         << "SpeedButton2" << 0;
        QTest::newRow("staff, «Найти»") << "Form8"
                                        << "Button1" << 0;
        QTest::newRow("edit product, «Выход»") << "Form14"
                                               << "SpeedButton2" << 0;
        QTest::newRow("edit employee, «Выход»") << "Form15"
                                                << "SpeedButton2" << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(int, prompts);
        for (int i = 0; i < prompts; ++i)
            m_app->script().pushButton(Dialogs::Button::Ok);
        QWidget *w = window(name);
        showOnly(w);
        QApplication::setActiveWindow(w);
        auto *pressed = w->findChild<QAbstractButton *>(button);
        QVERIFY(pressed);
        pressed->setFocus(Qt::TabFocusReason);
        QVERIFY(pressed->hasFocus());
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        QTest::keyClick(pressed, Qt::Key_Return);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(m_app->script().prompts().size(), prompts);
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
    }

    // The arrows move the choice between the radio buttons of a pair or group.
    void radioButtonsFollowTheArrows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("price list filter") << "Form4"
                                           << "RadioButton1"
                                           << "RadioButton2";
        QTest::newRow("products, in stock") << "Form5"
                                            << "sCheckBox1"
                                            << "sCheckBox2";
        QTest::newRow("add employee") << "Form7"
                                      << "RadioButton1"
                                      << "RadioButton2";
        QTest::newRow("edit product") << "Form14"
                                      << "RadioButton1"
                                      << "RadioButton2";
        QTest::newRow("edit employee") << "Form15"
                                       << "RadioButton1"
                                       << "RadioButton2";
    }
    void radioButtonsFollowTheArrows()
    {
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QWidget *w = window(name);
        showOnly(w);
        QApplication::setActiveWindow(w);
        auto *first = w->findChild<QRadioButton *>(from);
        auto *second = w->findChild<QRadioButton *>(to);
        QVERIFY(first && second);
        first->setChecked(true);
        first->setFocus(Qt::TabFocusReason);
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Right);
        QVERIFY(second->isChecked());
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Left);
        QVERIFY(first->isChecked());
    }

    // The sales window's keys, each named in its button's tooltip.
    void theSalesKeysPressTheirButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << "SpeedButton4"
                                << "Delete";
        QTest::newRow("F9") << int(Qt::Key_F9) << "SpeedButton2"
                            << "F9";
        QTest::newRow("F5") << int(Qt::Key_F5) << "SpeedButton5"
                            << "F5";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "SpeedButton1"
                                << "Esc";
    }
    void theSalesKeysPressTheirButtons()
    {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(QString, shown);
        showOnly(Form3);
        QApplication::setActiveWindow(Form3);
        Form3->SpeedButton4->show(); // as after a click on the cart
        auto *pressed = Form3->findChild<QAbstractButton *>(button);
        QVERIFY(pressed);
        QVERIFY2(pressed->toolTip().contains(QStringLiteral("(%1)").arg(shown)), qPrintable(pressed->toolTip()));
        // Removing with nothing chosen, completing an empty cart: one box each.
        if (key == Qt::Key_Delete || key == Qt::Key_F9)
            m_app->script().pushButton(Dialogs::Button::Ok);
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        Form3->DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Form3->DBGrid1, Qt::Key(key));
        QCOMPARE(clicks.count(), 1);
        QVERIFY2(!m_app->script().unexpected(), qPrintable(m_app->script().report()));
    }

    // A window that is shown takes the keyboard at once, with its focus frame
    // showing, though no window manager hands it the focus.
    void aShownWindowTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Form1", "Form3", "Form4", "Form5", "Form8"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void aShownWindowTakesTheKeyboard()
    {
        QFETCH(QString, name);
        QWidget *w = window(name);
        Form2->hide();
        showOnly(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->window(), w);
        QVERIFY(w->testAttribute(Qt::WA_KeyboardFocusChange));
    }
};

SDOBNICA_TEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
