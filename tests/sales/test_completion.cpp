/*
 * Completes sales by clicking in the sales window and checks which boxes opened, what the files
 * hold and what the window shows afterwards. Answers are queued in a script before the click, and
 * the prompts it collects are compared by kind, order and text. init() builds a fresh fixture with
 * four products and logs in employee 4, whose salary starts at 41500; two tests near the end
 * replace it with an application of their own. A sale runs from payment through the record to the
 * receipt question and the thanks. A failure up to the record must leave it open, a later one must
 * not.
 */
#include "GuiTestSupport.h"
#include "support_sales.h"

#include "data/Dataset.h"
#include "sales/Journal.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"
#include "tools/dbtool/DbTool.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

using Dialogs::Answer;
using Dialogs::Button;
using Dialogs::Kind;

namespace {

// 0.1 has no exact binary form, so totals built from it show whether amounts are kept exactly.
const QList<Product> kProducts{
    {QStringLiteral("Баурсак"), 150.0},
    {QStringLiteral("Пирожное"), 75.0},
    {QStringLiteral("Эклер"), 125.0},
    {QStringLiteral("Вода"), 0.1},
};

// These two rows are what an unpaid sale of two pieces leaves in the cart: the total row is added
// before the payment is asked for.
const QString kRow300 = QStringLiteral("Баурсак|150 тг.|2 шт.|300 тг.");
const QString kTotalRow300 = QStringLiteral("Итог: |----------|----------|300 тг.");
// Compared as the beginning of the error text, since the reason follows it.
const QString kNoRecord = QStringLiteral("Продажа не записана");

// Paid in cash, the box as prefilled (the total).
const Answer kCash{Button::Cash, QString()};
const Answer kNo{Button::No, QString()};
const Answer kOk{Button::Ok, QString()};
const Answer kYes{Button::Yes, QString()};

// Needs the external program pdftotext; the dash as last argument sends the text to standard
// output. If the program is missing or fails, the result is empty, so a check that a word is
// absent needs a check that another is present beside it.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reduces the prompts to the names of their kinds, so one comparison covers both how many boxes
// opened and in which order.
QStringList kinds(const QList<Dialogs::Prompt> &prompts)
{
    QStringList out;
    for (const Dialogs::Prompt &p : prompts)
        out << Dialogs::kindName(p.kind);
    return out;
}

} // namespace

// Lets a test data column hold lists of answers. The macro has to stand at global scope, hence
// after the unnamed namespace.
Q_DECLARE_METATYPE(Dialogs::Answer)

