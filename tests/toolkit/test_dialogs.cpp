/*
 * Checks the Dialogs functions from two sides. For the scripted side, a RecordingScript is put in
 * place by a DialogScriptInstaller, the answers are queued, the dialog function is called, and
 * then both its result and the recorded prompt are compared. For the real side, createMessageBox
 * turns a Prompt into a QMessageBox that the test shows without blocking and drives by key, click
 * or close. Answers have to be queued before the call, since a prompt that finds none fails the
 * test; a separate probe program is run to see that failure from outside.
 */
#include "GuiTestSupport.h"

#include "DialogScript.h"

#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <QTest>
#include <memory>

using Dialogs::Answer;
using Dialogs::Button;
using Dialogs::Kind;
using Dialogs::Prompt;

// Qt Test keeps data columns in the meta-type system, so these types must be declared, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Dialogs::Kind)
Q_DECLARE_METATYPE(Dialogs::Button)
Q_DECLARE_METATYPE(Dialogs::Prompt)

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each data row and forgets the warning patterns when a test
    // function ends, so they are registered again here and not once for the whole class.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void messageBoxes_data();
    void messageBoxes();
    void inputBox_data();
    void inputBox();
    void openPicture_data();
    void openPicture();
    void qtFileFilter_data();
    void qtFileFilter();
    void printToPdf();
    void printCancelled();
    void unexpectedPrompt_data();
    void unexpectedPrompt();
    void installerRestoresPrevious();
    void realMessageBox_data();
    void realMessageBox();
    void realMessageBoxAnswers_data();
    void realMessageBoxAnswers();
};

// The number in "which" picks the call in the switch of messageBoxes(), "scripted" is the answer
// the script gives, and the remaining columns describe the prompt that must be recorded. Numbers 3
// and 4 both call confirm() and differ in the default button: Yes when none is named, No when it
// is passed.
void TestDialogs::messageBoxes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<Button>("scripted");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<Button>>("buttons");
    QTest::addColumn<Button>("defaultButton");
    const QList<Button> ok{Button::Ok};
    const QList<Button> yesNo{Button::Yes, Button::No};
    const QList<Button> okCancel{Button::Ok, Button::Cancel};
    QTest::newRow("error") << 0 << Button::Ok << Kind::Error << QStringLiteral("Ошибка") << ok << Button::Ok;
    QTest::newRow("warning") << 1 << Button::Ok << Kind::Warning << QStringLiteral("Предупреждение") << ok
                             << Button::Ok;
    // Closed is not among the buttons of this box, yet it must come back as it is and not be
    // turned into Ok.
    QTest::newRow("information") << 2 << Button::Closed << Kind::Information << QStringLiteral("Информация") << ok
                                 << Button::Ok;
    QTest::newRow("confirm, yes") << 3 << Button::Yes << Kind::Confirmation << QStringLiteral("Подтверждение") << yesNo
                                  << Button::Yes;
    QTest::newRow("confirm, no") << 3 << Button::No << Kind::Confirmation << QStringLiteral("Подтверждение") << yesNo
                                 << Button::Yes;
    QTest::newRow("confirm, no by default")
        << 4 << Button::No << Kind::Confirmation << QStringLiteral("Подтверждение") << yesNo << Button::No;
    QTest::newRow("ok/cancel") << 5 << Button::Cancel << Kind::Confirmation << QStringLiteral("Подтверждение")
                               << okCancel << Button::Ok;
    QTest::newRow("standard error box") << 6 << Button::Ok << Kind::Exception << QStringLiteral("Сдобница") << ok
                                        << Button::Ok;
}

