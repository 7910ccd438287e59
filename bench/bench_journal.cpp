// The sales journal: recording a sale against a raw transaction of the same
// INSERTs and UPDATE (files and server); one counter's receipts of today
// among N receipts against the raw indexed query; verify over N receipts
// against sha256sum over a file of the same hashed texts, on the files and
// on the server (the chain loaded there by COPY). N is 1,000,000
// unless given: bench_journal [N] [SALES]. Prints ratios; never fails.
#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/JournalTotals.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ServerTool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

// Builds the same three-line sale for both sides of the comparison; i changes just the cashier,
// which cycles through 1, 2, 3. Line n costs two pieces at 125.00 * n, so the costs are 250.00,
// 500.00 and 750.00 and the total is 1500.00, or 150000 cents. Received equals the total, so there
// is no change to give.
SaleDraft sampleDraft(int i)
{
    SaleDraft d;
    for (int n = 1; n <= 3; ++n) {
        ReceiptLine l;
        l.line = n;
        l.name = QStringLiteral("Изделие %1").arg(n);
        l.maker = QStringLiteral("Сдобница");
        l.price = Money::fromCents(12500 * n);
        l.quantity = QStringLiteral("2");
        l.cost = Money::fromCents(25000 * n);
        d.total += l.cost;
        d.lines.append(l);
    }
    d.received = d.total;
    d.cashier = 1 + i % 3;
    d.cashierName = QStringLiteral("Кассир");
    return d;
}

// Template shared by the file and server runs: %1 takes a schema prefix or nothing, %2 the
// parameter list. The 15 columns must agree with the placeholders(1, 15, ...) calls and with the
// order of the bound values. RETURNING delivers the new key that the receipt lines need.
const char *kHeaderInsert = "INSERT INTO %1Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                            "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш) VALUES (%2) RETURNING Код";
// Seven columns for each line; both users fill %2 with three groups, one for each line of
// sampleDraft, which makes 21 parameters.
const char *kLinesInsert = "INSERT INTO %1Строки_продаж (Продажа, Строка, Наименование, Изготовитель, Цена, "
                           "Количество, Стоимость) VALUES %2";
// %1 is the amount to add and %2 the staff number. COALESCE matters because NULL plus a number is
// NULL, which would lose the credit of an employee with no salary recorded yet.
const char *kCredit = "UPDATE \"Sotr\" SET Зарплата = COALESCE(Зарплата, 0) + %1 WHERE № = %2";

// Makes a comma-separated parameter list. The numbered form is for PostgreSQL: from 8 with count 7
// gives $8 to $14, which lets several groups share one statement. With plain question marks SQLite
// numbers the parameters itself, and from has no effect.
QByteArray placeholders(int from, int count, bool numbered)
{
    QByteArrayList p;
    for (int i = 0; i < count; ++i)
        p << (numbered ? "$" + QByteArray::number(from + i) : QByteArray("?"));
    return p.join(", ");
}

// Prints both times and their quotient. The goal is shown beside the ratio but not enforced, and a
// raw time of zero prints a ratio of 0.00 instead of dividing by it.
void printRatio(const char *what, double ours, double raw, double goal)
{
    std::printf("%-44s %9.3f ms  raw %9.3f ms  ratio %5.2f  (goal <= %.1f)\n", what, ours, raw,
                raw > 0 ? ours / raw : 0.0, goal);
    // Later stages can run for minutes, so a finished figure is pushed out at once even when the
    // output goes to a pipe or a file.
    std::fflush(stdout);
}

