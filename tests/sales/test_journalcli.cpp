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

struct Run
{
    int exitCode = -2;
    QString out;
    QString err;
};

Run runTool(const QStringList &args)
{
    QString dir = TestSupport::buildDir();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    QProcess p;
    p.start(QDir(dir).filePath(QStringLiteral("sdobnica-db")), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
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
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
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
    fields << field;
    return fields;
}

QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 15, 0), QTimeZone(5 * 3600));
}

} // namespace

// sdobnica-db journal verify and export, on the files of a folder or on
// the server named by --server.
class TestJournalCli : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;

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
        journal->setClock([&now] { return now; });
        journal->recordSale(draft({{QStringLiteral("2"), 150}}));
        now = at(21, 9);
        SaleDraft d = draft({{QStringLiteral("1.5"), 200}, {QStringLiteral("1"), 45}}, 4, Payment::Card);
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
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store.reset();
    }

    void verifyIntactAndTampered()
    {
        recordDays();
        Run r = runTool(QStringList{QStringLiteral("journal"), QStringLiteral("verify")} + where());
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QStringLiteral("проверено документов: 4")), qPrintable(r.out));

        m_store.exec(QStringLiteral("UPDATE Строки_продаж SET Цена = Цена + 1 WHERE Строка = 2 AND Продажа = "
                                    "(SELECT Код FROM Продажи WHERE Номер = 2)"));
        r = runTool(QStringList{QStringLiteral("journal"), QStringLiteral("verify")} + where());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.startsWith(QStringLiteral("К1-000002: ")), qPrintable(r.out));
    }

    void verifyWithoutAJournal()
    {
        if (JournalTestSupport::Store::onServer())
            QSKIP("the folder's file");
        QVERIFY(QFile::remove(m_store.workDir() + QStringLiteral("/prodazhi.mdb")));
        const Run r = runTool({QStringLiteral("journal"), QStringLiteral("verify"), m_store.workDir()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("нет журнала продаж «prodazhi.mdb»")), qPrintable(r.err));
        const Run missing = runTool(
            {QStringLiteral("journal"), QStringLiteral("verify"), m_store.workDir() + QStringLiteral("/нет-такой")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("не найдена")), qPrintable(missing.err));
    }

    void exportReadBack_data()
    {
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QStringList>("documents"); // the Чек field of each line, in order
        QTest::newRow("all") << QStringList()
                             << QStringList{u"К1-000001"_s, u"К1-000002"_s, u"К1-000002"_s, u"К1-000003"_s,
                                            u"К1-000004"_s};
        QTest::newRow("one day, both spellings")
            << QStringList{u"--from"_s, u"21.12.2026"_s, u"--to"_s, u"2026-12-21"_s}
            << QStringList{u"К1-000002"_s, u"К1-000002"_s, u"К1-000003"_s};
        QTest::newRow("from only") << QStringList{u"--from"_s, u"2026-12-22"_s} << QStringList{u"К1-000004"_s};
        QTest::newRow("to only") << QStringList{u"--to"_s, u"20.12.2026"_s} << QStringList{u"К1-000001"_s};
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
        QVERIFY2(r.out.contains(QStringLiteral("выгружено строк чеков: %1").arg(documents.size())), qPrintable(r.out));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString()); // ends with a line end
        QCOMPARE(lines.size(), documents.size() + 1);
        const QStringList heading = splitCsv(lines.takeFirst());
        QCOMPARE(heading.size(), 20);
        QCOMPARE(heading.first(), QStringLiteral("Чек"));
        QCOMPARE(heading.last(), QStringLiteral("Стоимость"));
        QStringList got;
        for (const QString &line : lines) {
            const QStringList f = splitCsv(line);
            QCOMPARE(f.size(), heading.size());
            got << f[0];
        }
        QCOMPARE(got, documents);
        if (range.isEmpty()) {
            const QStringList cake = splitCsv(lines[1]);
            QCOMPARE(cake[heading.indexOf(u"Наименование"_s)], QStringLiteral("Торт \"Наполеон\"; большой"));
            QCOMPARE(cake[heading.indexOf(u"Количество"_s)], QStringLiteral("1,5"));
            QCOMPARE(cake[heading.indexOf(u"Цена"_s)], QStringLiteral("200,00"));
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

    void exportRefusesBadDates_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such day") << QStringList{u"--from"_s, u"32.12.2026"_s}
                                     << QStringLiteral("Неверная дата «32.12.2026» после --from");
        QTest::newRow("another spelling")
            << QStringList{u"--to"_s, u"12/21/2026"_s} << QStringLiteral("Неверная дата «12/21/2026» после --to");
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
        if (!message.contains(QLatin1String("--csv")))
            all << QStringLiteral("--csv") << file;
        const Run r = runTool(all);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(file));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestJournalCli)
#include "test_journalcli.moc"
