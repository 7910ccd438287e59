/*
 * Drives the «Чеки» window through its buttons, grids and boxes and compares what it shows with
 * what the journal and the salaries hold. init starts a fresh sales program and a second journal
 * object for the same counter; a test usually records documents with sell(), opens the window from
 * the sales form and then acts on it. Dialogs are answered from a script that has to be filled
 * before the click that raises them, and the recorded prompts are checked afterwards. Amounts
 * follow from the two products, 150 and 125, and a commission of a tenth.
 */
#include "GuiTestSupport.h"
#include "support_sales.h"

#include "data/Money.h"
#include "sales/Journal.h"
#include "sales/JournalWindow.h"
#include "sales/Unit3.h"
#include "signin/Unit2.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Dialogs::Button;
using Dialogs::Kind;

namespace {

const QList<Product> kProducts{
    {u"Баурсак"_s, 150.0},
    {u"Эклер"_s, 125.0},
};

// Turns a printed PDF into text with the pdftotext program, which must be on the PATH. If it
// cannot run, the result is empty; the callers look for expected words before they check that
// others are missing, so that case fails.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, file, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One line of a sale to record. The price is text for Money and may carry a decimal comma, while
// the quantity has a point.
struct Item
{
    QString name;
    QString price;
    QString quantity; // the journal's form, "1.5"
};

QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

// One text per row with its cells joined by '|', so a whole grid compares in a single QCOMPARE and
// a failure shows the full row.
QStringList rowTexts(const QAbstractItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// «Чеки»: the documents of the counter, a copy of a receipt, returns.
class TestJournalWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalesFixture> f;
    // The journal as another part of the program records sales into it.
    std::unique_ptr<SalesJournal> journal;

    // Records a sale straight into the journal, without the sales window, and returns the receipt
    // as recorded. The default cashier has the key 3, whose salary most of the return tests watch;
    // into chooses the journal of another counter.
    JournalReceipt sell(const QList<Item> &items, Payment payment = Payment::Cash, const QString &received = {},
                        SalesJournal *into = nullptr, qint64 cashier = 3,
                        const QString &cashierName = u"Иванов Сергей"_s)
    {
        SaleDraft draft;
        Money total;
        for (const Item &i : items) {
            ReceiptLine line;
            // Lines are numbered from 1. The number comes from the size before the line is added,
            // and recordReturn later names lines by it.
            line.line = int(draft.lines.size()) + 1;
            line.name = i.name;
            line.maker = u"Сдобница"_s;
            line.price = Money::parse(i.price);
            line.quantity = i.quantity;
            // Money reads a decimal comma, so the point of the quantity is replaced first: "1.5"
            // at 125 gives 187,5.
            line.cost = Money::product(QString(i.quantity).replace(u'.', u','), i.price);
            total += line.cost;
            draft.lines << line;
        }
        draft.total = total;
        draft.payment = payment;
        // With no amount given the customer pays exactly the total, so there is no change.
        draft.received = received.isEmpty() ? total : Money::parse(received);
        draft.cashier = cashier;
        draft.cashierName = cashierName;
        return (into ? into : journal.get())->recordSale(draft);
    }

    // Opens the window as the cashier would. The pointer may be null when the window did not open,
    // so the callers check it before use.
    JournalWindow *openByButton()
    {
        Form3->SpeedButton6->click();
        JournalWindow *w = JournalWindow::of(Form3);
        return w;
    }

    double salary(qint64 key) { return f->salary(key); }

    // A sale recorded the day before.
    JournalReceipt sellYesterday(const QList<Item> &items)
    {
        // Only the clock of this journal object moves back a day; the window and other journals
        // keep the real date.
        journal->setClock([] { return QDateTime::currentDateTime().addDays(-1); });
        const JournalReceipt r = sell(items);
        // An empty function ends the shift, so sales recorded later in the same test fall on
        // today.
        journal->setClock({});
        return r;
    }

    // «Возврат» on the selected document with the quantities answered in turn
    // (each a text with one line per row, or Cancel); then the print question.
    void returnSelected(JournalWindow *w, const QList<Dialogs::Answer> &answers)
    {
        // Clearing first makes prompts() start at this return, so the tests can count from index
        // 0. The click returns only after the dialogs are answered, which is why the answers go in
        // before it.
        f->script.clear();
        for (const Dialogs::Answer &a : answers)
            f->script.push(a);
        w->returnButton->click();
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        // The fixture comes first, as it sets up the program and the store that the journal object
        // then opens.
        f = std::make_unique<SalesFixture>(kProducts);
        QVERIFY(f->ok());
        journal = std::make_unique<SalesJournal>(counterName());
    }
    void cleanup()
    {
        // The reverse of init: the journal lets go of the store before the fixture that provides
        // it is taken down.
        journal.reset();
        f.reset();
    }

    // Today's documents of this counter, newest first, in their columns; an
    // earlier day and another counter stay out.
    void listsTodaysDocumentsNewestFirst()
    {
        const JournalReceipt old = sellYesterday({{u"Эклер"_s, u"125"_s, u"1"_s}});
        const JournalReceipt a = sell({{u"Баурсак"_s, u"150"_s, u"2"_s}}, Payment::Cash, u"500"_s);
        const JournalReceipt b = sell({{u"Эклер"_s, u"125"_s, u"1.5"_s}}, Payment::Card);
        // A journal under another counter name; its sale is from today too, so only the counter
        // can keep it out of the list.
        SalesJournal other(u"Другая"_s);
        sell({{u"Баурсак"_s, u"150"_s, u"1"_s}}, Payment::Cash, {}, &other);

        JournalWindow *w = openByButton();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(w->windowTitle(), u"Чеки"_s);
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));