// Files: the same statements straight through sqlite3, prepared once.
double rawLocalSales(int sales)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Schema::kStaffFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Waits up to five seconds for a lock held by another connection before a statement gives up.
    sqlite3_busy_timeout(db, 5000);
    // FULL makes each commit wait for the disk, so the raw figure carries the cost of a durable
    // sale. Without it the ratio would compare the journal with writes that may still sit in
    // memory.
    sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ATTACH DATABASE 'prodazhi.mdb' AS jr; PRAGMA jr.synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *header = nullptr, *lines = nullptr, *credit = nullptr;
    const QByteArray h = QByteArray(kHeaderInsert).replace("%1", "jr.").replace("%2", placeholders(1, 15, false));
    QByteArray l = QByteArray(kLinesInsert).replace("%1", "jr.");
    l.replace("%2", "(?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?, ?)");
    const QByteArray c = QByteArray(kCredit).replace("%1", "?").replace("%2", "?");
    sqlite3_prepare_v2(db, h.constData(), -1, &header, nullptr);
    sqlite3_prepare_v2(db, l.constData(), -1, &lines, nullptr);
    sqlite3_prepare_v2(db, c.constData(), -1, &credit, nullptr);
    // Both hash columns get this same 64-character text, so the raw time contains no hashing.
    const QByteArray hash(64, 'a');
    QElapsedTimer t;
    t.start();
    // Each pass is a transaction of its own, as a sale at a counter would be; grouping several
    // would spread one disk sync over many sales and spoil the comparison.
    for (int i = 0; i < sales; ++i) {
        const SaleDraft d = sampleDraft(i);
        // IMMEDIATE takes the write lock here, so waiting for it happens at the start and not in
        // the middle of the sale.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        sqlite3_bind_text(header, 1, id.constData(), -1, SQLITE_TRANSIENT);
        // A counter name of its own keeps these numbers, 1 to sales, apart from those that the
        // journal records for К1 in the same tables afterwards.
        sqlite3_bind_text(header, 2, "RAW", -1, SQLITE_STATIC);
        sqlite3_bind_int64(header, 3, i + 1);
        sqlite3_bind_text(header, 4, "продажа", -1, SQLITE_STATIC);
        sqlite3_bind_text(header, 5, "2026-12-21T19:40:05+05:00", -1, SQLITE_STATIC);
        sqlite3_bind_int64(header, 6, d.cashier);
        sqlite3_bind_text(header, 7, "Кассир", -1, SQLITE_STATIC);
        // Money goes into the files as whole cents, here 150000, while the server run sends the
        // same sum as the decimal text 1500.00.
        sqlite3_bind_int64(header, 8, d.total.cents());
        sqlite3_bind_text(header, 9, "наличные", -1, SQLITE_STATIC);
        sqlite3_bind_int64(header, 10, d.total.cents());
        sqlite3_bind_int64(header, 11, 0);
        // The commission is a tenth of the total, kept in thousandths. A tenth of 1500.00 is
        // 150.000, or 150000 thousandths, the same integer as the total in cents, so no conversion
        // is needed.
        sqlite3_bind_int64(header, 12, d.total.cents());
        sqlite3_bind_null(header, 13);
        sqlite3_bind_text(header, 14, hash.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(header, 15, hash.constData(), -1, SQLITE_STATIC);
        // The first step performs the insert and yields the row with the new key. The key must be
        // read before the second step, which runs the statement to its end.
        sqlite3_step(header);
        const qint64 code = sqlite3_column_int64(header, 0);
        sqlite3_step(header);
        sqlite3_reset(header);
        // Runs on across the three lines, from 1 to 21, because they all go into a single INSERT.
        int p = 1;
        for (const ReceiptLine &line : d.lines) {
            // These arrays are gone after each pass, but the statement is stepped after the loop,
            // so their texts are bound as copies.
            const QByteArray name = line.name.toUtf8(), maker = line.maker.toUtf8(), q = line.quantity.toLatin1();
            sqlite3_bind_int64(lines, p++, code);
            sqlite3_bind_int64(lines, p++, line.line);
            sqlite3_bind_text(lines, p++, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(lines, p++, maker.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(lines, p++, line.price.cents());
            sqlite3_bind_text(lines, p++, q.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(lines, p++, line.cost.cents());
        }
        sqlite3_step(lines);
        sqlite3_reset(lines);
        // The salary receives the commission, a tenth of the total, as a floating-point number of
        // whole units and not as cents.
        sqlite3_bind_double(credit, 1, d.total.tenthValue());
        sqlite3_bind_int64(credit, 2, d.cashier);
        sqlite3_step(credit);
        sqlite3_reset(credit);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Taken before the statements and the connection are closed; opening, preparing and closing
    // all stay outside the measured time.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_finalize(header);
    sqlite3_finalize(lines);
    sqlite3_finalize(credit);
    sqlite3_close(db);
    return ms;
}

// Reports a failed statement and lets the run go on; the caller still owns the result and clears
// it. After an error PostgreSQL refuses the remaining statements of that transaction, so one cause
// may print several messages, and the COMMIT then ends it as a rollback.
void check(PGresult *r, PGconn *c)
{
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        std::printf("raw statement failed: %s\n", PQerrorMessage(c));
}

// Server: the same statements through libpq, one round trip each.
double rawServerSales(const QString &cs, int sales)
{
    PGconn *c = PQconnectdb(cs.toUtf8().constData());
    const QByteArray h = QByteArray(kHeaderInsert).replace("%1", "").replace("%2", placeholders(1, 15, true));
    // The three groups take $1 to $7, $8 to $14 and $15 to $21, in the order in which values is
    // filled below.
    const QByteArray l = QByteArray(kLinesInsert)
                             .replace("%1", "")
                             .replace("%2", "(" + placeholders(1, 7, true) + "), (" + placeholders(8, 7, true) +
                                                "), (" + placeholders(15, 7, true) + ")");
    const QByteArray cr = QByteArray(kCredit).replace("%1", "$1").replace("%2", "$2");
    const QByteArray hash(64, 'a');
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sales; ++i) {
        const SaleDraft d = sampleDraft(i);
        // With BEGIN, three parameterised statements and COMMIT, a sale waits for the server five
        // times.
        PQclear(PQexec(c, "BEGIN"));
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        const QByteArray number = QByteArray::number(i + 1), cashier = QByteArray::number(d.cashier);
        // The same integer gives both texts: 150000 with two decimals is the total 1500.00, with
        // three decimals it is the commission 150.000, a tenth of it.
        const QByteArray total = JournalCheck::decimalText(d.total.cents(), 2);
        const QByteArray mills = JournalCheck::decimalText(d.total.cents(), 3);
        // libpq takes bare pointers to text, so each array behind them is a named local that lives
        // until the call returns. The null pointer sends SQL NULL for the column Основание.
        const char *hv[15] = {id.constData(),
                              "RAW",
                              number.constData(),
                              "продажа",
                              "2026-12-21T19:40:05+05:00",
                              cashier.constData(),
                              "Кассир",
                              total.constData(),
                              "наличные",
                              total.constData(),
                              "0.00",
                              mills.constData(),
                              nullptr,
                              hash.constData(),
                              hash.constData()};
        PGresult *r = PQexecParams(c, h.constData(), 15, nullptr, hv, nullptr, nullptr, 0);
        check(r, c);
        // A failed insert returns no rows. The key then falls back to 0, so that the loop does not
        // read a value that is not there.
        const QByteArray code = PQntuples(r) ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray("0");
        PQclear(r);
        // Owns the 21 texts, seven for each line, that lv points into. The pointers are collected
        // once the list is complete and it is not touched again before the call. Index 7, for
        // example, is the key repeated for the second line. A different number of lines in
        // sampleDraft would need new sizes here and new groups in the INSERT.
        QList<QByteArray> values;
        for (const ReceiptLine &line : d.lines)
            values << code << QByteArray::number(line.line) << line.name.toUtf8() << line.maker.toUtf8()
                   << JournalCheck::decimalText(line.price.cents(), 2) << line.quantity.toLatin1()
                   << JournalCheck::decimalText(line.cost.cents(), 2);
        const char *lv[21];
        for (int k = 0; k < 21; ++k)
            lv[k] = values[k].constData();
        r = PQexecParams(c, l.constData(), 21, nullptr, lv, nullptr, nullptr, 0);
        check(r, c);
        PQclear(r);
        const char *cv[2] = {mills.constData(), cashier.constData()};
        r = PQexecParams(c, cr.constData(), 2, nullptr, cv, nullptr, nullptr, 0);
        check(r, c);
        PQclear(r);
        PQclear(PQexec(c, "COMMIT"));
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    PQfinish(c);
    return ms;
}

// Returns the time of all sales together, and the caller divides by their number. Drafts are built
// inside the timed loop, as in the raw runs, so that cost falls on both sides.
double journalSales(SalesJournal &journal, int sales)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sales; ++i)
        journal.recordSale(sampleDraft(i));
    return double(t.nsecsElapsed()) / 1e6;
}

// n receipts of four counters, a thousand a day, the last day today.
void fillReceipts(Connection &db, bool server, qint64 n)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    db.begin();
    if (server) {
        // Row x, from 0 to n - 1, belongs to counter x % 4 + 1 and lies (n - 1 - x) / 1000 days
        // back: with n = 1,000,000 the last row is today's and row 0 is 999 days old. Times start
        // at 08:00 in steps of 40 seconds, so x % 1000 = 999 gives 19:06. When n is a multiple of
        // 1000, each counter has 250 receipts a day, in order of time.
        Statement st(
            db, QStringLiteral("INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                               "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш) "
                               "SELECT gen_random_uuid(), 'К' || (x % 4 + 1), x / 4 + 1, 'продажа', "
                               "to_char(?::date - ((?::bigint - 1 - x) / 1000)::int, 'YYYY-MM-DD') || 'T' || "
                               "to_char(time '08:00' + (x % 1000) * interval '40 seconds', 'HH24:MI:SS') || '+05:00', "
                               "x % 10 + 1, 'Кассир', 750.00, 'наличные', 750.00, 0, 75.000, NULL, repeat('0', 64), "
                               "repeat('a', 64) FROM generate_series(0, ?::bigint - 1) AS x"));
        st.bind(1, today);
        st.bind(2, n);
        st.bind(3, n);
        while (st.step()) {
        }
    } else {
        // The same rows as on the server, with a recursive query counting x. Amounts are integers
        // here: 75000 cents is 750.00, and 75000 thousandths of commission is 75.000. The
        // identifier stays unique because it starts with x in hexadecimal. The hashes are
        // constants that form no chain, so these rows serve the listing test and not verify.
        Statement st(
            db, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < ? - 1) "
                               "INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                               "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш) "
                               "SELECT printf('%08x-0000-4000-8000-000000000000', x), 'К' || (x % 4 + 1), x / 4 + 1, "
                               "'продажа', date(?, printf('-%d days', (? - 1 - x) / 1000)) || 'T' || "
                               "time('08:00:00', printf('+%d seconds', (x % 1000) * 40)) || '+05:00', x % 10 + 1, "
                               "'Кассир', 75000, 'наличные', 75000, 0, 75000, NULL, printf('%064d', 0), "
                               "printf('%064d', 1) FROM c"));
        // The three parameters are, in order, the row limit, today's date and the row count again
        // for the distance in days.
        st.bind(1, n);
        st.bind(2, today);
        st.bind(3, n);
        while (st.step()) {
        }
    }
    db.commit();
    // Refreshes the planner's statistics after the bulk insert, so that both the raw query and the
    // journal's are planned for the table's real size.
    if (server)
        db.exec(QStringLiteral("ANALYZE \"Продажи\""));
    else
        db.exec(QStringLiteral("ANALYZE"));
}

