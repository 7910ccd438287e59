/*
 * Runs the sdobnica-db tool as a separate process and checks its report command by exit code,
 * output and effect on the stored data. Each case starts from an emptied store, and most fill it
 * with recordDay(), whose three sales are the source of the amounts expected later. Exit code 0
 * means a report was made, 1 that the request was well formed but could not be met, and 2 that the
 * arguments themselves were refused.
 */
#include "../sales/support_journal.h"
#include "TestSupport.h"

#include "sales/Journal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>

using JournalTestSupport::draft;

namespace {

struct Run
{
    // Stays -2 when the tool did not start or did not finish in time; runTool() sets -1 for a
    // crash. Neither can be mistaken for the codes 0, 1 and 2 the tests expect.
    int exitCode = -2;
    QString out;
    QString err;
};

Run runTool(const QStringList &args)
{
    QString dir = TestSupport::buildDir();
    // Without a configured build folder the tool is looked for two levels above the test program.
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    QProcess p;
    p.start(QDir(dir).filePath(QStringLiteral("sdobnica-db")), args);
    Run r;
    // On a timeout the QProcess destructor kills the tool as the function returns.
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QDateTime at(int day, int hour)
{
    // A fixed offset of five hours from UTC, so the recorded moments do not depend on the time
    // zone of the machine.
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), QTimeZone(5 * 3600));
}

} // namespace

// sdobnica-db report on the files: what it accepts, what it refuses and why.
class TestReportCli : public QObject
{
    Q_OBJECT

    JournalTestSupport::Store m_store;

