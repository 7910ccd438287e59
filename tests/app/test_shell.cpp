/*
 * Runs the real application windows inside one test process and checks which of them exist, which
 * are visible and where buttons, keys and close events lead. init() builds a new application for
 * every test and data row, and cleanup() tears it down; the window globals such as Form1 and Form2
 * are the state the tests share with the application. A typical test puts one window on screen
 * with showOnly(), triggers a command and compares visibleWindows() with an expected list. Modal
 * dialogs block the call that opens them, so their answers are prepared beforehand, in a
 * RecordingScript or in a zero-delay timer that fires inside the dialog's own loop.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "app/Shell.h"
#include "catalogue/Unit14.h"
#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "data/Dataset.h"
#include "map/Unit13.h"
#include "recipes/Unit6.h"
#include "sales/Unit3.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "staff/Unit8.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

// The window shell: creation order, what is visible when, and every edge of
// the navigation graph.
class ShellTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    // Built anew on every call, because the globals change when a test destroys and recreates the
    // windows. visibleWindows() reports names in this order, so an expected list with several
    // windows must follow it too, for example Form1 before Form14. The callers dereference the
    // entries, which means start-up must have succeeded.
    static QList<QWidget *> allWindows()
    {
        return {Form2, Form1, Form3, Form4, Form5, Form6, Form7, Form8, Form13, Form14, Form15, Form16};
    }
    static QStringList visibleWindows()
    {
        QStringList names;
        for (QWidget *w : allWindows())
            if (w->isVisible())
                names << w->objectName();
        return names;
    }
    // Uses hide() and not close(), so no close event is sent and no window's own way out runs
    // while the scene is being set. A target that is already visible is left alone by the loop.
    static void showOnly(QWidget *window)
    {
        for (QWidget *w : allWindows())
            if (w != window)
                w->hide();
        window->show();
    }
    // Gives a null pointer for a name that no window bears, so names in data rows must match the
    // object names exactly, including case.
    static QWidget *window(const QString &name)
    {
        for (QWidget *w : allWindows())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
    // What the window manager sends for Alt+F4 or the title bar's close box.
    static void closeFromWindowManager(QWidget *w)
    {
        // QWidget::close() would send an event that is not marked spontaneous, and a handler can
        // tell the two apart through spontaneous(). Only the event is delivered here: the hiding
        // that close() performs after an accepted event does not take place, so a window that
        // vanishes was hidden by the application's own handling.
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::instance()->notify(w, &close); // sendEvent would clear the flag
    }
    static void logInAs(const QString &name)
    {
        // Stands in for a finished login without going through the login form. Clearing first
        // leaves exactly one entry, so index 0 is certain to be this name, and a later count of 0
        // shows that something emptied the list.
        Form2->ComboBox1->clear();
        Form2->ComboBox1->addItem(name, 1);
        Form2->ComboBox1->setCurrentIndex(0);
    }

private Q_SLOTS:
    void init()
    {
        // Set before the application is built, so a warning during start-up fails the test as
        // well. Qt Test forgets the setting after each test, which is why it is repeated here.
        QTest::failOnWarning(TestSupport::anyWarning());
        AppFixture::Options options;
        // The map window looks up the location on every show; a closed local
        // port makes that fail at once (one error box) instead of going out.
        options.prepare = [] {
            // setPath() affects only the QSettings objects created after it, so it has to come
            // first. The user's settings then live under the current directory instead of the real
            // profile, and the temporary object on the next line writes its value out when it is
            // destroyed at the end of the statement.
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::currentPath());
            QSettings(QSettings::IniFormat, QSettings::UserScope, "Sdobnica", "sdobnica")
                .setValue("services/locationHost", "127.0.0.1:1");
        };
        // When the check after this fails, Qt Test skips the test body, so the tests may use the
        // window pointers without testing them for null.
        m_app = std::make_unique<AppFixture>(options);
        QVERIFY(m_app->started());
    }
    void cleanup()
    {
        // A test that ran the exit sequence ended the event loop with no loop
        // running; one run of the loop clears that, or every later modal
        // dialog would end the moment it opened.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        // The loop runs while the windows still exist, so events left in the queue for them are
        // delivered before the fixture is destroyed on the next line.
        QCoreApplication::exec();
        m_app.reset();
    }

    // A screen reader can name every window and every control a user can
    // reach: captions, buddies of edits, short names of picture buttons.
    // Controls hidden at start hold the windows' own state (the cost list,
    // the commission text, the grid switches) and are never reached.
    void everyWindowAndControlHasAName()
    {
        // Offenders are gathered over all windows and reported in one message, so a single run
        // shows the full list and not just the first one.
        QStringList unnamed;
        for (QWidget *window : allWindows()) {
            if (window->windowTitle().trimmed().isEmpty())
                unnamed << window->objectName() + " (window title)";
            for (QWidget *control : window->findChildren<QWidget *>()) {
                const bool reachable = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
                                       qobject_cast<QComboBox *>(control) ||
                                       qobject_cast<QAbstractSpinBox *>(control) ||
                                       qobject_cast<QAbstractItemView *>(control) ||
                                       qobject_cast<QTextEdit *>(control) || qobject_cast<QPlainTextEdit *>(control);
                // Parts of composite controls (the edit of a combo or spin box,
                // a grid's headers and corner button) are named by their owner.
                const QWidget *owner = control->parentWidget();
                // The step to the grandparent covers widgets one level deeper inside a grid, such
                // as an editor opened in a cell: its parent is the viewport, and the viewport's
                // parent is the view.
                const bool part = qobject_cast<const QComboBox *>(owner) ||
                                  qobject_cast<const QAbstractSpinBox *>(owner) ||
                                  qobject_cast<const QAbstractItemView *>(owner) ||
                                  (owner && qobject_cast<const QAbstractItemView *>(owner->parentWidget()));
                // isHidden() is true only for controls that will stay hidden when their window is
                // shown. isVisible() would be false for every control of a window not on screen
                // yet, and the test would pass without looking at anything. The last condition
                // drops controls that sit in a top-level window of their own, as the popup list of
                // a combo box does.
                if (!reachable || part || control->isHidden() || control->window() != window)
                    continue;
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
                if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << window->objectName() + "." + control->objectName();
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    // Every caption is drawn from the face its control asks for, with a glyph
    // for each of its characters (no fallback boxes or foreign faces).
    void everyCaptionHasEveryGlyphInItsFace()
    {
        QStringList missing;
        for (QWidget *window : allWindows()) {
            for (QWidget *control : window->findChildren<QWidget *>()) {
                QString text;
                if (auto *label = qobject_cast<QLabel *>(control))
                    text = label->text();
                else if (auto *button = qobject_cast<QAbstractButton *>(control))
                    text = button->text();
                // Text with a '<' is taken for rich text and skipped, since the characters of its
                // tags are not drawn.
                if (text.isEmpty() || text.contains(QLatin1Char('<')))
                    continue;
                // A widget that has never been shown may not have received its style yet, and
                // font() could then describe a different face from the one drawn on screen.
                control->ensurePolished();
                // QRawFont stands for one physical face, so supportsCharacter() answers for that
                // face alone. Ordinary text drawing would quietly borrow a missing glyph from
                // another font and hide the gap. An ampersand is left out of the check because in
                // captions it marks the shortcut letter.
                const QRawFont raw = QRawFont::fromFont(control->font());
                for (const QChar ch : text)
                    if (!ch.isSpace() && ch != QLatin1Char('&') && !raw.supportsCharacter(ch))
                        missing << QStringLiteral("%1.%2 «%3» (%4)")
                                       .arg(window->objectName(), control->objectName(), QString(ch), raw.familyName());
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // The order is observed as the windows are built: every widget announces
    // its creation with a Create event before its own constructor runs, so
    // the order of the top-level ones is the order in which start-up made them.
    void startUpCreatesEveryWindowAndShowsOnlyTheLogin()
    {
        // init() has already created the windows, so they are destroyed and the creation is
        // repeated with the event filter in place.
        Shell::destroyWindows();
        struct CreationOrder : QObject
        {
            QList<QObject *> created;
            bool eventFilter(QObject *object, QEvent *event) override
            {
                // At this moment only the QWidget part of the object has been constructed. Its
                // final type and the name given by its own constructor are not available, so the
                // bare address is stored and matched to a window later.
                if (event->type() == QEvent::Create && object->isWidgetType() &&
                    !static_cast<QWidget *>(object)->parentWidget())
                    created << object;
                // Letting every event through keeps the observer from changing the start-up it
                // watches.
                return false;
            }
        } order;
        qApp->installEventFilter(&order);
        // The result is stored and checked only after the filter is removed, because a failing
        // QVERIFY leaves the function at once.
        const bool started = Shell::createWindows();
        qApp->removeEventFilter(&order);
        QVERIFY(started);

        const QStringList expected{"Form2", "Form1", "Form3",  "Form4",  "Form5",  "Form6",
                                   "Form7", "Form8", "Form13", "Form14", "Form15", "Form16"};
        // Walking from the newest entry and prepending gives the order of creation, with each
        // window counted at its latest entry. Suppose the record is helper at address A, Form2,
        // then Form1 at the reused address A: the walk prepends Form1, then Form2, skips the old A
        // because Form1 is already listed, and ends with Form2, Form1.
        QStringList names;
        // A window's address is its own from its latest creation on: an
        // earlier helper window freed meanwhile may have held it before.
        for (qsizetype i = order.created.size() - 1; i >= 0; --i)
            for (QWidget *w : allWindows())
                if (order.created[i] == w && !names.contains(w->objectName()))
                    names.prepend(w->objectName());
        QCOMPARE(names, expected);
        QCOMPARE(visibleWindows(), QStringList{}); // start-up shows nothing itself
        Form2->show();
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
        // None of these four windows has been shown since they were rebuilt, so an active query
        // here was opened while its window was being created.
        for (auto *query : {Form3->ADOQuery1, Form4->ADOQuery1, Form5->ADOQuery1, Form8->ADOQuery1})
            QVERIFY(query->isActive());
    }

    void aMissingDatabaseEndsStartUpBeforeAnyWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("assortment") << "tovar.mdb";
        QTest::newRow("staff") << "sotr.mdb";
    }
    void aMissingDatabaseEndsStartUpBeforeAnyWindow()
    {
        QFETCH(QString, file);
        // The windows from init() must go first. Otherwise the globals would still point at them
        // and the null checks at the end could not hold.
        Shell::destroyWindows();
        QVERIFY(QFile::remove(m_app->dir().file(file)));
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        // Queued before the call, because the error box opens and must be answered while
        // createWindows() is still running.
        script.pushButton(Dialogs::Button::Ok);
        QVERIFY(!Shell::createWindows());
        // Exactly one prompt means start-up stops at the first failure and does not go on to
        // report further trouble in later windows.
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().first().kind, Dialogs::Kind::Exception);
        QVERIFY2(script.prompts().first().text.contains(file), qPrintable(script.prompts().first().text));
        // Form2 is the first window created and Form16 the last, so null pointers here show that
        // what was built before the failure has been taken down again.
        QVERIFY(!Form2 && !Form3 && !Form16);
        // The music was written when Form1 was made; a start that ends leaves
        // nothing behind, as an exit does.
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
    }

    void catalogueFrames_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("size");
        // An empty caption in a row does not mean the window has no title. It means the wording is
        // not pinned down, and the test then asks only for a title that is not empty.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("borderless");
        QTest::newRow("Form2") << "Form2" << QSize(224, 132) << "Авторизация!" << false;
        QTest::newRow("Form1") << "Form1" << QSize(789, 451) << "" << true;
        QTest::newRow("Form3") << "Form3" << QSize(814, 405) << "" << true;
        QTest::newRow("Form4") << "Form4" << QSize(507, 440) << "" << true;
        QTest::newRow("Form5") << "Form5" << QSize(545, 469) << "" << true;
        QTest::newRow("Form6") << "Form6" << QSize(740, 417) << "" << true;
        QTest::newRow("Form7") << "Form7" << QSize(258, 209) << "Добавить сотрудника" << false;
        QTest::newRow("Form8") << "Form8" << QSize(716, 397) << "" << true;
        QTest::newRow("Form13") << "Form13" << QSize(760, 467) << "" << true;
        QTest::newRow("Form14") << "Form14" << QSize(288, 222) << "Редактировать данные" << false;
        QTest::newRow("Form15") << "Form15" << QSize(288, 214) << "Редактировать данные" << false;
        QTest::newRow("Form16") << "Form16" << QSize(322, 109) << "Information!" << false;
    }
    void catalogueFrames()
    {
        QFETCH(QString, window);
        QFETCH(QSize, size);
        QFETCH(QString, caption);
        QFETCH(bool, borderless);
        QWidget *w = nullptr;
        for (QWidget *candidate : allWindows())
            if (candidate->objectName() == window)
                w = candidate;
        QVERIFY(w);
        // «Information!» is as wide as its buttons need in the font at hand,
        // never narrower than its 322 pixels.
        if (window == QLatin1String("Form16"))
            size.setWidth(qMax(322, Form16->sBitBtn2->geometry().right() + 1 + 8));
        // For Form16 the expected width was worked out just above. QRect::right() is the last
        // pixel inside the button, hence the + 1. With right() at 340 the sum is 340 + 1 + 8 =
        // 349, which is used; with right() at 300 it is 309, and the floor of 322 holds.
        QCOMPARE(w->size(), size);
        // A minimum and a maximum equal to the size leave the user no room to resize the window.
        QCOMPARE(w->minimumSize(), size);
        QCOMPARE(w->maximumSize(), size);
        QCOMPARE(bool(w->windowFlags() & Qt::FramelessWindowHint), borderless);
        // Reads as an implication: a window with a frame must not offer a close button, and for a
        // borderless one the flag does not matter. The system menu on the next line follows the
        // same pattern.
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint) || borderless);
        QVERIFY(!(w->windowFlags() & Qt::WindowSystemMenuHint) || borderless);
        if (!caption.isEmpty())
            QCOMPARE(w->windowTitle(), caption);
        else
            QVERIFY(!w->windowTitle().isEmpty()); // a title for screen readers
        // Rounded windows cut their outermost corner pixels.
        if (borderless) {
            // A widget without a mask returns an empty region, so this has to be ruled out before
            // the corners mean anything. For Form1, 789 by 451, the points (0, 0) and (788, 450)
            // must be cut away while the centre (394, 225) stays.
            QVERIFY(!w->mask().isEmpty());
            QVERIFY(!w->mask().contains(QPoint(0, 0)));
            QVERIFY(!w->mask().contains(QPoint(size.width() - 1, size.height() - 1)));
            QVERIFY(w->mask().contains(QPoint(size.width() / 2, size.height() / 2)));
        } else {
            QVERIFY(w->mask().isEmpty());
        }
    }

    // One row per command of the navigation graph: the window shown first, the
    // command, whether the user is an administrator, and what is visible after.
    void navigation_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("visible");
        // Counts the access refusals the command is expected to raise. A refused command leaves
        // the menu on screen, so each cashier row pairs Form1 with a count of 1.
        QTest::addColumn<int>("warnings");
        const QStringList menu{"Form1"};
        QTest::newRow("Продажа") << "Form1"
                                 << "SpeedButton1" << false << QStringList{"Form3"} << 0;
        QTest::newRow("Прайс-лист") << "Form1"
                                    << "SpeedButton2" << false << QStringList{"Form4"} << 0;
        QTest::newRow("Персонал, admin") << "Form1"
                                         << "SpeedButton3" << true << QStringList{"Form8"} << 0;
        QTest::newRow("Персонал, cashier") << "Form1"
                                           << "SpeedButton3" << false << menu << 1;
        QTest::newRow("Сеть кондитерских") << "Form1"
                                           << "SpeedButton4" << false << QStringList{"Form13"} << 0;
        QTest::newRow("Вкусные рецепты") << "Form1"
                                         << "SpeedButton5" << false << QStringList{"Form6"} << 0;
        QTest::newRow("Продукция, admin") << "Form1"
                                          << "SpeedButton6" << true << QStringList{"Form5"} << 0;
        QTest::newRow("Продукция, cashier") << "Form1"
                                            << "SpeedButton6" << false << menu << 1;
        QTest::newRow("Отчёты, cashier") << "Form1"
                                         << "SpeedButton9" << false << menu << 1;
        QTest::newRow("Form3 back") << "Form3"
                                    << "SpeedButton1" << false << menu << 0;
        QTest::newRow("Form4 back") << "Form4"
                                    << "SpeedButton1" << false << menu << 0;
        QTest::newRow("Form5 back") << "Form5"
                                    << "SpeedButton1" << false << menu << 0;
        QTest::newRow("Form6 back") << "Form6"
                                    << "exit" << false << menu << 0;
        QTest::newRow("Form8 back") << "Form8"
                                    << "SpeedButton1" << false << menu << 0;
        QTest::newRow("Form13 back") << "Form13"
                                     << "SpeedButton1" << false << menu << 0;
    }
    void navigation()
    {
        QFETCH(QString, from);
        QFETCH(QString, command);
        QFETCH(bool, administrator);
        QFETCH(QStringList, visible);
        QFETCH(int, warnings);
        // The two names differ only in the number of spaces between the words. The second one must
        // be refused, which shows that a name merely resembling the administrator's gives no
        // access.
        logInAs(administrator ? QStringLiteral("Dadad Dava") : QStringLiteral("Dadad  Dava"));
        QWidget *start = nullptr;
        for (QWidget *w : allWindows())
            if (w->objectName() == from)
                start = w;
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        // Form13 opens an error box whenever it is shown, whether it is the starting window or the
        // destination. Its answer is queued before showOnly(), since in the first case the box
        // appears during that call.
        const bool map = from == "Form13" || visible.contains("Form13");
        if (map)
            script.pushButton(Dialogs::Button::Ok); // the failed location lookup
        showOnly(start);
        // Button names repeat from window to window, so the search is limited to the starting
        // window. SpeedButton1 opens Form3 when pressed on Form1, but leads back to the menu on
        // Form3.
        auto *button = start->findChild<QAbstractButton *>(command);
        QVERIFY(button);
        for (int i = 0; i < warnings; ++i)
            script.pushButton(Dialogs::Button::Ok);
        button->click();
        QCOMPARE(visibleWindows(), visible);
        // The total is the sum of both sources: a refused command gives 1 + 0, a visit to the map
        // gives 0 + 1, and any other row must stay silent with 0.
        QCOMPARE(script.prompts().size(), warnings + (map ? 1 : 0));
        if (warnings)
            QCOMPARE(script.prompts().first().text, QStringLiteral("Доступ в этот раздел имеет только Администратор!"));
        QVERIFY2(!script.unexpected(), qPrintable(script.report()));
    }

    void returningMovesTheStaffDatasetToItsFirstRecord_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("sales") << "Form3";
        QTest::newRow("staff") << "Form8";
    }
    void returningMovesTheStaffDatasetToItsFirstRecord()
    {
        QFETCH(QString, from);
        // The cast gives the conditional operator a common type, as pointers to two unrelated
        // window classes have none.
        QWidget *start = from == "Form3" ? static_cast<QWidget *>(Form3) : Form8;
        showOnly(start);
        // Moves off the first record so the final check has something to prove. The next line also
        // guards the test data: with a single staff record, last() would already be record 1. The
        // dataset belongs to Form8 even when Form3 is the window being left.
        Form8->ADOQuery1->last();
        QVERIFY(Form8->ADOQuery1->recNo() > 1);
        start->findChild<QAbstractButton *>("SpeedButton1")->click();
        QCOMPARE(Form8->ADOQuery1->recNo(), 1);
    }

    void editingDialogsStayOpenWhenTheSectionIsLeft()
    {
        showOnly(Form5);
        Form5->DBGrid1DblClick();
        QVERIFY(Form14->isVisible());
        QVERIFY(!Form14->isModal());
        Form5->SpeedButton1->click();
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(visibleWindows(), (QStringList{"Form1", "Form14"}));

        // showOnly() also hides the Form14 left over from the first half, so the list below
        // contains only Form1 and Form15.
        showOnly(Form8);
        Form8->DBGrid1DblClick();
        Form8->SpeedButton1->click();
        QCOMPARE(visibleWindows(), (QStringList{"Form1", "Form15"}));
    }

    // Tab walks the menu's buttons as they read, the focused one wears a
    // frame, and Enter or Space presses it.
    void theMenuWorksFromTheKeyboard_data()
    {
        // Counts Tab presses from the window itself along the expected order in the test: 1 stops
        // at SpeedButton2, 2 at SpeedButton5, 5 at SpeedButton6 and 6 at SpeedButton1.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Прайс-лист, Enter") << 1 << int(Qt::Key_Return) << "Form4";
        QTest::newRow("Вкусные рецепты, Space") << 2 << int(Qt::Key_Space) << "Form6";
        QTest::newRow("Продукция, keypad Enter") << 5 << int(Qt::Key_Enter) << "Form5";
        QTest::newRow("Продажа, Space") << 6 << int(Qt::Key_Space) << "Form3";
    }
    void theMenuWorksFromTheKeyboard()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(QString, opens);
        // The administrator is needed for the row that opens Form5, which the menu refuses to
        // others.
        logInAs("Dadad Dava");
        showOnly(Form1);
        // Widgets hold the keyboard focus only inside the active window, so Form1 is made active
        // before focus is set on it.
        QApplication::setActiveWindow(Form1);
        Form1->setFocus();
        const QStringList expected{"SpeedButton2", "SpeedButton5", "SpeedButton4", "SpeedButton3", "SpeedButton6",
                                   "SpeedButton1", "SpeedButton9", "SpeedButton7", "exit"};
        QStringList walked;
        QWidget *focused = nullptr;
        // The walk covers the whole menu in every row, and the button this row is about is
        // remembered on the way, at i == tabs - 1. After the last step the focus rests on the exit
        // button.
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Form1, Qt::Key_Tab);
            walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            if (i == tabs - 1)
                focused = QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
        auto *button = qobject_cast<QAbstractButton *>(focused);
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        // The same button is pictured with the focus and again after the focus has moved to the
        // exit button, so the focus mark is the difference looked for. This works because no row
        // stops at the exit button itself, which would take 9 tabs.
        const QImage withFocus = button->grab().toImage();
        Form1->exit->setFocus(Qt::TabFocusReason);
        const QImage without = button->grab().toImage();
        QVERIFY2(withFocus != without, "the focused button looks like the others");
        // The second picture took the focus away, so it is returned before the key is pressed.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(visibleWindows(), QStringList{opens});
    }

    void aWindowKeepsItsPlaceBetweenVisits()
    {
        showOnly(Form1);
        Form1->SpeedButton2->click();
        Form4->move(Form4->pos() + QPoint(37, 21));
        // Read back after the move and not calculated, so the comparison holds even if the desktop
        // adjusted the requested position.
        const QPoint moved = Form4->pos();
        Form4->SpeedButton1->click();
        Form1->SpeedButton2->click();
        QCOMPARE(Form4->pos(), moved);
    }

    void switchUserClearsTheLoginAndShowsIt()
    {
        showOnly(Form1);
        logInAs("Dadad Dava");
        Form2->Edit2->setText("secret");
        // The click on the exit button does not return until Form16 closes. The timer is therefore
        // set first and fires inside the dialog's loop, where it presses the button that ends the
        // dialog.
        QTimer::singleShot(0, [] { Form16->sBitBtn1->click(); });
        Form1->exit->click();
        QCOMPARE(Form16->result(), int(TForm16::mrRetry));
        QVERIFY(Form2->Edit2->text().isEmpty());
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
    }

    void form16IsModalWithoutCloseBoxAndEscapeExits()
    {
        // Makes sure the file is there beforehand, so that its absence later is the work of the
        // exit sequence. It is closed again at once because some platforms refuse to delete an
        // open file.
        QFile music(QString::fromLatin1(kMusicFile));
        QVERIFY(music.open(QIODevice::WriteOnly));
        music.close();
        showOnly(Form1);
        logInAs("Dadad Dava");
        QTimer::singleShot(0, [] {
            QVERIFY(Form16->isModal());
            QVERIFY(!Form1->isEnabled() || QApplication::activeModalWidget() == Form16);
            QTest::keyClick(Form16, Qt::Key_Escape);
        });
        Form1->exit->click();
        QCOMPARE(Form16->result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
        // The user list emptied and the music file gone are the two traces by which these tests
        // recognise that the exit sequence ran.
        QCOMPARE(Form2->ComboBox1->count(), 0);
        QVERIFY(!(Form16->windowFlags() & Qt::WindowCloseButtonHint));
    }

    void closingTheLoginWindowRunsTheExitSequence()
    {
        logInAs("Dadad Dava");
        QFile music(QString::fromLatin1(kMusicFile));
        QVERIFY(music.open(QIODevice::WriteOnly));
        music.close();
        // No timer or script is prepared, since closing the login window leads straight to the
        // exit without a question. The event loop state this leaves behind is cleared in
        // cleanup().
        Form2->close();
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
        QCOMPARE(Form2->ComboBox1->count(), 0);
    }

    // A close from the window manager takes the window's own way out, so no
    // window is ever left hidden with nothing on screen.
    void aWindowManagerCloseTakesTheWindowsWayOut_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("visible");
        const QStringList menu{"Form1"};
        QTest::newRow("sales") << "Form3" << menu;
        QTest::newRow("price list") << "Form4" << menu;
        QTest::newRow("products") << "Form5" << menu;
        QTest::newRow("recipes") << "Form6" << menu;
        QTest::newRow("staff") << "Form8" << menu;
        QTest::newRow("map") << "Form13" << menu;
        // The editing dialogs return to the section they belong to, not to the menu. The test
        // relies on this by taking the first expected window as the dialog's owner.
        QTest::newRow("add employee") << "Form7" << QStringList{"Form8"};
        QTest::newRow("edit product") << "Form14" << QStringList{"Form5"};
        QTest::newRow("edit employee") << "Form15" << QStringList{"Form8"};
    }
    void aWindowManagerCloseTakesTheWindowsWayOut()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, visible);
        QWidget *start = window(from);
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        if (from == "Form13")
            script.pushButton(Dialogs::Button::Ok); // the failed location lookup
        const bool dialog = from == "Form7" || from == "Form14" || from == "Form15";
        if (dialog) {
            // The owner has to be on screen before the dialog, as closing the dialog reveals it
            // but is not expected to open it.
            showOnly(window(visible.first()));
            start->show();
        } else {
            showOnly(start);
        }
        // Leaves the first record so that the check on recNo() below can detect the return handler
        // moving back to it.
        Form8->ADOQuery1->last();
        closeFromWindowManager(start);
        QCOMPARE(visibleWindows(), visible);
        if (from == "Form3" || from == "Form8")
            QCOMPARE(Form8->ADOQuery1->recNo(), 1); // the return handler ran whole
        QVERIFY2(!script.unexpected(), qPrintable(script.report()));
    }

    // Escape leaves the editing dialogs as their exit or cancel button does:
    // the dialog goes and nothing typed is stored.
    void escapeLeavesTheEditingDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("edit");
        QTest::newRow("add employee") << "Form7"
                                      << "Form8"
                                      << "Edit1";
        QTest::newRow("edit product") << "Form14"
                                      << "Form5"
                                      << "Edit1";
        QTest::newRow("edit employee") << "Form15"
                                       << "Form8"
                                       << "Edit1";
    }
    void escapeLeavesTheEditingDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, owner);
        QFETCH(QString, edit);
        showOnly(window(owner));
        // Values are noted before anything is typed. A change written into an existing record
        // shows in the two texts, and a record added by Form7 shows in the count.
        const QString productsBefore = Form5->ADOQuery1->fieldText(0);
        const QString staffBefore = Form8->ADOQuery1->fieldText(1);
        const int staffCount = Form8->ADOQuery1->recordCount();
        QWidget *w = window(dialog);
        w->show();
        auto *box = w->findChild<QLineEdit *>(edit);
        QVERIFY(box);
        box->setFocus();
        box->setText("Изменено");
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(visibleWindows(), QStringList{owner});
        QCOMPARE(Form5->ADOQuery1->fieldText(0), productsBefore);
        QCOMPARE(Form8->ADOQuery1->fieldText(1), staffBefore);
        QCOMPARE(Form8->ADOQuery1->recordCount(), staffCount);
    }

    void aWindowManagerCloseOfTheMenuAsksAsItsExitButtonDoes()
    {
        showOnly(Form1);
        logInAs("Dadad Dava");
        // Noted inside the dialog's loop but checked after it has ended. A failing QVERIFY in the
        // lambda would return from the lambda alone, before the click that closes the dialog.
        bool shownModally = false;
        QTimer::singleShot(0, [&] {
            shownModally = QApplication::activeModalWidget() == Form16;
            Form16->sBitBtn1->click();
        });
        closeFromWindowManager(Form1);
        QVERIFY(shownModally);
        QCOMPARE(visibleWindows(), QStringList{"Form2"});
    }

    void aWindowManagerCloseOfForm16ExitsAsItsCancelButtonDoes()
    {
        QFile music(QString::fromLatin1(kMusicFile));
        QVERIFY(music.open(QIODevice::WriteOnly));
        music.close();
        showOnly(Form1);
        logInAs("Dadad Dava");
        // Fires once Form16 is open through the click on the next line, so the close event reaches
        // a dialog that is really running modally.
        QTimer::singleShot(0, [] { closeFromWindowManager(Form16); });
        Form1->exit->click();
        QCOMPARE(Form16->result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
        QCOMPARE(Form2->ComboBox1->count(), 0);
    }

    // A minimised window has no way back where the desktop has no task bar;
    // a minimised switch-user dialog locked the menu it blocks.
    void aMinimisedWindowComesStraightBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("switch user, modal") << "Form16";
        QTest::newRow("main menu") << "Form1";
        QTest::newRow("edit product") << "Form14";
    }
    void aMinimisedWindowComesStraightBack()
    {
        QFETCH(QString, name);
        showOnly(Form1);
        logInAs("Dadad Dava");
        QWidget *w = window(name);
        bool back = false;
        // Processing events gives the window the chance to react to the state change. It counts as
        // back only when it is both visible and no longer minimised, since a minimised window can
        // still report itself visible.
        const auto minimiseAndWatch = [&] {
            w->setWindowState(Qt::WindowMinimized);
            QCoreApplication::processEvents();
            back = w->isVisible() && !(w->windowState() & Qt::WindowMinimized);
        };
        // Form16 has to be reached through the exit button to be modal, so the minimising happens
        // in a timer and the click afterwards frees the blocked call. The other windows can be
        // minimised directly.
        if (name == "Form16") {
            QTimer::singleShot(0, [&] {
                minimiseAndWatch();
                Form16->sBitBtn1->click();
            });
            Form1->exit->click();
        } else {
            w->show();
            minimiseAndWatch();
        }
        QVERIFY(back);
    }

    // A click on the menu while the switch-user dialog is open (hidden behind
    // it by the window manager) brings the dialog to the front.
    void clickingTheBlockedMenuBringsTheDialogBack()
    {
        showOnly(Form1);
        logInAs("Dadad Dava");
        QWidget *activeAfter = nullptr;
        QTimer::singleShot(0, [&] {
            Form1->activateWindow();
            QCoreApplication::processEvents(); // the activation of the menu
            QCoreApplication::processEvents(); // the dialog's own
            // Stored before the dialog is dismissed, because closing it moves the activation to
            // another window.
            activeAfter = QApplication::activeWindow();
            Form16->sBitBtn1->click();
        });
        Form1->exit->click();
        QCOMPARE(activeAfter, static_cast<QWidget *>(Form16));
    }

    void closingASectionWindowOnlyHidesIt()
    {
        showOnly(Form4);
        Form4->close();
        QVERIFY(!Form4->isVisible());
        // The query must survive the close, as the same window object is shown again on the next
        // visit.
        QVERIFY(Form4->ADOQuery1->isActive());
    }

    void dragHandlesMoveTheirWindow_data()
    {
        // Both mouse buttons are expected to drag the window, so each gets a row.
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    void dragHandlesMoveTheirWindow()
    {
        QFETCH(Qt::MouseButton, button);
        showOnly(Form1);
        const QPoint before = Form1->pos();
        // The pointer goes from (400, 420) to (430, 440), a distance of (30, 20), and the window
        // must have moved by exactly that much.
        QTest::mousePress(Form1->Image1, button, {}, QPoint(400, 420));
        QTest::mouseMove(Form1->Image1, QPoint(430, 440));
        QTest::mouseRelease(Form1->Image1, button, {}, QPoint(430, 440));
        QCOMPARE(Form1->pos(), before + QPoint(30, 20));
    }
};

// A Q_OBJECT class declared in a .cpp file needs its moc file included after the class definition,
// which is why the include comes last.
SDOBNICA_TEST_MAIN(ShellTest)
#include "test_shell.moc"
