// On 100,000 products: one "Искать" that scans to the end, on every column the
// price list searches, against a plain loop comparing the column's shown
// texts with a text of the same length that no record holds (so that both
// sides compare characters, not only lengths); and "Фильтровать" against
// SQLite's own SELECT ... WHERE column = ? on the same file. Prints ratios;
// never fails.
#include "BenchData.h"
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
    BenchData::addProducts(dir.file(Schema::kAssortmentFile), 100000);

    Dataset products(Schema::kAssortmentConnection, Schema::kPriceListQuery);
    products.open();

    // Each absent text has the length most of the column's shown texts have.
    struct Search
    {
        QString field;
        QString absent;
    };
    const QList<Search> searches{
        {Schema::kName, QStringLiteral("Изделие 1234Ж")}, // "Изделие 12345"
        {Schema::kMaker, QStringLiteral("Пекарня 4Ж")},   // "Пекарня 42"
        {Schema::kMadeOn, QStringLiteral("01.01.2025")},  // "01.01.2026"
        {Schema::kInStock, QStringLiteral("Есто")},       // "Есть"
        {Schema::kPrice, QStringLiteral("2100")},         // "1999"
    };
    int hits = 0;
    for (const Search &search : searches) {
        const int column = products.fieldIndex(search.field);
        QStringList texts;
        int sameLength = 0;
        for (int row = 0; row < products.recordCount(); ++row) {
            texts << products.text(row, column);
            sameLength += texts.last().size() == search.absent.size();
        }
        const double found = bestMs([&] {
            products.first();
            hits += searchNext(products, search.field, search.absent, [] { return true; });
        });
        const double plain = bestMs([&] {
            for (const QString &t : texts)
                hits += (t == search.absent);
        });
        std::printf("search to the end on %s (%d%% of texts as long as the one sought): %.2f ms; plain loop over the "
                    "shown texts: %.2f ms; ratio %.2f (goal <= 2)\n",
                    qPrintable(search.field), int(100.0 * sameLength / std::max<qsizetype>(texts.size(), 1)), found,
                    plain, found / std::max(plain, 1e-3));
    }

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
