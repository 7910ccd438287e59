/*
 * Starts the sdobnica-db program as a separate process and judges its journal verify and export
 * commands by exit code, printed text and the files left behind. The slots that need sales record
 * them through the journal class first, then name the store on the command line by folder or
 * connection string. Exit code 0 stands for success and for help, 1 for a journal that fails the
 * check or is not found, 2 for a refused command line. Expected numbers come from the four
 * documents of recordDays, so a change there must be carried into the verify and export slots.
 */
#include "TestSupport.h"
#include "support_journal.h"

#include "data/Connection.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>

using JournalTestSupport::draft;
using namespace Qt::StringLiterals;

namespace {

// What a process left behind. An exitCode of -2 means it did not start or did not finish in time,
// -1 that it crashed; the tests expect 0, 1 or 2, so neither can pass for a real answer.
struct Run
{
    int exitCode = -2;
    QString out;
    QString err;
};

// Runs the tool to its end and returns its output. With no workingDir the child inherits the
// folder of the test process; help and refusedCommandLine pass one so that a stray file would land
// where they look for it.
Run runTool(const QStringList &args, const QString &workingDir = {})
{
    QString dir = TestSupport::buildDir();
    // With no build folder reported, the tool is looked for two levels above the test's own
    // executable.
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(QDir(dir).filePath(QStringLiteral("sdobnica-db")), args);
    Run r;
    // False covers both a program that could not be started and one still running after two
    // minutes. The untouched Run goes back then, and the destructor of p kills a process that is
    // still running.
    if (!p.waitForFinished(120000))
        return r;
    // exitCode() means nothing after a crash, so the exit status is asked first.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One CSV record into its fields: ';' between, "..." with "" inside.
QStringList splitCsv(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // A walk with one flag, quoted. For the record "a""b;c";d the doubled quote gives one quote,
    // the ';' inside the quotes stays text and the one outside ends the field: a"b;c and d.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // The doubled quote must be tried before the closing one, or "" would end the field
            // half way. The size check keeps the look-ahead inside the line when the quote is its
            // last character.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no ';' after it and is added here, so even an empty line gives one empty
    // field.
    fields << field;
    return fields;
}

// A moment in December 2026 at a quarter past the hour, at a fixed offset of +05:00. The zone of
// the machine plays no part, so at(21, 9) must come out of the export as 21.12.2026 and 09:15:00.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 15, 0), QTimeZone(5 * 3600));
}

// The names in a folder: what a command left behind.
QStringList entries(const QString &dir)
{
    // Hidden names count too, so a dot file left by a command shows up as a difference. The list
    // comes sorted by name, which lets two calls be compared directly.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The usage lines are matched whole, up to the line end, against what the tool prints after
// «Использование: ». A new option in the tool has to be added here as well.
const QString kVerifyUsage = u"sdobnica-db journal verify [DIR] [--server СТРОКА]"_s;
const QString kExportUsage =
    u"sdobnica-db journal export [DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] --csv ФАЙЛ"_s;
const QString kJournalUsage =
    u"sdobnica-db journal verify|export [DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ]"_s;

} // namespace

// sdobnica-db journal verify and export, on the files of a folder or on
// the server named by --server.
class TestJournalCli : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;

    // The arguments that point the tool at the store under test, so one slot serves both kinds of
    // store.
    QStringList where() const
    {
        if (JournalTestSupport::Store::onServer())
            return {QStringLiteral("--server"), m_store.connectionString()};
        return {m_store.workDir()};
    }

