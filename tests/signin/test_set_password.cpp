/*
 * Runs the sdobnica-db tool as a separate process on a temporary staff database and then reads the
 * stored password back to see what it did. Input reaches the tool through a pipe, or through a
 * pseudo-terminal when prompts and echo matter. The tests build the databases first, run the tool,
 * and look at the record last. Exit codes are part of the contract: 0 for a stored password, 1 for
 * a refused change, 2 for a wrong command line and 130 for an interrupt. A refusal must leave the
 * old password in place.
 */
#include "support_signin.h"

#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/base/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// sdobnica-db set-password, run as the built program with standard input
// piped (and through a pseudo-terminal where the system offers one).
class SetPasswordTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 when the tool did not start, ran past the time limit or crashed. No test
        // expects -1, so each of these shows up as a failure.
        int code = -1;
        QString out;
        QString err;
    };

    static QString tool() { return QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-db")); }
    static Run run(const QStringList &args, const QByteArray &input, const QString &folder = {})
    {
        QProcess process;
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(tool(), args);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        // Closes the tool's input once the buffered bytes are written. Without the end of input, a
        // tool reading a line would wait forever in the rows that have no line end or no input at
        // all.
        process.closeWriteChannel();
        // On a timeout the early return destroys the QProcess, which kills the tool, so no process
        // outlives the test.
        if (!process.waitForFinished(60000))
            return {};
        // exitCode() means something only after a normal exit, so a crash is reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }
    // Opens a new query on each call, so it reads what the tool has written and not rows fetched
    // earlier. The databases must exist by then.
    static QVariant storedPassword(qint64 key)
    {
        Dataset lookup(Schema::kStaffConnection);
        lookup.setSql(QStringLiteral("SELECT Пароль FROM Sotr WHERE № = :key"));
        lookup.setParameter(QStringLiteral("key"), key);
        lookup.open();
        // A missing record gives a marker text instead of a null, so a deleted record cannot be
        // mistaken for one with an empty password.
        return lookup.isEmpty() ? QVariant(QStringLiteral("<no record>")) : lookup.fieldValue(Schema::kPassword);
    }

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // When initTestCase fails, QTest runs none of the tests, so a tool that was not built gives
    // one clear failure with its path.
    void initTestCase() { QVERIFY2(QFile::exists(tool()), qPrintable(tool())); }

    void storesTheHashedForm_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("folderArgument");
        QTest::newRow("line") << QByteArray("Новый пароль 1\n") << "Новый пароль 1" << true;
        QTest::newRow("no line end") << QByteArray("abc") << "abc" << true;
        // Both characters of the line end are dropped. A '\r' left behind would become part of the
        // password, and the user could not log in by typing "abc".
        QTest::newRow("windows line end") << QByteArray("abc\r\n") << "abc" << true;
        QTest::newRow("only the first line") << QByteArray("first\nsecond\n") << "first" << true;
        // Only the line end is removed, never blanks, which agrees with the exact comparison at
        // login.
        QTest::newRow("blanks kept") << QByteArray(" a b \n") << " a b " << true;
        QTest::newRow("working folder") << QByteArray("здесь\n") << "здесь" << false;
    }
    void storesTheHashedForm()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        QFETCH(bool, folderArgument);
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        // The second employee is there to show that the update touches only the record with the
        // given id.
        writeStaff({{2, QStringLiteral("Ким"), QStringLiteral("Олег"), QStringLiteral("old")},
                    {5, QStringLiteral("Ли"), QStringLiteral("Вера"), QStringLiteral("other")}});
        QStringList args{QStringLiteral("set-password")};
        // Without the folder argument the tool has to find the databases in its working directory,
        // which is this same folder in every row.
        if (folderArgument)
            args << dir.path();
        args << QStringLiteral("--id") << QStringLiteral("2");
        const Run result = run(args, input, dir.path());
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(!result.out.contains(password) && !result.err.contains(password));

        const QString stored = storedPassword(2).toString();
        // Checked before verify: a password stored as plain text would pass verify as well, so
        // verify alone would not show that it was hashed.
        QVERIFY2(PasswordHash::isHashed(stored), qPrintable(stored));
        QVERIFY(!stored.contains(password));
        QVERIFY(PasswordHash::verify(stored, password));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("old")));
        QCOMPARE(storedPassword(5).toString(), QStringLiteral("other")); // nobody else's
    }

    void refusesAndChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Code 1 means the command was understood but could not be carried out. The rows with a
        // bad id or bad options expect 2.
        QTest::newRow("unknown id") << QStringList{"--id", "99"} << QByteArray("x\n") << 1 << "№ 99";
        QTest::newRow("empty password") << QStringList{"--id", "2"} << QByteArray("\n") << 1 << "пустым";
        QTest::newRow("no input") << QStringList{"--id", "2"} << QByteArray() << 1 << "пустым";
        QTest::newRow("id not a number") << QStringList{"--id", "два"} << QByteArray("x\n") << 2 << "«два»";
        // Zero is a number but no valid id, so it is refused like the text in the row above, with
        // the value quoted back.
        QTest::newRow("id zero") << QStringList{"--id", "0"} << QByteArray("x\n") << 2 << "«0»";
        QTest::newRow("no id") << QStringList{} << QByteArray("x\n") << 2 << "Использование";
        QTest::newRow("id without value") << QStringList{"--id"} << QByteArray("x\n") << 2 << "Использование";
        QTest::newRow("unknown option") << QStringList{"--id", "2", "--force"} << QByteArray("x\n") << 2
                                        << "Использование";
        // The relative name is resolved in the temporary folder, which has no such subfolder.
        QTest::newRow("missing folder") << QStringList{"nowhere", "--id", "2"} << QByteArray("x\n") << 1 << "nowhere";
    }
    void refusesAndChangesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        writeStaff({{2, QStringLiteral("Ким"), QStringLiteral("Олег"), QStringLiteral("old")}});
        const Run result = run(QStringList{QStringLiteral("set-password")} + args, input, dir.path());
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(storedPassword(2).toString(), QStringLiteral("old"));
    }

    void aFolderWithoutTheStaffFileIsReported()
    {
        // createDatabases is left out on purpose, so the folder exists but holds no staff file.
        TestSupport::WorkDir dir;
        const Run result =
            run({QStringLiteral("set-password"), dir.path(), QStringLiteral("--id"), QStringLiteral("1")},
                QByteArray("x\n"), dir.path());
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("sotr.mdb")), qPrintable(result.err));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("sotr.mdb")))); // never created
    }

    // On a terminal the password is asked twice and never echoed.
    void aTerminalAsksTwiceWithoutEcho_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("code");
        QTest::newRow("same twice") << QByteArray("Terminal7\nTerminal7\n") << 0;
        QTest::newRow("different") << QByteArray("Terminal7\nTerminal8\n") << 1;
    }
    void aTerminalAsksTwiceWithoutEcho()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, code);
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("no script(1) to provide a pseudo-terminal");
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        writeStaff({{2, QStringLiteral("Ким"), QStringLiteral("Олег"), QStringLiteral("old")}});
        // script(1) runs the tool on a pseudo-terminal and copies everything
        // the terminal shows to its output.
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The tool's exit code is printed into the terminal output, where the test can find it.
        // The quotes keep a path with blanks in one piece.
        const QString command = QStringLiteral("'%1' set-password --id 2; echo \"rc=$?\"").arg(tool());
        process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        QVERIFY(process.waitForStarted());
        // Typed a line at a time, as a user would, once each prompt is up.
        const QList<QByteArray> lines = typed.split('\n');
        QByteArray shown;
        for (int i = 0; i < 2; ++i) {
            const QByteArray prompt = i == 0 ? QByteArray("Новый пароль: ") : QByteArray("Повторите пароль: ");
            // The condition is evaluated again on each poll, and += keeps what came before, so a
            // prompt arriving in pieces is still found. Waiting also matters for the echo check:
            // text sent before the tool turns echo off would be shown by the terminal itself.
            QTRY_VERIFY_WITH_TIMEOUT((shown += process.readAll()).contains(prompt), 10000);
            process.write(lines[i] + '\n');
        }
        QVERIFY(process.waitForFinished(60000));
        shown += process.readAll();
        QVERIFY2(shown.contains("rc=" + QByteArray::number(code)), shown.constData());
        QVERIFY2(!shown.contains("Terminal7") && !shown.contains("Terminal8"), shown.constData());
        const QString stored = storedPassword(2).toString();
        // After differing entries the record still holds the plain "old", so verify answers false,
        // matching code 1.
        QCOMPARE(PasswordHash::verify(stored, QStringLiteral("Terminal7")), code == 0);
    }

    // Ctrl+C at the prompt ends the tool with the terminal's echo back on.
    void anInterruptedPromptRestoresEcho()
    {
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("no script(1) to provide a pseudo-terminal");
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        writeStaff({{2, QStringLiteral("Ким"), QStringLiteral("Олег"), QStringLiteral("old")}});
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The shell ignores the interrupt itself so that it can report after.
        const QString command =
            QStringLiteral("trap '' INT; '%1' set-password --id 2; echo \"rc=$?\"; stty -a").arg(tool());
        process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        QVERIFY(process.waitForStarted());
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown += process.readAll()).contains("Новый пароль: "), 10000);
        // Byte 3 is Ctrl+C. The terminal turns it into an interrupt signal for the foreground
        // programs instead of passing it on as input.
        process.write("\x03");
        QVERIFY(process.waitForFinished(20000));
        shown += process.readAll();
        // 130 is the shell's convention for an end by signal 2, the interrupt: 128 + 2.
        QVERIFY2(shown.contains("rc=130"), shown.constData());
        // Looks only at the text from the exit code on, which holds the stty listing and not the
        // earlier prompt. The blanks around the words keep "echo" from matching longer modes such
        // as "echoe".
        const QByteArray modes = shown.mid(shown.indexOf("rc=130"));
        QVERIFY2(!modes.contains(" -echo ") && modes.contains(" echo "), modes.constData());
        QCOMPARE(storedPassword(2).toString(), QStringLiteral("old"));
    }
};

SDOBNICA_TEST_MAIN(SetPasswordTest)
#include "test_set_password.moc"