// "Завершить покупку": the total row, the payment, the sale recorded with the
// cashier's commission, then the receipt, the emptied cart and the thanks.
class TestCompletion : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalesFixture> f;

    // Logged in as the fourth employee, listed first: the position in the list
    // says nothing about the key.
    void logInAsNurlanova() { f->logInAs(QStringLiteral("Нурланова Айгерим"), 4); }

    // Runs one completion with its answers given in the order the boxes open. They have to be
    // queued before the click, because the boxes are answered while click() is still running.
    // Clearing first drops the prompts of earlier steps, so indexes into prompts() start at this
    // completion.
    void complete(std::initializer_list<Answer> answers)
    {
        f->script.clear();
        for (const Answer &a : answers)
            f->script.push(a);
        Form3->SpeedButton2->click();
    }

    // Nothing of the sale reached the files, and it is still open in the cart.
    void checkNothingRecorded(const QStringList &rows)
    {
        // Fits only a sale with a total of 300 by employee 4, as the label and the salary are
        // fixed below. Edit1 still holding its own name shows that no commission was written into
        // it. A check that fails here leaves only this helper; the calling test runs on.
        QVERIFY(f->receipts(QStringLiteral("Код")).isEmpty());
        QVERIFY(f->receiptLines(QStringLiteral("Продажа")).isEmpty());
        QCOMPARE(f->salary(4), 41500.0);
        QCOMPARE(f->rows(), rows);
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        // New files for each test and each data row, so receipt numbers start at 1 and salaries at
        // their first values. The login needs the fixture and therefore comes last.
        f = std::make_unique<SalesFixture>(kProducts);
        QVERIFY(f->ok());
        logInAsNurlanova();
    }
    // Runs after a failed test as well. Tests that have already dropped the fixture lose nothing
    // by a second reset().
    void cleanup() { f.reset(); }

    void noReceipt()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        // Shown by hand, so that isHidden() further down proves that the completion hides it.
        Form3->SpeedButton4->show();
        complete({kCash, kNo, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));

        const QList<Dialogs::Prompt> &prompts = f->script.prompts();
        // The order matters: the receipt question comes only after payment, and the thanks come
        // last.
        QCOMPARE(kinds(prompts), QStringList({u"Payment"_s, u"Confirmation"_s, u"Information"_s}));
        QCOMPARE(prompts[0].caption, QStringLiteral("Оплата"));
        QCOMPARE(prompts[0].text, QStringLiteral("К оплате: 300 тг."));
        // The box already holds the total without its unit, which is why kCash can be sent with no
        // amount.
        QCOMPARE(prompts[0].value, QStringLiteral("300"));
        QCOMPARE(prompts[0].buttons, QList<Button>({Button::Cash, Button::Card, Button::Cancel}));
        QCOMPARE(prompts[0].defaultButton, Button::Cash);
        QCOMPARE(prompts[1].text, QStringLiteral("Вы хотите распечатать чек?"));
        QCOMPARE(prompts[1].buttons, QList<Button>({Button::Yes, Button::No}));
        QCOMPARE(prompts[1].defaultButton, Button::Yes);
        QCOMPARE(prompts[2].text, QStringLiteral("Спасибо за покупку!"));
        QCOMPARE(prompts[2].buttons, QList<Button>{Button::Ok});

        QVERIFY(f->rows().isEmpty());
        QVERIFY(Form3->costLines().isEmpty());
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 0 тг."));
        // The new purchase puts summa back to 0, while sum keeps the 300 just sold.
        QCOMPARE(Form3->summa, QStringLiteral("0"));
        QCOMPARE(Form3->sum.toText(), QStringLiteral("300"));
        QVERIFY(Form3->SpeedButton4->isHidden());

        // A tenth of 300 is 30. It appears as text in Edit1, as a number in p and as the rise from
        // 41500 to 41530 in the staff file; "lines" holds the key of the employee credited.
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("30"));
        QCOMPARE(Form3->p, 30.0);
        QCOMPARE(Form3->lines, QStringLiteral("4"));
        QCOMPARE(f->salary(4), 41530.0);
        QCOMPARE(f->salary(1), 65000.0); // position + 1 would have paid this one
        // The salary is raised inside the statement, so the commission is added to what the file
        // holds at that moment and not to a value read earlier.
        QCOMPARE(Form3->exp, QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key"));

        // On record: the receipt and its line, amounts in tiyn.
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList{1});
        QCOMPARE(f->receipts(QStringLiteral("Касса")), QVariantList{counterName()});
        QCOMPARE(f->receipts(QStringLiteral("Вид")), QVariantList{QStringLiteral("продажа")});
        QCOMPARE(f->receipts(QStringLiteral("Кассир")).value(0).toLongLong(), 4);
        QCOMPARE(f->receipts(QStringLiteral("Кассир_имя")), QVariantList{QStringLiteral("Нурланова Айгерим")});
        // 300 tenge are 30000 tiyn. The prefilled amount equals the total, so received is the same
        // and the change is 0.
        QCOMPARE(f->receipts(QStringLiteral("Сумма")).value(0).toLongLong(), 30000);
        QCOMPARE(f->receipts(QStringLiteral("Оплата")), QVariantList{QStringLiteral("наличные")});
        QCOMPARE(f->receipts(QStringLiteral("Получено")).value(0).toLongLong(), 30000);
        QCOMPARE(f->receipts(QStringLiteral("Сдача")).value(0).toLongLong(), 0);
        QCOMPARE(f->receiptLines(QStringLiteral("Наименование")), QVariantList{QStringLiteral("Баурсак")});
        QCOMPARE(f->receiptLines(QStringLiteral("Изготовитель")), QVariantList{QStringLiteral("Сдобница")});
        QCOMPARE(f->receiptLines(QStringLiteral("Цена")).value(0).toLongLong(), 15000);
        QCOMPARE(f->receiptLines(QStringLiteral("Количество")).value(0).toString(), QStringLiteral("2"));
        QCOMPARE(f->receiptLines(QStringLiteral("Стоимость")).value(0).toLongLong(), 30000);

        // After the update the staff list must be open, complete and on its first record.
        Dataset *staff = Form8->ADOQuery1;
        QVERIFY(staff->isActive());
        QCOMPARE(staff->sql(), QStringLiteral("SELECT * FROM sotr"));
        QCOMPARE(staff->recordCount(), 10);
        QCOMPARE(staff->recNo(), 1);
        // Moves the current record to key 4, so it has to come after the check of recNo().
        QVERIFY(staff->locateRowId(4));
        QCOMPARE(staff->fieldFloat(QStringLiteral("Зарплата")), 41530.0);
    }

    void commissionIsATenthOfTheExactTotal_data()
    {
        // edit1 is the commission as shown, salary is 41500 plus that commission, and tiyn is the
        // recorded total. For 1,5 × 75 = 112,5 they are 11,25, 41511.25 and 11250.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<double>("salary");
        QTest::addColumn<qint64>("tiyn");
        QTest::newRow("300") << u"Баурсак"_s << u"2"_s << u"30"_s << 41530.0 << qint64(30000);
        QTest::newRow("125") << u"Эклер"_s << u"1"_s << u"12,5"_s << 41512.5 << qint64(12500);
        QTest::newRow("112,5") << u"Пирожное"_s << u"1,5"_s << u"11,25"_s << 41511.25 << qint64(11250);
        QTest::newRow("0,3") << u"Вода"_s << u"3"_s << u"0,03"_s << 41500.03 << qint64(30);
        QTest::newRow("fraction of a tiyn in the commission")
            << u"Вода"_s << u"1"_s << u"0,01"_s << 41500.01 << qint64(10);
    }
    void commissionIsATenthOfTheExactTotal()
    {
        QFETCH(QString, product);
        QFETCH(QString, quantity);
        QFETCH(QString, edit1);
        QFETCH(double, salary);
        QFETCH(qint64, tiyn);
        f->add(product, quantity);
        complete({kCash, kNo, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(Form3->Edit1->text(), edit1);
        // QCOMPARE allows doubles a tiny relative difference. At this size it is far below 0.01,
        // so a commission wrong by one tiyn still fails.
        QCOMPARE(f->salary(4), salary);
        QCOMPARE(f->receipts(QStringLiteral("Сумма")).value(0).toLongLong(), tiyn);
    }

    void emptyCart_data()
    {
        QTest::addColumn<QStringList>("quantities");
        QTest::newRow("nothing added") << QStringList{};
        // Quantities the cart refuses leave it as empty as it was.
        QTest::newRow("only refused quantities") << QStringList{u"0"_s, u"-1"_s, u"1000"_s};
    }
    void emptyCart()
    {
        QFETCH(QStringList, quantities);
        // Each refused quantity opens one box, closed by the Ok passed along with it.
        for (const QString &q : quantities)
            f->add(QStringLiteral("Баурсак"), q, {Button::Ok});
        // Has to be asked here, because complete() clears the script.
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QVERIFY(f->rows().isEmpty());
        const QStringList before = f->rows();
        // A single answer is enough: with an empty cart the completion ends before the payment
        // box.
        complete({kOk});
        QCOMPARE(kinds(f->script.prompts()), QStringList{u"Information"_s});
        QCOMPARE(f->script.prompts()[0].text, QStringLiteral("Ваша корзина покупок пуста!"));
        QCOMPARE(f->script.prompts()[0].defaultButton, Button::Ok);
        // No total row may be added to an empty cart either.
        QCOMPARE(f->rows(), before);
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
        QCOMPARE(f->salary(4), 41500.0);
        QVERIFY(f->receipts(QStringLiteral("Код")).isEmpty());
    }

    // Refused amounts keep the dialog; leaving it keeps the sale open with
    // its total row; nothing is recorded until it is paid.
    void paymentRefusals_data()
    {
        // Each warning is the beginning of the text that follows the answer at the same index;
        // received is in tiyn.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<qint64>("received"); // -1: not paid
        QTest::newRow("cancelled") << QList<Answer>{{Button::Cancel, {}}} << QStringList{} << qint64(-1);
        QTest::newRow("escaped or closed") << QList<Answer>{{Button::Closed, {}}} << QStringList{} << qint64(-1);
        // The list of answers is one longer than the list of warnings, since leaving the box
        // raises no warning.
        QTest::newRow("no amount, then cancelled")
            << QList<Answer>{{Button::Cash, QStringLiteral("триста")}, {Button::Cancel, {}}}
            << QStringList{QStringLiteral("«триста» — не сумма денег")} << qint64(-1);
        // 299,99 is one hundredth short of 300 and already refused. An emptied box has a message
        // of its own; it does not fall back to the prefilled total.
        QTest::newRow("too little, then emptied, then closed")
            << QList<Answer>{{Button::Cash, QStringLiteral("299,99")},
                             {Button::Cash, QStringLiteral("")},
                             {Button::Closed, {}}}
            << QStringList{QStringLiteral("Получено 299,99 тг. — меньше, чем к оплате (300 тг.)"),
                           QStringLiteral("Введите в поле «Получено» сумму")}
            << qint64(-1);
        // 200 is refused and 500 taken: 50000 tiyn received, 50000 - 30000 = 20000 in change.
        QTest::newRow("too little, then enough")
            << QList<Answer>{{Button::Cash, QStringLiteral("200")}, {Button::Cash, QStringLiteral("500")}}
            << QStringList{QStringLiteral("Получено 200 тг. — меньше")} << qint64(50000);
    }
    void paymentRefusals()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, warnings);
        QFETCH(qint64, received);
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        f->script.clear();
        // Refused amounts come first in each list, so answer number a is followed by a warning
        // exactly while a is below the number of warnings. The Ok closes that warning and the
        // payment box asks again.
        for (int a = 0; a < answers.size(); ++a) {
            f->script.push(answers[a]);
            if (a < warnings.size())
                f->script.push(kOk);
        }
        // Only a paid sale goes on to the receipt question and the thanks. Queued for an unpaid
        // one, these two answers would be left over.
        if (received >= 0) {
            f->script.push(kNo);
            f->script.push(kOk);
        }
        // Clicked directly, because complete() would clear the script just filled.
        Form3->SpeedButton2->click();
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        // A completion that stopped too early would leave answers behind.
        QCOMPARE(f->script.pendingAnswers(), 0);
        const QList<Dialogs::Prompt> &prompts = f->script.prompts();
        // Payments and warnings alternate: with two warnings, prompts 0, 2 and 4 are payments and
        // 1 and 3 are warnings.
        for (int w = 0; w < warnings.size(); ++w) {
            QCOMPARE(prompts[2 * w].kind, Kind::Payment);
            QCOMPARE(prompts[2 * w + 1].kind, Kind::Warning);
            QVERIFY2(prompts[2 * w + 1].text.startsWith(warnings[w]), qPrintable(prompts[2 * w + 1].text));
        }
        if (received < 0) {
            checkNothingRecorded({kRow300, kTotalRow300});
            // Once the payment is left, no further box may open.
            QCOMPARE(prompts.last().kind, Kind::Payment);
        } else {
            QCOMPARE(f->receipts(QStringLiteral("Получено")).value(0).toLongLong(), received);
            QCOMPARE(f->receipts(QStringLiteral("Сдача")).value(0).toLongLong(), received - 30000);
            QCOMPARE(f->salary(4), 41530.0);
            QVERIFY(f->rows().isEmpty());
        }
    }

    // An unpaid sale stays open; completing it again adds a second total row,
    // and the sale is recorded and printed once, with one total.
    void cancelledPaymentThenSecondCompletion()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        complete({{Button::Cancel, {}}});
        QCOMPARE(kinds(f->script.prompts()), QStringList{u"Payment"_s});
        // The total row of the first attempt stays in the cart and is still there when the second
        // one adds its own.
        checkNothingRecorded({kRow300, kTotalRow300});

        const QString pdf = QFileInfo(QStringLiteral("receipt.pdf")).absoluteFilePath();
        // The answer to the Print box carries the path of the file to print to.
        complete({kCash, kYes, {Button::Ok, pdf}, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(kinds(f->script.prompts()),
                 QStringList({u"Payment"_s, u"Confirmation"_s, u"Print"_s, u"Information"_s}));
        const QString text = pdfText(pdf);
        // The cart held two total rows at this point, yet the receipt may show only one.
        QCOMPARE(text.count(QStringLiteral("Итог:")), 1);
        QVERIFY2(text.contains(QStringLiteral("Баурсак")), qPrintable(text));
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(f->salary(4), 41530.0);
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList{1});
        // One product makes one journal line; neither total row becomes a line.
        QCOMPARE(f->receiptLines(QStringLiteral("Строка")), QVariantList{1});
    }

    void receiptPrintsTheRecordedSale()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        f->add(QStringLiteral("Пирожное"), QStringLiteral("1,5"));
        const QString pdf = QFileInfo(QStringLiteral("receipt.pdf")).absoluteFilePath();
        // 300 + 112,5 = 412,5 to pay. Of the 1000 handed over 587,5 goes back, and the commission
        // is 41,25.
        complete({{Button::Cash, QStringLiteral("1000")}, kYes, {Button::Ok, pdf}, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        const QString text = pdfText(pdf);
        // The printed number is the counter's name and the receipt number filled up to six digits,
        // so receipt 1 ends in 000001.
        const QString number = QStringLiteral("Товарный чек № %1-000001").arg(counterName());
        for (const QString &cell :
             QStringList{u"Наименование"_s, u"Цена"_s, u"Количество"_s, u"Стоимость"_s, u"Баурсак"_s, u"150 тг."_s,
                         u"2 шт."_s, u"300 тг."_s, u"Пирожное"_s, u"75 тг."_s, u"1,5 шт."_s, u"112,5 тг."_s, u"Итог:"_s,
                         u"----------"_s, u"412,5 тг."_s, u"Дата и время покупки:"_s, number,
                         u"Кассир: Нурланова Айгерим"_s, u"Наличными: 1000 тг., сдача 587,5 тг."_s})
            QVERIFY2(text.contains(cell), qPrintable(QStringLiteral("%1 missing in:\n%2").arg(cell, text)));
        QVERIFY(!text.contains(QStringLiteral("Копия")));
        QCOMPARE(text.count(u'\f'), 1); // one page
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("41,25"));
        // The journal writes the quantity as 1.5, while the receipt shows it as typed, 1,5.
        QCOMPARE(f->receiptLines(QStringLiteral("Количество")),
                 QVariantList({QStringLiteral("2"), QStringLiteral("1.5")}));
    }

    void cardPayment()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        const QString pdf = QFileInfo(QStringLiteral("receipt.pdf")).absoluteFilePath();
        // The amount box holds words here, and no answer for a warning is queued: with a card the
        // box must not be read. The total counts as received, with no change.
        complete({{Button::Card, QStringLiteral("никакой суммы")}, kYes, {Button::Ok, pdf}, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->receipts(QStringLiteral("Оплата")), QVariantList{QStringLiteral("карта")});
        QCOMPARE(f->receipts(QStringLiteral("Получено")).value(0).toLongLong(), 30000);
        QCOMPARE(f->receipts(QStringLiteral("Сдача")).value(0).toLongLong(), 0);
        QCOMPARE(f->salary(4), 41530.0);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Картой")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Наличными")));
    }

    // The sale is on record by then: a cancelled printer choice goes on as «Нет».
    void cancelledPrinterChoiceGoesOn()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        complete({kCash, kYes, {Button::Cancel, {}}, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(kinds(f->script.prompts()),
                 QStringList({u"Payment"_s, u"Confirmation"_s, u"Print"_s, u"Information"_s}));
        // The thanks follow the Print box directly. A cancelled choice is not reported as a failed
        // print, unlike in printerFailureAfterTheRecord().
        QCOMPARE(f->script.prompts()[3].text, QStringLiteral("Спасибо за покупку!"));
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(f->salary(4), 41530.0);
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList{1});
    }

    // The staff file locked by another program: the one transaction fails as
    // a whole, the sale stays open and goes through once the lock is gone.
    void failingRecordLeavesNothing()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        {
            // Lives only inside these braces, because the file has to be free again for the checks
            // and the second attempt below. Only the staff file is locked, yet the journal must
            // stay empty too.
            WriteLock lock(f->app().dir().file(QStringLiteral("sotr.mdb")));
            QVERIFY(lock.held());
            complete({kCash, kOk});
            QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
            QCOMPARE(kinds(f->script.prompts()), QStringList({u"Payment"_s, u"Error"_s}));
            QVERIFY2(f->script.prompts()[1].text.startsWith(kNoRecord), qPrintable(f->script.prompts()[1].text));
            QVERIFY2(f->script.prompts()[1].text.contains(QStringLiteral("Покупка осталась открытой")),
                     qPrintable(f->script.prompts()[1].text));
        }
        checkNothingRecorded({kRow300, kTotalRow300});
        // A failed record must not leave the staff list closed.
        QVERIFY(Form8->ADOQuery1->isActive());

        // Nothing is added again: the product row is still in the cart, and completing it a second
        // time is enough.
        complete({kCash, kNo, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        // The failed attempt used up no number, so the sale that goes through is receipt 1.
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList{1});
        QCOMPARE(f->receiptLines(QStringLiteral("Строка")), QVariantList{1});
        QCOMPARE(f->salary(4), 41530.0);
        QVERIFY(f->rows().isEmpty());
    }

    // A record that fails for any reason leaves the sale open and says why.
    void refusedRecord_data()
    {
        // "sabotage" tells refusedRecord() how to make the record fail: a statement run on the
        // staff file, a login under a key without a staff record, or a cleared login. "reason" is
        // a part of the error text.
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("commission cannot be credited")
            << u"ALTER TABLE Sotr RENAME COLUMN Зарплата TO Оклад"_s << u"Зарплата"_s;
        QTest::newRow("nobody logged in") << u""_s << u"не выбран сотрудник"_s;
        QTest::newRow("key of no staff record") << u"key 99"_s << u"Сотрудника с № 99 нет"_s;
    }
    void refusedRecord()
    {
        QFETCH(QString, sabotage);
        QFETCH(QString, reason);
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        // Done after the product is added, so that the sale itself is sound and the trouble is met
        // only when it is recorded.
        if (sabotage.isEmpty())
            Form2->ComboBox1->clear();
        else if (sabotage == u"key 99")
            f->logInAs(QStringLiteral("Уволенный Сотрудник"), 99);
        else
            RawSql::exec(QStringLiteral("sotr.mdb"), sabotage);
        complete({kCash, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(kinds(f->script.prompts()), QStringList({u"Payment"_s, u"Error"_s}));
        const QString error = f->script.prompts()[1].text;
        QVERIFY2(error.startsWith(kNoRecord), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(f->receipts(QStringLiteral("Код")).isEmpty());
        QCOMPARE(f->rows().last(), kTotalRow300);
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        // The rename stays in the file, so the salaries then have to be read under the new column
        // name.
        const QString salaries = sabotage.startsWith(u"ALTER") ? QStringLiteral("Оклад") : QStringLiteral("Зарплата");
        // Keys count from 1 and demoEmployee() from 0, so key 4 is compared with entry 3. Reading
        // all ten also catches a commission that went to the wrong employee.
        for (qint64 key = 1; key <= 10; ++key)
            QCOMPARE(RawSql::scalar(QStringLiteral("sotr.mdb"),
                                    QStringLiteral("SELECT %1 FROM Sotr WHERE № = ?").arg(salaries), {key})
                         .toDouble(),
                     DbTool::demoEmployee(int(key) - 1).salary);
        QVERIFY(Form8->ADOQuery1->isActive());
    }

    // Printing fails after the sale is on record: said so, and the sale ends
    // as usual rather than staying open to be recorded twice.
    void printerFailureAfterTheRecord_data()
    {
        // Chooses how printing fails: list columns of width 0 with a usable path, or normal
        // columns with a path into a folder that does not exist.
        QTest::addColumn<bool>("zeroColumns");
        QTest::addColumn<QString>("message");
        QTest::newRow("printer cannot start") << false << u"Не удалось начать печать чека"_s;
        QTest::newRow("columns of no width") << true << u"Чек не напечатан"_s;
    }
    void printerFailureAfterTheRecord()
    {
        QFETCH(bool, zeroColumns);
        QFETCH(QString, message);
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        // Only the bad path makes QPainter warn. That warning has to be announced beforehand,
        // because init() makes warnings fail the test.
        if (zeroColumns)
            for (int column = 0; column < 4; ++column)
                Form3->sListView1->setColumnWidth(column, 0);
        else
            QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false"); // Qt's own word on it
        const QString pdf =
            QFileInfo(zeroColumns ? QStringLiteral("receipt.pdf") : QStringLiteral("no/such/folder/receipt.pdf"))
                .absoluteFilePath();
        // Of the two Ok answers at the end, the first closes the error and the second the thanks.
        complete({kCash, kYes, {Button::Ok, pdf}, kOk, kOk});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(kinds(f->script.prompts()),
                 QStringList({u"Payment"_s, u"Confirmation"_s, u"Print"_s, u"Error"_s, u"Information"_s}));
        const QString error = f->script.prompts()[3].text;
        QVERIFY2(error.contains(message), qPrintable(error));
        // The error must name the recorded receipt, so the cashier knows the sale is not to be
        // entered again.
        QVERIFY2(error.contains(QStringLiteral("Продажа записана (чек № %1-000001)").arg(counterName())),
                 qPrintable(error));
        // In the zero-width case the path is usable, and still no file may be left behind.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(f->salary(4), 41530.0);
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList{1});
    }

    // The commission no longer waits for the thanks box.
    void thanksClosedAnyWayStillCredits()
    {
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        // Closed stands for a box left without pressing a button; the commission must be credited
        // just the same.
        complete({kCash, kNo, {Button::Closed, {}}});
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("30"));
        QCOMPARE(f->salary(4), 41530.0);
    }

    void theCashierAtCompletionIsCredited()
    {
        f->logInAs(QStringLiteral("Иванов Сергей"), 3);
        f->add(QStringLiteral("Баурсак"), QStringLiteral("2"));
        f->logInAs(QStringLiteral("Сейткали Ержан"), 6); // a switch of user; the cart stays
        complete({kCash, kNo, kOk});
        // Employee 6 goes from 47000 to 47030. Employee 3, who was logged in when the product was
        // added, stays at 38000.
        QCOMPARE(f->salary(6), 47030.0);
        QCOMPARE(f->salary(3), 38000.0);
        QCOMPARE(Form3->lines, QStringLiteral("6"));
        QCOMPARE(f->receipts(QStringLiteral("Кассир")).value(0).toLongLong(), 6);
        QCOMPARE(f->receipts(QStringLiteral("Кассир_имя")), QVariantList{QStringLiteral("Сейткали Ержан")});
    }

    // Numbers count on without gaps from one sale to the next.
    void numbersCountOn()
    {
        for (int sale = 1; sale <= 3; ++sale) {
            // The quantity equals the number of the sale, which gives totals of 125, 250 and 375.
            // The commissions add up to 12,5 + 25 + 37,5 = 75.
            f->add(QStringLiteral("Эклер"), QString::number(sale));
            complete({kCash, kNo, kOk});
            // Checked in each round, because the next complete() clears the script.
            QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        }
        QCOMPARE(f->receipts(QStringLiteral("Номер")), QVariantList({1, 2, 3}));
        QCOMPARE(f->receipts(QStringLiteral("Сумма")), QVariantList({12500, 25000, 37500}));
        QCOMPARE(f->salary(4), 41500.0 + 75.0);
    }

    // A staff list that could not be reopened never keeps the cashier in the
    // sales window.
    void theReturnToTheMenuWorksWithTheStaffListClosed()
    {
        Form8->ADOQuery1->close();
        Form3->SpeedButton1->click();
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form3->isVisible());
        // No answers were queued, so a box opened on the way back would be reported here.
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }

    // A journal that cannot be opened refuses the sale when it matters, with
    // the reason, and the sale stays open.
    void aJournalThatCannotBeOpenedRefusesTheSale()
    {
        // The fixture from init() goes first, because another application is started here and the
        // forms are reached through global names.
        f.reset();
        AppFixture::Options options;
        options.showLogin = false;
        options.prepare = [] {
            writeProducts(QStringLiteral("tovar.mdb"), kProducts);
            // The file exists but 4096 letters are no database, so opening it as the journal has
            // to fail. It is written in prepare, before the application starts.
            QFile file(QStringLiteral("prodazhi.mdb"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        };
        AppFixture app(options);
        QVERIFY(app.started());
        // Start-up says nothing about the damaged journal; the cashier hears of it only when a
        // sale has to be recorded.
        QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
        AppFixture::logInAs(QStringLiteral("Нурланова Айгерим"), 4);
        Form3->show();
        Form3->ADOQuery1->setRecNo(1);
        // Queued before the double-click, which asks for the quantity. With no SalesFixture here,
        // its add() has to be done by hand.
        app.script().pushText(QStringLiteral("2"));
        Q_EMIT Form3->DBGrid1->dblClick();
        app.script().clear();
        app.script().push(kCash);
        app.script().push(kOk);
        Form3->SpeedButton2->click();
        QVERIFY2(!app.script().unexpected(), qPrintable(app.script().report()));
        QCOMPARE(kinds(app.script().prompts()), QStringList({u"Payment"_s, u"Error"_s}));
        const QString error = app.script().prompts()[1].text;
        QVERIFY2(
            error.startsWith(QStringLiteral("Продажа не записана, комиссия не начислена: журнал продаж не открыт.")),
            qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("prodazhi.mdb")), qPrintable(error));
        // The product row and the total row: the sale is still open.
        QCOMPARE(Form3->sListView1->topLevelItemCount(), 2);
        QCOMPARE(RawSql::scalar(app.dir().file(QStringLiteral("sotr.mdb")),
                                QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = 4"))
                     .toDouble(),
                 41500.0);
    }

    // prodazhi.mdb missing at start-up: made empty, said once.
    void aMissingJournalIsMadeAndSaidOnce()
    {
        f.reset();
        AppFixture::Options options;
        options.showLogin = false;
        options.prepare = [] { QFile::remove(QStringLiteral("prodazhi.mdb")); };
        // The box opens while the fixture is being built, before a test could queue an answer, so
        // the answer is passed in the options.
        options.startUpAnswers = {Button::Ok};
        AppFixture app(options);
        QVERIFY(app.started());
        QVERIFY2(!app.script().unexpected(), qPrintable(app.script().report()));
        const QList<Dialogs::Prompt> said = app.script().prompts();
        // Exactly one box in the whole start-up.
        QCOMPARE(kinds(said), QStringList{u"Information"_s});
        QVERIFY2(said[0].text.contains(QStringLiteral("prodazhi.mdb")) && said[0].text.contains(QStringLiteral("пуст")),
                 qPrintable(said[0].text));
        QVERIFY(QFile::exists(app.dir().file(QStringLiteral("prodazhi.mdb"))));
    }
};

SDOBNICA_TEST_MAIN(TestCompletion)
#include "test_completion.moc"