// The times are ISO texts, so a day is a half-open range of texts: 2026-12-21T08:00:00+05:00 sorts
// after 2026-12-21 and before 2026-12-22. Comparing the column itself, without a function around
// it, lets an index on it be used. The key breaks ties between equal times.
const QString kRawToday = QStringLiteral(
    "SELECT Код, Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, Получено, Сдача, Комиссия, "
    "Основание, Хеш_пред, Хеш FROM Продажи WHERE Касса = ? AND Время >= ? AND Время < ? ORDER BY Время DESC, Код DESC");

// Gives the average time of one listing over the repeats, with the statement prepared once
// beforehand. rows receives the count of the last repeat.
double rawTodayLocal(const QString &file, int repeats, qint64 *rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kRawToday.toUtf8().constData(), -1, &st, nullptr);
    const QByteArray from = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    const QByteArray to = QDate::currentDate().addDays(1).toString(Qt::ISODate).toLatin1();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i) {
        sqlite3_bind_text(st, 1, "К1", -1, SQLITE_STATIC);
        // Bound without copying: from and to live until the function ends, longer than the
        // statement uses them.
        sqlite3_bind_text(st, 2, from.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, to.constData(), -1, SQLITE_STATIC);
        *rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Fetches all 16 columns of the query as text, so that reading the values is part of
            // the raw time and not just walking over the rows.
            for (int c = 0; c < 16; ++c)
                sqlite3_column_text(st, c);
            ++*rows;
        }
        // The statement must be reset before the next repeat can bind its parameters again.
        sqlite3_reset(st);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6 / repeats;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ms;
}

