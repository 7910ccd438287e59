/*
 * Checks taking payment for a fixed total, from the dialog's wording to the method, amount
 * received and change that come back. One table test queues answers in a recording script, runs
 * the whole payment exchange against them, then compares both the outcome and the recorded
 * prompts. Another calls the change text function directly, with no dialog. The last two drive a
 * real dialog with keys and clicks, keeping a script installed so that warnings are answered and
 * recorded. Answers have to be queued before the step that raises their prompt.
 */
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "toolkit/PaymentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using Dialogs::Answer;
using Dialogs::Button;
using Dialogs::Kind;

Q_DECLARE_METATYPE(Dialogs::Button)

namespace {

// The expected changes and warning texts below are written out for this total, so changing it
// means rewriting the rows.
const Money kTotal = Money::parse(QStringLiteral("10520"));

// "cash 11000", "card", "cancel", "closed", "cash" (the box as it is), "cash ''" (emptied).
Answer answerFrom(const QString &spec)
{
    // Only the first blank separates word and text; later ones stay in the text. "cash  20000 "
    // with two blanks gives the word "cash" and the text " 20000 ", which is how a row can type
    // surrounding blanks.
    const QString word = spec.section(u' ', 0, 0);
    QString text = spec.section(u' ', 1);
    // Null and empty text mean different things here: null leaves the box as it is, empty clears
    // it. A spec without text is therefore turned into a null string explicitly, while '' becomes
    // an empty string that is not null.
    if (text == u"''")
        text = QStringLiteral("");
    else if (text.isEmpty())
        text = QString();
    // The word "closed" has no branch of its own; it, like any unknown word, keeps this starting
    // value. A misspelt word in a row would thus act as closing the dialog.
    Button button = Button::Closed;
    if (word == u"cash")
        button = Button::Cash;
    else if (word == u"card")
        button = Button::Card;
    else if (word == u"cancel")
        button = Button::Cancel;
    return Answer{button, text};
}

} // namespace