    // Three days of sales at counter К1, one return on the second day.
    void recordDays()
    {
        auto journal = m_store.open(QStringLiteral("К1"));
        QDateTime now = at(20, 10);
        // The clock reads now through a reference, so each assignment below sets the time of the
        // next document without another setClock.
        journal->setClock([&now] { return now; });
        journal->recordSale(draft({{QStringLiteral("2"), 150}}));
        now = at(21, 9);
        SaleDraft d = draft({{QStringLiteral("1.5"), 200}, {QStringLiteral("1"), 45}}, 4, Payment::Card);
        // Quotes and a ';' in the name force the exporter to quote the field and double its inner
        // quotes; the '=' at the start of the maker on the next line is there for the formula
        // check.
        d.lines[0].name = QStringLiteral("Торт \"Наполеон\"; большой");
        d.lines[1].maker = QStringLiteral("=HYPERLINK(\"x\")");
        const JournalReceipt sale = journal->recordSale(d);
        now = at(21, 18);
        journal->recordReturn(sale.code, {{2, QStringLiteral("1")}}, 3, QStringLiteral("Кассир 3"));
        now = at(22, 11);
        journal->recordSale(draft({{QStringLiteral("3"), 10}}));
    }

private Q_SLOTS:
    void init()
    {
        // The rule holds for the running test function only, hence its place in init rather than
        // in a one-time setup.
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store.reset();
    }

