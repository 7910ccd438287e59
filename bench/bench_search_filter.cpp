// On 100,000 products: one "Искать" that scans to the end against a plain loop
// comparing the same texts, and "Фильтровать" against SQLite's own
// SELECT ... WHERE column = ? on the same file. Prints ratios; never fails.
#include "GuiTestSupport.h"

#include "catalogue/PriceSearch.h"
#include "data/Dataset.h"
#include "data/Schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

static void makeProducts(const QString &file, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Ассортимент VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QStringLiteral("Изделие %1").arg(i).toUtf8();
        const QByteArray maker = QStringLiteral("Пекарня %1").arg(i % 50).toUtf8();
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, maker.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, i % 3 ? "Есть" : "Нету", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "2026-12-01", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, 100 + i % 2000);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

template <typename F> static double bestMs(F &&f, int runs = 5)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(false);
    makeProducts(dir.file(Schema::kAssortmentFile), 100000);

    Dataset products(Schema::kAssortmentConnection, Schema::kPriceListQuery);
    products.open();
    const QString missing = QStringLiteral("Такого изделия нет");

    const double search = bestMs([&] {
        products.first();
        searchNext(products, Schema::kName, missing, [] { return true; });
    });
    const int column = products.fieldIndex(Schema::kName);
    QStringList texts;
    for (int row = 0; row < products.recordCount(); ++row)
        texts << products.text(row, column);
    int hits = 0;
    const double plain = bestMs([&] {
        for (const QString &t : texts)
            hits += (t == missing);
    });
    std::printf("search to the end: %.2f ms; plain loop over the same texts: %.2f ms; ratio %.2f (goal <= 2)\n",
                search, plain, search / std::max(plain, 1e-3));

    const QString maker = QStringLiteral("Пекарня 7");
    int delivered = 0;
    const double filter = bestMs([&] {
        products.setFilter(QString());
        products.setFilter(Schema::kMaker + "=" + Dataset::quoteLiteral(maker));
        products.setFiltered(true);
        delivered = products.recordCount();
        products.setFiltered(false);
    });
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dir.file(Schema::kAssortmentFile).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int rows = 0;
    const QByteArray makerUtf8 = maker.toUtf8();
    const double native = bestMs([&] {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid, * FROM Ассортимент WHERE Изготовитель = ?", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, makerUtf8.constData(), -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < 6; ++c)
                sqlite3_column_value(select, c);
            ++rows;
        }
        sqlite3_finalize(select);
    });
    sqlite3_close(db);
    std::printf("filter (%d rows): %.2f ms; SQLite WHERE column = ? (%d rows): %.2f ms; ratio %.2f (goal <= 1.5)\n",
                delivered, filter, rows, native, filter / std::max(native, 1e-3));
    volatile int sink = hits; // keeps the plain loop from being optimised away
    (void)sink;
    return 0;
}