// «Оплата»: scripted through Dialogs, and the real dialog at the keyboard.
class TestPaymentDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test drops failOnWarning settings after each test function, so this is set in init, which
    // runs before every function and data row, and not once in initTestCase.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void scripted_data()
    {
        // Answers are given in the order of the dialogs. The refused ones come first, one warning
        // for each, and at most one answer follows them; scripted() relies on this when it pairs
        // answers with warnings.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("result"); // "cash <received> <change>", "card <received>" or "none"
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("prefilled total, Enter") << QStringList{u"cash"_s} << u"cash 10520 0"_s << QStringList{};
        QTest::newRow("more than the total") << QStringList{u"cash 11000"_s} << u"cash 11000 480"_s << QStringList{};
        QTest::newRow("with tiyn") << QStringList{u"cash 10520,5"_s} << u"cash 10520,5 0,5"_s << QStringList{};
        QTest::newRow("blanks around") << QStringList{u"cash  20000 "_s} << u"cash 20000 9480"_s << QStringList{};
        // The same text is refused for cash two rows below; with card the box is not read and the
        // total counts as received.
        QTest::newRow("card ignores the box") << QStringList{u"card абв"_s} << u"card 10520"_s << QStringList{};
        QTest::newRow("cancel") << QStringList{u"cancel"_s} << u"none"_s << QStringList{};
        QTest::newRow("closed") << QStringList{u"closed"_s} << u"none"_s << QStringList{};
        QTest::newRow("no amount, then enough")
            << QStringList{u"cash абв"_s, u"cash 11000"_s} << u"cash 11000 480"_s
            << QStringList{u"«абв» — не сумма денег. Введите в поле «Получено» сумму цифрами, например 10520."_s};
        QTest::newRow("too little, then cancel")
            << QStringList{u"cash 10000"_s, u"cancel"_s} << u"none"_s
            << QStringList{u"Получено 10000 тг. — меньше, чем к оплате (10520 тг.). Введите полученную сумму или "_s
                           u"выберите оплату картой."_s};
        QTest::newRow("emptied, then card")
            << QStringList{u"cash ''"_s, u"card"_s} << u"card 10520"_s
            << QStringList{u"Введите в поле «Получено» сумму, полученную от покупателя (не меньше 10520 тг.)."_s};
        // The second answer is a bare "cash", which leaves 11000.5 in the box, so the same text is
        // refused again with the same warning.
        QTest::newRow("full stop is no amount here, twice")
            << QStringList{u"cash 11000.5"_s, u"cash"_s, u"cash 11000"_s} << u"cash 11000 480"_s
            << QStringList{u"«11000.5» — не сумма денег. Введите в поле «Получено» сумму цифрами, например 10520."_s,
                           u"«11000.5» — не сумма денег. Введите в поле «Получено» сумму цифрами, например 10520."_s};
        // A minus sign still makes a readable amount, so the refusal is the one for too little,
        // not the one for text that is no amount.
        QTest::newRow("negative") << QStringList{u"cash -10520"_s, u"cancel"_s} << u"none"_s
                                  << QStringList{u"Получено -10520 тг. — меньше, чем к оплате (10520 тг.). Введите "_s
                                                 u"полученную сумму или выберите оплату картой."_s};
    }
    void scripted()
    {
        QFETCH(QStringList, answers);
        QFETCH(QString, result);
        QFETCH(QStringList, warnings);
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        // Everything is queued up front because payment() goes through all its rounds before it
        // returns. The first warnings.size() answers are the refused ones, so an Ok for the
        // warning goes in right after each of these.
        for (int a = 0; a < answers.size(); ++a) {
            script.push(answerFrom(answers[a]));
            if (a < warnings.size())
                script.pushButton(Button::Ok);
        }

        const std::optional<Dialogs::PaymentChoice> paid = Dialogs::payment(kTotal);
        QVERIFY2(!script.unexpected(), qPrintable(script.report()));
        QCOMPARE(script.pendingAnswers(), 0);

        QString got = QStringLiteral("none");
        if (paid && paid->method == Dialogs::PaymentMethod::Cash)
            got = QStringLiteral("cash %1 %2").arg(paid->received.toText(), paid->change.toText());
        else if (paid)
            got = QStringLiteral("card %1").arg(paid->received.toText());
        QCOMPARE(got, result);

        // The dialog, then for every refusal a warning and the dialog again
        // with what was typed still in the box.
        const QList<Dialogs::Prompt> &prompts = script.prompts();
        // With w refusals the dialogs stand at even indexes and the warnings at odd ones. "no
        // amount, then enough" has 2 answers and 1 warning, hence 3 prompts: dialog 0, warning 1,
        // dialog 2.
        QCOMPARE(prompts.size(), answers.size() + warnings.size());
        // Tracks what the box should show when each dialog opens: the total at first, then the
        // last text typed.
        QString value = QStringLiteral("10520");
        for (int a = 0; a < answers.size(); ++a) {
            const Dialogs::Prompt &dialog = prompts[2 * a];
            QCOMPARE(dialog.kind, Kind::Payment);
            QCOMPARE(dialog.caption, QStringLiteral("Оплата"));
            QCOMPARE(dialog.text, QStringLiteral("К оплате: 10520 тг."));
            QCOMPARE(dialog.buttons, QList<Button>({Button::Cash, Button::Card, Button::Cancel}));
            QCOMPARE(dialog.defaultButton, Button::Cash);
            QCOMPARE(dialog.value, value);
            const Answer answer = answerFrom(answers[a]);
            // isNull and not isEmpty, since an emptied box has to come back empty in the next
            // dialog, while a bare "cash" changes nothing.
            if (!answer.text.isNull())
                value = answer.text;
            if (a < warnings.size()) {
                QCOMPARE(prompts[2 * a + 1].kind, Kind::Warning);
                QCOMPARE(prompts[2 * a + 1].text, warnings[a]);
            }
        }
    }

    void changeText_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("change");
        QTest::newRow("exact") << u"10520"_s << u"Сдача: 0 тг."_s;
        QTest::newRow("more") << u"11000"_s << u"Сдача: 480 тг."_s;
        QTest::newRow("tiyn") << u"10600,25"_s << u"Сдача: 80,25 тг."_s;
        // A hundredth short of the total already gives the dash in place of a negative change.
        QTest::newRow("too little") << u"10519,99"_s << u"Сдача: —"_s;
        // Blanks around an amount are accepted in scripted(), but one between the digits makes it
        // no amount.
        QTest::newRow("no amount") << u"11 000"_s << u"Сдача: —"_s;
        QTest::newRow("empty") << u""_s << u"Сдача: —"_s;
        QTest::newRow("beyond the range") << u"1e20"_s << u"Сдача: —"_s;
    }
    void changeText()
    {
        QFETCH(QString, received);
        QFETCH(QString, change);
        QCOMPARE(Dialogs::paymentChangeText(kTotal, received), change);
    }

    // The real dialog, typed at: the change follows the keys, Enter pays in
    // cash once the amount is enough, and a refusal keeps the dialog open.
    void realDialogAtTheKeyboard()
    {
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        PaymentDialog dialog(kTotal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Оплата"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("Получено"));
        QVERIFY(edit);
        QCOMPARE(edit->accessibleName(), QStringLiteral("Получено"));
        QCOMPARE(edit->text(), QStringLiteral("10520"));
        QVERIFY(dialog.findChildren<QLabel *>().size() >= 3);
        bool dueShown = false;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            dueShown = dueShown || label->text() == QStringLiteral("К оплате: 10520 тг.");
        QVERIFY(dueShown);
        QCOMPARE(dialog.changeLabel()->text(), QStringLiteral("Сдача: 0 тг."));
        QVERIFY(dialog.cashButton()->isDefault());
        QCOMPARE(dialog.cashButton()->text(), QStringLiteral("Наличными"));
        QCOMPARE(dialog.cardButton()->text(), QStringLiteral("Картой"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Отмена"));

        // The prefilled total is selected: typing replaces it.
        QTest::keyClicks(edit, QStringLiteral("110"));
        // Had the total not been selected, the keys would have been added to its digits instead of
        // replacing them.
        QCOMPARE(edit->text(), QStringLiteral("110"));
        QCOMPARE(dialog.changeLabel()->text(), QStringLiteral("Сдача: —"));
        // The warning comes up while the Return key is still being handled, so its Ok must be
        // queued before the key is sent.
        script.pushButton(Button::Ok);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // A QDialog that has not finished also reports Rejected, so this only rules out Accepted;
        // the visibility check above shows that it is still open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // not ended
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts()[0].kind, Kind::Warning);
        QVERIFY2(script.prompts()[0].text.startsWith(QStringLiteral("Получено 110 тг. — меньше")),
                 qPrintable(script.prompts()[0].text));

        // After the refusal the box is selected again for a fresh amount.
        QTest::keyClicks(edit, QStringLiteral("11000"));
        // 480 is 11000 - 10520, so the 110 left from the refusal was replaced and not typed onto.
        QCOMPARE(dialog.changeLabel()->text(), QStringLiteral("Сдача: 480 тг."));
        // No answer is queued for this Enter, because an amount that covers the total has to end
        // the dialog without a warning.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice().method, Dialogs::PaymentMethod::Cash);
        QCOMPARE(dialog.choice().received.toText(), QStringLiteral("11000"));
        QCOMPARE(dialog.choice().change.toText(), QStringLiteral("480"));
        QVERIFY2(!script.unexpected(), qPrintable(script.report()));
    }

    void realDialogWaysOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("card");
        QTest::newRow("Escape") << u"escape"_s << int(QDialog::Rejected) << false;
        QTest::newRow("Отмена") << u"cancel"_s << int(QDialog::Rejected) << false;
        QTest::newRow("window closed") << u"close"_s << int(QDialog::Rejected) << false;
        QTest::newRow("Картой with no amount typed") << u"card"_s << int(QDialog::Accepted) << true;
    }
    void realDialogWaysOut()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, card);
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        PaymentDialog dialog(kTotal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Text that is no amount is put in the box first, so each way out is tried where paying in
        // cash would be refused.
        QTest::keyClicks(dialog.receivedEdit(), QStringLiteral("xyz"));
        if (how == u"escape")
            QTest::keyClick(dialog.receivedEdit(), Qt::Key_Escape);
        else if (how == u"cancel")
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else if (how == u"close")
            dialog.close();
        else
            QTest::mouseClick(dialog.cardButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        // The choice is looked at only for the card row; the other rows end in Rejected, with no
        // payment to describe.
        if (card) {
            QCOMPARE(dialog.choice().method, Dialogs::PaymentMethod::Card);
            QCOMPARE(dialog.choice().received.toText(), QStringLiteral("10520"));
        }
        // An empty prompt list shows that none of these ways out checked the box and raised a
        // warning.
        QVERIFY2(script.prompts().isEmpty(), qPrintable(script.report()));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included in that same file, after
// the class definition.
SDOBNICA_TEST_MAIN(TestPaymentDialog)
#include "test_paymentdialog.moc"
