// Records sales (and now and then a return) in a loop until it is killed,
// printing each document's number once its transaction has committed.
// journal_loop DIR COUNTER [CONNSTRING]
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <cstdio>

namespace {

std::unique_ptr<SalesJournal> open(const QString &counter, const QString &server)
{
    // A killed predecessor's session may hold the counter's name a moment
    // longer, until the server sees it gone.
    QDeadlineTimer deadline(20000);
    for (;;) {
        try {
            auto connection = server.isEmpty()
                                  ? std::make_unique<Connection>(std::make_unique<SqliteEngine>(Schema::kStaffFile))
                                  : std::make_unique<Connection>(std::make_unique<PgEngine>(server));
            return std::make_unique<SalesJournal>(std::move(connection), counter);
        } catch (const AppError &e) {
            if (deadline.hasExpired())
                throw;
            QThread::msleep(50);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QDir::setCurrent(args[1]);
    try {
        auto journal = open(args[2], args.value(3));
        for (qint64 i = 0;; ++i) {
            // Whole tens of tenge: every commission is whole tenge, exact in
            // the file's REAL salaries too.
            SaleDraft d;
            for (int n = 1; n <= 3; ++n) {
                ReceiptLine l;
                l.line = n;
                l.name = QStringLiteral("Изделие %1").arg(n);
                l.maker = QStringLiteral("Сдобница");
                l.price = Money::fromCents(1000 * n);
                l.quantity = QString::number(1 + i % 3);
                l.cost = Money::fromCents(1000 * n * (1 + i % 3));
                d.total += l.cost;
                d.lines.append(l);
            }
            d.received = d.total;
            d.cashier = 1 + i % 3;
            d.cashierName = QStringLiteral("Кассир");
            const JournalReceipt sale = journal->recordSale(d);
            std::printf("%lld\n", sale.number);
            std::fflush(stdout);
            if (i % 4 == 3) {
                const JournalReceipt back =
                    journal->recordReturn(sale.code, {{2, QStringLiteral("1")}}, 4, QStringLiteral("Кассир 4"));
                std::printf("%lld\n", back.number);
                std::fflush(stdout);
            }
        }
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