void TestDialogs::messageBoxes()
{
    QFETCH(int, which);
    QFETCH(Button, scripted);
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QList<Button>, buttons);
    QFETCH(Button, defaultButton);
    RecordingScript script;
    // Declared after the script, so it is destroyed first and takes the script out of use while
    // the script still exists. The other tests keep the same order.
    DialogScriptInstaller installed(&script);
    script.pushButton(scripted);

    const QString text = QStringLiteral("Заполните все поля!");
    // No row expects None, so a row whose number has no case fails at the first comparison.
    Button result = Button::None;
    switch (which) {
    case 0:
        result = Dialogs::error(text);
        break;
    case 1:
        result = Dialogs::warning(text);
        break;
    case 2:
        result = Dialogs::information(text);
        break;
    case 3:
        result = Dialogs::confirm(text);
        break;
    case 4:
        result = Dialogs::confirm(text, Button::No);
        break;
    case 5:
        result = Dialogs::confirmOkCancel(text);
        break;
    case 6:
        // This call yields no answer to compare, so the scripted one is copied to satisfy the
        // shared check. What the row really tests is the recorded prompt.
        Dialogs::showException(text);
        result = scripted;
        break;
    }
    QCOMPARE(result, scripted);
    QVERIFY2(!script.unexpected(), qPrintable(script.report()));
    QCOMPARE(script.prompts().size(), 1);
    const Prompt &p = script.lastPrompt();
    QCOMPARE(p.kind, kind);
    QCOMPARE(p.caption, caption);
    QCOMPARE(p.text, text);
    QCOMPARE(p.buttons, buttons);
    QCOMPARE(p.defaultButton, defaultButton);
}

// The call under test offers "1" as its default. Typing "7" and then cancelling or closing must
// therefore give "1", never the "7".
void TestDialogs::inputBox_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("ok") << Button::Ok << QStringLiteral("3") << QStringLiteral("3");
    // An emptied field accepted with OK is an answer in its own right: the result is empty and
    // does not fall back to the default "1".
    QTest::newRow("ok, emptied") << Button::Ok << QString() << QString();
    QTest::newRow("cancel gives the default") << Button::Cancel << QStringLiteral("7") << QStringLiteral("1");
    QTest::newRow("closed gives the default") << Button::Closed << QStringLiteral("7") << QStringLiteral("1");
}

void TestDialogs::inputBox()
{
    QFETCH(Button, button);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    script.pushText(typed, button);

    QCOMPARE(
        Dialogs::inputBox(QStringLiteral("Количество"), QStringLiteral("Введите количество:"), QStringLiteral("1")),
        result);
    QCOMPARE(script.prompts().size(), 1);
    const Prompt &p = script.lastPrompt();
    QCOMPARE(p.kind, Kind::Input);
    QCOMPARE(p.caption, QStringLiteral("Количество"));
    QCOMPARE(p.text, QStringLiteral("Введите количество:"));
    // The value recorded is the default offered to the user, not the text the script typed.
    QCOMPARE(p.value, QStringLiteral("1"));
    QCOMPARE(p.buttons, (QList<Button>{Button::Ok, Button::Cancel}));
}

// Both rows script the same path, so the empty result of the second shows that Cancel discards a
// file that was already picked.
void TestDialogs::openPicture_data()
{
    QTest::addColumn<Button>("button");
    QTest::addColumn<QString>("result");
    QTest::newRow("chosen") << Button::Ok << QStringLiteral("/tmp/фото.bmp");
    QTest::newRow("cancelled") << Button::Cancel << QString();
}

void TestDialogs::openPicture()
{
    QFETCH(Button, button);
    QFETCH(QString, result);
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    script.pushText(QStringLiteral("/tmp/фото.bmp"), button);
    QCOMPARE(Dialogs::openPicture(QStringLiteral("Bitmaps|*.bmp")), result);
    QCOMPARE(script.lastPrompt().kind, Kind::OpenPicture);
    QCOMPARE(script.lastPrompt().text, QStringLiteral("Bitmaps|*.bmp"));
}

// The input alternates names and patterns, separated by bars. Each pair becomes "name (patterns)",
// pairs are joined by two semicolons, and a semicolon between patterns becomes a space, so
// "Картинки|*.bmp;*.jpg" gives "Картинки (*.bmp *.jpg)". A filter without bars, already in Qt
// form, must pass through unchanged.
void TestDialogs::qtFileFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("one") << QStringLiteral("Bitmaps|*.bmp") << QStringLiteral("Bitmaps (*.bmp)");
    QTest::newRow("two") << QStringLiteral("Bitmaps|*.bmp|Все файлы|*.*")
                         << QStringLiteral("Bitmaps (*.bmp);;Все файлы (*.*)");
    QTest::newRow("several patterns") << QStringLiteral("Картинки|*.bmp;*.jpg")
                                      << QStringLiteral("Картинки (*.bmp *.jpg)");
    QTest::newRow("already Qt") << QStringLiteral("Bitmaps (*.bmp)") << QStringLiteral("Bitmaps (*.bmp)");
}

void TestDialogs::qtFileFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(Dialogs::qtFileFilter(filter), qt);
}