// The server's counterpart of rawTodayLocal. The statement text is sent with each repeat, so
// parsing and planning are part of the measured time.
double rawTodayServer(const QString &cs, int repeats, qint64 *rows)
{
    PGconn *c = PQconnectdb(cs.toUtf8().constData());
    QString sql = kRawToday;
    // Each pass replaces the first question mark still left, so they become $1, $2 and $3 from
    // left to right, matching the order of v.
    for (int i = 1; i <= 3; ++i)
        sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("$%1").arg(i));
    const QByteArray text = sql.toUtf8();
    const QByteArray from = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    const QByteArray to = QDate::currentDate().addDays(1).toString(Qt::ISODate).toLatin1();
    const char *v[3] = {"К1", from.constData(), to.constData()};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i) {
        // PQexecParams returns after the whole result has arrived, so the time covers the transfer
        // of the rows as well.
        PGresult *r = PQexecParams(c, text.constData(), 3, nullptr, v, nullptr, nullptr, 0);
        *rows = PQntuples(r);
        PQclear(r);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6 / repeats;
    PQfinish(c);
    return ms;
}

// Averages the journal's own listing for the counter and day that the raw queries use. The row
// count lets main print both counts side by side, which shows whether the two sides found the same
// receipts.
double journalToday(SalesJournal &journal, int repeats, qint64 *rows)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i)
        *rows = journal.receipts(QStringLiteral("К1"), QDate::currentDate()).size();
    return double(t.nsecsElapsed()) / 1e6 / repeats;
}

