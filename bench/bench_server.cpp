// The shared server: opening 100,000 products from it against a plain libpq
// read of the same rows (PQexec with the same query), time and peak memory;
// then the price list shown again after a sale's UPDATE "Sotr" from another
// counter, against the same on the local files (goal at most 1.5x); then
// 1,000 commission credits from each of two processes at once, the rate.
// Starts a private PostgreSQL server for the run. Prints; never fails.
#include "BenchData.h"
#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/Dataset.h"
#include "data/Money.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "tools/dbtool/ServerTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kProducts = 100000;
constexpr int kCredits = 1000;

const char *kQuery = "SELECT \"Код_записи\", \"Наименование\", \"Изготовитель\", \"В_наличии\", \"Дата_изготовления\", "
                     "\"Цена\" FROM \"Ассортимент\" ORDER BY \"Код_записи\"";

// The same rows the dataset reads, held as libpq delivers them, on a session
// already open as the dataset's is.
PGresult *readRaw(PGconn *c)
{
    PGresult *r = PQexec(c, kQuery);
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != kProducts)
        std::printf("plain read failed: %s\n", PQerrorMessage(c));
    return r;
}

// Child runs: load once and print the peak memory growth in kB, or credit.
int child(const QStringList &args)
{
    const QString mode = args[2];
    const QString server = args[3];
    ServerSettings::setOverride(server);
    if (mode == QLatin1String("credit")) {
        Dataset staff(Schema::kStaffConnection);
        for (int i = 0; i < kCredits; ++i) {
            staff.setSql(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key"));
            staff.setParameter(QStringLiteral("amount"),
                               QVariant::fromValue(Money::parse(QStringLiteral("125")).tenth()));
            staff.setParameter(QStringLiteral("key"), 1);
            staff.execSql();
        }
        return 0;
    }
    // Log in first, so that both measure the rows and not the session.
    PGconn *warm = PQconnectdb(server.toUtf8().constData());
    Dataset login(Schema::kStaffConnection, QStringLiteral("SELECT 1"));
    login.open();
    const long before = BenchData::statusKb("VmRSS");
    if (mode == QLatin1String("dataset")) {
        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        ds.open();
        std::printf("%ld %d\n", BenchData::statusKb("VmHWM") - before, ds.recordCount());
    } else {
        PGresult *r = PQexec(warm, kQuery);
        std::printf("%ld %d\n", BenchData::statusKb("VmHWM") - before, PQntuples(r));
        PQclear(r);
    }
    PQfinish(warm);
    return 0;
}

// The price list's reload after another counter credited a commission: the
// median of 9, in ms. The write is made first and not timed.
double reloadAfterStaffWrite()
{
    Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
    prices.open();
    Dataset other(Schema::kStaffConnection);
    other.setSql(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + 1 WHERE № = 1"));
    QList<double> times;
    for (int i = 0; i < 9; ++i) {
        other.execSql();
        QElapsedTimer t;
        t.start();
        prices.reload();
        times << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long childPeak(const QString &mode, const QString &server)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, server});
    if (!p.waitForFinished(120000))
        return -1;
    return p.readAllStandardOutput().trimmed().split(' ').first().toLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return child(args);
    TestSupport::initCore();
    if (!PgTestServer::available()) {
        std::printf("PostgreSQL server programs not installed: nothing measured\n");
        return 0;
    }
    PgTestServer pg;
    const QString server = pg.connectionString();
    DbTool::serverInit(server, true);
    pg.exec(QStringLiteral("DELETE FROM \"Ассортимент\""));
    pg.exec(QStringLiteral("INSERT INTO \"Ассортимент\" (\"Наименование\", \"Изготовитель\", \"В_наличии\", "
                           "\"Дата_изготовления\", \"Цена\") SELECT 'Торт «Наполеон» №' || g, 'Цех ' || (g % 40), "
                           "CASE WHEN g % 3 = 0 THEN 'Нету' ELSE 'Есть' END, date '2020-01-01' + g % 2000, "
                           "(g % 5000) + 0.5 FROM generate_series(1, %1) g")
                .arg(kProducts));
    pg.exec(QStringLiteral("VACUUM ANALYZE \"Ассортимент\""), {});
    ServerSettings::setOverride(server);

    // Opening only: the rows read and held; letting go of them is not timed.
    PGconn *session = PQconnectdb(server.toUtf8().constData());
    double raw = 1e300, dataset = 1e300;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        PGresult *r = readRaw(session);
        raw = std::min(raw, double(t.nsecsElapsed()) / 1e6);
        PQclear(r);
        auto ds = std::make_unique<Dataset>(Schema::kAssortmentConnection, Schema::kProductsQuery);
        t.restart();
        ds->open();
        dataset = std::min(dataset, double(t.nsecsElapsed()) / 1e6);
    }
    PQfinish(session);
    const long rawKb = childPeak(QStringLiteral("raw"), server);
    const long dsKb = childPeak(QStringLiteral("dataset"), server);
    std::printf("assortment %7d rows  time: dataset %7.1f ms, PQexec %7.1f ms, ratio %.2f (goal <= 1.5)\n", kProducts,
                dataset, raw, raw > 0 ? dataset / raw : 0.0);
    std::printf("%-10s %7s       peak memory: dataset %6ld kB, PQexec %6ld kB, ratio %.2f (goal <= 2)\n", "", "", dsKb,
                rawKb, rawKb > 0 ? double(dsKb) / double(rawKb) : 0.0);

    // A window shown after a sale, on the server and on the files.
    const double serverReload = reloadAfterStaffWrite();
    double filesReload = 0;
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        BenchData::addProducts(dir.file(Schema::kAssortmentFile), kProducts);
        ServerSettings::setOverride(QString());
        filesReload = reloadAfterStaffWrite();
        ServerSettings::setOverride(server);
    }
    std::printf("price list after a staff write, %d products: server %.2f ms, files %.2f ms, ratio %.2f "
                "(goal <= 1.5)\n",
                kProducts, serverReload, filesReload, filesReload > 0 ? serverReload / filesReload : 0.0);

    // Two counters crediting the same cashier at once.
    pg.exec(QStringLiteral("UPDATE \"Sotr\" SET \"Зарплата\" = 0 WHERE \"№\" = 1"));
    QElapsedTimer t;
    t.start();
    QList<QProcess *> counters;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(&app);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QStringLiteral("credit"), server});
        counters << p;
    }
    for (QProcess *p : counters)
        p->waitForFinished(300000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const QString salary = pg.scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = 1")).toString();
    std::printf("commission %d credits from 2 processes in %.2f s: %.0f credits/s; salary %s (expected %d)\n",
                2 * kCredits, seconds, 2 * kCredits / seconds, qPrintable(salary), 2 * kCredits * 125 / 10);
    return 0;
}