void TestDialogs::printToPdf()
{
    TestSupport::WorkDir dir;
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    const QString pdf = dir.file(QStringLiteral("receipt.pdf"));
    // For a print prompt the scripted text is the output file. No button is given here, and the
    // print is expected to be accepted.
    script.pushText(pdf);

    QPrinter printer;
    printer.setDocName(QStringLiteral("Listview Print"));
    // Only the set-up of the printer is checked: nothing is painted, so the test looks at the
    // format and file name and not at a finished PDF.
    QVERIFY(Dialogs::print(&printer));
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(printer.outputFileName(), pdf);
    QCOMPARE(script.lastPrompt().kind, Kind::Print);
    // The prompt takes its text from the document name, which is why the name is set before the
    // call.
    QCOMPARE(script.lastPrompt().text, QStringLiteral("Listview Print"));
}

void TestDialogs::printCancelled()
{
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    script.pushText(QStringLiteral("/tmp/never.pdf"), Button::Cancel);
    QPrinter printer;
    // Starting from an empty name makes the last check meaningful: if it is still empty, the
    // scripted path was not applied to the printer.
    printer.setOutputFileName(QString());
    QVERIFY(!Dialogs::print(&printer));
    QVERIFY(printer.outputFileName().isEmpty());
}

// An unscripted prompt fails the test that meets it, with the prompt's text,
// whether no script of the test's own is installed or its answers have run
// out; a scripted prompt passes. Seen from outside, in a test run of its own.
void TestDialogs::unexpectedPrompt_data()
{
    // "function" names a test function of the probe program, and "reported" is the prompt text its
    // output must contain. The passing row leaves "reported" empty, as it is not looked at there.
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("reported");
    QTest::newRow("no script of the test's") << "unscriptedBox" << false << "Проба: окно без сценария";
    QTest::newRow("answers run out") << "answersRunOut" << false << "Проба: второе окно";
    QTest::newRow("scripted") << "scriptedBox" << true << "";
}

void TestDialogs::unexpectedPrompt()
{
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, reported);
    QProcess probe;
    // Merging the channels lets one read collect the test log together with anything written to
    // standard error, so a failure message here shows both.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The probe must be built into the same directory as this program. A function name as argument
    // makes Qt Test run just that function.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/toolkit_probe_unscripted"), {function});
    // Waits at most two minutes, so a probe stuck in a real dialog ends as a failure here and does
    // not hang the run.
    QVERIFY2(probe.waitForFinished(120000), qPrintable(probe.errorString()));
    const QString output = QString::fromUtf8(probe.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // A Qt Test program exits with its number of failures, so zero means passed. Comparing with
    // "passes" catches both an unexpected failure and a failure that did not happen.
    QVERIFY2((probe.exitCode() == 0) == passes, qPrintable(output));
    if (!passes) {
        // A nonzero exit code could have another cause, so the log must name the requested
        // function as failed and quote the prompt's text.
        QVERIFY2(output.contains(QStringLiteral("FAIL!  : ProbeUnscripted::") + function), qPrintable(output));
        QVERIFY2(output.contains(reported), qPrintable(output));
    }
}

void TestDialogs::installerRestoresPrevious()
{
    // The test main's strict script lies beneath.
    Dialogs::Script *const strict = Dialogs::installedScript();
    // Without a script underneath, the last comparison would only set null against null.
    QVERIFY(strict);
    RecordingScript outer, inner;
    {
        // Installers nest like scopes. While b lives, the box goes to inner; when b is destroyed
        // outer is in force again and takes the second box; when a is destroyed the strict script
        // is back.
        DialogScriptInstaller a(&outer);
        {
            DialogScriptInstaller b(&inner);
            inner.pushButton(Button::Ok);
            Dialogs::information(QStringLiteral("Поиск завершен!"));
        }
        QCOMPARE(Dialogs::installedScript(), &outer);
        outer.pushButton(Button::Ok);
        Dialogs::information(QStringLiteral("Спасибо за покупку!"));
    }
    QCOMPARE(Dialogs::installedScript(), strict);
    // One prompt in each script shows that neither box was recorded twice or passed on to the
    // script below.
    QCOMPARE(inner.prompts().size(), 1);
    QCOMPARE(inner.lastPrompt().text, QStringLiteral("Поиск завершен!"));
    QCOMPARE(outer.prompts().size(), 1);
    QCOMPARE(outer.lastPrompt().text, QStringLiteral("Спасибо за покупку!"));
}

