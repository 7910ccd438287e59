// Opening a dataset against reading the same rows through the engine's C API
// into plain C++ storage. Prints time and peak-memory ratios; never fails.
#include "BenchData.h"
#include "TestSupport.h"

#include "data/Dataset.h"
#include "data/Schema.h"
#include "tools/dbtool/DbTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace {

using Cell = std::variant<std::monostate, sqlite3_int64, double, std::string, std::vector<unsigned char>>;

// The cells of all rows lie in one flat vector, row after row, without the row id. With five table
// columns, column 3 of row 2, both counted from 0, is cell 2 * 5 + 3 = 13.
struct RawRows
{
    std::vector<sqlite3_int64> rowIds;
    std::vector<Cell> cells;
};

// The yardstick for the dataset: steps through the whole table once and copies each value into
// storage of its own type, since SQLite's pointers hold only until the next step.
RawRows readRaw(const QString &file, const QString &table)
{
    RawRows rows;
    sqlite3 *db = nullptr;
    // The connection stays on one thread, so SQLite's lock on it is left out.
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *st = nullptr;
    // The row id comes first, so the table's own columns start at index 1.
    const QByteArray sql = QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.rowIds.push_back(sqlite3_column_int64(st, 0));
        for (int c = 1; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                rows.cells.emplace_back(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                rows.cells.emplace_back(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                // The length comes from SQLite, so a zero byte inside a text does not cut it
                // short.
                rows.cells.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                    size_t(sqlite3_column_bytes(st, c))));
                break;
            case SQLITE_BLOB: {
                const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(st, c));
                // An empty blob comes as a null pointer with length 0, which gives an empty
                // vector.
                rows.cells.emplace_back(std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, c)));
                break;
            }
            default:
                // A null still takes a cell, the empty alternative of the variant; otherwise the
                // later cells of the flat vector would shift.
                rows.cells.emplace_back();
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Adds count rows to the staff or the product table in one transaction, going round the demo
// records and varying them by the row number.
void fill(const QString &file, bool staff, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    // The columns are named, so those left out, such as the photo, take the table's defaults.
    const QByteArray sql =
        staff ? QByteArray("INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) VALUES (?,?,?,?,?,?)")
              : QByteArray("INSERT INTO Ассортимент (Наименование, Изготовитель, В_наличии, Дата_изготовления, Цена) "
                           "VALUES (?,?,?,?,?)");
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // Parameter numbers start at 1. SQLite copies the text because the converted bytes are gone
    // when the lambda returns.
    auto text = [&](int i, const QString &s) {
        const QByteArray t = s.toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    };
    for (int n = 0; n < count; ++n) {
        // Years run from 2010 to 2026, and days stop at 28 so that each date exists in every
        // month. Row 13 gives 2023-02-14.
        const QString date = QStringLiteral("20%1-%2-%3")
                                 .arg(10 + n % 17)
                                 .arg(1 + n % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + n % 28, 2, 10, QLatin1Char('0'));
        if (staff) {
            // The remainder starts the demo list over when it runs out, and the row number added
            // to the surname tells the copies apart.
            const DbTool::DemoEmployee &e = DbTool::demoEmployee(n % DbTool::demoEmployeeCount());
            text(1, QString::fromUtf8(e.surname) + QString::number(n));
            text(2, QString::fromUtf8(e.firstName));
            text(3, date);
            text(4, QString::fromUtf8(e.sex));
            sqlite3_bind_double(st, 5, e.salary + n);
            text(6, QStringLiteral("pass%1").arg(n));
        } else {
            const DbTool::DemoProduct &p = DbTool::demoProduct(n % DbTool::demoProductCount());
            text(1, QString::fromUtf8(p.name) + QStringLiteral(" №%1").arg(n));
            text(2, QString::fromUtf8(p.maker));
            text(3, QString::fromUtf8(p.inStock));
            text(4, date);
            // Raises the demo price by 0 to 99, so copies of one product differ in price too.
            sqlite3_bind_double(st, 5, p.price + n % 100);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Child run: load once and print the peak memory growth in kB.
int child(const QString &mode, const QString &dir, const QString &which)
{
    // The raw read opens the database by the bare file name from Schema, so the folder must be
    // current first.
    QDir::setCurrent(dir);
    const bool staff = which == QLatin1String("staff");
    // What the process already holds is taken off the later peak, leaving roughly the growth
    // caused by the load.
    const long before = BenchData::statusKb("VmRSS");
    long rows = 0;
    // Any mode other than "dataset" takes the raw read.
    if (mode == QLatin1String("dataset")) {
        Dataset ds(staff ? Schema::kStaffConnection : Schema::kAssortmentConnection,
                   staff ? Schema::kStaffQuery : Schema::kProductsQuery);
        ds.open();
        rows = ds.recordCount();
        std::printf("%ld %ld\n", BenchData::statusKb("VmHWM") - before, rows);
    } else {
        const RawRows raw = readRaw(staff ? Schema::kStaffFile : Schema::kAssortmentFile,
                                    staff ? Schema::kStaffTable : Schema::kAssortmentTable);
        rows = long(raw.rowIds.size());
        std::printf("%ld %ld\n", BenchData::statusKb("VmHWM") - before, rows);
    }
    return 0;
}

// Starts this same program again for each measurement. The peak the system records for a process
// never falls, so a second load in one process would be hidden behind the first.
long childPeak(const QString &mode, const QString &dir, const QString &which)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, dir, which});
    // Also false when the child could not be started; -1 then stands for no figure.
    if (!p.waitForFinished(120000))
        return -1;
    // The child prints growth and row count, so "5120 100000" gives 5120.
    return p.readAllStandardOutput().trimmed().split(' ').first().toLong();
}

