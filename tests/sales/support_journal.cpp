/*
 * Gives the journal tests one store that works on either of two engines. onServer() reads an
 * environment variable, and the methods that open a connection or run a statement branch on it:
 * the files of a temporary folder on one side, a shared PgTestServer on the other. reset() has to
 * run before anything that touches data, because it makes the folder and puts fresh tables in
 * place. query() is the base of scalar(), exec() and salaryMills(), while draft() stands apart and
 * only builds a sale to record.
 */
#include "support_journal.h"

#include "PgTestServer.h"
#include "RawSql.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "data/SqliteEngine.h"
#include "sales/JournalCheck.h"
#include "tools/dbtool/ServerTool.h"

#include <QTest>
#include <cmath>

namespace JournalTestSupport {

class StoreData
{
public:
    // Null until the first reset(), so whatever needs a path has to come after it.
    std::unique_ptr<TestSupport::WorkDir> dir;
};

namespace {

// Built on the first call and started by reset(), so a run on the files that stays away from
// server() never creates it.
PgTestServer &pg()
{
    static PgTestServer instance; // one per test run, stopped at exit
    return instance;
}

} // namespace

Store::Store() : d(new StoreData)
{
}

Store::~Store()
{
    // The override is static state that outlives the store; clearing it keeps one test's setting
    // from reaching the next.
    ServerSettings::setOverride(std::nullopt);
}

bool Store::onServer()
{
    return qEnvironmentVariable("SDOBNICA_TEST_ENGINE") == QLatin1String("server");
}

PgTestServer &Store::server() const
{
    return pg();
}

QString Store::connectionString() const
{
    return onServer() ? pg().connectionString() : QString();
}

QString Store::workDir() const
{
    return d->dir->path();
}

void Store::reset()
{
    // Freed first, because the assignment alone would build the new folder while the old one still
    // exists and destroy the old one afterwards.
    d->dir.reset();
    d->dir = std::make_unique<TestSupport::WorkDir>();
    if (onServer()) {
        pg().start();
        // The server outlives the single store, so tables of an earlier test are still there; IF
        // EXISTS lets the first run pass.
        pg().exec(QStringLiteral("DROP TABLE IF EXISTS \"Итоги_часы\", \"Итоги_товары\", \"Смены\", \"Строки_продаж\", "
                                 "\"Продажи\", \"Sotr\", "
                                 "\"Ассортимент\""));
        DbTool::serverInit(pg().connectionString(), true);
    } else {
        d->dir->createDatabases(true);
    }
}

std::unique_ptr<Connection> Store::staffConnection() const
{
    if (onServer())
        return std::make_unique<Connection>(std::make_unique<PgEngine>(pg().connectionString()));
    // Opened by its bare name and so found through the current folder, unlike the journal file,
    // whose path comes from the store's folder.
    return std::make_unique<Connection>(std::make_unique<SqliteEngine>(Schema::kStaffFile));
}

std::unique_ptr<Connection> Store::journalConnection() const
{
    if (onServer())
        return std::make_unique<Connection>(std::make_unique<PgEngine>(pg().connectionString()));
    return std::make_unique<Connection>(std::make_unique<SqliteEngine>(d->dir->file(JournalNames::kFile)));
}

std::unique_ptr<SalesJournal> Store::open(const QString &counter) const
{
    return std::make_unique<SalesJournal>(staffConnection(), counter);
}

QVariantList Store::query(const QString &sql, const QVariantList &params) const
{
    if (onServer())
        return pg().query(sql, params);
    // The two files are told apart by the text alone: a statement containing "Sotr" in double
    // quotes goes to the staff file, all others to the journal, so one statement cannot span both.
    const bool staff = sql.contains(QLatin1String("\"Sotr\""));
    return RawSql::query(d->dir->file(staff ? Schema::kStaffFile : JournalNames::kFile), sql, params);
}

QVariant Store::scalar(const QString &sql, const QVariantList &params) const
{
    const QVariantList rows = query(sql, params);
    return rows.isEmpty() ? QVariant() : rows.first();
}

void Store::exec(const QString &sql, const QVariantList &params) const
{
    query(sql, params);
}

qint64 Store::salaryMills(qint64 key) const
{
    const QVariant v = scalar(QStringLiteral("SELECT \"Зарплата\" FROM \"Sotr\" WHERE \"№\" = ?"), {key});
    // The server's decimal is parsed from text and stays exact. The file's REAL may land just
    // beside a whole number once multiplied by 1000, which llround() corrects where a plain cast
    // could lose a thousandth.
    if (onServer()) {
        const auto mills = JournalCheck::parseDecimal(v.toString().toLatin1(), 3);
        if (!mills)
            qFatal("salary %s is no decimal", qPrintable(v.toString()));
        return *mills;
    }
    return std::llround(v.toDouble() * 1000.0);
}

// Counts in cents: quantity 2 at 150 tenge gives a price of 15000 and a cost of 30000. A quantity
// that does not parse costs 0 but keeps its text in the line. Any negative receivedTenge means the
// exact total, so 0 really is nothing received.
SaleDraft draft(const QList<std::pair<QString, qint64>> &lines, qint64 cashier, Payment payment, qint64 receivedTenge)
{
    SaleDraft d;
    qint64 total = 0;
    int n = 0;
    for (const auto &[quantity, price] : lines) {
        ReceiptLine l;
        l.line = ++n;
        l.name = QStringLiteral("Изделие %1").arg(n);
        l.maker = QStringLiteral("Сдобница");
        l.price = Money::fromCents(price * 100);
        l.quantity = quantity;
        const auto q = JournalCheck::parseQuantity(quantity.toLatin1());
        l.cost = Money::fromCents(JournalCheck::lineCost(q.value_or(0), price * 100).value_or(0));
        total += l.cost.cents();
        d.lines.append(l);
    }
    d.total = Money::fromCents(total);
    d.payment = payment;
    d.received = Money::fromCents(receivedTenge < 0 ? total : receivedTenge * 100);
    d.cashier = cashier;
    d.cashierName = QStringLiteral("Кассир %1").arg(cashier);
    return d;
}

} // namespace JournalTestSupport