        const ReceiptListModel *list = w->receiptsModel();
        QCOMPARE(column(list, ReceiptListModel::Number), QStringList({b.numberText(), a.numberText()}));
        // Yesterday's sale took number 1, so today's two start at 2: the numbers run on over the
        // days.
        QCOMPARE(a.numberText(), counterName() + u"-000002"_s);
        QCOMPARE(b.numberText(), counterName() + u"-000003"_s);
        QCOMPARE(column(list, ReceiptListModel::Time),
                 QStringList({b.time.toString(u"HH:mm:ss"_s), a.time.toString(u"HH:mm:ss"_s)}));
        QCOMPARE(column(list, ReceiptListModel::Document), QStringList({u"Продажа"_s, u"Продажа"_s}));
        QCOMPARE(column(list, ReceiptListModel::Cashier), QStringList({u"Иванов Сергей"_s, u"Иванов Сергей"_s}));
        QCOMPARE(column(list, ReceiptListModel::Total), QStringList({u"187,5 тг."_s, u"300 тг."_s}));
        QCOMPARE(column(list, ReceiptListModel::Paid), QStringList({u"Картой"_s, u"Наличными"_s}));
        // The grid must show the very model that was checked above, not another one with the same
        // content.
        QCOMPARE(w->receiptsGrid->model(), list);
        QCOMPARE(list->headerData(ReceiptListModel::Total, Qt::Horizontal).toString(), u"Сумма"_s);
    }

    // A sale completed at the counter is listed at once, with what was paid,
    // and taken back through «Возврат» with its commission.
    void saleCompletedAtTheCounter()
    {
        const double salaryBefore = salary(3);
        f->add(u"Баурсак"_s, u"2"_s);
        f->script.clear();
        // Answers the dialogs of the sale in the order they appear: paid in cash with 500, then
        // No, then Ok.
        f->script.push({Button::Cash, u"500"_s});
        f->script.pushButton(Button::No);
        f->script.pushButton(Button::Ok);
        Form3->SpeedButton2->click();
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        // A tenth of the 300 sold.
        QCOMPARE(salary(3), salaryBefore + 30);

        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(rowTexts(w->receiptsModel()).size(), 1);
        const QString number = counterName() + u"-000001"_s;
        QCOMPARE(w->receiptsModel()->index(0, ReceiptListModel::Number).data().toString(), number);
        QCOMPARE(w->receiptsModel()->index(0, ReceiptListModel::Total).data().toString(), u"300 тг."_s);
        QCOMPARE(rowTexts(w->linesModel()), QStringList{u"Баурсак|150 тг.|2 шт.|300 тг."_s});
        QCOMPARE(w->summaryLabel->text(), u"Итог: 300 тг., наличными: 500 тг., сдача 200 тг."_s);

        // Both pieces go back and the question about printing is answered with No.
        returnSelected(w, {{Button::Ok, u"2"_s}, {Button::No, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        // The full return takes back the whole 30, so the salary is where it started.
        QCOMPARE(salary(3), salaryBefore);
        QCOMPARE(f->receipts(u"Вид"_s), QVariantList({u"продажа"_s, u"возврат"_s}));
        // The journal holds hundredths: 300 тг. is 30000, and the return has the same amount with
        // a minus.
        QCOMPARE(f->receipts(u"Сумма"_s), QVariantList({30000, -30000}));
    }

    // The lines of the selected document, in the cart's columns, and what
    // was paid under them.
    void showsTheLinesOfTheSelectedDocument()
    {
        const JournalReceipt a =
            sell({{u"Баурсак"_s, u"150"_s, u"2"_s}, {u"Эклер"_s, u"125"_s, u"1.5"_s}}, Payment::Cash, u"500"_s);
        const JournalReceipt b = sell({{u"Эклер"_s, u"125"_s, u"1"_s}}, Payment::Card);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->selectedCode(), b.code); // the newest first
        QCOMPARE(rowTexts(w->linesModel()), QStringList{u"Эклер|125 тг.|1 шт.|125 тг."_s});
        QCOMPARE(w->summaryLabel->text(), u"Итог: 125 тг., картой"_s);

        // Row 1 is the older sale. Moving the current row is enough to change the lines and the
        // summary, with no further call.
        w->receiptsGrid->setCurrentIndex(w->receiptsModel()->index(1, 0));
        QCOMPARE(w->selectedCode(), a.code);
        QCOMPARE(rowTexts(w->linesModel()),
                 QStringList({u"Баурсак|150 тг.|2 шт.|300 тг."_s, u"Эклер|125 тг.|1,5 шт.|187,5 тг."_s}));
        // 300 + 187,5 = 487,5, and 500 less that leaves 12,5 in change.
        QCOMPARE(w->summaryLabel->text(), u"Итог: 487,5 тг., наличными: 500 тг., сдача 12,5 тг."_s);
        QCOMPARE(w->linesGrid->model(), w->linesModel());
    }

    void emptyDay()
    {
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->receiptsModel()->rowCount(), 0);
        // -1 stands for no selected document.
        QCOMPARE(w->selectedCode(), qint64(-1));
        QCOMPARE(w->summaryLabel->text(), u"За этот день чеков нет."_s);
        f->script.clear();
        f->script.pushButton(Button::Ok);
        // The button still works on an empty day and answers with a hint instead of doing nothing.
        w->returnButton->click();
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Information);
        QVERIFY(f->script.prompts()[0].text.contains(u"Выберите чек продажи"_s));
    }

    // «Копия чека» prints the selected receipt again, marked as a copy.
    void copyIsPrintedMarkedAsACopy()
    {
        sell({{u"Баурсак"_s, u"150"_s, u"2"_s}}, Payment::Cash, u"500"_s);
        const JournalReceipt b = sell({{u"Эклер"_s, u"125"_s, u"3"_s}}, Payment::Card);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->selectedCode(), b.code);
        const QString pdf = QFileInfo(u"copy.pdf"_s).absoluteFilePath();
        f->script.clear();
        // The text answers the print dialog with the file to write to.
        f->script.pushText(pdf);
        w->copyButton->click();
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Print);
        const QString text = pdfText(pdf);
        for (const QString &part : {u"Копия"_s, b.numberText(), u"Эклер"_s, u"375 тг."_s, u"Картой"_s})
            QVERIFY2(text.contains(part), qPrintable(part + u" missing in:\n"_s + text));
        // The other receipt of the day must not get into the copy; only the selected one is
        // printed.
        QVERIFY2(!text.contains(u"Баурсак"_s), qPrintable(text));

        // A cancelled printer choice prints nothing.
        QFile::remove(pdf);
        f->script.clear();
        f->script.pushButton(Button::Cancel);
        w->copyButton->click();
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        // The file of the first print was removed before this second click, so finding one here
        // would mean that Cancel printed after all.
        QVERIFY(!QFile::exists(pdf));
    }

    // A part returned, then a second return limited by the first; the
    // original cashier's commission goes down with each.
    void returnsAreLimitedByEarlierReturns()
    {
        // The sale below belongs to cashier 4, while 3 is at the counter and takes it back.
        // Watching the salary of 4 shows whose commission is reduced.
        const double salaryBefore = salary(4);
        const JournalReceipt sale = sell({{u"Баурсак"_s, u"150"_s, u"2"_s}, {u"Эклер"_s, u"125"_s, u"1"_s}},
                                         Payment::Cash, u"500"_s, nullptr, 4, u"Нурланова Айгерим"_s);
        // 2 × 150 + 125 = 425, and a tenth of it is 42,5.
        QCOMPARE(salary(4), salaryBefore + 42.5);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->selectedCode(), sale.code);

        // One line of text per row of the receipt: one Баурсак comes back, no Эклер.
        returnSelected(w, {{Button::Ok, u"1\n0"_s}, {Button::No, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QList<Dialogs::Prompt> prompts = f->script.prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].kind, Kind::Quantities);
        QVERIFY2(prompts[0].text.contains(sale.numberText()), qPrintable(prompts[0].text));
        QVERIFY2(prompts[0].text.contains(u"Баурсак: 2 шт."_s), qPrintable(prompts[0].text));
        QVERIFY2(prompts[0].text.contains(u"Эклер: 1 шт."_s), qPrintable(prompts[0].text));
        QCOMPARE(prompts[0].value, u"2\n1"_s); // all that is left
        QCOMPARE(prompts[1].kind, Kind::Confirmation);
        QVERIFY2(prompts[1].text.contains(u"Верните покупателю 150 тг. наличными."_s), qPrintable(prompts[1].text));
        // 150 came back, so 15 of the commission goes.
        QCOMPARE(salary(4), salaryBefore + 42.5 - 15);

        // The return is a document of its own, newest, and selected.
        const ReceiptListModel *list = w->receiptsModel();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->index(0, ReceiptListModel::Document).data().toString(), u"Возврат по "_s + sale.numberText());
        QCOMPARE(list->index(0, ReceiptListModel::Total).data().toString(), u"-150 тг."_s);
        QCOMPARE(list->index(1, ReceiptListModel::Number).data().toString(), sale.numberText());
        // Taken before the sale is selected again, as selectedCode() follows the selection.
        const qint64 firstReturn = w->selectedCode();
        QVERIFY(firstReturn != sale.code);
        QCOMPARE(rowTexts(w->linesModel()), QStringList{u"Баурсак|150 тг.|-1 шт.|-150 тг."_s});
        // Read through the test's own journal object, so the return is known to be stored and not
        // just shown in the window.
        const JournalReceipt recorded = journal->receipt(firstReturn);
        QVERIFY(recorded.isReturn);
        QCOMPARE(recorded.basis.value_or(-1), sale.code);
        QCOMPARE(recorded.cashier, qint64(3)); // who took it back

        // The second return offers what is left and refuses more than that;
        // the dialog stays for the corrected answer.
        w->select(sale.code);
        // Four dialogs: 2 of Баурсак is refused because one piece is left, Ok closes the warning,
        // the corrected 1 and 1 is accepted, and No declines the print.
        returnSelected(w, {{Button::Ok, u"2\n1"_s}, {Button::Ok, {}}, {Button::Ok, u"1\n1"_s}, {Button::No, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        prompts = f->script.prompts();
        QCOMPARE(prompts.size(), 4);
        QCOMPARE(prompts[0].kind, Kind::Quantities);
        // The first return took one of the two Баурсак and no Эклер, so the dialog now offers one
        // of each.
        QCOMPARE(prompts[0].value, u"1\n1"_s);
        QCOMPARE(prompts[1].kind, Kind::Warning);
        QCOMPARE(prompts[1].text, u"В строке «Баурсак» можно вернуть не больше 1 шт., а указано 2."_s);
        QCOMPARE(prompts[2].kind, Kind::Quantities);
        QCOMPARE(prompts[3].kind, Kind::Confirmation);
        QVERIFY2(prompts[3].text.contains(u"Верните покупателю 275 тг. наличными."_s), qPrintable(prompts[3].text));
        // 150 + 125 = 275 costs another 27,5. With the 15 before, that makes the full 42,5, so the
        // cashier keeps nothing from a sale that was returned entirely.
        QCOMPARE(salary(4), salaryBefore + 42.5 - 15 - 27.5);
        QCOMPARE(w->receiptsModel()->rowCount(), 3);

        // Nothing is left to return.
        w->select(sale.code);
        // One answer is enough because the quantities dialog must not open at all; the message
        // about the finished return is the only prompt.
        returnSelected(w, {{Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Information);
        QCOMPARE(f->script.prompts()[0].text, u"По чеку %1 всё уже возвращено."_s.arg(sale.numberText()));
        QCOMPARE(w->receiptsModel()->rowCount(), 3);
    }

    // Text that is no quantity is refused and the dialog stays; cancelling it
    // records nothing.
    void refusedAndCancelledReturnsRecordNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no number") << u"два\n0"_s << u"Количество в строке «Баурсак» — не число: «два»"_s;
        QTest::newRow("negative") << u"-1\n0"_s << u"не может быть меньше нуля"_s;
        // Zeros are valid quantities one by one, but a return needs at least one line above zero.
        QTest::newRow("nothing") << u"0\n0"_s << u"нечего возвращать"_s;
        // A thousandth over the single piece is enough for a refusal. The typed text uses a
        // decimal comma, unlike the journal's own form.
        QTest::newRow("a hair too much") << u"0\n1,001"_s << u"«Эклер» можно вернуть не больше 1 шт."_s;
    }
    void refusedAndCancelledReturnsRecordNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        const double salaryBefore = salary(3);
        const JournalReceipt sale = sell({{u"Баурсак"_s, u"150"_s, u"2"_s}, {u"Эклер"_s, u"125"_s, u"1"_s}});
        JournalWindow *w = openByButton();
        QVERIFY(w);
        // The typed text is refused, Ok closes the warning, and Cancel leaves the quantities
        // dialog that came back.
        returnSelected(w, {{Button::Ok, typed}, {Button::Ok, {}}, {Button::Cancel, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        const QList<Dialogs::Prompt> prompts = f->script.prompts();
        QCOMPARE(prompts.size(), 3);
        QCOMPARE(prompts[1].kind, Kind::Warning);
        QVERIFY2(prompts[1].text.contains(refusal), qPrintable(prompts[1].text));
        QCOMPARE(prompts[2].kind, Kind::Quantities);
        QCOMPARE(w->receiptsModel()->rowCount(), 1);
        // Both lines can still be returned, the journal still has one document for today, and the
        // commission of 42,5 on 425 is untouched: nothing was stored by the refused attempt.
        QCOMPARE(journal->returnable(sale.code).size(), 2);
        QCOMPARE(journal->receipts(counterName(), QDate::currentDate()).size(), 1);
        QCOMPARE(salary(3), salaryBefore + 42.5);
    }

    // A return asks whether to print its receipt, paid out as the sale was.
    void returnOfACardSaleIsPrinted()
    {
        sell({{u"Эклер"_s, u"125"_s, u"2"_s}}, Payment::Card);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        const QString pdf = QFileInfo(u"return.pdf"_s).absoluteFilePath();
        // The quantity, then Yes to the print question, then the file for the print dialog.
        returnSelected(w, {{Button::Ok, u"2"_s}, {Button::Yes, {}}, {Button::Ok, pdf}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 3);
        QVERIFY2(f->script.prompts()[1].text.contains(u"Верните 250 тг. на карту покупателя."_s),
                 qPrintable(f->script.prompts()[1].text));
        QCOMPARE(f->script.prompts()[2].kind, Kind::Print);
        const JournalReceipt ret = journal->receipt(w->selectedCode());
        QVERIFY(ret.isReturn);
        // The return takes the payment of its sale, which is why the question above speaks of the
        // card and not of cash.
        QCOMPARE(ret.payment, Payment::Card);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(ret.numberText()), qPrintable(text));
        QVERIFY2(text.contains(u"Эклер"_s), qPrintable(text));
        // The first print of a return is an original, so it must not have the mark that «Копия
        // чека» adds.
        QVERIFY2(!text.contains(u"Копия"_s), qPrintable(text));
    }

    void returnOfAReturnIsRefused()
    {
        const JournalReceipt sale = sell({{u"Баурсак"_s, u"150"_s, u"2"_s}});
        // Recorded past the window. Being the newest document, it is the one selected when the
        // window opens.
        const JournalReceipt ret = journal->recordReturn(sale.code, {{1, u"1"_s}}, 3, u"Иванов Сергей"_s);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->selectedCode(), ret.code);
        // Measured after the sale and its return, so the comparison at the end covers the refused
        // click alone.
        const double salaryBefore = salary(3);
        returnSelected(w, {{Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Warning);
        QCOMPARE(f->script.prompts()[0].text,
                 u"%1 — чек возврата. Возврат оформляется только по чеку продажи."_s.arg(ret.numberText()));
        QCOMPARE(w->receiptsModel()->rowCount(), 2);
        QCOMPARE(salary(3), salaryBefore);
    }

    // The administrators choose the day and the counter; a cashier sees
    // today at this counter whatever the boxes hold.
    void dayAndCounterForAdministratorsOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("chooses");
        QTest::newRow("cashier") << u"Иванов Сергей"_s << qint64(3) << false;
        QTest::newRow("administrator") << u"Ravozad Dozov"_s << qint64(1) << true;
        // The same key as the row above, with two blanks in the name. The key alone does not make
        // an administrator; the name has to match exactly.
        QTest::newRow("administrator's name with a blank") << u"Ravozad  Dozov"_s << qint64(1) << false;
    }
    void dayAndCounterForAdministratorsOnly()
    {
        QFETCH(QString, name);
        QFETCH(qint64, key);
        QFETCH(bool, chooses);
        const JournalReceipt old = sellYesterday({{u"Эклер"_s, u"125"_s, u"1"_s}});
        const JournalReceipt today = sell({{u"Баурсак"_s, u"150"_s, u"1"_s}});
        SalesJournal other(u"Вторая"_s);
        const JournalReceipt elsewhere = sell({{u"Баурсак"_s, u"150"_s, u"3"_s}}, Payment::Cash, {}, &other);

        // The login has to come before the window is opened, as the rights are checked on the
        // window right after that.
        f->logInAs(name, key);
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QCOMPARE(w->administrator(), chooses);
        QCOMPARE(w->dayEdit->isEnabled(), chooses);
        QCOMPARE(w->counterBox->isEnabled(), chooses);
        QCOMPARE(w->dayEdit->date(), QDate::currentDate());
        QCOMPARE(w->counterBox->currentText(), counterName());
        QCOMPARE(w->counterBox->count(), 1); // the others once the box is reached for
        // The box fills its list when it receives the focus. Sending the event directly triggers
        // that without depending on which window the desktop has made active.
        QFocusEvent reached(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w->counterBox, &reached);
        // A cashier's box holds this counter only.
        QStringList counters{counterName()};
        if (chooses)
            counters << u"Вторая"_s;
        // The box lists the counters in sorted order, and the place of «Вторая» depends on the
        // name of this counter.
        counters.sort();
        QStringList listed;
        for (int i = 0; i < w->counterBox->count(); ++i)
            listed << w->counterBox->itemText(i);
        QCOMPARE(listed, counters);
        QCOMPARE(column(w->receiptsModel(), ReceiptListModel::Number), QStringList{today.numberText()});

        // Changes the day alone. The administrator gets yesterday's sale, while for the cashier
        // the list must not move.
        w->dayEdit->setDate(QDate::currentDate().addDays(-1));
        QCOMPARE(column(w->receiptsModel(), ReceiptListModel::Number),
                 chooses ? QStringList{old.numberText()} : QStringList{today.numberText()});
        // Back to today before the counter changes, so the next check depends on the counter only.
        w->dayEdit->setDate(QDate::currentDate());
        if (!chooses) // the box is disabled; even set by other means it changes nothing
            w->counterBox->addItem(u"Вторая"_s);
        w->counterBox->setCurrentIndex(w->counterBox->findText(u"Вторая"_s));
        QCOMPARE(column(w->receiptsModel(), ReceiptListModel::Number),
                 chooses ? QStringList{elsewhere.numberText()} : QStringList{today.numberText()});
        // The cashier's box may show another name by now, but counter() still has to give this
        // counter.
        QCOMPARE(w->counter(), chooses ? u"Вторая"_s : counterName());
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }

    // Back to the sales window by the button, Escape or the window's close;
    // «Чеки» opens again each time and shows what was recorded meanwhile.
    void reopensAfterEveryWayOfClosing_data()
    {
        // The four ways end in the same state; a new way needs its own number here and a branch in
        // the test.
        QTest::addColumn<int>("way");
        QTest::newRow("button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window manager's close") << 2;
        QTest::newRow("a command's close") << 3;
    }
    void reopensAfterEveryWayOfClosing()
    {
        QFETCH(int, way);
        sell({{u"Баурсак"_s, u"150"_s, u"1"_s}});
        f->add(u"Эклер"_s, u"2"_s); // the cart stays as it was
        const QStringList cart = f->rows();
        // Twice, because the second opening shows whether closing left the window fit to be shown
        // again.
        for (int round = 0; round < 2; ++round) {
            JournalWindow *w = openByButton();
            QVERIFY(w);
            QVERIFY(w->isVisible());
            QVERIFY(!Form3->isVisible());
            // One sale was recorded before the loop and one more follows at the end of each round,
            // so the second opening must read the journal afresh to show two.
            QCOMPARE(w->receiptsModel()->rowCount(), round + 1);
            if (way == 0) {
                w->backButton->click();
            } else if (way == 1) {
                QTest::keyClick(w, Qt::Key_Escape);
            } else if (way == 2) {
                QCloseEvent close;
                // Marks the event as coming from the window system. Together with the plain
                // close() in the last branch this covers both origins of a close.
                QSpontaneKeyEvent::setSpontaneous(&close);
                QApplication::instance()->notify(w, &close); // sendEvent would clear the flag
            } else {
                w->close();
            }
            QVERIFY(!w->isVisible());
            QVERIFY(Form3->isVisible());
            // The two Эклер put in the cart before the first opening must survive the visit to
            // «Чеки».
            QCOMPARE(f->rows(), cart);
            sell({{u"Эклер"_s, u"125"_s, u"1"_s}});
        }
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }

    // Tab walks the grids and the buttons; Enter presses the focused button.
    void keyboard()
    {
        sell({{u"Баурсак"_s, u"150"_s, u"1"_s}});
        JournalWindow *w = openByButton();
        QVERIFY(w);
        QList<QWidget *> chain;
        // The focus chain is a ring, so the walk ends when it is back at the grid; the limit of
        // 200 stops it if that never happens. Widgets that are disabled, hidden or not reachable
        // by Tab are left out.
        for (QWidget *next = w->receiptsGrid->nextInFocusChain(); next != w->receiptsGrid && chain.size() < 200;
             next = next->nextInFocusChain())
            if (next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(w))
                chain << next;
        // The day and the counter boxes are disabled for a cashier and so do not stand between
        // these four.
        const QList<QWidget *> expected{w->linesGrid, w->copyButton, w->returnButton, w->backButton};
        QVERIFY(chain.size() >= expected.size());
        QCOMPARE(chain.mid(0, expected.size()), expected);

        f->script.clear();
        // The print dialog is answered before the key is sent, since the key press opens it at
        // once.
        f->script.pushButton(Button::Cancel);
        QTest::keyClick(w->copyButton, Qt::Key_Return);
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Print);
    }

    // A journal that cannot be opened is said so, and the cashier stays at
    // the sales window.
    void aJournalThatCannotBeOpenedKeepsTheSalesWindow()
    {
        // Drops what init made, so that a second start can meet a damaged journal file. cleanup
        // then finds both pointers empty, which reset() allows.
        journal.reset();
        f.reset();
        AppFixture::Options options;
        options.showLogin = false;
        options.prepare = [] {
            writeProducts(u"tovar.mdb"_s, kProducts);
            QFile file(JournalNames::kFile);
            // Inside the lambda a failed check leaves only the lambda, not the test; the test
            // function itself goes on.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 letters in place of a database: the file exists but cannot be opened as one.
            file.write(QByteArray(4096, 'x')); // no database
        };
        AppFixture app(options);
        QVERIFY(app.started());
        AppFixture::logInAs(u"Иванов Сергей"_s, 3);
        Form3->show();
        app.script().clear();
        app.script().pushButton(Button::Ok);
        Form3->SpeedButton6->click();
        QVERIFY2(!app.script().unexpected(), qPrintable(app.script().report()));
        QCOMPARE(app.script().prompts().size(), 1);
        // The failure must reach the cashier as one message that names the file.
        QCOMPARE(app.script().prompts()[0].kind, Kind::Exception);
        QVERIFY2(app.script().prompts()[0].text.contains(JournalNames::kFile),
                 qPrintable(app.script().prompts()[0].text));
        QVERIFY(Form3->isVisible());
        const JournalWindow *w = JournalWindow::of(Form3);
        // The window may never have been made, or made and not shown; either is right as long as
        // the cashier does not see it.
        QVERIFY(!w || !w->isVisible());
    }

    // The button sits in the free space of the sales window's bottom row.
    void buttonInTheSalesWindow()
    {
        QCOMPARE(Form3->SpeedButton6->text(), u"Чеки"_s);
        const QRect button = Form3->SpeedButton6->geometry();
        // The rectangles are compared as they stand, which works for widgets placed in the same
        // parent.
        for (QWidget *placed : QList<QWidget *>{Form3->SpeedButton5, Form3->SpeedButton2, Form3->DBGrid1,
                                                Form3->sLabelFX2, Form3->sListView1})
            QVERIFY2(!button.intersects(placed->geometry()), qPrintable(placed->objectName()));
        // The two older buttons of the row keep their exact places: the left one ends before x =
        // 137 and the right one starts at 628, which leaves the gap between them for the new
        // button.
        QCOMPARE(Form3->SpeedButton5->geometry(), QRect(8, 363, 129, 33));
        QCOMPARE(Form3->SpeedButton2->geometry(), QRect(628, 363, 175, 33));
        QVERIFY(Form3->rect().contains(button));
    }
};

SDOBNICA_TEST_MAIN(TestJournalWindow)
#include "test_journalwindow.moc"