    void verifyIntactAndTampered()
    {
        // Three sales and one return make the four documents the tool must count.
        recordDays();
        Run r = runTool(QStringList{QStringLiteral("journal"), QStringLiteral("verify")} + where());
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("проверено документов: 4")), qPrintable(r.out));

        // Changes a price behind the journal's back, in the second line of document 2. The check
        // has to name exactly that document, at the start of its output, and end with 1.
        m_store.exec(QStringLiteral("UPDATE Строки_продаж SET Цена = Цена + 1 WHERE Строка = 2 AND Продажа = "
                                    "(SELECT Код FROM Продажи WHERE Номер = 2)"));
        r = runTool(QStringList{QStringLiteral("journal"), QStringLiteral("verify")} + where());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.startsWith(QStringLiteral("К1-000002: ")), qPrintable(r.out));
    }

    void verifyWithoutAJournal()
    {
        // The slot deletes prodazhi.mdb from the work folder, which has no counterpart for a store
        // on a server.
        if (JournalTestSupport::Store::onServer())
            QSKIP("the folder's file");
        QVERIFY(QFile::remove(m_store.workDir() + QStringLiteral("/prodazhi.mdb")));
        const Run r = runTool({QStringLiteral("journal"), QStringLiteral("verify"), m_store.workDir()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("нет журнала продаж «prodazhi.mdb»")), qPrintable(r.err));
        // A folder that does not exist gets another message than a folder without a journal. Both
        // end with 1 and not 2, since the command line itself was well formed.
        const Run missing = runTool(
            {QStringLiteral("journal"), QStringLiteral("verify"), m_store.workDir() + QStringLiteral("/нет-такой")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("не найдена")), qPrintable(missing.err));
    }

    void exportReadBack_data()
    {
        // The options put after the export command; an empty list exports the whole journal.
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QStringList>("documents"); // the Чек field of each line, in order
        QTest::newRow("all") << QStringList()
                             << QStringList{u"К1-000001"_s, u"К1-000002"_s, u"К1-000002"_s, u"К1-000003"_s,
                                            u"К1-000004"_s};
        // Both ends of the range are included: one day given as --from and --to yields its three
        // lines, two of the sale К1-000002 and one of the return К1-000003.
        QTest::newRow("one day, both spellings")
            << QStringList{u"--from"_s, u"21.12.2026"_s, u"--to"_s, u"2026-12-21"_s}
            << QStringList{u"К1-000002"_s, u"К1-000002"_s, u"К1-000003"_s};
        QTest::newRow("from only") << QStringList{u"--from"_s, u"2026-12-22"_s} << QStringList{u"К1-000004"_s};
        QTest::newRow("to only") << QStringList{u"--to"_s, u"20.12.2026"_s} << QStringList{u"К1-000001"_s};
        // An empty result is still a success: the file is written with its heading alone.
        QTest::newRow("a day without sales") << QStringList{u"--from"_s, u"2027-01-01"_s} << QStringList();
    }
    void exportReadBack()
    {
        QFETCH(QStringList, range);
        QFETCH(QStringList, documents);
        recordDays();
        const QString file = QDir::current().filePath(QStringLiteral("выгрузка.csv"));
        const Run r = runTool(QStringList{QStringLiteral("journal"), QStringLiteral("export")} + where() + range +
                              QStringList{QStringLiteral("--csv"), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The tool counts lines of receipts, not documents: the whole journal has four documents
        // but five lines.
        QVERIFY2(r.out.contains(QStringLiteral("выгружено строк чеков: %1").arg(documents.size())), qPrintable(r.out));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with the three bytes of the UTF-8 byte order mark; they are cut off
        // below, or they would stick to the first heading.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        // Splitting on the line end leaves an empty piece after the last one. Removing it here
        // makes the next count exact: for the whole journal, five lines and the heading.
        QCOMPARE(lines.takeLast(), QString()); // ends with a line end
        QCOMPARE(lines.size(), documents.size() + 1);
        const QStringList heading = splitCsv(lines.takeFirst());
        QCOMPARE(heading.size(), 20);
        QCOMPARE(heading.first(), QStringLiteral("Чек"));
        QCOMPARE(heading.last(), QStringLiteral("Стоимость"));
        QStringList got;
        for (const QString &line : lines) {
            const QStringList f = splitCsv(line);
            // A quoting mistake in the exporter would shift or split fields, and the count shows
            // it before a cell is read by its heading.
            QCOMPARE(f.size(), heading.size());
            got << f[0];
        }
        QCOMPARE(got, documents);
        // The cells are read by position, and only the whole journal puts the cake at lines[1],
        // the line with the formula at lines[2] and the return at lines[3].
        if (range.isEmpty()) {
            const QStringList cake = splitCsv(lines[1]);
            QCOMPARE(cake[heading.indexOf(u"Наименование"_s)], QStringLiteral("Торт \"Наполеон\"; большой"));
            QCOMPARE(cake[heading.indexOf(u"Количество"_s)], QStringLiteral("1,5"));
            QCOMPARE(cake[heading.indexOf(u"Цена"_s)], QStringLiteral("200,00"));
            // The total of the document, not of this line: 1.5 × 200 + 45 = 345. The commission
            // below is a tenth of it, 34,500, written with three decimals.
            QCOMPARE(cake[heading.indexOf(u"Сумма"_s)], QStringLiteral("345,00"));
            QCOMPARE(cake[heading.indexOf(u"Комиссия"_s)], QStringLiteral("34,500"));
            QCOMPARE(cake[heading.indexOf(u"Оплата"_s)], QStringLiteral("карта"));
            QCOMPARE(cake[heading.indexOf(u"Дата"_s)], QStringLiteral("21.12.2026"));
            QCOMPARE(cake[heading.indexOf(u"Время"_s)], QStringLiteral("09:15:00"));
            // A text a spreadsheet would run as a formula stays text.
            QCOMPARE(splitCsv(lines[2])[heading.indexOf(u"Изготовитель"_s)], QStringLiteral("'=HYPERLINK(\"x\")"));
            const QStringList back = splitCsv(lines[3]);
            QCOMPARE(back[heading.indexOf(u"Вид"_s)], QStringLiteral("возврат"));
            QCOMPARE(back[heading.indexOf(u"Основание"_s)], QStringLiteral("К1-000002"));
            QCOMPARE(back[heading.indexOf(u"Количество"_s)], QStringLiteral("-1"));
            QCOMPARE(back[heading.indexOf(u"Стоимость"_s)], QStringLiteral("-45,00"));
        }
    }

    // Each subcommand explains itself in every spelling of the request, and
    // does nothing else: no journal is read, no file appears.
    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("mentions");
        const QStringList group{u"Команды:"_s, u"  verify"_s, u"  export"_s};
        const QStringList verify{u"DIR"_s, u"--server СТРОКА"_s, u"prodazhi.mdb"_s};
        const QStringList exporting{u"DIR"_s,       u"--server СТРОКА"_s, u"--from ДАТА"_s,
                                    u"--to ДАТА"_s, u"--csv ФАЙЛ"_s,      u"21.12.2026"_s};
        QTest::newRow("journal --help") << QStringList{u"journal"_s, u"--help"_s} << kJournalUsage << group;
        QTest::newRow("journal -h") << QStringList{u"journal"_s, u"-h"_s} << kJournalUsage << group;
        QTest::newRow("help journal") << QStringList{u"help"_s, u"journal"_s} << kJournalUsage << group;
        // The two subcommands share four spellings of the request. Both tuples must deduce to the
        // same type, as the braced list holds elements of one type only.
        for (const auto &[sub, usage, mentions] :
             {std::tuple{u"verify"_s, kVerifyUsage, verify}, std::tuple{u"export"_s, kExportUsage, exporting}}) {
            QTest::addRow("journal %s --help", qPrintable(sub))
                << QStringList{u"journal"_s, sub, u"--help"_s} << usage << mentions;
            QTest::addRow("journal %s -h", qPrintable(sub))
                << QStringList{u"journal"_s, sub, u"-h"_s} << usage << mentions;
            QTest::addRow("help journal %s", qPrintable(sub))
                << QStringList{u"help"_s, u"journal"_s, sub} << usage << mentions;
            QTest::addRow("--help journal %s", qPrintable(sub))
                << QStringList{u"--help"_s, u"journal"_s, sub} << usage << mentions;
        }
        // Help wins over the rest of the line, even over a wrong date.
        QTest::newRow("export with a line and --help")
            << QStringList{u"journal"_s, u"export"_s, u"--csv"_s, u"x.csv"_s, u"--from"_s, u"32.12.2026"_s, u"--help"_s}
            << kExportUsage << exporting;
    }
    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        QFETCH(QStringList, mentions);
        // The tool runs inside the folder it is compared on, so the relative x.csv of the last row
        // would appear in the second listing if it were written.
        const QString cwd = m_store.workDir();
        const QStringList before = entries(cwd);
        const Run r = runTool(args, cwd);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(u"Использование: "_s + usage + u'\n'), qPrintable(r.out));
        for (const QString &text : mentions)
            QVERIFY2(r.out.contains(text), qPrintable(text + u'\n' + r.out));
        QVERIFY2(r.out.contains(u"-h, --help"_s), qPrintable(r.out));
        // Help that was asked for goes to standard output alone; a refusal does the opposite and
        // leaves standard output empty.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(entries(cwd), before);
    }

    // A wrong command line is refused with exit code 2 before the journal is
    // opened: the message names what was wrong and the usage line follows.
    void refusedCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usage");
        QTest::newRow("no subcommand") << QStringList{u"journal"_s}
                                       << u"Укажите, что сделать с журналом: verify или export."_s << kJournalUsage;
        QTest::newRow("unknown subcommand")
            << QStringList{u"journal"_s, u"check"_s} << u"Неизвестная команда журнала: check"_s << kJournalUsage;
        // No subcommand is known at this point, so the usage is that of the whole group.
        QTest::newRow("option instead of subcommand")
            << QStringList{u"journal"_s, u"--force"_s} << u"Неизвестный параметр: --force"_s << kJournalUsage;
        QTest::newRow("verify unknown") << QStringList{u"journal"_s, u"verify"_s, u"--force"_s}
                                        << u"Неизвестный параметр: --force"_s << kVerifyUsage;
        QTest::newRow("verify has no --csv") << QStringList{u"journal"_s, u"verify"_s, u"--csv"_s, u"x.csv"_s}
                                             << u"Неизвестный параметр: --csv"_s << kVerifyUsage;
        // The first bare argument is taken as DIR, so only the second one is surplus.
        QTest::newRow("verify two folders")
            << QStringList{u"journal"_s, u"verify"_s, u"a"_s, u"b"_s} << u"Лишний аргумент: b"_s << kVerifyUsage;
        QTest::newRow("verify server without value")
            << QStringList{u"journal"_s, u"verify"_s, u"--server"_s}
            << u"После --server укажите строку подключения к серверу."_s << kVerifyUsage;
        QTest::newRow("export csv without value") << QStringList{u"journal"_s, u"export"_s, u"--csv"_s}
                                                  << u"После --csv укажите файл выгрузки."_s << kExportUsage;
        QTest::newRow("export from without value")
            << QStringList{u"journal"_s, u"export"_s, u"--csv"_s, u"x.csv"_s, u"--from"_s}
            << u"После --from укажите дату."_s << kExportUsage;
        // The joined spelling --csv=x.csv passes, while --help with a value is an error and not a
        // request for help.
        QTest::newRow("export flag spelling with value")
            << QStringList{u"journal"_s, u"export"_s, u"--csv=x.csv"_s, u"--help=yes"_s}
            << u"Параметр --help не принимает значения."_s << kExportUsage;
        // The spelling is right but February has no 30th, so the calendar is checked and not just
        // the form.
        QTest::newRow("export bad date") << QStringList{u"journal"_s, u"export"_s, u"--csv"_s,
                                                        u"x.csv"_s,   u"--to"_s,   u"2026-02-30"_s}
                                         << u"Неверная дата «2026-02-30» после --to"_s << kExportUsage;
        QTest::newRow("export two folders")
            << QStringList{u"journal"_s, u"export"_s, u"a"_s, u"b"_s, u"--csv"_s, u"x.csv"_s} << u"Лишний аргумент: b"_s
            << kExportUsage;
    }
    void refusedCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QString, usage);
        recordDays();
        const QString cwd = m_store.workDir();
        // The rows with two folders name a first. It exists, so the surplus b is all there is to
        // complain about; it is made before the listing below, or it would count as a change.
        QVERIFY(QDir(cwd).mkpath(u"a"_s));
        const QStringList before = entries(cwd);
        const Run r = runTool(args, cwd);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"Использование: "_s + usage + u'\n'), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QCOMPARE(entries(cwd), before);
    }

    void exportRefusesBadDates_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such day") << QStringList{u"--from"_s, u"32.12.2026"_s}
                                     << QStringLiteral("Неверная дата «32.12.2026» после --from");
        QTest::newRow("another spelling")
            << QStringList{u"--to"_s, u"12/21/2026"_s} << QStringLiteral("Неверная дата «12/21/2026» после --to");
        // Each date is valid alone and only their order is wrong. The message writes both as
        // day.month.year although they were given in the ISO form.
        QTest::newRow("reversed") << QStringList{u"--from"_s, u"2026-12-22"_s, u"--to"_s, u"2026-12-21"_s}
                                  << QStringLiteral("Начальная дата 22.12.2026 позже конечной 21.12.2026");
        QTest::newRow("no file") << QStringList() << QStringLiteral("--csv ФАЙЛ");
    }
    void exportRefusesBadDates()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString file = QDir::current().filePath(QStringLiteral("x.csv"));
        QStringList all = QStringList{QStringLiteral("journal"), QStringLiteral("export")} + where() + args;
        // The row that expects the complaint about --csv must run without it; the others get a
        // complete line, so their date is the only thing wrong.
        if (!message.contains(QLatin1String("--csv")))
            all << QStringLiteral("--csv") << file;
        const Run r = runTool(all);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The refusal has to come before the export file is created.
        QVERIFY(!QFile::exists(file));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestJournalCli)
#include "test_journalcli.moc"
