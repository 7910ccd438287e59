// The period report over N receipts of three lines each (every twentieth a
// return, two counters, cash and card, over the hours of four weeks, shifts
// of 5,000 receipts) against hand-written GROUP BY statements of the same
// figures over the documents, run straight through sqlite3 and libpq, on the
// files and on the server; then one shift's report the same way, and what
// making the totals of such a journal costs once. N is 1,000,000 unless
// given: bench_reports [N]. Prints times and ratios; never fails.
#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/SqliteEngine.h"
#include "reports/JournalReports.h"
#include "sales/JournalSchema.h"
#include "tools/dbtool/ServerTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

// What the hand-written report asks: totals, cashiers, hours, products,
// over the documents that match a condition on Продажи.
const char *const kRawQueries[] = {
    "SELECT Касса, Вид, Оплата, count(*), SUM(Сумма) FROM Продажи h WHERE %1 GROUP BY Касса, Вид, Оплата",
    "SELECT Кассир, MIN(Кассир_имя), SUM(CASE WHEN Вид = 'продажа' THEN 1 ELSE 0 END), SUM(Сумма), SUM(Комиссия) "
    "FROM Продажи h WHERE %1 GROUP BY Кассир",
    "SELECT substr(Время, 12, 2), SUM(CASE WHEN Вид = 'продажа' THEN 1 ELSE 0 END), SUM(Сумма) FROM Продажи h "
    "WHERE %1 GROUP BY substr(Время, 12, 2)",
    "SELECT l.Наименование, l.Изготовитель, SUM(l.Количество), SUM(l.Стоимость) FROM Продажи h JOIN Строки_продаж l "
    "ON l.Продажа = h.Код WHERE %1 GROUP BY l.Наименование, l.Изготовитель",
};
// A half-open range compared as text: ISO times sort as strings, so '2026-12-01T08:15:00+05:00'
// comes after the bare date '2026-12-01'. It must cover the same month as the dates in ourReport,
// or the ratio compares different work.
const char kMonth[] = "h.Время >= '2026-12-01' AND h.Время < '2027-01-01'";
// Shifts of 5,000 receipts; the one reported is in the middle of К1's month.
const qint64 kShiftSize = 5000;
// Half the receipts are К1's, so n / 2 / 5000 is its count of full shifts and half of that the
// middle one: 1,000,000 gives 100 shifts and shift 50. A small n would divide down to 0, and
// shifts count from 1, hence the lower bound.
qint64 middleShift(qint64 n)
{
    return qMax<qint64>(1, n / 2 / kShiftSize / 2);
}
// Both registers number their shifts from 1, so the number alone would match two shifts. The
// register here has to stay the one ourShift asks for.
QByteArray shiftCondition(qint64 shift)
{
    return QByteArray("h.Касса = 'К1' AND h.Смена = ") + QByteArray::number(shift);
}

// The condition is pasted in as SQL text, so it must name its columns through the alias h, which
// each of the queries gives to Продажи.
QList<QByteArray> rawQueries(const QByteArray &condition)
{
    QList<QByteArray> out;
    for (const char *sql : kRawQueries)
        out << QByteArray(sql).replace("%1", condition);
    return out;
}