// The i-th document of a chain of two-line sales at one counter.
JournalCheck::StoredDocument chainDocument(qint64 i, const QByteArray &previous)
{
    // Depends on nothing but i and the previous hash, so the file and the server receive the same
    // chain, provided that documents are made in order from 0 with the zero hash first.
    JournalCheck::StoredDocument d;
    // The number in hexadecimal, padded to eight digits, begins the identifier: i = 255 gives
    // 000000ff.
    d.id = QByteArray::number(i, 16).rightJustified(8, '0') + "-0000-4000-8000-000000000000";
    d.counter = "К1";
    d.number = i + 1;
    d.kind = "продажа";
    d.time = "2026-12-21T10:00:00+05:00";
    d.cashier = 1 + i % 10;
    d.cashierName = "Иванов Сергей";
    d.payment = "наличные";
    d.previousHash = previous;
    for (int k = 1; k <= 2; ++k) {
        // Line k is two pieces at 350.00 * k, costing 700.00 * k, so the document's total is 70000
        // + 140000 = 210000 cents.
        d.lines.append({k, "Эклер шоколадный", "Сдобница", 35000 * k, "2", 70000 * k});
        d.totalCents += 70000 * k;
    }
    d.receivedCents = d.totalCents;
    // The commission is a tenth of the total in thousandths: a tenth of 2100.00 is 210.000, again
    // the integer 210000.
    d.commissionMills = d.totalCents;
    return d;
}

