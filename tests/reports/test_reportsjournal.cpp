/*
 * Runs the reports window against a real sales journal rather than a recorded source. Sales are
 * written through SalesJournal, the window is opened from the menu on Form1, and its summary grid
 * is read back by caption. Answers for the dialogs are queued on the fixture's script before the
 * click that needs them, and the script is checked for unexpected prompts afterwards. The steps
 * build on one another: the Z closes the shift that the first sales belong to, and the last sale
 * falls into the next one.
 */
#include "../sales/support_journal.h"
#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "reports/ReportsWindow.h"
#include "sales/Journal.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"

#include <QTableWidget>

using namespace Qt::StringLiterals;
using Dialogs::Button;

namespace {

// A missing caption gives a null string, so the comparison fails and shows both texts.
QString summaryValue(const QTableWidget *grid, const QString &caption)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == caption)
            return grid->item(r, 1) ? grid->item(r, 1)->text() : QString();
    return {};
}

} // namespace

// «Отчёты» as the program wires it: the figures of this counter's real
// journal, and a Z from the window that the journal keeps.
class TestReportsJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> app;

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        app = std::make_unique<AppFixture>();
        QVERIFY(app->started());
    }
    void cleanup() { app.reset(); }

    void xAndZOverTheJournal()
    {
        {
            SalesJournal journal(counterName());
            // 2 × 450 + 150 = 1050 in cash. The card sale of 300 raises the turnover to 1350 but
            // not the cash expected in the drawer.
            journal.recordSale(JournalTestSupport::draft({{u"2"_s, 450}, {u"1"_s, 150}}));
            journal.recordSale(JournalTestSupport::draft({{u"1"_s, 300}}, 3, Payment::Card));
        }
        AppFixture::logInAs(u"Dadad Dava"_s, 1);
        Form2->hide();
        Form1->show();
        Form1->SpeedButton9->click();
        ReportsWindow *w = ReportsWindow::instance();
        QVERIFY2(w && !app->script().unexpected(), qPrintable(app->script().report()));
        app->script().clear();
        QCOMPARE(summaryValue(w->summaryGrid, u"Продажи"_s), u"2 на сумму 1350 тг."_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Ожидается в кассе"_s), u"1050 тг."_s);

        // One pushed text fills both fields, a line each: 1000 counted and 100 left. Against 1050
        // expected the difference is -50.
        app->script().pushText(u"1000\n100"_s);
        app->script().pushButton(Button::Yes);
        w->zButton->click();
        QVERIFY2(!app->script().unexpected(), qPrintable(app->script().report()));
        QVERIFY(w->figures());
        QCOMPARE(w->figures()->kind, ReportKind::Z);
        QCOMPARE(summaryValue(w->summaryGrid, u"Расхождение"_s), u"-50 тг."_s);

        // The close is the journal's: the next document opens shift 2 with
        // what was left, and the X report shows it.
        {
            SalesJournal journal(counterName());
            // The 100 left by the Z and this sale of 99 make the 199 expected below.
            journal.recordSale(JournalTestSupport::draft({{u"1"_s, 99}}));
        }
        app->script().clear();
        w->xButton->click();
        QVERIFY2(!app->script().unexpected(), qPrintable(app->script().report()));
        QVERIFY(w->figures() && w->figures()->shift);
        QCOMPARE(w->figures()->shift->number, 2);
        QCOMPARE(summaryValue(w->summaryGrid, u"Продажи"_s), u"1 на сумму 99 тг."_s);
        QCOMPARE(summaryValue(w->summaryGrid, u"Ожидается в кассе"_s), u"199 тг."_s);
    }
};

SDOBNICA_TEST_MAIN(TestReportsJournal)
#include "test_reportsjournal.moc"
