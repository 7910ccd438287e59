// Showing the price list again on 100,000 products when nothing in the file
// has changed, against showing a window of the same size with the same grid
// over records already held (the show with nothing to read). Each show is
// painted once (rendered to a picture, as offscreen windows are not exposed)
// and hidden again. Goal: at most 2x. Prints; never fails.
#include "BenchData.h"
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "catalogue/Unit4.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kProducts = 100000;
constexpr int kRounds = 15;

template <typename F> double medianMs(F &&f)
{
    QList<double> times;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(false);
    if (!BenchData::addProducts(dir.file(Schema::kAssortmentFile), kProducts))
        return 1;
    if (!Shell::createWindows())
        return 1;

    // The reference: the same grid over the same records, read once before.
    Dataset held(Schema::kAssortmentConnection, Schema::kPriceListQuery);
    held.open();
    QWidget plain;
    plain.resize(Form4->size());
    auto *layout = new QVBoxLayout(&plain);
    auto *grid = new DBGrid;
    layout->addWidget(grid);
    grid->setColumns(Form4->DBGrid1->columns());
    grid->setDrawColumnCell(Form4->DBGrid1->drawColumnCell());
    grid->setDataset(&held);

    QPixmap frame; // each show painted once
    const double reference = medianMs([&] {
        plain.show();
        frame = plain.grab();
        plain.hide();
    });
    Form4->show(); // the first show reads the table
    Form4->hide();
    const double again = medianMs([&] {
        Form4->show();
        frame = Form4->grab();
        Form4->hide();
    });
    std::printf("price list shown again, %d products, file unchanged: %.2f ms; same grid over records held: "
                "%.2f ms; ratio %.2f (goal <= 2)\n",
                Form4->ADOQuery1->recordCount(), again, reference, again / std::max(reference, 1e-3));
    Shell::destroyWindows();
    return 0;
}
