// Sales kept on the counter while the server is away: a sale recorded in the
// outbox against the same sale recorded on the local files; delivering N
// waiting receipts (10,000 unless given: bench_outbox [N] [SALES]) against a
// raw libpq loop of the same inserts and credit, one transaction each.
// Prints ratios and rates; never fails.
#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/Outbox.h"
#include "tools/dbtool/ServerTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <libpq-fe.h>

#include <cstdio>

namespace {

// Apart from the cashier, which cycles 1, 2, 3 with i (i = 4 gives 2), every draft is the same, so
// the compared runs record equal work.
SaleDraft sampleDraft(int i)
{
    SaleDraft d;
    for (int n = 1; n <= 3; ++n) {
        ReceiptLine l;
        l.line = n;
        l.name = QStringLiteral("Изделие %1").arg(n);
        l.maker = QStringLiteral("Сдобница");
        // For n = 2 the price is 250.00, the quantity 2 and the cost 500.00. The three costs of
        // 250.00, 500.00 and 750.00 make a total of 1500.00.
        l.price = Money::fromCents(12500 * n);
        l.quantity = QStringLiteral("2");
        l.cost = Money::fromCents(25000 * n);
        d.total += l.cost;
        d.lines.append(l);
    }
    // Exact payment, so no change is due. The raw INSERT relies on this: it writes the total as
    // both Сумма and Получено, and 0 as Сдача.
    d.received = d.total;
    d.cashier = 1 + i % 3;
    d.cashierName = QStringLiteral("Кассир");
    return d;
}

// Wall-clock milliseconds for one call of f. A result that f produces has to leave through its
// captures, as the delivery does with its sent count.
template <typename F> double timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes over the result and frees it, so a caller must copy out any value it needs first. A
// failure is only printed and the loop goes on; PostgreSQL then refuses the rest of that
// transaction, and its COMMIT rolls back.
void check(PGresult *r, PGconn *c)
{
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        std::printf("raw statement failed: %s\n", PQerrorMessage(c));
    PQclear(r);
}

// The same rows the delivery writes, through libpq, one transaction each.
double rawDelivery(const QString &cs, const QList<OutboxEntry> &entries)
{
    // Connected before the clock starts, so the raw figure holds statements and text conversion
    // but not the connection set-up.
    PGconn *c = PQconnectdb(cs.toUtf8().constData());
    // The counter 'RAW' and a fresh Ид keep these rows distinct from those the outbox later
    // delivers for the same receipts. RETURNING hands back the key that the lines refer to.
    const char *header = "INSERT INTO \"Продажи\" (\"Ид\", \"Касса\", \"Номер\", \"Вид\", \"Время\", \"Кассир\", "
                         "\"Кассир_имя\", \"Сумма\", \"Оплата\", \"Получено\", \"Сдача\", \"Комиссия\", \"Хеш_пред\", "
                         "\"Хеш\") VALUES ($1, 'RAW', $2, 'продажа', $3, $4, $5, $6, 'наличные', $6, 0, $7, $8, $9) "
                         "RETURNING \"Код\"";
    // One statement writes all three lines: $1 is the receipt's key, shared by the rows, and each
    // row adds five values, 1 + 3 * 5 = 16 parameters.
    const char *lines = "INSERT INTO \"Строки_продаж\" (\"Продажа\", \"Строка\", \"Наименование\", \"Изготовитель\", "
                        "\"Цена\", \"Количество\", \"Стоимость\") VALUES ($1, 1, $2, $3, $4, $5, $6), ($1, 2, $7, $8, "
                        "$9, $10, $11), ($1, 3, $12, $13, $14, $15, $16)";
    // COALESCE is needed because NULL plus a number is NULL in SQL, so an empty Зарплата would
    // otherwise stay empty.
    const char *credit = "UPDATE \"Sotr\" SET \"Зарплата\" = COALESCE(\"Зарплата\", 0) + $1 WHERE \"№\" = $2";
    const double ms = timed([&] {
        for (const OutboxEntry &e : entries) {
            const JournalReceipt &r = e.receipt;
            check(PQexec(c, "BEGIN"), c);
            const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
            const QByteArray number = QByteArray::number(r.number), cashier = QByteArray::number(r.cashier);
            const QByteArray time = JournalCheck::timeText(r.time).toLatin1(), name = r.cashierName.toUtf8();
            const QByteArray total = JournalCheck::decimalText(r.total.cents(), 2);
            const QByteArray mills = JournalCheck::decimalText(r.commissionMills, 3);
            const QByteArray prev = r.previousHash.toLatin1(), hash = r.hash.toLatin1();
            // Only pointers are passed to libpq, so the texts live in named variables that outlast
            // the call.
            const char *hv[9] = {id.constData(),      number.constData(), time.constData(),
                                 cashier.constData(), name.constData(),   total.constData(),
                                 mills.constData(),   prev.constData(),   hash.constData()};
            // With no types given the server infers them from the columns. Lengths are not needed,
            // as text parameters end in a zero byte.
            PGresult *h = PQexecParams(c, header, 9, nullptr, hv, nullptr, nullptr, 0);
            // Copied before check() frees the result that owns the text. If no row came back, "0"
            // stands in for the key.
            const QByteArray code = PQntuples(h) ? QByteArray(PQgetvalue(h, 0, 0)) : QByteArray("0");
            check(h, c);
            QList<QByteArray> values{code};
            for (const ReceiptLine &l : r.lines)
                values << l.name.toUtf8() << l.maker.toUtf8() << JournalCheck::decimalText(l.price.cents(), 2)
                       << l.quantity.toLatin1() << JournalCheck::decimalText(l.cost.cents(), 2);
            const char *lv[16];
            for (int k = 0; k < 16; ++k)
                lv[k] = values[k].constData();
            check(PQexecParams(c, lines, 16, nullptr, lv, nullptr, nullptr, 0), c);
            const char *cv[2] = {mills.constData(), cashier.constData()};
            check(PQexecParams(c, credit, 2, nullptr, cv, nullptr, nullptr, 0), c);
            check(PQexec(c, "COMMIT"), c);
        }
    });
    PQfinish(c);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::isolateHome();
    QCoreApplication app(argc, argv);
    // Both counts later divide the timings, so they must be above zero; toInt() gives 0 for text
    // that is not a number.
    const int waiting = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int sales = argc > 2 ? QByteArray(argv[2]).toInt() : 500;
    std::printf("bench_outbox: %d sales recorded, %d receipts delivered\n", sales, waiting);
    try {
        {
            // Declared before the journal and the outbox, so it is destroyed after them, at the
            // end of this block and before the server part starts.
            TestSupport::WorkDir dir;
            dir.createDatabases(true);
            SalesJournal journal(std::make_unique<Connection>(std::make_unique<SqliteEngine>(Schema::kStaffFile)),
                                 QStringLiteral("К1"));
            const double files = timed([&] {
                for (int i = 0; i < sales; ++i)
                    journal.recordSale(sampleDraft(i));
            });
            Outbox outbox(Outbox::pathIn(), QStringLiteral("К1"));
            // The chain's starting point, number 0 with the zero hash, is set before the first
            // sale and outside the timing.
            outbox.remember(0, QString::fromLatin1(JournalCheck::zeroHash()));
            const double offline = timed([&] {
                for (int i = 0; i < sales; ++i)
                    outbox.recordSale(sampleDraft(i));
            });
            std::printf("%-44s %9.3f ms  files %9.3f ms  ratio %5.2f  (goal <= 1.5)\n", "sale kept offline (per sale)",
                        offline / sales, files / sales, offline / files);
        }
        if (!PgTestServer::available()) {
            std::printf("no PostgreSQL server programs: the delivery's figures are left out\n");
            return 0;
        }
        // Declared before everything that connects to it, so the server object is destroyed last,
        // also when an AppError leaves the block.
        PgTestServer pg;
        TestSupport::WorkDir dir;
        const QString cs = pg.connectionString();
        DbTool::serverInit(cs, true);
        {
            // What keeping the chain's end on the counter adds to a sale on the server.
            SalesJournal plain(std::make_unique<Connection>(std::make_unique<PgEngine>(cs)), QStringLiteral("К2"));
            const double without = timed([&] {
                for (int i = 0; i < sales; ++i)
                    plain.recordSale(sampleDraft(i));
            });
            // A counter name of its own keeps these receipts apart from the К2 ones in the same
            // database.
            SalesJournal kept(std::make_unique<Connection>(std::make_unique<PgEngine>(cs)), QStringLiteral("К3"));
            kept.setOutbox(std::make_unique<Outbox>(QStringLiteral("k3-outbox.db"), QStringLiteral("К3")));
            const double with = timed([&] {
                for (int i = 0; i < sales; ++i)
                    kept.recordSale(sampleDraft(i));
            });
            std::printf("%-44s %9.3f ms  without %9.3f ms  ratio %5.2f\n", "server sale with the outbox (per sale)",
                        with / sales, without / sales, with / without);
        }
        Outbox outbox(Outbox::pathIn(), QStringLiteral("К1"));
        outbox.remember(0, QString::fromLatin1(JournalCheck::zeroHash()));
        for (int i = 0; i < waiting; ++i)
            outbox.recordSale(sampleDraft(i));
        // Read before the delivery, while the receipts still wait, so that both loops handle the
        // same ones. The raw loop runs first, and its rows are already in the tables when the
        // outbox delivers.
        const QList<OutboxEntry> entries = outbox.pending();
        const double raw = rawDelivery(cs, entries);
        Connection server(std::make_unique<PgEngine>(cs));
        qint64 sent = 0;
        const double ours = timed([&] { sent = outbox.deliver(server).sent; });
        std::printf("%-44s %9.3f ms  raw %9.3f ms  ratio %5.2f\n", "delivery (per receipt)", ours / waiting,
                    raw / waiting, ours / raw);
        // Rates divide by the receipts waiting, not by those sent, so they hold when the printed
        // count equals N. For example, 10,000 receipts in 20,000 ms give 500 receipts/s.
        std::printf("delivered %lld: %.0f receipts/s, raw loop %.0f receipts/s\n", sent, waiting / (ours / 1000.0),
                    waiting / (raw / 1000.0));
    } catch (const AppError &e) {
        // The exit code stays 0 after an error, and figures printed before it still stand.
        std::printf("failed: %s\n", e.what());
    }
    return 0;
}
