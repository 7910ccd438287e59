#include "GuiTestSupport.h"
#include "support_sales.h"

#include "data/Dataset.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"
#include "tools/dbtool/DbTool.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTreeWidget>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

const QList<Product> kProducts{
    {"Баурсак", 150.0},
    {"Пирожное", 75.0},
    {"Эклер", 125.0},
    {"Вода", 0.1},
};

const QString kTotalRow300 = QStringLiteral("Итог: |----------|----------|300 тг.");

QString pdfText(const QString &file)
{
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", file, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// "Завершить покупку": the total row, the receipt, the emptied cart and the
// cashier's commission on their own staff record.
class TestCompletion : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalesFixture> f;

    // Logged in as the fourth employee, listed first: the position in the list
    // says nothing about the key.
    void logInAsNurlanova() { f->logInAs("Нурланова Айгерим", 4); }

    void complete(std::initializer_list<Dialogs::Answer> answers)
    {
        f->script.clear();
        for (const Dialogs::Answer &a : answers)
            f->script.push(a);
        Form3->SpeedButton2->click();
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        f = std::make_unique<SalesFixture>(kProducts);
        QVERIFY(f->ok());
        logInAsNurlanova();
    }
    void cleanup() { f.reset(); }

    void noReceipt()
    {
        f->add("Баурсак", "2");
        Form3->SpeedButton4->show();
        complete({{Button::No, {}}, {Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));

        const QList<Dialogs::Prompt> &prompts = f->script.prompts();
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts[0].kind, Kind::Confirmation);
        QCOMPARE(prompts[0].text, QStringLiteral("Вы хотите распечатать чек?"));
        QCOMPARE(prompts[0].buttons, QList<Button>({Button::Yes, Button::No}));
        QCOMPARE(prompts[0].defaultButton, Button::Yes);
        QCOMPARE(prompts[1].kind, Kind::Information);
        QCOMPARE(prompts[1].text, QStringLiteral("Спасибо за покупку!"));
        QCOMPARE(prompts[1].buttons, QList<Button>{Button::Ok});
        QCOMPARE(prompts[1].defaultButton, Button::Ok);

        QVERIFY(f->rows().isEmpty());
        QVERIFY(Form3->costLines().isEmpty());
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 0 тг."));
        QCOMPARE(Form3->summa, QStringLiteral("0"));
        QCOMPARE(Form3->sum.toText(), QStringLiteral("300"));
        QVERIFY(Form3->SpeedButton4->isHidden());

        QCOMPARE(Form3->Edit1->text(), QStringLiteral("30"));
        QCOMPARE(Form3->p, 30.0);
        QCOMPARE(Form3->lines, QStringLiteral("4"));
        QCOMPARE(f->salary(4), 41530.0);
        QCOMPARE(f->salary(1), 65000.0); // position + 1 would have paid this one
        QCOMPARE(Form3->exp, QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key"));

        Dataset *staff = Form8->ADOQuery1;
        QVERIFY(staff->isActive());
        QCOMPARE(staff->sql(), QStringLiteral("SELECT * FROM sotr"));
        QCOMPARE(staff->recordCount(), 10);
        QCOMPARE(staff->recNo(), 1);
        QVERIFY(staff->locateRowId(4));
        QCOMPARE(staff->fieldFloat("Зарплата"), 41530.0);
    }

    void commissionIsATenthOfTheExactTotal_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<double>("salary");
        QTest::newRow("300") << "Баурсак"
                             << "2"
                             << "30" << 41530.0;
        QTest::newRow("125") << "Эклер"
                             << "1"
                             << "12,5" << 41512.5;
        QTest::newRow("112,5") << "Пирожное"
                               << "1,5"
                               << "11,25" << 41511.25;
        QTest::newRow("0,3") << "Вода"
                             << "3"
                             << "0,03" << 41500.03;
        QTest::newRow("negative total") << "Пирожное"
                                        << "-1"
                                        << "-7,5" << 41492.5;
    }
    void commissionIsATenthOfTheExactTotal()
    {
        QFETCH(QString, product);
        QFETCH(QString, quantity);
        QFETCH(QString, edit1);
        QFETCH(double, salary);
        f->add(product, quantity);
        complete({{Button::No, {}}, {Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(Form3->Edit1->text(), edit1);
        QCOMPARE(f->salary(4), salary);
    }

    void emptyCart_data()
    {
        QTest::addColumn<QStringList>("quantities");
        QTest::newRow("nothing added") << QStringList{};
        QTest::newRow("rows adding up to zero") << QStringList{"0", "0"};
        QTest::newRow("plus and minus") << QStringList{"1", "-1"};
    }
    void emptyCart()
    {
        QFETCH(QStringList, quantities);
        for (const QString &q : quantities)
            f->add("Баурсак", q);
        const QStringList before = f->rows();
        complete({{Button::Ok, {}}});
        QCOMPARE(f->script.prompts().size(), 1);
        QCOMPARE(f->script.prompts()[0].kind, Kind::Information);
        QCOMPARE(f->script.prompts()[0].text, QStringLiteral("Ваша корзина покупок пуста!"));
        QCOMPARE(f->script.prompts()[0].defaultButton, Button::Ok);
        QCOMPARE(f->rows(), before);
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
        QCOMPARE(f->salary(4), 41500.0);
    }

    // Cancelling the printer choice leaves the sale open; completing again
    // prints both total rows.
    void cancelledPrintDialogThenSecondCompletion()
    {
        f->add("Баурсак", "2");
        complete({{Button::Yes, {}}, {Button::Cancel, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 2);
        QCOMPARE(f->script.prompts()[1].kind, Kind::Print);
        QCOMPARE(f->rows(), QStringList({"Баурсак|150 тг.|2 шт.|300 тг.", kTotalRow300}));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
        QCOMPARE(f->salary(4), 41500.0);

        const QString pdf = QFileInfo("receipt.pdf").absoluteFilePath();
        complete({{Button::Yes, {}}, {Button::Ok, pdf}, {Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        const QString text = pdfText(pdf);
        QCOMPARE(text.count("Итог:"), 2);
        QVERIFY2(text.contains("Баурсак"), qPrintable(text));
        QVERIFY(text.contains("Дата и время покупки:"));
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(f->salary(4), 41530.0);
    }

    void receiptPrintsTheCartAndTheTotalRow()
    {
        f->add("Баурсак", "2");
        f->add("Пирожное", "1,5");
        const QString pdf = QFileInfo("receipt.pdf").absoluteFilePath();
        complete({{Button::Yes, {}}, {Button::Ok, pdf}, {Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        const QString text = pdfText(pdf);
        for (const QString &cell :
             QStringList{"Наименование", "Цена", "Количество", "Стоимость", "Баурсак", "150 тг.", "2 шт.", "300 тг.",
                         "Пирожное", "75 тг.", "1,5 шт.", "112,5 тг.", "Итог:", "----------", "412,5 тг."})
            QVERIFY2(text.contains(cell), qPrintable(QString("%1 missing in:\n%2").arg(cell, text)));
        QCOMPARE(text.count('\f'), 1); // one page
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("41,25"));
    }

    void receiptTakesTheCartColumnsAsTheyAreOnScreen()
    {
        f->add("Баурсак", "2");
        Form3->sListView1->setColumnWidth(0, 202);
        const ReceiptContent c = Form3->receiptContent();
        QCOMPARE(c.columns.size(), 4);
        const QList<int> widths{202, 80, 80, 85};
        const QStringList captions{"Наименование", "Цена", "Количество", "Стоимость"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(c.columns[i].width, widths[i]);
            QCOMPARE(c.columns[i].caption, captions[i]);
        }
        QCOMPARE(c.rows.size(), 1);
        QCOMPARE(c.rows[0].caption, QStringLiteral("Баурсак"));
        QCOMPARE(c.rows[0].subItems, QStringList({"150 тг.", "2 шт.", "300 тг."}));
    }

    // Columns all narrowed to nothing: a clear error before anything is
    // printed, and the sale stays open.
    void columnsOfNoWidthPrintNothing()
    {
        f->add("Баурсак", "2");
        for (int column = 0; column < 4; ++column)
            Form3->sListView1->setColumnWidth(column, 0);
        const QString pdf = QFileInfo("receipt.pdf").absoluteFilePath();
        complete({{Button::Yes, {}}, {Button::Ok, pdf}, {Button::Ok, {}}});
        QCOMPARE(f->script.prompts().size(), 3);
        QCOMPARE(f->script.prompts()[2].kind, Kind::Exception);
        QVERIFY2(f->script.prompts()[2].text.startsWith("Чек не напечатан"), qPrintable(f->script.prompts()[2].text));
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(f->rows(), QStringList({"Баурсак|150 тг.|2 шт.|300 тг.", kTotalRow300}));
        QCOMPARE(f->salary(4), 41500.0);
    }

    // A printer error ends the command: the sale stays open, nothing credited.
    void printerFailureEndsTheCommand()
    {
        f->add("Баурсак", "2");
        // Qt's own word for a painter that could not start on the printer.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        complete({{Button::Yes, {}},
                  {Button::Ok, QFileInfo("no/such/folder/receipt.pdf").absoluteFilePath()},
                  {Button::Ok, {}}});
        QCOMPARE(f->script.prompts().size(), 3);
        QCOMPARE(f->script.prompts()[2].kind, Kind::Exception);
        QVERIFY2(f->script.prompts()[2].text.contains("Не удалось начать печать чека"),
                 qPrintable(f->script.prompts()[2].text));
        QCOMPARE(f->rows(), QStringList({"Баурсак|150 тг.|2 шт.|300 тг.", kTotalRow300}));
        QCOMPARE(Form3->sLabelFX2->text(), QStringLiteral("Итог: 300 тг."));
        QCOMPARE(f->salary(4), 41500.0);
    }

    void thanksNotConfirmedCreditsNothing()
    {
        f->add("Баурсак", "2");
        complete({{Button::No, {}}, {Button::Closed, {}}});
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(Form3->Edit1->text(), QStringLiteral("Edit1"));
        QCOMPARE(f->salary(4), 41500.0);
    }

    void theCashierAtCompletionIsCredited()
    {
        f->logInAs("Иванов Сергей", 3);
        f->add("Баурсак", "2");
        f->logInAs("Сейткали Ержан", 6); // a switch of user; the cart stays
        complete({{Button::No, {}}, {Button::Ok, {}}});
        QCOMPARE(f->salary(6), 47030.0);
        QCOMPARE(f->salary(3), 38000.0);
        QCOMPARE(Form3->lines, QStringLiteral("6"));
    }

    void keyOfNoRecordChangesNothing()
    {
        f->logInAs("Уволенный Сотрудник", 99);
        f->add("Баурсак", "2");
        complete({{Button::No, {}}, {Button::Ok, {}}});
        QCOMPARE(f->script.prompts().size(), 2);
        for (qint64 key = 1; key <= 10; ++key)
            QCOMPARE(f->salary(key), DbTool::demoEmployee(int(key) - 1).salary);
        QVERIFY(Form8->ADOQuery1->isActive());
    }

    // The sale is complete, so the failure is reported as a commission not
    // credited, and the staff list is back on the whole table.
    void failedCreditIsReportedAndTheStaffListRestored_data()
    {
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("statement fails") << "ALTER TABLE Sotr RENAME COLUMN Зарплата TO Оклад"
                                         << "Зарплата";
        QTest::newRow("nobody logged in") << ""
                                          << "не выбран сотрудник";
    }
    void failedCreditIsReportedAndTheStaffListRestored()
    {
        QFETCH(QString, sabotage);
        QFETCH(QString, reason);
        if (sabotage.isEmpty())
            Form2->ComboBox1->clear();
        else
            RawSql::exec("sotr.mdb", sabotage);
        f->add("Баурсак", "2");
        complete({{Button::No, {}}, {Button::Ok, {}}, {Button::Ok, {}}});
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
        QCOMPARE(f->script.prompts().size(), 3);
        const Dialogs::Prompt &error = f->script.prompts()[2];
        QCOMPARE(error.kind, Kind::Error);
        QVERIFY2(error.text.startsWith("Покупка завершена, но комиссия 30 тг. не начислена: "), qPrintable(error.text));
        QVERIFY2(error.text.contains(reason), qPrintable(error.text));
        QVERIFY(f->rows().isEmpty()); // the sale itself is done

        Dataset *staff = Form8->ADOQuery1;
        QVERIFY(staff->isActive());
        QCOMPARE(staff->sql(), QStringLiteral("SELECT * FROM sotr"));
        QCOMPARE(staff->recordCount(), 10);
        QCOMPARE(staff->recNo(), 1);
    }

    // A staff list that could not be reopened never keeps the cashier in the
    // sales window.
    void theReturnToTheMenuWorksWithTheStaffListClosed()
    {
        Form8->ADOQuery1->close();
        Form3->SpeedButton1->click();
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form3->isVisible());
        QVERIFY2(!f->script.unexpected(), qPrintable(f->script.report()));
    }
};

SDOBNICA_TEST_MAIN(TestCompletion)
#include "test_completion.moc"
