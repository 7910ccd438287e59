/*
 * Starts the built database tool as a separate process and judges it from outside: by its exit
 * code, its two output streams and the files it leaves behind. The helpers at the top find the
 * program, run it and list a folder; each test makes a fresh work folder, runs one or more
 * commands there, then reads the resulting database files directly through RawSql instead of
 * trusting the tool's own report. Qt Test pairs a slot with the one of the same name ending in
 * _data and runs it once per row. One table of usage lines feeds both the general help test and
 * the per-command help rows. The messages are compared as literal Russian text, so rewording one
 * in the tool means changing it here too.
 */
#include "RawSql.h"
#include "TestSupport.h"

#include "Version.h"
#include "data/Schema.h"
#include "tools/dbtool/DbTool.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

using namespace RawSql;
using TestSupport::fileBytes;

namespace {

// What one run of the tool left to check. Both texts stay empty when the run did not finish.
struct Run
{
    // Stays -1 when the tool failed to start, timed out or crashed. The tests expect 0, 1, 2 or
    // some code above zero, so such a run never passes for an ordinary success or refusal.
    int exitCode = -1;
    QString out;
    QString err;
};

// Uses the build folder TestSupport reports, and otherwise climbs two levels from the test
// program's own folder: a test in build/tests/data gives build.
QString toolPath()
{
    QString dir = TestSupport::buildDir();
    if (dir.isEmpty()) // run by hand: the tool sits at the top of the build folder
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    return QDir(dir).filePath(QStringLiteral("sdobnica-db"));
}

// Runs the tool to its end and collects what it printed. waitForFinished also waits for the start,
// so a missing program and a run over 60 seconds both come back as the untouched Run. A process
// still running at that point is killed when p is destroyed.
Run runTool(const QStringList &args, const QString &workingDir = {})
{
    QProcess p;
    // Without a folder the tool inherits the test's own current directory. Commands that fall back
    // to the current folder should therefore be given one here, or their files land wherever the
    // test was started.
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(toolPath(), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    // After a crash exitCode() has no valid meaning, so the exit status is asked first.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The bytes are decoded with the system's local encoding; the Russian messages match only if
    // the tool writes them in that same encoding.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    // A Windows console ends its lines with \r\n.
    r.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Errors need the same treatment as the output: one refused row expects its message to end in
    // a bare \n.
    r.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return r;
}

// The names in a folder: what a command left behind.
QStringList entries(const QString &dir)
{
    // Hidden names are included so that a leftover dot file counts as a change too. The listing
    // does not go into subfolders and says nothing about contents, so a test that cares about
    // either checks it separately.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The commands with the usage line of each, as the list of commands shows it.
const QList<std::pair<QString, QString>> &commandLines()
{
    // The names double as keys of the mentions table in commandHelp_data, and the usage lines are
    // compared character by character. A new command needs an entry in both places; with none
    // here, neither help test covers it.
    static const QList<std::pair<QString, QString>> lines = {
        {QStringLiteral("create"), QStringLiteral("create [--demo] [DIR]")},
        {QStringLiteral("set-password"), QStringLiteral("set-password [DIR] --id N")},
        {QStringLiteral("import-access"), QStringLiteral("import-access [DIR]")},
        {QStringLiteral("server-init"), QStringLiteral("server-init [--demo] [--server СТРОКА]")},
        {QStringLiteral("server-upload"), QStringLiteral("server-upload [DIR] [--server СТРОКА]")},
        {QStringLiteral("journal"),
         QStringLiteral("journal verify|export [DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ]")},
        {QStringLiteral("admin"), QStringLiteral("admin [DIR] --grant N | --revoke N | --list [--server СТРОКА]")},
    };
    return lines;
}

} // namespace

// The command-line database tool.
class TestDbToolCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test drops the warning rule at the end of each test function, so it is set again before
    // each one. It concerns warnings raised in this process; those of the tool go to its own error
    // stream.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // A failure here stops the whole test class, so a tool that was not built shows up once, with
    // the path that was tried, instead of as a row of runs ending in -1.
    void initTestCase() { QVERIFY2(QFile::exists(toolPath()), qPrintable(toolPath())); }

    void createDemoInFolder()
    {
        TestSupport::WorkDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db")));
        // The expected row counts come from DbTool itself, so adding an employee or a product to
        // the demo data needs no change here.
        const Run r = runTool({QStringLiteral("create"), QStringLiteral("--demo"), dir.file(QStringLiteral("db"))});
        QCOMPARE(r.exitCode, 0);
        const QString staff = dir.file(QStringLiteral("db/") + Schema::kStaffFile);
        QCOMPARE(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), DbTool::demoEmployeeCount());
        QCOMPARE(scalar(dir.file(QStringLiteral("db/") + Schema::kAssortmentFile),
                        QStringLiteral("SELECT count(*) FROM Ассортимент"))
                     .toInt(),
                 DbTool::demoProductCount());

        // A second run refuses and leaves the files alone.
        const QByteArray before = fileBytes(staff);
        // This time --demo is left out: the refusal depends on the files already there, not on
        // repeating the same command.
        const Run again = runTool({QStringLiteral("create"), dir.file(QStringLiteral("db"))});
        // A crash would satisfy this check as well; the message checked next is what shows a
        // deliberate refusal.
        QVERIFY(again.exitCode != 0);
        QVERIFY2(again.err.contains(QStringLiteral("уже существует")), qPrintable(again.err));
        QCOMPARE(fileBytes(staff), before);
    }