// The rows, made by the engine itself from a series: i = 1..n, in time
// order as a journal is written.
QString receiptsFrom(const QString &series, qint64 n, bool server)
{
    // The files take sums as whole hundredths and commissions as whole thousandths, the server as
    // decimals: 150000 stays as it is in a file and becomes 1500 on the server, or 150 as a
    // commission.
    const QString amount = server ? QStringLiteral("::numeric / 100") : QString();
    const QString mills = server ? QStringLiteral("::numeric / 1000") : QString();
    const QString text = server ? QStringLiteral("::text") : QString();
    // Two digits in either dialect: SQLite takes the last two characters, so 9 gives '09' and 12
    // gives '012' and then '12'. Without the padding the times would not sort as text, nor would
    // substr(Время, 12, 2) find the hour.
    const QString pad2 =
        server ? QStringLiteral("lpad((%1)::text, 2, '0')") : QStringLiteral("substr('0' || (%1), -2, 2)");
    const QString id = server ? QStringLiteral("md5(i::text)::uuid") : QStringLiteral("'id' || i");
    // With n = 1,000,000, i = 500,000 is К1's number 250,000, a return, on day 1 + 13 = 14 at hour
    // 8 + 195 % 14 = 21, in shift (250,000 + 4,999) / 5,000 = 50. Since 392 is 28 days of 14
    // hours, the hours run from 8 to 21 each day. Multiples of 20 are even, so the returns all
    // fall to К1. The doubled percent signs, also those inside the hour expression, turn into
    // SQL's modulo only after the arguments are in.
    return QStringLiteral(
               "INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
               "Получено, Сдача, Комиссия, Хеш_пред, Хеш, Смена) SELECT %1, CASE WHEN i %% 2 = 0 THEN 'К1' "
               "ELSE 'К2' END, (i + 1) / 2, CASE WHEN i %% 20 = 0 THEN 'возврат' ELSE 'продажа' END, "
               "'2026-12-' || %2 || 'T' || %3 || ':15:00+05:00', 1 + i %% 5, 'Кассир ' || (1 + i %% 5)%4, "
               "(CASE WHEN i %% 20 = 0 THEN -150000 ELSE 150000 END)%5, CASE WHEN i %% 3 = 0 THEN 'карта' "
               "ELSE 'наличные' END, (CASE WHEN i %% 20 = 0 THEN -150000 ELSE 150000 END)%5, 0, "
               "(CASE WHEN i %% 20 = 0 THEN -150000 ELSE 150000 END)%6, '', '', ((i + 1) / 2 + %8 - 1) / %8 FROM %7")
        .arg(id, pad2.arg(QStringLiteral("1 + (i - 1) * 28 / %1").arg(n)),
             pad2.arg(QStringLiteral("8 + (i - 1) * 392 / %1 %% 14").arg(n)), text, amount, mills, series,
             QString::number(kShiftSize))
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Joins each receipt already in Продажи with the numbers 1 to 3. The line costs 25000, 50000 and
// 75000 add up to the receipt's 150000, and a return negates quantity and cost alike, so lines and
// receipts agree. A change to one amount needs the other changed too.
QString linesFrom(bool server)
{
    const QString amount = server ? QStringLiteral("::numeric / 100") : QString();
    return QStringLiteral(
               "INSERT INTO Строки_продаж (Продажа, Строка, Наименование, Изготовитель, Цена, Количество, "
               "Стоимость) SELECT h.Код, n.n, 'Изделие ' || (h.Код %% 40 + n.n), 'Сдобница', (12500 * n.n)%1, "
               "CASE WHEN h.Вид = 'возврат' THEN '-2' ELSE '2' END%2, (CASE WHEN h.Вид = 'возврат' THEN -1 "
               "ELSE 1 END * 25000 * n.n)%1 FROM Продажи h, (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL "
               "SELECT 3) n")
        .arg(amount, server ? QStringLiteral("::numeric") : QString())
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The shifts the rows name, all still open, as the journal keeps them.
const char kShiftsFrom[] =
    "INSERT INTO Смены (Касса, Номер, Открыта, Остаток_начало, Первый_номер) SELECT Касса, Смена, "
    "MIN(Время), 0, MIN(Номер) FROM Продажи GROUP BY Касса, Смена";

// Wall-clock time in milliseconds, with the fraction kept.
double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The fastest run counts, which leaves out the cold first run and passing disturbances for both
// sides alike. The first time is taken as it is, because a minimum against the initial 0 would
// stay 0.
double best(int repeats, const std::function<void()> &work)
{
    double b = 0;
    for (int i = 0; i < repeats; ++i) {
        const double ms = timed(work);
        b = i == 0 ? ms : qMin(b, ms);
    }
    return b;
}

// Flushed at once, so that figures already measured are seen while the next long step runs, even
// when the output is a pipe.
void print(const char *what, double ours, double raw)
{
    std::printf("%-40s %9.1f ms (goal <= 1000)  raw GROUP BY %9.1f ms  ratio %6.3f  (goal <= 2.0)\n", what, ours, raw,
                raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

void printOnce(const char *what, double ms)
{
    std::printf("%-40s %9.1f ms\n", what, ms);
    std::fflush(stdout);
}

// The document count is returned so that it can be printed: it shows that the report really
// covered the rows made.
qint64 ourReport(JournalReports &reports)
{
    const ReportFigures f = reports.period(QDate(2026, 12, 1), QDate(2026, 12, 31), QString());
    return f.receipts + f.returns;
}

qint64 ourShift(JournalReports &reports, qint64 shift)
{
    const ReportFigures f = reports.shift(shift, QStringLiteral("К1"));
    return f.receipts + f.returns;
}

// The directory is declared first and so destroyed last, after the reports have closed their
// connection to the file in it.
void files(qint64 n, int repeats)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("prodazhi.mdb"));
    JournalSchema::createLocalFile(path);
    {
        Connection db(std::make_unique<SqliteEngine>(path));
        db.begin();
        db.exec(receiptsFrom(QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i "
                                            "< %1) SELECT i FROM s)")
                                 .arg(n),
                             n, false));
        // The order matters: the lines and then the shifts are selected from the receipts inserted
        // just before.
        db.exec(linesFrom(false));
        db.exec(QString::fromUtf8(kShiftsFrom));
        // Rows made here bypass the journal: its totals are made from them
        // as for a journal from before the totals.
        db.exec(QStringLiteral("DROP TABLE Итоги_часы"));
        db.exec(QStringLiteral("DROP TABLE Итоги_товары"));
        db.commit();
        // Gives SQLite's planner statistics on the new rows, for the report's queries and the raw
        // ones alike.
        db.exec(QStringLiteral("ANALYZE"));
    }
    std::unique_ptr<JournalReports> opened;
    // Timed once and not as a best of several: the first opening makes the missing totals, and a
    // second would find them there.
    printOnce("totals made from the documents, files", timed([&] {
                  opened = std::make_unique<JournalReports>(
                      std::make_unique<Connection>(std::make_unique<SqliteEngine>(path)), QStringLiteral("К1"));
              }));
    JournalReports &reports = *opened;
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const auto hand = [&](const QByteArray &condition) {
        const QList<QByteArray> queries = rawQueries(condition);
        return best(repeats, [&] {
            for (const QByteArray &sql : queries) {
                // Preparing is inside the timed part, so parsing and planning count for the raw
                // side on every repeat.
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
                // Stepping to the end makes SQLite work out every group; the values themselves are
                // not fetched.
                while (sqlite3_step(st) == SQLITE_ROW) {
                }
                sqlite3_finalize(st);
            }
        });
    };
    qint64 documents = 0;
    const double ours = best(repeats, [&] { documents = ourReport(reports); });
    std::printf("files: %lld documents in the report\n", documents);
    print("period report, files", ours, hand(kMonth));
    const double shift = best(repeats, [&] { documents = ourShift(reports, middleShift(n)); });
    std::printf("files: %lld documents in shift %lld\n", documents, middleShift(n));
    print("shift report (X/Z), files", shift, hand(shiftCondition(middleShift(n))));
    sqlite3_close(raw);
}

// The same steps as for the files, with the rows made by generate_series. The test server is
// declared first, so it outlives the connections opened to it here.
void server(qint64 n, int repeats)
{
    PgTestServer pg;
    DbTool::serverInit(pg.connectionString(), false);
    {
        Connection db(std::make_unique<PgEngine>(pg.connectionString()));
        db.begin();
        db.exec(receiptsFrom(QStringLiteral("generate_series(1, %1) AS s(i)").arg(n), n, true));
        db.exec(linesFrom(true));
        db.exec(QString::fromUtf8(kShiftsFrom));
        db.exec(QStringLiteral("DROP TABLE Итоги_часы, Итоги_товары"));
        db.commit();
        db.exec(QStringLiteral("ANALYZE"));
    }
    std::unique_ptr<JournalReports> opened;
    printOnce("totals made from the documents, server", timed([&] {
                  opened = std::make_unique<JournalReports>(
                      std::make_unique<Connection>(std::make_unique<PgEngine>(pg.connectionString())),
                      QStringLiteral("К1"));
              }));
    JournalReports &reports = *opened;
    PGconn *c = PQconnectdb(pg.connectionString().toUtf8().constData());
    const auto hand = [&](const QByteArray &condition) {
        const QList<QByteArray> queries = rawQueries(condition);
        // PQexec returns only when the whole result is in the client's memory, so the transfer is
        // part of the raw time. The session is opened beforehand and not counted.
        return best(repeats, [&] {
            for (const QByteArray &sql : queries)
                PQclear(PQexec(c, sql.constData()));
        });
    };
    qint64 documents = 0;
    const double ours = best(repeats, [&] { documents = ourReport(reports); });
    std::printf("server: %lld documents in the report\n", documents);
    print("period report, server", ours, hand(kMonth));
    const double shift = best(repeats, [&] { documents = ourShift(reports, middleShift(n)); });
    std::printf("server: %lld documents in shift %lld\n", documents, middleShift(n));
    print("shift report (X/Z), server", shift, hand(shiftCondition(middleShift(n))));
    PQfinish(c);
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::isolateHome();
    QCoreApplication app(argc, argv);
    const qint64 n = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int repeats = 3;
    // Making a million rows in one statement is no counter's statement.
    PgEngine::setStatementTimeoutMs(30 * 60 * 1000);
    std::printf("bench_reports: %lld receipts, %lld lines, best of %d\n", n, 3 * n, repeats);
    // One try covers both runs: an AppError on the files also skips the server, while one on the
    // server leaves the files' figures already printed.
    try {
        files(n, repeats);
        if (PgTestServer::available())
            server(n, repeats);
        else
            std::printf("no PostgreSQL server programs: the server's figures are left out\n");
    } catch (const AppError &e) {
        std::printf("failed: %s\n", e.message().toUtf8().constData());
    }
    return 0;
}