void TestDialogs::realMessageBox_data()
{
    QTest::addColumn<Prompt>("prompt");
    // The Qt enum values travel as int, so they need no meta-type declaration and a failed
    // comparison prints plain numbers.
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("escapeButton");

    auto prompt = [](Kind kind, const QString &caption, QList<Button> buttons, Button def) {
        Prompt p;
        p.kind = kind;
        p.caption = caption;
        // Holds a tag and an ampersand on purpose: the box must show both as they are, not as bold
        // type or a shortcut.
        p.text = QStringLiteral("<b>Иванов</b> & Co");
        p.buttons = buttons;
        p.defaultButton = def;
        return p;
    };
    QTest::newRow("error") << prompt(Kind::Error, QStringLiteral("Ошибка"), {Button::Ok}, Button::Ok)
                           << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                           << int(QMessageBox::Ok);
    QTest::newRow("standard error box") << prompt(Kind::Exception, QStringLiteral("Сдобница"), {Button::Ok}, Button::Ok)
                                        << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                        << int(QMessageBox::Ok);
    QTest::newRow("warning") << prompt(Kind::Warning, QStringLiteral("Предупреждение"), {Button::Ok}, Button::Ok)
                             << int(QMessageBox::Warning) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                             << int(QMessageBox::Ok);
    // Here the default button and the escape button differ: Enter would answer Yes, while Escape
    // must answer No.
    QTest::newRow("yes/no, Escape answers no")
        << prompt(Kind::Confirmation, QStringLiteral("Подтверждение"), {Button::Yes, Button::No}, Button::Yes)
        << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes)
        << int(QMessageBox::No);
    QTest::newRow("ok/cancel, Escape cancels")
        << prompt(Kind::Confirmation, QStringLiteral("Подтверждение"), {Button::Ok, Button::Cancel}, Button::Cancel)
        << int(QMessageBox::Question) << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel)
        << int(QMessageBox::Cancel);
}

// What the user would see without a script: built, not shown.
void TestDialogs::realMessageBox()
{
    QFETCH(Prompt, prompt);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, escapeButton);
    // The caller owns the box, so the pointer deletes it even when a check returns early.
    std::unique_ptr<QMessageBox> box(Dialogs::createMessageBox(prompt));
    QCOMPARE(box->windowTitle(), prompt.caption);
    QCOMPARE(box->text(), prompt.text);
    QCOMPARE(box->textFormat(), Qt::PlainText); // outside text is never markup
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(int(box->standardButtons()), buttons);
    QCOMPARE(int(box->standardButton(box->defaultButton())), defaultButton);
    // Escape as the box resolves it when shown.
    box->show();
    QTest::keyClick(box.get(), Qt::Key_Escape);
    // Stays null if Escape pressed no button, which is reported here before the button is
    // identified.
    QVERIFY(box->clickedButton());
    QCOMPARE(int(box->standardButton(box->clickedButton())), escapeButton);
}

// Escape and the buttons answer as the buttons do; only closing the window
// otherwise (its close box) answers Closed, which the price search tells
// apart from OK.
void TestDialogs::realMessageBoxAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Button>("expected");
    QTest::newRow("OK clicked") << "click" << Button::Ok;
    QTest::newRow("Escape") << "escape" << Button::Ok;
    // A stock QMessageBox counts closing as its escape button, which in a box with one button is
    // that button. So clickedButton() would not be enough to tell this row from the one above.
    QTest::newRow("window closed") << "close" << Button::Closed;
}

void TestDialogs::realMessageBoxAnswers()
{
    QFETCH(QString, how);
    QFETCH(Button, expected);
    Prompt prompt;
    prompt.kind = Kind::Information;
    prompt.text = QStringLiteral("Поиск завершен!");
    prompt.buttons = {Button::Ok};
    prompt.defaultButton = Button::Ok;
    std::unique_ptr<QMessageBox> box(Dialogs::createMessageBox(prompt));
    // show() returns at once, where exec() would block until somebody answered, so the test can
    // act on the box itself.
    box->show();
    if (how == "click")
        box->button(QMessageBox::Ok)->click();
    else if (how == "escape")
        QTest::keyClick(box.get(), Qt::Key_Escape);
    else
        box->close();
    // All three ways must have ended the box before its answer is read.
    QVERIFY(!box->isVisible());
    QCOMPARE(Dialogs::answerOf(*box), expected);
}

SDOBNICA_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