// The same chain on the server, through COPY: keys 1, 2, 3 ... in order.
bool fillChainServer(const QString &cs, qint64 n)
{
    PGconn *c = PQconnectdb(cs.toUtf8().constData());
    // Restarting the identity makes the first header's key 1. The line rows below are written with
    // the key i + 1 without asking the server, so they would belong to the wrong documents if
    // numbering went on from earlier sales.
    PQclear(PQexec(c, "TRUNCATE \"Строки_продаж\", \"Продажи\" RESTART IDENTITY"));
    // Streams one table: it walks the whole chain from the start and lets row append the text for
    // each document. It runs once for the headers and once for the lines, making the same
    // documents both times, since COPY fills a single table at a time.
    auto copy = [&](const char *sql,
                    const std::function<void(QByteArray &, qint64, const JournalCheck::StoredDocument &)> &row) {
        PGresult *r = PQexec(c, sql);
        // Unless the server has entered copy mode, no data may be sent.
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            return false;
        QByteArray previous = JournalCheck::zeroHash(), buffer;
        for (qint64 i = 0; i < n; ++i) {
            const JournalCheck::StoredDocument d = chainDocument(i, previous);
            row(buffer, i, d);
            previous = JournalCheck::documentHash(d);
            // Sends the text in pieces of about a megabyte, which bounds the memory used and keeps
            // the size well within the int that libpq expects.
            if (buffer.size() > (1 << 20)) {
                PQputCopyData(c, buffer.constData(), int(buffer.size()));
                buffer.clear();
            }
        }
        // Sends what is left below the threshold; a short chain goes out entirely here.
        PQputCopyData(c, buffer.constData(), int(buffer.size()));
        // A null message ends the copy normally; a text here would make the server abandon it.
        // Whether the rows were accepted is known from the result fetched next.
        PQputCopyEnd(c, nullptr);
        r = PQgetResult(c);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!done)
            std::printf("COPY failed: %s\n", PQerrorMessage(c));
        PQclear(r);
        return done;
    };
    // Headers go first, and the lines are not attempted if that copy fails. The column list leaves
    // out the key, which the server assigns, and Основание.
    const bool ok =
        copy("COPY \"Продажи\" (\"Ид\", \"Касса\", \"Номер\", \"Вид\", \"Время\", \"Кассир\", \"Кассир_имя\", "
             "\"Сумма\", "
             "\"Оплата\", \"Получено\", \"Сдача\", \"Комиссия\", \"Хеш_пред\", \"Хеш\") FROM STDIN",
             [](QByteArray &b, qint64, const JournalCheck::StoredDocument &d) {
                 // COPY's text format separates fields by tabs and rows by newlines. The values of
                 // chainDocument contain no tab, newline or backslash, so they are written without
                 // escaping; other texts would need it.
                 b += d.id + '\t' + d.counter + '\t' + QByteArray::number(d.number) + '\t' + d.kind + '\t' + d.time +
                      '\t' + QByteArray::number(d.cashier) + '\t' + d.cashierName + '\t' +
                      JournalCheck::decimalText(d.totalCents, 2) + '\t' + d.payment + '\t' +
                      JournalCheck::decimalText(d.receivedCents, 2) + "\t0.00\t" +
                      JournalCheck::decimalText(d.commissionMills, 3) + '\t' + d.previousHash + '\t' +
                      JournalCheck::documentHash(d) + '\n';
             }) &&
        copy("COPY \"Строки_продаж\" FROM STDIN", [](QByteArray &b, qint64 i, const JournalCheck::StoredDocument &d) {
            // With no column list in this COPY, the seven fields must follow the table's own
            // column order.
            for (const JournalCheck::StoredLine &l : d.lines)
                b += QByteArray::number(i + 1) + '\t' + QByteArray::number(l.line) + '\t' + l.name + '\t' + l.maker +
                     '\t' + JournalCheck::decimalText(l.priceCents, 2) + '\t' + l.quantity + '\t' +
                     JournalCheck::decimalText(l.costCents, 2) + '\n';
        });
    PQclear(PQexec(c, "ANALYZE"));
    PQfinish(c);
    return ok;
}

// Documents written straight into the tables bypass the journal: they are
// put in each counter's shift 1, still open, and the totals are made from
// them, as the journal keeps both, so that verify checks all of it.
void completeJournal(Connection &db)
{
    // One transaction covers the shifts and the totals, so both describe the same set of receipts.
    // It has to run after the documents are in and before verify.
    db.begin();
    db.exec(QStringLiteral("UPDATE Продажи SET Смена = 1"));
    db.exec(QStringLiteral("DELETE FROM Смены"));
    // Makes one shift for each counter present, opened at its earliest receipt and starting from
    // its lowest number. The chain uses a single counter, so one row results.
    db.exec(QStringLiteral("INSERT INTO Смены (Касса, Номер, Открыта, Остаток_начало, Первый_номер) SELECT Касса, 1, "
                           "MIN(Время), 0, MIN(Номер) FROM Продажи GROUP BY Касса"));
    // Both totals tables are dropped first, so that addTables builds them anew from the documents
    // now stored.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS Итоги_часы"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS Итоги_товары"));
    JournalTotals::addTables(db, QString());
    db.commit();
}