// Alternating runs, best of each: other work on the machine only ever adds time.
std::pair<double, double> bestMs(const std::function<void()> &a, const std::function<void()> &b, int runs)
{
    // Larger than any real time, so the first run always replaces it.
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        a();
        bestA = std::min(bestA, double(t.nsecsElapsed()) / 1e6);
        // Restarting here keeps the time of the first function out of the second's.
        t.restart();
        b();
        bestB = std::min(bestB, double(t.nsecsElapsed()) / 1e6);
    }
    return {bestA, bestB};
}

void compare(const QString &dir, const QString &which, int count)
{
    const bool staff = which == QLatin1String("staff");
    const QString file = staff ? Schema::kStaffFile : Schema::kAssortmentFile;
    const QString table = staff ? Schema::kStaffTable : Schema::kAssortmentTable;
    // The raw read goes first and so fills the first half of the pair. Both sides release their
    // rows inside the timed call, so freeing the memory counts for each of them.
    const auto [raw, dataset] = bestMs([&] { readRaw(file, table); },
                                       [&] {
                                           Dataset ds(staff ? Schema::kStaffConnection : Schema::kAssortmentConnection,
                                                      staff ? Schema::kStaffQuery : Schema::kProductsQuery);
                                           ds.open();
                                       },
                                       11);
    // Measured apart from the timing, one child for each way of reading.
    const long rawKb = childPeak(QStringLiteral("raw"), dir, which);
    const long dsKb = childPeak(QStringLiteral("dataset"), dir, which);
    // A ratio of 1.20 means the dataset took 12 ms where the C API took 10. The test for zero
    // avoids dividing by it.
    std::printf("%-10s %7d rows  time: dataset %7.1f ms, C API %7.1f ms, ratio %.2f (goal <= 1.5)\n", qPrintable(which),
                count, dataset, raw, raw > 0 ? dataset / raw : 0.0);
    // A raw figure of 0 or -1 prints the ratio as 0.00 instead of a meaningless quotient.
    std::printf("%-10s %7s       peak memory: dataset %6ld kB, C API %6ld kB, ratio %.2f (goal <= 2)\n", "", "", dsKb,
                rawKb, rawKb > 0 ? double(dsKb) / double(rawKb) : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the set-up: a child measures the parent's databases and would otherwise
    // build its own and start children in turn. The five arguments are the program, --child, the
    // mode, the folder and the table choice.
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4]);

    TestSupport::initCore();
    // Deleted with its contents when main returns, after the last child has been waited for.
    QTemporaryDir tmp;
    try {
        DbTool::createDatabases(tmp.path(), false);
    } catch (const std::exception &e) {
        std::printf("cannot create the databases: %s\n", e.what());
        return 0;
    }
    fill(QDir(tmp.path()).filePath(Schema::kStaffFile), true, 10000);
    fill(QDir(tmp.path()).filePath(Schema::kAssortmentFile), false, 100000);
    // From here on the bare file names used in compare lead to the temporary folder; fill was
    // given full paths because it runs earlier.
    QDir::setCurrent(tmp.path());
    compare(tmp.path(), QStringLiteral("staff"), 10000);
    compare(tmp.path(), QStringLiteral("assortment"), 100000);
    return 0;
}
