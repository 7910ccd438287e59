// Painting one screen of the price-list grid over 100,000 products, with the
// cell highlighting installed and without it. Prints the cost ratio; the aim
// is at most 1.5x. Never fails.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdio>
#include <sqlite3.h>

#include "GuiTestSupport.h"
#include "catalogue/HighlightedGrid.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBGrid.h"

namespace {

// One paintFrames call renders 5 rounds of 150 frames, 750 in all. main makes four such calls, so
// raising kFrames or kRounds multiplies the run time by the same factor.
constexpr int kProducts = 100000;
constexpr int kFrames = 150;
constexpr int kRounds = 5;

// Opens the file without the create flag, so the database and its table must already exist.
// Returns false when the open, the prepare or one of the inserts fails; after a failed insert the
// whole batch is rolled back, so the table never holds part of the assortment.
bool fillAssortment(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle still has to
        // be closed.
        sqlite3_close(db);
        return false;
    }
    // A single transaction around all rows avoids a commit, with its disk sync, for each of the
    // 100,000 inserts.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO Ассортимент (Наименование, Изготовитель, В_наличии, "
                                          "Дата_изготовления, Цена) VALUES (?, ?, ?, ?, ?)")
                               .toUtf8();
    // If this fails, stmt stays null and the loop is skipped; finalizing a null statement does
    // nothing, and ok being false selects ROLLBACK below.
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kProducts; ++i) {
        const QByteArray name = QStringLiteral("Торт №%1").arg(i).toUtf8();
        const QByteArray maker = QStringLiteral("Кондитерская %1").arg(i % 37).toUtf8();
        // Remainder 0 is the out-of-stock case, so products 0, 3, 6 and so on are marked as
        // missing, about a third of the list.
        const QByteArray stock = (i % 3 ? QStringLiteral("Есть") : QStringLiteral("Нету")).toUtf8();
        // Days run from 01 to 28 and then wrap: i = 27 gives 28, i = 28 gives 01. The padding to
        // two digits keeps the dates in ISO form.
        const QByteArray date = QStringLiteral("2026-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8();
        // The bindings outlive these byte arrays, because sqlite3_reset does not clear them, so
        // SQLite is told to make its own copies.
        sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, maker.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, stock.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, date.constData(), -1, SQLITE_TRANSIENT);
        // Prices stay between 200 and 1999: i = 50 gives 1850 % 1800 = 50, hence 250.
        sqlite3_bind_double(stmt, 5, 200.0 + (i * 37) % 1800);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// Best frame time of several rounds, in milliseconds.
double paintFrames(DBGrid &grid, QImage &image)
{
    double best = 1e30;
    QScrollBar *bar = grid.verticalScrollBar();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int frame = 0; frame < kFrames; ++frame) {
            // The large stride makes consecutive frames show distant rows. With a maximum of
            // 99,980, frame 1 goes to 7919 and frame 13 to 102,947 % 99,980 = 2967. Each round
            // repeats the same positions, so rounds are comparable; qMax avoids a modulo by zero
            // when there is nothing to scroll.
            bar->setValue((frame * 7919) % qMax(1, bar->maximum()));
            // render() draws into the image at once, so the time does not depend on when the
            // window system would repaint.
            QPainter painter(&image);
            grid.render(&painter);
        }
        // The minimum is kept because other load on the machine can only lengthen a round.
        best = qMin(best, double(timer.nsecsElapsed()) / 1e6 / kFrames);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(false);
    // The rows have to be committed before the dataset below runs its query.
    if (!fillAssortment(dir.file(Schema::kAssortmentFile))) {
        std::printf("bench_grid_paint: could not fill %s\n", qPrintable(Schema::kAssortmentFile));
        return 0;
    }

    try {
        Dataset goods(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        QElapsedTimer timer;
        timer.start();
        goods.open();
        const double openMs = timer.nsecsElapsed() / 1e6;

        DBGrid grid;
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        grid.setFont(font);
        const Qt::Alignment c = Qt::AlignHCenter;
        grid.setColumns({{.field = Schema::kName, .width = 90, .titleAlignment = c},
                         {.field = Schema::kMaker, .width = 86, .alignment = c, .titleAlignment = c},
                         {.field = Schema::kInStock, .width = 70, .alignment = c, .titleAlignment = c},
                         {.field = Schema::kMadeOn, .width = 116, .alignment = c, .titleAlignment = c},
                         {.field = Schema::kPrice, .width = 102, .alignment = c, .titleAlignment = c}});
        timer.restart();
        grid.setDataset(&goods);
        const double bindMs = timer.nsecsElapsed() / 1e6;
        grid.resize(490, 420);
        grid.show();
        // Handles the pending show and layout events before the first frame is timed.
        app.processEvents();
        goods.setRecNo(5);
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

        paintFrames(grid, image); // warm up
        // The plain grid is timed before and after the highlighted one, and the lower figure
        // becomes the base, so a slow first run cannot flatter the ratio. With 2.0, 2.8 and 1.9 ms
        // the result is 2.8 / 1.9 = 1.47x.
        const double plain = paintFrames(grid, image);
        installHighlighting(&grid, priceListHighlight());
        const double highlighted = paintFrames(grid, image);
        // The empty handler is what makes the last run plain again.
        grid.setDrawColumnCell({});
        const double plainAgain = paintFrames(grid, image);
        const double base = qMin(plain, plainAgain);

        // Both ends count: with row 10 at the top and row 31 at the bottom pixel, 31 - 10 + 1 = 22
        // rows.
        const int rowsShown = grid.rowAt(grid.viewport()->height() - 1) - grid.rowAt(0) + 1;
        std::printf("bench_grid_paint: %d products, open %.1f ms, bind %.1f ms, %d rows on screen\n",
                    goods.recordCount(), openMs, bindMs, rowsShown);
        std::printf("bench_grid_paint: plain %.3f ms/frame, highlighted %.3f ms/frame, ratio %.2fx (goal <= 1.5x)\n",
                    base, highlighted, highlighted / base);
    } catch (const std::exception &e) {
        std::printf("bench_grid_paint: %s\n", e.what());
    }
    return 0;
}