    // Counter К1 sells 2 × 450 + 150 = 1050 in cash and 300 by card, 1350 together; К2 sells for
    // 99. That makes 1449 over three sales. The clock is set before each sale because the journal
    // takes the time from it.
    void recordDay()
    {
        auto k1 = m_store.open(QStringLiteral("К1"));
        k1->setClock([] { return at(21, 9); });
        k1->recordSale(draft({{QStringLiteral("2"), 450}, {QStringLiteral("1"), 150}}));
        k1->setClock([] { return at(21, 10); });
        k1->recordSale(draft({{QStringLiteral("1"), 300}}, 4, Payment::Card));
        auto k2 = m_store.open(QStringLiteral("К2"));
        k2->setClock([] { return at(21, 11); });
        k2->recordSale(draft({{QStringLiteral("1"), 99}}));
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        // Runs before each data row too, so a shift or file left by one row cannot affect the
        // next.
        m_store.reset();
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("args"); // DIR is added after "report"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says"); // in the output or the error, each
        auto row = [](const char *name, const QStringList &args, int code, const QStringList &says) {
            QTest::newRow(name) << args << code << says;
        };
        const QString k1 = QStringLiteral("К1");
        // Two sales of К1, 1050 + 300 = 1350. The card sale counts here, although it brings no
        // cash into the till.
        row("open shift", {u"--shift"_qs, u"1"_qs, u"--counter"_qs, k1}, 0,
            {u"X-ОТЧЁТ"_qs, u"Продажи: 2"_qs, u"1350,00"_qs, u"Ожидается в кассе"_qs});
        // The two dates are written in different styles, and both must be accepted. The end date
        // is included: from and to are the same day, and its three sales are all found.
        row("period of every counter", {u"--from"_qs, u"2026-12-21"_qs, u"--to"_qs, u"21.12.2026"_qs, u"--all"_qs}, 0,
            {u"ОТЧЁТ ЗА ПЕРИОД"_qs, u"Продажи: 3"_qs, u"1449,00"_qs, u"По кассам:"_qs, u"К2: чеков 1"_qs});
        row("period of one counter",
            {u"--from"_qs, u"21.12.2026"_qs, u"--to"_qs, u"21.12.2026"_qs, u"--counter"_qs, u"К2"_qs}, 0,
            {u"Продажи: 1"_qs, u"99,00"_qs});
        // An empty period is a valid report with zero sales, not an error.
        row("a day without sales", {u"--from"_qs, u"2026-12-22"_qs, u"--to"_qs, u"2026-12-22"_qs, u"--all"_qs}, 0,
            {u"Продажи: 0"_qs});
        // From here to "counted without Z" the arguments are wrong in themselves, so the code is 2
        // whatever the store holds.
        row("neither shift nor period", {u"--counter"_qs, k1}, 2, {u"Укажите смену (--shift N)"_qs});
        row("both shift and period", {u"--shift"_qs, u"1"_qs, u"--from"_qs, u"2026-12-21"_qs}, 2,
            {u"Укажите смену"_qs});
        row("shift no number", {u"--shift"_qs, u"первая"_qs}, 2, {u"Неверный номер смены «первая»"_qs});
        row("shift zero", {u"--shift"_qs, u"0"_qs}, 2, {u"Неверный номер смены «0»"_qs});
        row("shift of every counter", {u"--shift"_qs, u"1"_qs, u"--all"_qs}, 2, {u"одной кассе"_qs});
        row("start without end", {u"--from"_qs, u"2026-12-21"_qs}, 2, {u"и --from ДАТА, и --to ДАТА"_qs});
        // Month 13 has the right form but is no date; the message must name both the text and the
        // option it followed.
        row("no date", {u"--from"_qs, u"2026-13-01"_qs, u"--to"_qs, u"2026-12-21"_qs}, 2,
            {u"Неверная дата «2026-13-01» после --from"_qs});
        row("start after end", {u"--from"_qs, u"22.12.2026"_qs, u"--to"_qs, u"21.12.2026"_qs}, 2,
            {u"Начальная дата 22.12.2026 позже конечной 21.12.2026"_qs});
        row("counter and all", {u"--shift"_qs, u"1"_qs, u"--counter"_qs, k1, u"--all"_qs}, 2, {u"либо --counter"_qs});
        row("Z without counted", {u"--z"_qs, u"--left"_qs, u"0"_qs, u"--counter"_qs, k1}, 2,
            {u"Для Z-отчёта укажите --counted СУММА"_qs});
        row("Z amount no number", {u"--z"_qs, u"--counted"_qs, u"много"_qs, u"--left"_qs, u"0"_qs}, 2,
            {u"Неверная сумма «много» после --counted"_qs});
        // The value is joined with "=" so that -5 is not taken for an option of its own.
        row("Z amount negative", {u"--z"_qs, u"--counted=-5"_qs, u"--left"_qs, u"0"_qs}, 2,
            {u"Неверная сумма «-5»"_qs});
        // Amounts go down to hundredths, so a third decimal is refused rather than rounded.
        row("Z amount with three decimals", {u"--z"_qs, u"--counted"_qs, u"5,125"_qs, u"--left"_qs, u"0"_qs}, 2,
            {u"Неверная сумма «5,125»"_qs});
        // Only 10 was counted, so 20.5 cannot stay in the till. The message shows the amount in
        // the report's own form, 20,50.
        row("Z leaves more than counted", {u"--z"_qs, u"--counted"_qs, u"10"_qs, u"--left"_qs, u"20.5"_qs}, 2,
            {u"нельзя оставить 20,50"_qs});
        row("Z of a chosen shift", {u"--z"_qs, u"--shift"_qs, u"1"_qs, u"--counted"_qs, u"1"_qs, u"--left"_qs, u"0"_qs},
            2, {u"--shift с --z не указывают"_qs});
        row("counted without Z", {u"--shift"_qs, u"1"_qs, u"--counted"_qs, u"5"_qs}, 2,
            {u"--counted указывают только с --z"_qs});
        // These last two rows are well formed and fail on the data instead, hence code 1: К1 has
        // no shift 9, and К9 has never recorded anything.
        row("no such shift", {u"--shift"_qs, u"9"_qs, u"--counter"_qs, k1}, 1, {u"У кассы «К1» нет смены № 9"_qs});
        row("Z of a counter without documents",
            {u"--z"_qs, u"--counter"_qs, u"К9"_qs, u"--counted"_qs, u"0"_qs, u"--left"_qs, u"0"_qs}, 1,
            {u"у кассы «К9» ещё нет ни одного документа"_qs});
    }
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        recordDay();
        const Run r = runTool(QStringList{QStringLiteral("report"), m_store.workDir()} + args);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("%1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
        // The texts are sought in both streams together, so a row need not say where its message
        // belongs; the checks below do that.
        for (const QString &s : says)
            QVERIFY2((r.out + r.err).contains(s), qPrintable(r.out + r.err));
        // Wrong arguments must bring the usage text along.
        if (exitCode == 2)
            QVERIFY2(r.err.contains(QStringLiteral("Использование: sdobnica-db report")), qPrintable(r.err));
        // A refusal goes to the error stream alone, so a script reading the output never gets half
        // a report.
        if (exitCode != 0)
            QVERIFY(r.out.isEmpty());
    }