    // The café's own administrators, granted, revoked and listed by number.
    void adminGrantsRevokesAndLists()
    {
        // One long scenario in which each step relies on the one before. The administrators table
        // goes from empty to 3, then 3 and 4, then 4 alone, and finally 4 plus a number without an
        // employee. Moving a step changes what the later ones should print.
        TestSupport::WorkDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db")));
        QCOMPARE(runTool({QStringLiteral("create"), QStringLiteral("--demo"), dir.file(QStringLiteral("db"))}).exitCode,
                 0);
        const QString db = dir.file(QStringLiteral("db"));
        const QString staff = dir.file(QStringLiteral("db/") + Schema::kStaffFile);
        const auto admin = [&](const QStringList &args) { return runTool(QStringList{"admin", db} + args); };
        // Reads the table itself rather than the output of --list, so a wrong listing cannot hide
        // a wrong table. The ORDER BY makes the comparison with a fixed list dependable.
        const auto listedKeys = [&] {
            QList<qint64> keys;
            for (const QVariant &v : query(staff, QStringLiteral("SELECT № FROM Администраторы ORDER BY №")))
                keys << v.toLongLong();
            return keys;
        };

        // An empty table is not an error: the listing exits with 0 and explains which employees
        // count as administrators until one is granted.
        Run r = admin({"--list"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Администраторы не назначены: администраторами считаются сотрудники с именами "
                                       "«Ravozad Dozov» и «Dadad Dava». Назначить своего: sdobnica-db admin "
                                       "--grant N.\n"));
        r = admin({"--grant", "3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Сотрудник № 3 назначен администратором.\n"));
        // Granting twice succeeds with a different message, and the table must still hold a single
        // 3 afterwards.
        r = admin({"--grant", "3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Сотрудник № 3 уже администратор: ничего не изменено.\n"));
        QCOMPARE(listedKeys(), QList<qint64>{3});

        // No such employee, and the last administrator: refused, nothing changes.
        const QByteArray before = fileBytes(staff);
        // Exit code 1 marks a well-formed command that the data does not allow; a malformed
        // command line gives 2, as the refusedCommandLine rows expect.
        r = admin({"--grant", "99"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Сотрудника с № 99 нет в «")), qPrintable(r.err));
        // Employee 3 is the sole administrator at this point, which is what triggers the refusal.
        r = admin({"--revoke", "3"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("«Иванов Сергей» — последний администратор: права нельзя снять")),
                 qPrintable(r.err));
        // Covers both refusals at once. Comparing bytes is stricter than comparing rows: a file
        // rewritten with the same contents could still differ.
        QCOMPARE(fileBytes(staff), before);

        // With a second administrator in place, the same --revoke 3 that was just refused becomes
        // allowed.
        QCOMPARE(admin({"--grant", "4"}).exitCode, 0);
        r = admin({"--list"});
        QCOMPARE(r.out, QStringLiteral("Администраторы (2):\n  № 3: Иванов Сергей\n  № 4: Нурланова Айгерим\n"));
        r = admin({"--revoke", "3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("С сотрудника № 3 сняты права администратора.\n"));
        // Only 4 is left now, yet this is no "last administrator" refusal: 3 holds no rights, so
        // there is nothing to take away and the command succeeds.
        r = admin({"--revoke", "3"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Сотрудник № 3 не администратор: ничего не изменено.\n"));
        QCOMPARE(listedKeys(), QList<qint64>{4});

        // A number whose employee was dismissed is no administrator and no obstacle.
        exec(staff, QStringLiteral("INSERT INTO Администраторы (№) VALUES (77)"));
        // The table holds 4 and 77, but the heading must say 1: numbers without an employee are
        // left out of the count as well as the list. The row had to be inserted by SQL because
        // --grant refuses an unknown number, as with 99 above.
        r = admin({"--list"});
        QCOMPARE(r.out, QStringLiteral("Администраторы (1):\n  № 4: Нурланова Айгерим\n"));
    }

    // A staff file made before the table: listed as nobody, and the first grant makes it.
    void adminOnAFileWithoutTheTable()
    {
        // The commands run inside the work folder without a DIR, so they act on the current
        // folder.
        TestSupport::WorkDir dir;
        QCOMPARE(runTool({QStringLiteral("create"), QStringLiteral("--demo")}, dir.path()).exitCode, 0);
        const QString staff = dir.file(Schema::kStaffFile);
        exec(staff, QStringLiteral("DROP TABLE Администраторы"));
        // Taken after the DROP, which itself changes the file; a snapshot from before it could not
        // serve as the reference.
        const QByteArray before = fileBytes(staff);
        Run r = runTool({QStringLiteral("admin"), QStringLiteral("--list")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Администраторы не назначены")), qPrintable(r.out));
        // Revoking where no table exists succeeds as a no-op. The byte comparison shows that
        // neither this nor --list creates the table along the way.
        r = runTool({QStringLiteral("admin"), QStringLiteral("--revoke"), QStringLiteral("1")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(fileBytes(staff), before);
        r = runTool({QStringLiteral("admin"), QStringLiteral("--grant"), QStringLiteral("2")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(query(staff, QStringLiteral("SELECT № FROM Администраторы")), QVariantList{qlonglong(2)});
        // No staff file at all is named.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("empty")));
        // The staff file made above still lies in the current folder, so the error also proves
        // that the named folder is used and not the current one.
        r = runTool({QStringLiteral("admin"), QStringLiteral("empty"), QStringLiteral("--list")}, dir.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("нет файла сотрудников «sotr.mdb»")), qPrintable(r.err));
    }

    // Neither a folder nor --demo is given: both files must appear in the current folder, with
    // their tables present but empty, the administrators table included.
    void createEmptyInCurrentFolder()
    {
        TestSupport::WorkDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(toolPath(), {QStringLiteral("create")});
        // A timeout or a failed start stops the test here, apart from a wrong exit code, which is
        // caught by the next check.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(scalar(dir.file(Schema::kStaffFile), QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), 0);
        QCOMPARE(scalar(dir.file(Schema::kStaffFile), QStringLiteral("SELECT count(*) FROM Администраторы")).toInt(),
                 0);
        QCOMPARE(scalar(dir.file(Schema::kAssortmentFile), QStringLiteral("SELECT count(*) FROM Ассортимент")).toInt(),
                 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "Использование";
        QTest::newRow("unknown command") << QStringList{"drop"} << "Неизвестная команда: drop";
        QTest::newRow("unknown option") << QStringList{"create", "--force"} << "Неизвестный параметр: --force";
        // create does not make the target folder itself; a path that does not exist is an error.
        QTest::newRow("missing folder") << QStringList{"create", "/nonexistent/sdobnica"} << "не найдена";
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = runTool(args);
        // Greater than zero rather than merely not zero, so that the -1 of a crash or timeout is
        // not taken for a refusal.
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("help") << QStringList{"help"};
    }
    // The usage lines are searched together with their two-space indent and the line breaks on
    // both sides. A line that gained or lost an option at its end therefore fails, where a plain
    // search for the text could still succeed.
    void help()
    {
        QFETCH(QStringList, args);
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("create [--demo] [DIR]")));
        // Every command is listed with its usage line, and so are the tool's own options.
        for (const auto &[name, line] : commandLines())
            QVERIFY2(r.out.contains(QStringLiteral("\n  ") + line + u'\n'), qPrintable(name + u'\n' + r.out));
        QVERIFY2(r.out.contains(QStringLiteral("--version")), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void version_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--version") << "--version";
        QTest::newRow("-v") << "-v";
    }
    void version()
    {
        QFETCH(QString, option);
        const Run r = runTool({option});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("sdobnica-db %1\n").arg(QLatin1String(SDOBNICA_VERSION)));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // The configured version is the project's, three parts at most, digits and dots.
        QVERIFY(
            QString::fromLatin1(SDOBNICA_VERSION).contains(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+){0,2}$"))));
    }

    // Each command explains itself and does nothing else: no file appears, even
    // where the command would create or convert one.
    void commandHelp_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("mentions");
        // Words the help of each command must contain beyond its usage line. The map is const, so
        // looking up a command with no entry gives an empty list: its rows would still run but
        // check no words.
        const QMap<QString, QStringList> mentions = {
            {QStringLiteral("create"), {"--demo", "DIR"}},
            {QStringLiteral("set-password"), {"--id N", "DIR"}},
            {QStringLiteral("import-access"), {"DIR", "sotr.access.mdb"}},
            {QStringLiteral("server-init"), {"--demo", "--server СТРОКА", "database/server"}},
            {QStringLiteral("server-upload"), {"--server СТРОКА", "DIR"}},
            {QStringLiteral("journal"), {"verify", "export"}},
            {QStringLiteral("admin"), {"--grant N", "--revoke N", "--list", "--server СТРОКА", "DIR"}},
        };
        // Seven commands in four spellings make 28 rows, and the row after the loop makes 29.
        for (const auto &[name, line] : commandLines()) {
            // The closing line break is part of the expected text, so the first line of the output
            // must match in full and not just begin the same way.
            const QString usage = QStringLiteral("Использование: sdobnica-db ") + line + u'\n';
            QTest::addRow("%s --help", qPrintable(name)) << QStringList{name, "--help"} << usage << mentions[name];
            QTest::addRow("%s -h", qPrintable(name)) << QStringList{name, "-h"} << usage << mentions[name];
            QTest::addRow("help %s", qPrintable(name)) << QStringList{"help", name} << usage << mentions[name];
            QTest::addRow("--help %s", qPrintable(name)) << QStringList{"--help", name} << usage << mentions[name];
        }
        // Help wins over what else is on the line, even a wrong value.
        QTest::newRow("set-password --id x --help")
            << QStringList{"set-password", "--id", "x", "--help"}
            << QStringLiteral("Использование: sdobnica-db set-password [DIR] --id N\n") << QStringList{"--id N"};
    }
    void commandHelp()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        QFETCH(QStringList, mentions);
        TestSupport::WorkDir dir;
        // The folder is compared with its own earlier listing, so the check does not depend on the
        // work folder starting out empty.
        const QStringList before = entries(dir.path());
        const Run r = runTool(args, dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
        for (const QString &text : mentions)
            QVERIFY2(r.out.contains(text), qPrintable(text + u'\n' + r.out));
        QVERIFY2(r.out.contains(QStringLiteral("-h, --help")), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(entries(dir.path()), before);
    }

    // A wrong command line is refused with exit code 2 before anything is done:
    // the message names what was wrong and the usage line follows.
    void refusedCommandLine_data()
    {
        // The usage text is searched for, not compared in full, so the beginning of a usage line
        // is enough. Where no valid command was recognised, the tool's general usage is expected
        // instead of a command's own.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usage");
        const QString create = QStringLiteral("sdobnica-db create [--demo] [DIR]");
        const QString server = QStringLiteral("sdobnica-db server-init [--demo] [--server СТРОКА]");
        QTest::newRow("tool option") << QStringList{"--force"} << "Неизвестный параметр: --force"
                                     << "sdobnica-db КОМАНДА";
        QTest::newRow("help unknown command") << QStringList{"help", "drop"} << "Неизвестная команда: drop"
                                              << "sdobnica-db КОМАНДА";
        QTest::newRow("create single dash") << QStringList{"create", "-x"} << "Неизвестный параметр: -x" << create;
        // The line break in the message pins down that the option is named without its value:
        // "--force=yes" in its place would not match.
        QTest::newRow("create option with value")
            << QStringList{"create", "--force=yes"} << "Неизвестный параметр: --force\n"
            << create;
        QTest::newRow("create flag with value")
            << QStringList{"create", "--demo=yes"} << "Параметр --demo не принимает значения." << create;
        // Folder a exists when the test runs and b does not, yet the complaint must be about one
        // argument too many, not about a folder that cannot be found.
        QTest::newRow("create two folders") << QStringList{"create", "a", "b"} << "Лишний аргумент: b" << create;
        QTest::newRow("set-password unknown")
            << QStringList{"set-password", "--id", "1", "--force"} << "Неизвестный параметр: --force"
            << "sdobnica-db set-password [DIR] --id N";
        QTest::newRow("set-password id without value")
            << QStringList{"set-password", "--id"} << "После --id укажите № сотрудника."
            << "sdobnica-db set-password [DIR] --id N";
        QTest::newRow("set-password two folders")
            << QStringList{"set-password", "a", "b", "--id", "1"} << "Лишний аргумент: b"
            << "sdobnica-db set-password [DIR] --id N";
        QTest::newRow("import-access unknown")
            << QStringList{"import-access", "--force"} << "Неизвестный параметр: --force"
            << "sdobnica-db import-access [DIR]";
        QTest::newRow("import-access two folders") << QStringList{"import-access", "a", "b"} << "Лишний аргумент: b"
                                                   << "sdobnica-db import-access [DIR]";
        QTest::newRow("server-init unknown")
            << QStringList{"server-init", "--force"} << "Неизвестный параметр: --force" << server;
        QTest::newRow("server-init folder") << QStringList{"server-init", "db"} << "Лишний аргумент: db" << server;
        QTest::newRow("server-init server without value")
            << QStringList{"server-init", "--server"} << "После --server укажите строку подключения к серверу."
            << server;
        // A server is supplied, but the unknown option must still be what gets reported, with the
        // usage code 2.
        QTest::newRow("server-upload unknown")
            << QStringList{"server-upload", "--force", "--server", "host=/nowhere"} << "Неизвестный параметр: --force"
            << "sdobnica-db server-upload [DIR] [--server СТРОКА]";
        // Leaves out the [--server СТРОКА] that ends the full usage line; a match on the beginning
        // suffices.
        const QString admin = QStringLiteral("sdobnica-db admin [DIR] --grant N | --revoke N | --list");
        QTest::newRow("admin without action")
            << QStringList{"admin", "a"} << "Укажите, что сделать: --grant N, --revoke N или --list." << admin;
        // The message repeats the actions that were actually given, here two of the three.
        QTest::newRow("admin two actions")
            << QStringList{"admin", "--grant", "1", "--list"} << "Укажите что-то одно: --grant, --list." << admin;
        // The whole text has to be a number. Reading just the leading digits would turn 1x into
        // employee 1 and change the wrong person's rights.
        QTest::newRow("admin number no number")
            << QStringList{"admin", "--grant", "1x"} << "Номер сотрудника должен быть целым положительным числом: «1x»."
            << admin;
        // Zero is a valid integer, so this row checks the range and the one above checks the
        // format.
        QTest::newRow("admin number zero") << QStringList{"admin", "--revoke", "0"}
                                           << "Номер сотрудника должен быть целым положительным числом: «0»." << admin;
        QTest::newRow("admin grant without value")
            << QStringList{"admin", "--grant"} << "После --grant укажите № сотрудника." << admin;
    }
    void refusedCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QString, usage);
        TestSupport::WorkDir dir;
        // Several rows name a as their folder. It has to exist, so that the fault under test is
        // the one reported.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a")));
        const QStringList before = entries(dir.path());
        const Run r = runTool(args, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Использование: ") + usage), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(entries(dir.path()), before);
        // The listing above stops at the top level; files written inside a, say by create before
        // it noticed b, would show up only here.
        QVERIFY(entries(dir.file(QStringLiteral("a"))).isEmpty());
    }

    // After "--" everything is a folder, even a name that looks like an option.
    void folderAfterDoubleDash()
    {
        TestSupport::WorkDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("--demo")));
        // The first -- ends the options, so the --demo after it names the folder created above.
        const Run r = runTool({QStringLiteral("create"), QStringLiteral("--"), QStringLiteral("--demo")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(scalar(dir.file(QStringLiteral("--demo/") + Schema::kStaffFile),
                        QStringLiteral("SELECT count(*) FROM Sotr"))
                     .toInt(),
                 0); // not the demo data: --demo was the folder
        // Had --demo been read as an option, no folder would have been named and the files would
        // have gone here, into the current folder.
        QVERIFY(!QFile::exists(dir.file(Schema::kStaffFile)));
    }

    // Options are recognised in either spelling and anywhere on the line.
    void optionSpellings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("option first") << QStringList{"create", "--demo", "db"};
        QTest::newRow("option last") << QStringList{"create", "db", "--demo"};
        // A long option with one dash is read as a whole word, not as the separate letters d, e, m
        // and o.
        QTest::newRow("single dash") << QStringList{"create", "db", "-demo"};
    }
    void optionSpellings()
    {
        QFETCH(QStringList, args);
        TestSupport::WorkDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db")));
        const Run r = runTool(args, dir.path());
        QCOMPARE(r.exitCode, 0);
        // The demo row count in db proves both halves: --demo was taken as the option and db as
        // the folder, whatever their order.
        QCOMPARE(
            scalar(dir.file(QStringLiteral("db/") + Schema::kStaffFile), QStringLiteral("SELECT count(*) FROM Sotr"))
                .toInt(),
            DbTool::demoEmployeeCount());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it for the test slots to be found.
SDOBNICA_CORE_TEST_MAIN(TestDbToolCli)
#include "test_dbtoolcli.moc"
