/*
 * Checks the barrier between a user's command and the event loop: runCommand() turns an exception
 * into one message box and a false result, and connectCommand() gives the same protection to a
 * slot. Each test installs a RecordingScript, which answers the boxes in the user's place and
 * records them, so the answers must be pushed before the command runs. The recorded prompts are
 * then compared with what the user should have seen.
 */
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "data/AppError.h"
#include "toolkit/Command.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <stdexcept>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

class Handlers : public QObject
{
public:
    // Counts handlers entered, while finished counts those that reached their last line; the gap
    // between the two shows that an exception cut a handler short.
    int calls = 0;
    int finished = 0;
    void fails()
    {
        ++calls;
        throw AppError(QStringLiteral("Файл «sotr.mdb» не найден"));
        ++finished;
    }
    void works()
    {
        ++calls;
        ++finished;
    }
};

} // namespace

class TestCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void catchesAndShows_data();
    void catchesAndShows();
    void successShowsNothing();
    void connectedHandlerErrorStopsThere();
};

void TestCommand::catchesAndShows_data()
{
    QTest::addColumn<std::function<void()>>("command");
    QTest::addColumn<QString>("shown");
    // Wrapped in std::function explicitly, because the type streamed into a row must equal the
    // column's type and a bare lambda has a type of its own.
    QTest::newRow("application error") << std::function<void()>([] {
        throw AppError(QStringLiteral("Поле «Цена» должно быть числом"));
    }) << QStringLiteral("Поле «Цена» должно быть числом");
    // what() gives plain bytes; the expected text holds only if they are decoded as UTF-8.
    QTest::newRow("standard exception, UTF-8 text")
        << std::function<void()>([] { throw std::runtime_error("Ошибка записи на диск"); })
        << QStringLiteral("Ошибка записи на диск");
    // An int is no std::exception and carries no text, so a general message stands in for it.
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; })
                                   << QStringLiteral("Произошла непредвиденная ошибка.");
}

void TestCommand::catchesAndShows()
{
    QFETCH(std::function<void()>, command);
    QFETCH(QString, shown);
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    script.pushButton(Button::Ok);

    QVERIFY(!runCommand(command));
    QVERIFY2(!script.unexpected(), qPrintable(script.report()));
    QCOMPARE(script.prompts().size(), 1);
    const Dialogs::Prompt &p = script.lastPrompt();
    QCOMPARE(p.kind, Kind::Exception);
    QCOMPARE(p.caption, QStringLiteral("Сдобница"));
    QCOMPARE(p.text, shown);
    QCOMPARE(p.buttons, QList<Button>{Button::Ok});
}

void TestCommand::successShowsNothing()
{
    // No answer is pushed, since a successful command must not ask for one.
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    int ran = 0;
    QVERIFY(runCommand([&] { ++ran; }));
    QCOMPARE(ran, 1);
    QVERIFY(script.prompts().isEmpty());
}

void TestCommand::connectedHandlerErrorStopsThere()
{
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    script.pushButton(Button::Ok);

    Handlers h;
    QPushButton failing, working;
    connectCommand(&failing, &QPushButton::clicked, &h, &Handlers::fails);
    connectCommand(&working, &QPushButton::clicked, &h, &Handlers::works);

    failing.click(); // must not escape into the event loop
    QCOMPARE(h.calls, 1);
    QCOMPARE(h.finished, 0);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.lastPrompt().text, QStringLiteral("Файл «sotr.mdb» не найден"));

    working.click();
    // Both buttons share one Handlers object: one call from fails() and one from works() make 2,
    // while finished rises only to 1. The prompt count stays at 1, so the earlier error neither
    // blocks the second button nor shows again.
    QCOMPARE(h.calls, 2);
    QCOMPARE(h.finished, 1);
    QCOMPARE(script.prompts().size(), 1);
    QVERIFY2(!script.unexpected(), qPrintable(script.report()));
}

SDOBNICA_TEST_MAIN(TestCommand)
#include "test_command.moc"