    void missingFolderRefused()
    {
        // The folder is not created beforehand. The arguments are correct, so the code is 1 and
        // not 2.
        const Run r = runTool({QStringLiteral("report"), m_store.workDir() + QStringLiteral("/нет"),
                               QStringLiteral("--shift"), QStringLiteral("1")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("не найдена")), qPrintable(r.err));
    }

    // The Z from the command line: closed once, written to CSV, chained.
    // The PDF is drawn by the reports' printing code, which the tool links; its
    // text is read back as a reader of the file would see it.
    void pdfOfAPeriodOverEveryCounter()
    {
        recordDay();
        const QString pdf = QDir(m_store.workDir()).filePath(QStringLiteral("период.pdf"));
        const Run r = runTool({QStringLiteral("report"), m_store.workDir(), QStringLiteral("--from"),
                               QStringLiteral("21.12.2026"), QStringLiteral("--to"), QStringLiteral("2026-12-21"),
                               QStringLiteral("--all"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("период.pdf")), qPrintable(r.out));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QCOMPARE(text.exitCode(), 0);
        // The layout option pads the columns with runs of spaces and line breaks; simplified()
        // turns each run into one space so that the phrases below can match.
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        // Both counters must be on the page, and the total is that of recordDay(): three receipts,
        // 1050 + 300 + 99 = 1449.
        for (const QString &expected : {QStringLiteral("21.12.2026"), QStringLiteral("К1"), QStringLiteral("К2"),
                                        QStringLiteral("3 на сумму 1449 тг.")})
            QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + page.left(600)));
    }

    void zClosesTheShiftOnce()
    {
        recordDay();
        const QString csv = QDir(m_store.workDir()).filePath(QStringLiteral("z.csv"));
        // The amounts use a comma in one and a point in the other, and both must be read. "--z"
        // stands before the folder, so options may come ahead of it.
        const QStringList z{QStringLiteral("report"),
                            QStringLiteral("--z"),
                            m_store.workDir(),
                            QStringLiteral("--counter"),
                            QStringLiteral("К1"),
                            QStringLiteral("--counted"),
                            QStringLiteral("1050,5"),
                            QStringLiteral("--left"),
                            QStringLiteral("100.5"),
                            QStringLiteral("--csv"),
                            csv};
        const Run first = runTool(z);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY2(first.out.contains(QStringLiteral("Z-ОТЧЁТ")), qPrintable(first.out));
        QVERIFY(first.out.contains(QStringLiteral("Хеш Z-отчёта:")));
        // The report must fit 42 characters a line; lines that begin with "Отчёт записан" are
        // exempt.
        for (const QString &line : first.out.split(u'\n'))
            if (!line.startsWith(QStringLiteral("Отчёт записан")))
                QVERIFY2(line.size() <= 42, qPrintable(line));
        const QString hash =
            m_store.scalar(QStringLiteral("SELECT \"Хеш_Z\" FROM Смены WHERE Касса = 'К1'")).toString();
        QCOMPARE(hash.size(), 64);
        // The hash has 64 characters and the line only 42, so it has to be broken, and its first
        // 42 are looked for in one piece.
        QVERIFY(first.out.contains(hash.left(42)));
        // Amounts are stored in hundredths: 1050,5 becomes 105050 and the 100.5 left becomes
        // 10050.
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT Пересчитано FROM Смены WHERE Касса = 'К1'")).toLongLong(),
                 105050);
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT Остаток_конец FROM Смены WHERE Касса = 'К1'")).toLongLong(),
                 10050);
        // Cash expected is 1050,00, the cash sale alone, since the 300 went by card. Counted were
        // 1050,50, so the difference is 50 hundredths.
        QCOMPARE(m_store.scalar(QStringLiteral("SELECT Расхождение FROM Смены WHERE Касса = 'К1'")).toLongLong(), 50);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the
        // Cyrillic text.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Semicolons separate the fields because the comma is already the decimal sign; the middle
        // field is empty here.
        QVERIFY(bytes.contains(QStringLiteral("Пересчитано;;1050,50\r\n").toUtf8()));

        // The same arguments a second time: the shift is closed now, so the tool must refuse
        // instead of closing it again.
        const Run again = runTool(z);
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("уже закрыта")), qPrintable(again.err));
        // Run after the refused attempt, so it shows that the journal still verifies after both
        // the closing and the refusal.
        const Run verify = runTool({QStringLiteral("journal"), QStringLiteral("verify"), m_store.workDir()});
        QVERIFY2(verify.exitCode == 0, qPrintable(verify.out + verify.err));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestReportCli)
#include "test_reportcli.moc"