// n chained documents of two lines each written straight into the file,
// and the bytes each hash is taken over into textFile.
void fillChain(const QString &journalFile, const QString &textFile, qint64 n)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(journalFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Syncing is switched off before BEGIN, since SQLite does not change this setting inside a
    // transaction. The file is made for this run alone, so speed matters more here than surviving
    // a power cut.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *h = nullptr, *l = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Продажи (Код, Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                       "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)",
                       -1, &h, nullptr);
    // No columns are named, so the values follow the table's order: document key, line number,
    // name, maker, price, quantity, cost.
    sqlite3_prepare_v2(db, "INSERT INTO Строки_продаж VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &l, nullptr);
    QFile out(textFile);
    out.open(QIODevice::WriteOnly);
    QByteArray buffer;
    QByteArray previous = JournalCheck::zeroHash();
    // Passes the byte length and has SQLite copy the text, so the caller's array may change or
    // vanish right after the call.
    auto text = [](sqlite3_stmt *st, int i, const QByteArray &v) {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    for (qint64 i = 0; i < n; ++i) {
        const JournalCheck::StoredDocument d = chainDocument(i, previous);
        const QByteArray hash = JournalCheck::documentHash(d);
        // Adds the bytes of this document to the text that sha256sum will read, giving that
        // program the same amount of data to hash as verify has.
        JournalCheck::appendHashInput(buffer, d);
        // Writes to disk in pieces of about four megabytes rather than holding the texts of a
        // million documents in memory.
        if (buffer.size() > (1 << 22)) {
            out.write(buffer);
            buffer.clear();
        }
        // The key is set explicitly to i + 1 and used again for the lines below. It also equals
        // the key that the server assigns to the same document.
        sqlite3_bind_int64(h, 1, i + 1);
        text(h, 2, d.id);
        text(h, 3, d.counter);
        sqlite3_bind_int64(h, 4, d.number);
        text(h, 5, d.kind);
        text(h, 6, d.time);
        sqlite3_bind_int64(h, 7, d.cashier);
        text(h, 8, d.cashierName);
        sqlite3_bind_int64(h, 9, d.totalCents);
        text(h, 10, d.payment);
        sqlite3_bind_int64(h, 11, d.receivedCents);
        sqlite3_bind_int64(h, 12, 0);
        sqlite3_bind_int64(h, 13, d.commissionMills);
        // The document stores its predecessor's hash and then its own; moving hash into previous
        // at the end of the pass is what links the next one to it.
        text(h, 14, previous);
        text(h, 15, hash);
        sqlite3_step(h);
        sqlite3_reset(h);
        for (const JournalCheck::StoredLine &line : d.lines) {
            sqlite3_bind_int64(l, 1, i + 1);
            sqlite3_bind_int64(l, 2, line.line);
            text(l, 3, line.name);
            text(l, 4, line.maker);
            sqlite3_bind_int64(l, 5, line.priceCents);
            text(l, 6, line.quantity);
            sqlite3_bind_int64(l, 7, line.costCents);
            sqlite3_step(l);
            sqlite3_reset(l);
        }
        previous = hash;
    }
    // The remainder has to be written and the file closed before sha256sum is started on it.
    out.write(buffer);
    out.close();
    sqlite3_finalize(h);
    sqlite3_finalize(l);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::isolateHome();
    QCoreApplication app(argc, argv);
    // Both arguments are positional, so SALES can be given only after N. A text that is not a
    // number becomes 0.
    const qint64 n = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int sales = argc > 2 ? QByteArray(argv[2]).toInt() : 500;
    const int repeats = 20;
    // Making a million rows in one statement is no counter's statement.
    PgEngine::setStatementTimeoutMs(30 * 60 * 1000);
    std::printf("bench_journal: %lld receipts, %d sales recorded\n", n, sales);
    try {
        // Recording, files.
        {
            // Declared before the journal, so the journal and its connection are destroyed first
            // and the directory goes last.
            TestSupport::WorkDir dir;
            dir.createDatabases(true);
            const double raw = rawLocalSales(sales);
            SalesJournal journal(std::make_unique<Connection>(std::make_unique<SqliteEngine>(Schema::kStaffFile)),
                                 QStringLiteral("К1"));
            const double ours = journalSales(journal, sales);
            printRatio("recordSale, files (per sale)", ours / sales, raw / sales, 1.5);
        }
        // One server is shared by the three server measurements, so each must deal with rows left
        // by the one before. When no server programs are found the pointer stays null and those
        // sections are skipped.
        std::unique_ptr<PgTestServer> pg;
        if (PgTestServer::available())
            pg = std::make_unique<PgTestServer>();
        else
            std::printf("no PostgreSQL server programs: the server's figures are left out\n");
        if (pg) {
            TestSupport::WorkDir dir;
            const QString cs = pg->connectionString();
            // Prepares the server's database; the raw statements and all later server sections use
            // the tables it sets up.
            DbTool::serverInit(cs, true);
            const double raw = rawServerSales(cs, sales);
            SalesJournal journal(std::make_unique<Connection>(std::make_unique<PgEngine>(cs)), QStringLiteral("К1"));
            const double ours = journalSales(journal, sales);
            printRatio("recordSale, server (per sale)", ours / sales, raw / sales, 1.5);
        }
        // Today's receipts among n.
        {
            TestSupport::WorkDir dir;
            dir.createDatabases(true);
            {
                // The inner block closes this connection before the timed readers open the same
                // file.
                Connection file(std::make_unique<SqliteEngine>(JournalNames::kFile));
                fillReceipts(file, false, n);
            }
            qint64 rawRows = 0, rows = 0;
            const double raw = rawTodayLocal(JournalNames::kFile, repeats, &rawRows);
            SalesJournal journal(std::make_unique<Connection>(std::make_unique<SqliteEngine>(Schema::kStaffFile)),
                                 QStringLiteral("К1"));
            const double ours = journalToday(journal, repeats, &rows);
            std::printf("  today's receipts of К1: %lld (raw %lld)\n", rows, rawRows);
            printRatio("receipts(counter, today), files", ours, raw, 2.0);
        }
        if (pg) {
            const QString cs = pg->connectionString();
            // Removes the sales recorded above. They were made today at К1 and would otherwise be
            // counted among its receipts of the day.
            pg->exec(QStringLiteral("TRUNCATE \"Строки_продаж\", \"Продажи\""));
            {
                Connection server(std::make_unique<PgEngine>(cs));
                fillReceipts(server, true, n);
            }
            qint64 rawRows = 0, rows = 0;
            const double raw = rawTodayServer(cs, repeats, &rawRows);
            SalesJournal journal(std::make_unique<Connection>(std::make_unique<PgEngine>(cs)), QStringLiteral("К1"));
            const double ours = journalToday(journal, repeats, &rows);
            std::printf("  today's receipts of К1: %lld (raw %lld)\n", rows, rawRows);
            printRatio("receipts(counter, today), server", ours, raw, 2.0);
        }
        // verify against sha256sum.
        {
            // This directory outlives the inner WorkDir, from which the empty journal file is
            // copied, and it holds both the chain and the hashed texts until the end of the
            // section.
            QTemporaryDir dir;
            const QString file = dir.filePath(JournalNames::kFile);
            const QString texts = dir.filePath(QStringLiteral("texts.bin"));
            {
                // The journal's own schema, then the chain written straight in.
                TestSupport::WorkDir work;
                work.createDatabases(false);
                QFile::copy(work.file(JournalNames::kFile), file);
            }
            fillChain(file, texts, n);
            QElapsedTimer t;
            t.start();
            QProcess sum;
            sum.start(QStringLiteral("sha256sum"), {texts});
            // Minus one waits without limit; the default of 30 seconds could cut off the hashing
            // of a large file. The raw time includes starting the process and reading the file.
            sum.waitForFinished(-1);
            const double raw = double(t.nsecsElapsed()) / 1e6;
            Connection db(std::make_unique<SqliteEngine>(file));
            // Shifts and totals are completed before the timer restarts, so the figure is that of
            // verify alone.
            completeJournal(db);
            t.restart();
            const JournalCheck::VerifyResult v = JournalCheck::verify(db);
            const double ours = double(t.nsecsElapsed()) / 1e6;
            std::printf("  verify: %s, %lld documents; hashed texts %.1f MB\n", v.ok ? "intact" : "FAILED", v.checked,
                        double(QFileInfo(texts).size()) / 1e6);
            printRatio("verify, files (whole journal)", ours, raw, 2.0);
            // If the copy to the server fails, its figure is left out. The sha256sum time from
            // above serves again as the raw side, because the server holds the same chain.
            if (pg && fillChainServer(pg->connectionString(), n)) {
                Connection server(std::make_unique<PgEngine>(pg->connectionString()));
                completeJournal(server);
                t.restart();
                const JournalCheck::VerifyResult sv = JournalCheck::verify(server);
                const double onServer = double(t.nsecsElapsed()) / 1e6;
                std::printf("  verify: %s, %lld documents\n", sv.ok ? "intact" : "FAILED", sv.checked);
                printRatio("verify, server (whole journal)", onServer, raw, 2.0);
            }
        }
    } catch (const AppError &e) {
        // An error ends all the remaining sections, but the figures printed before it stay valid.
        std::printf("benchmark stopped: %s\n", e.what());
    }
    return 0;
}
