/*
 * Drives the reports window through its buttons while a recording source, a CSV writer and a text
 * writer note their requests in one shared list. Before a test, init starts the application and
 * installs these services; the test then opens the window from the menu, queues answers for the
 * dialogs to come, clicks, and compares the list, the prompts and the widgets. Opening the window
 * already asks for one X report, so the list begins with "x" before any button of the window is
 * clicked. Answers have to be queued before the click, because the click runs the dialogs to their
 * end.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"
#include "support_reports.h"

#include "data/AppError.h"
#include "reports/ReportsWindow.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QProgressBar>
#include <QSemaphore>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace Qt::StringLiterals;
using Dialogs::Button;
using Dialogs::Kind;

namespace {

// The writer's answer is fixed, so the saved file can be compared with it byte for byte, the line
// end included.
const QByteArray kCsv = "\xEF\xBB\xBF\xD0\xA7\xD0\xB5\xD0\xBA\xD0\xB8;3\r\n";

QString rollText(const ReportFigures &f)
{
    // These are the lines that the 80 mm print is searched for. Figures without a shift print the
    // number 0 instead of reading an empty optional.
    return u"X-ОТЧЁТ\nКасса: %1\nСмена № %2\nВыручка: %3 тг.\n"_s.arg(f.counter)
        .arg(f.shift ? f.shift->number : 0)
        .arg(f.net.toText());
}

// The value beside a caption in the summary.
QString summaryValue(const QTableWidget *grid, const QString &caption)
{
    // The caption has to match whole, and the first row that matches decides, even when its value
    // cell is missing.
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, 0) && grid->item(r, 0)->text() == caption)
            return grid->item(r, 1) ? grid->item(r, 1)->text() : QString();
    }
    // An unknown caption gives a null string, which fails the caller's comparison without touching
    // a missing cell.
    return {};
}

// The lists run in parallel: categories[i] is the label of values[i]. Both stay empty when the
// chart has no bar series to read.
struct ChartBars
{
    QStringList categories;
    QList<double> values;
};

// The bars as they read: from the left, or from the top when they lie down.
ChartBars barsOf(const QChartView *view)
{
    ChartBars bars;
    QChart *chart = view->chart();
    if (!chart || chart->series().isEmpty())
        return bars;
    // Only the first set of the first series is read, which suits a chart with one amount per
    // category.
    const auto *series = qobject_cast<const QAbstractBarSeries *>(chart->series().first());
    if (!series || series->barSets().isEmpty())
        return bars;
    const QBarSet *set = series->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        bars.values << set->at(i);
    // The axes of values and of categories come in one list; the cast picks out the one that
    // carries labels.
    for (QAbstractAxis *axis : chart->axes()) {
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            bars.categories = categories->categories();
    }
    // A horizontal bar chart draws its first category at the bottom. Both lists are turned round
    // together, so each label keeps its value and index 0 is the top bar.
    if (series->type() == QAbstractSeries::SeriesTypeHorizontalBar) {
        std::reverse(bars.values.begin(), bars.values.end());
        std::reverse(bars.categories.begin(), bars.categories.end());
    }
    return bars;
}

} // namespace

// «Отчёты»: the administrators' gate, the X and Z reports, a period, and what
// leaves the window (CSV, the prints), against a source that records its calls.
class TestReportsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> app;
    // Requests in the order they were made, for example "x", "z 1320050 500000", "csv" or "text".
    // Tests compare the whole list to show that nothing else was asked.
    QStringList calls;
    // Runs once on a new source, before the window receives it, so a test has to set it before
    // opening the window.
    std::function<void(RecordingSource &)> configure;
    // Handed to the source by address, so it can still be set once the window is open. It then
    // runs inside the source's work.
    std::function<void()> during;

    // The script belongs to the application, so it can be reached only between init and cleanup.
    RecordingScript &script() { return app->script(); }

    void install()
    {
        // Three services in a fixed order: the maker of the source, the CSV writer and the text
        // writer for the roll. The pointers and the captured this refer to members of the test
        // object, which lives through all its test functions.
        ReportsWindow::setServices(ReportsWindow::Services{[this] {
                                                               auto source = std::make_unique<RecordingSource>();
                                                               source->calls = &calls;
                                                               source->during = &during;
                                                               if (configure)
                                                                   configure(*source);
                                                               return std::unique_ptr<ReportSource>(std::move(source));
                                                           },
                                                           [this](const ReportFigures &) {
                                                               calls << u"csv"_s;
                                                               return kCsv;
                                                           },
                                                           [this](const ReportFigures &f) {
                                                               calls << u"text"_s;
                                                               return rollText(f);
                                                           }});
    }

    // Goes the way a user does: signed in, the sign-in form hidden, the menu shown, the menu's
    // button clicked. The result may be null or a hidden window when the entry was refused, so
    // callers check it before use.
    ReportsWindow *openAs(const QString &name)
    {
        AppFixture::logInAs(name, 1);
        Form2->hide();
        Form1->show();
        Form1->SpeedButton9->click();
        return ReportsWindow::instance();
    }

    ReportsWindow *openAsAdministrator()
    {
        ReportsWindow *w = openAs(u"Dadad Dava"_s);
        // The script is cleared only after a clean opening, so that prompts counted later belong
        // to the test's own clicks. An unexpected prompt is kept, and the test's later check of
        // the script reports it.
        if (w && !script().unexpected())
            script().clear();
        return w;
    }

    QString file(const QString &name) { return app->dir().file(name); }

private Q_SLOTS:
    void init()
    {
        // Qt Test forgets these patterns at the end of a test function, so they are set anew for
        // each one.
        QTest::failOnWarning(TestSupport::anyWarning());
        calls.clear();
        configure = {};
        during = {};
        // The application comes before install() and the clearing, since the script is part of it.
        // The clearing drops what the start may have recorded.
        app = std::make_unique<AppFixture>();
        QVERIFY(app->started());
        install();
        script().clear();
    }
    void cleanup()
    {
        // The application goes first, while the services it may use are still in place. Empty
        // services then release the lambdas that point into this object.
        app.reset();
        ReportsWindow::setServices({});
    }

    // Only the two administrators get in, with the words «Персонал» and
    // «Продукция» use; a cashier's click reads nothing.
    void onlyAdministratorsOpenIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << u"Dadad Dava"_s << true;
        QTest::newRow("the other administrator") << u"Ravozad Dozov"_s << true;
        QTest::newRow("cashier") << u"Иванов Сергей"_s << false;
        // Two blanks between the words: the name is compared as it stands, without folding white
        // space.
        QTest::newRow("administrator's name with a blank more") << u"Dadad  Dava"_s << false;
    }
    void onlyAdministratorsOpenIt()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        // The refusal is a warning that waits for its button, so the answer has to be queued
        // before the click in openAs.
        if (!opens)
            script().pushButton(Button::Ok);
        // openAs is used directly because openAsAdministrator would clear the prompts that are
        // counted below.
        ReportsWindow *w = openAs(name);
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(Form1->SpeedButton9->text(), u"Отчёты"_s);
        if (opens) {
            QVERIFY(w);
            QVERIFY(w->isVisible());
            QVERIFY(!Form1->isVisible());
            QCOMPARE(w->windowTitle(), u"Отчёты"_s);
            QCOMPARE(calls, QStringList{u"x"_s});
            QVERIFY(script().prompts().isEmpty());
        } else {
            // A refused entry may leave no window at all or one that was never shown; either is
            // accepted.
            QVERIFY(!w || !w->isVisible());
            QVERIFY(Form1->isVisible());
            QVERIFY(calls.isEmpty());
            QCOMPARE(script().prompts().size(), 1);
            QCOMPARE(script().lastPrompt().kind, Kind::Warning);
            QCOMPARE(script().lastPrompt().text, u"Доступ в этот раздел имеет только Администратор!"_s);
        }
    }

    // A source that cannot be opened is said, and the menu stays.
    void anUnavailableSourceLeavesTheMenu()
    {
        // Replaces the services from init. The maker throws before there is a source, so the two
        // writers can stay empty.
        ReportsWindow::setServices(ReportsWindow::Services{
            []() -> std::unique_ptr<ReportSource> { throw AppError(u"Отчёты недоступны"_s); }, {}, {}});
        script().pushButton(Button::Ok);
        ReportsWindow *w = openAs(u"Dadad Dava"_s);
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QVERIFY(!w || !w->isVisible());
        QVERIFY(Form1->isVisible());
        QCOMPARE(script().lastPrompt().kind, Kind::Exception);
        QCOMPARE(script().lastPrompt().text, u"Отчёты недоступны"_s);
    }

    // The X report shows the open shift's figures and changes nothing; the
    // way back returns to the menu.
    void xShowsTheOpenShift()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        w->xButton->click();
        // The first "x" comes from opening the window, the second from the button: the figures are
        // read again rather than reused.
        QCOMPARE(calls, (QStringList{u"x"_s, u"x"_s}));
        QCOMPARE(w->headingLabel->text(), u"X-отчёт, касса К1"_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Продажи"_s), u"3 на сумму 12645,5 тг."_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Возвраты"_s), u"1 на сумму 450 тг."_s);
        // Sales less returns: 12645,5 - 450 = 12195,5. The window drops a trailing zero of the
        // tiyn.
        QCOMPARE(summaryValue(w->summaryGrid, u"Чистая выручка"_s), u"12195,5 тг."_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Ожидается в кассе"_s), u"13195,5 тг."_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Смена"_s), u"№ 7, открыта 21.12.2026 09:05"_s);
        QCOMPARE(w->cashiersGrid->rowCount(), 2);
        QCOMPARE(w->cashiersGrid->item(0, 3)->text(), u"81,955"_s);
        QCOMPARE(w->productsGrid->rowCount(), 12);
        QCOMPARE(w->productsGrid->item(0, 2)->text(), u"1,5"_s);
        // The grid has three rows, while the chart of hours has a bar for all 24.
        QCOMPARE(w->hoursGrid->rowCount(), 3);
        // The tab of counters belongs to a period over all counters, so an X report hides it. The
        // tab is looked up by its page, not by a fixed index.
        QVERIFY(!w->tabs->isTabVisible(w->tabs->indexOf(w->countersGrid)));
        QVERIFY(w->rollButton->isEnabled());
        QVERIFY(script().prompts().isEmpty());

        w->backButton->click();
        QVERIFY(!w->isVisible());
        QVERIFY(Form1->isVisible());
    }

    // Escape and the window's close return to the menu, as the button does.
    void escapeAndCloseReturnToTheMenu_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close") << false;
    }
    void escapeAndCloseReturnToTheMenu()
    {
        QFETCH(bool, escape);
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // Two different entries into the window, a key event and a close event, have to end in the
        // same state.
        if (escape)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QVERIFY(!w->isVisible());
        QVERIFY(Form1->isVisible());
    }

    // The source works beside the window: its events go on meanwhile, and
    // work that lasts shows the busy bar, gone once the report is there.
    void longWorkKeepsTheWindowGoingAndShowsItIsBusy()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        QVERIFY(w->progress->isHidden());
        // Carries the news from the window's thread to the source's thread. The flags are atomic
        // because one thread writes them and the other reads them.
        QSemaphore busyShown;
        std::atomic<bool> onAnotherThread{false};
        std::atomic<bool> sawBusy{false};
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // The timer fires in the window's thread, so it ticks only while that thread still
            // handles events. It may release more than once; the source takes a single permit.
            if (!w->progress->isHidden())
                busyShown.release();
        });
        poll.start(10);
        // Set after the window is open, so the first X report is not held up. The source now waits
        // until the bar has been seen, which makes the work last as long as the test needs.
        during = [&] {
            onAnotherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            // Only the window's own events can show the bar: it is waited for,
            // never timed.
            sawBusy = busyShown.tryAcquire(1, 120000);
        };
        // The click returns only when the report is there, so the locals captured by reference are
        // alive for as long as the source uses them.
        w->xButton->click();
        poll.stop();
        QVERIFY(onAnotherThread);
        QVERIFY(sawBusy);
        QVERIFY(w->progress->isHidden());
        QCOMPARE(w->figures()->kind, ReportKind::X);
    }

    // The three charts hold one bar per hour, the ten best products and every
    // cashier, with the amounts of the figures.
    void chartsHoldTheFiguresBars()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        const ChartBars hours = barsOf(w->hoursChart);
        QCOMPARE(hours.categories.size(), 24);
        QCOMPARE(hours.categories.at(9), u"09"_s);
        // Hours without documents keep a bar of zero, so index and hour agree. An hour with more
        // returned than sold goes below zero, as 18 does with -450.
        QList<double> expectedHours(24, 0.0);
        expectedHours[9] = 4000.0;
        expectedHours[13] = 8195.5;
        expectedHours[18] = -450.0;
        QCOMPARE(hours.values, expectedHours);

        const ChartBars products = barsOf(w->productsChart);
        QStringList names;
        QList<double> nets;
        // The products fall by 100 from 1200 to 300. The products grid has 12 rows, so a chart
        // without the limit of ten would fail here.
        for (int i = 0; i < 10; ++i) {
            names << u"Торт №%1 (Сдобница)"_s.arg(i + 1);
            nets << double(1200 - 100 * i);
        }
        QCOMPARE(products.categories, names);
        QCOMPARE(products.values, nets);

        const ChartBars cashiers = barsOf(w->cashiersChart);
        // The larger amount stands first, so the order of the bars is checked along with their
        // values.
        QCOMPARE(cashiers.categories, (QStringList{u"Иванов Сергей"_s, u"Нурланова Айгерим"_s}));
        QCOMPARE(cashiers.values, (QList<double>{8195.5, 4000.0}));
    }

    // Z: the cash counted and left are asked, a comma or a point before the
    // tiyn; the close is confirmed and only then recorded.
    void zClosesTheShiftWithTheAmountsTyped_data()
    {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("difference");
        // The call holds tiyn, counted before left: 13200,50 becomes 1320050 and 5000 becomes
        // 500000. The difference is 13200,5 - 13195,5 = 5.
        QTest::newRow("comma") << u"13200,50"_s << u"5000"_s << u"z 1320050 500000"_s << u"5"_s;
        QTest::newRow("point") << u"13195.5"_s << u"0"_s << u"z 1319550 0"_s << u"0"_s;
        // Blanks around and between the digits are dropped, and a single digit after the comma
        // means tens of tiyn: 5 000,5 becomes 500050. 13000 - 13195,5 gives -195,5.
        QTest::newRow("groups of digits") << u" 13 000 "_s << u"5 000,5"_s << u"z 1300000 500050"_s << u"-195,5"_s;
        // Leaving exactly what was counted is the upper limit and is allowed; one tiyn more would
        // be refused.
        QTest::newRow("all of it left") << u"13195,50"_s << u"13195.50"_s << u"z 1319550 1319550"_s << u"0"_s;
    }
    void zClosesTheShiftWithTheAmountsTyped()
    {
        QFETCH(QString, counted);
        QFETCH(QString, left);
        QFETCH(QString, call);
        QFETCH(QString, difference);
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // The dialog has two fields and takes one text, with a line for each field.
        script().pushText(counted + u'\n' + left);
        script().pushButton(Button::Yes);
        w->zButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        // The button reads the X figures afresh before it asks, so the expected cash in the dialog
        // is current. The "z" comes last, after the confirmation.
        QCOMPARE(calls, (QStringList{u"x"_s, u"x"_s, call}));

        const QList<Dialogs::Prompt> prompts = script().prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].kind, Kind::Quantities);
        QCOMPARE(prompts[0].caption, u"Z-отчёт"_s);
        QVERIFY2(prompts[0].text.contains(u"Ожидается в кассе: 13195,5 тг."_s), qPrintable(prompts[0].text));
        QCOMPARE(prompts[1].kind, Kind::Confirmation);
        // No is the default, so a stray Enter does not close the shift.
        QCOMPARE(prompts[1].defaultButton, Button::No);
        QVERIFY2(prompts[1].text.startsWith(u"Закрыть смену № 7 кассы «К1»?"_s), qPrintable(prompts[1].text));
        QVERIFY2(prompts[1].text.contains(u"расхождение: %1 тг."_s.arg(difference)), qPrintable(prompts[1].text));

        QVERIFY(w->figures());
        // The window now holds the closed shift's figures, which the prints and the CSV would use
        // from here on.
        QCOMPARE(w->figures()->kind, ReportKind::Z);
        QCOMPARE(w->headingLabel->text(), u"Z-отчёт № 7, касса К1"_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Расхождение"_s), difference + u" тг."_s);
        QVERIFY(summaryValue(w->summaryGrid, u"Хеш Z-отчёта"_s).startsWith(u"5f1c0e9a"_s));
    }

    // What is no amount is refused in Russian and asked again; nothing closes.
    void zRefusesWhatIsNoAmount_data()
    {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("refusal");
        // Only the part of a message given here has to appear, so some rows quote it whole and
        // others just its beginning.
        QTest::newRow("words") << u"тринадцать тысяч"_s << u"0"_s
                               << u"«тринадцать тысяч» — не сумма денег. Введите сумму, пересчитанную в кассе, "
                                  u"цифрами, с запятой или точкой перед тиынами, например 15000 или 15000,50."_s;
        // A comma and a point together are refused; neither is taken as a separator of thousands.
        QTest::newRow("two separators") << u"13,195.50"_s << u"0"_s << u"«13,195.50» — не сумма денег."_s;
        QTest::newRow("negative")
            << u"-5"_s << u"0"_s
            << u"Сумма не может быть меньше нуля: «-5». Введите сумму, пересчитанную в кассе, без минуса."_s;
        // Three digits after the comma are refused, not rounded to 100,51 or cut to 100,50.
        QTest::newRow("a tiyn too fine") << u"100,505"_s << u"0"_s
                                         << u"В сумме «100,505» больше двух цифр после запятой. Введите сумму, "
                                            u"пересчитанную в кассе, с точностью до тиына."_s;
        QTest::newRow("nothing counted")
            << u""_s << u"0"_s << u"Введите сумму, пересчитанную в кассе, в тенге, например 15000 или 15000,50."_s;
        // The first field is valid here, so the message has to name the second amount, the one
        // left for the next shift.
        QTest::newRow("left not an amount")
            << u"100"_s << u"сто"_s << u"«сто» — не сумма денег. Введите сумму, оставляемую на следующую смену"_s;
        // Both amounts are valid alone; the refusal comes from comparing them, 2000,5 against
        // 1000.
        QTest::newRow("more left than counted")
            << u"1000"_s << u"2000,5"_s
            << u"Нельзя оставить на следующую смену 2000,5 тг.: в кассе пересчитано только 1000 тг."_s;
    }
    void zRefusesWhatIsNoAmount()
    {
        QFETCH(QString, counted);
        QFETCH(QString, left);
        QFETCH(QString, refusal);
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        script().pushText(counted + u'\n' + left);
        script().pushButton(Button::Ok);     // the refusal
        script().pushButton(Button::Cancel); // asked again: given up
        w->zButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        const QList<Dialogs::Prompt> prompts = script().prompts();
        // The amounts, the warning, the amounts again. There is no confirmation between them,
        // since the check comes before that question.
        QCOMPARE(prompts.size(), 3);
        QCOMPARE(prompts[1].kind, Kind::Warning);
        QVERIFY2(prompts[1].text.contains(refusal), qPrintable(prompts[1].text));
        QCOMPARE(prompts[2].kind, Kind::Quantities);
        // Two reads and no "z": the source never hears of a refused amount.
        QCOMPARE(calls, (QStringList{u"x"_s, u"x"_s}));
        QCOMPARE(w->figures()->kind, ReportKind::X);
    }

    // «Нет» at the confirmation closes nothing; without an open shift there
    // is nothing to ask; a refusal of the source is shown as it came.
    void zClosesNothingUnlessConfirmed()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // The amounts are valid, so nothing but the answer No keeps the shift open.
        script().pushText(u"13195,5\n0"_s);
        script().pushButton(Button::No);
        w->zButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(calls, (QStringList{u"x"_s, u"x"_s}));
    }
    void zWithoutAnOpenShiftAsksNothing()
    {
        // Set before the window opens, because the source is configured when it is made. The new
        // figures have no shift but still have 24 hours, one entry per hour of the day.
        configure = [](RecordingSource &s) {
            s.xFigures = ReportFigures{};
            s.xFigures.counter = u"К1"_s;
            s.xFigures.hours.resize(24);
        };
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // The only answer queued is for the message, so a question about amounts would count as
        // unexpected.
        script().pushButton(Button::Ok);
        w->zButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(script().prompts().size(), 1);
        QCOMPARE(script().lastPrompt().kind, Kind::Information);
        QVERIFY2(script().lastPrompt().text.startsWith(u"Смена кассы «К1» не открыта"_s),
                 qPrintable(script().lastPrompt().text));
        QCOMPARE(calls, (QStringList{u"x"_s, u"x"_s}));
    }
    void zRefusedByTheSourceIsShown()
    {
        // The amounts and the confirmation go through as usual; the failure comes from the source
        // at the very end.
        configure = [](RecordingSource &s) {
            s.onZ = [](Money, Money) -> ReportFigures { throw AppError(u"Смена № 7 кассы «К1» уже закрыта."_s); };
        };
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        script().pushText(u"13195,5\n0"_s);
        script().pushButton(Button::Yes);
        // This button closes the error message that follows the confirmed close.
        script().pushButton(Button::Ok);
        w->zButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(script().lastPrompt().kind, Kind::Exception);
        QCOMPARE(script().lastPrompt().text, u"Смена № 7 кассы «К1» уже закрыта."_s);
        // The request did reach the source, so the error shown is the source's own answer and not
        // a check of the window.
        QCOMPARE(calls.last(), u"z 1319550 0"_s);
        // A failed close leaves the earlier X report in the window.
        QCOMPARE(w->figures()->kind, ReportKind::X);
    }

    // A period of this counter, of all of them (with a line per counter) or of
    // another; a start after the end is refused.
    void periodAsksTheSourceForTheChosenCounter_data()
    {
        // The columns are the entry as the box shows it, the counter as the source receives it,
        // and whether the tab of counters appears.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("perCounter");
        QTest::newRow("this counter") << u"Эта касса (К1)"_s << u"К1"_s << false;
        QTest::newRow("every counter") << u"Все кассы"_s << u""_s << true;
        QTest::newRow("another counter") << u"К2"_s << u"К2"_s << false;
    }
    void periodAsksTheSourceForTheChosenCounter()
    {
        QFETCH(QString, item);
        QFETCH(QString, counter);
        QFETCH(bool, perCounter);
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        QCOMPARE(w->counterBox->count(), 3);
        // The entry is found by its text, so the test does not depend on the order in the box. A
        // missing entry gives -1 and stops the test here.
        const int index = w->counterBox->findText(item);
        QVERIFY(index >= 0);
        w->counterBox->setCurrentIndex(index);
        w->fromEdit->setDate(QDate(2026, 12, 1));
        w->toEdit->setDate(QDate(2026, 12, 21));
        w->periodButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(calls.last(), u"period 2026-12-01 2026-12-21 %1"_s.arg(counter));
        QCOMPARE(w->figures()->kind, ReportKind::Period);
        QVERIFY2(w->headingLabel->text().startsWith(u"Отчёт за период 01.12.2026 — 21.12.2026"_s),
                 qPrintable(w->headingLabel->text()));
        // The tab is hidden again for a single counter, where its one line would repeat the
        // summary.
        QCOMPARE(w->tabs->isTabVisible(w->tabs->indexOf(w->countersGrid)), perCounter);
        if (perCounter) {
            QCOMPARE(w->countersGrid->rowCount(), 2);
            QCOMPARE(w->countersGrid->item(1, 0)->text(), u"К2"_s);
            QCOMPARE(w->countersGrid->item(1, 5)->text(), u"4000"_s);
        }
        // A period has no print on the roll, while an X report enables the button.
        QVERIFY(!w->rollButton->isEnabled());
    }
    void periodRefusesAStartAfterItsEnd()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // One day too late is enough to be refused. The limit itself, start and end on the same
        // day, is not tried here.
        w->fromEdit->setDate(QDate(2026, 12, 22));
        w->toEdit->setDate(QDate(2026, 12, 21));
        script().pushButton(Button::Ok);
        w->periodButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        QCOMPARE(script().lastPrompt().kind, Kind::Warning);
        QCOMPARE(script().lastPrompt().text,
                 u"Начало периода (22.12.2026) позже его конца (21.12.2026). Выберите даты по порядку."_s);
        // The dates are compared before the source is asked, so the list still holds just the
        // opening's read.
        QCOMPARE(calls, QStringList{u"x"_s});
    }

    // CSV: the bytes the writer gives, in the file chosen in the scripted save
    // dialog; a cancelled choice writes nothing.
    void csvIsSavedWhereChosen()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        // The dialog is answered with this path, and the window has to add the suffix itself
        // before it writes.
        const QString path = file(u"отчёт"_s); // no suffix: .csv is added
        script().pushText(path);
        script().pushButton(Button::Ok);
        w->csvButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        const QList<Dialogs::Prompt> prompts = script().prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].kind, Kind::SaveFile);
        QCOMPARE(prompts[0].value, u"X-отчёт К1 21.12.2026.csv"_s);
        QFile saved(path + u".csv"_s);
        // Opened without text mode, so line ends are read as they were written and the comparison
        // sees the real bytes.
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kCsv);
        QCOMPARE(prompts[1].kind, Kind::Information);
        QVERIFY(prompts[1].text.contains(u"отчёт.csv"_s));
    }
    void csvCancelledWritesNothing()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        script().pushButton(Button::Cancel);
        w->csvButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        // No "csv" in the list: the writer is not even called until a file has been chosen.
        QCOMPARE(calls, QStringList{u"x"_s});
        QVERIFY(QDir(app->dir().path()).entryList({u"*.csv"_s}).isEmpty());
    }

    // The print dialog's PDF file holds the A4 report; the 80 mm print the
    // report's text on a roll's width.
    void printsOnA4AndOnTheRoll()
    {
        ReportsWindow *w = openAsAdministrator();
        QVERIFY(w);
        const QString a4 = file(u"a4.pdf"_s);
        script().pushText(a4);
        // The scripted text is the path of the PDF, which is then read back as text and as a page
        // size.
        w->printButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        const QString sheet = pdfText(a4);
        QVERIFY2(sheet.contains(u"X-отчёт, касса К1"_s), qPrintable(sheet));
        QVERIFY(sheet.contains(u"12195,5 тг."_s));
        QVERIFY(sheet.contains(u"Выручка по часам, тг."_s));
        // A4 in points, 72 to the inch: 210 mm is 595 and 297 mm is 842.
        QVERIFY2(pdfPageSize(a4).startsWith(u"595 x 842"_s), qPrintable(pdfPageSize(a4)));

        const QString roll = file(u"roll.pdf"_s);
        script().pushText(roll);
        w->rollButton->click();
        QVERIFY2(!script().unexpected(), qPrintable(script().report()));
        // The roll takes its text from the text service, while the A4 sheet is laid out by the
        // window's side from the figures.
        QCOMPARE(calls.last(), u"text"_s);
        const QString text = pdfText(roll);
        for (const QString &line : {u"X-ОТЧЁТ"_s, u"Касса: К1"_s, u"Смена № 7"_s, u"Выручка: 12195,5 тг."_s})
            QVERIFY2(text.contains(line), qPrintable(text));
        // 80 mm / 25.4 × 72 is about 227 points. The height is left open.
        QVERIFY2(pdfPageSize(roll).startsWith(u"227 x "_s), qPrintable(pdfPageSize(roll)));
    }
};

SDOBNICA_TEST_MAIN(TestReportsWindow)
#include "test_reportswindow.moc"
