// A completed sale («Завершить покупку», paid in cash, no receipt printed)
// with 10,000 staff with a 35 KB photo each: the journal's transaction with
// the commission, the staff list read again with the new salary and the
// cart emptied, against the least such a sale needs: one raw sqlite3 UPDATE
// of the cashier's salary and the read of that one record, photo and all.
// Goal: at most 2x. Prints the journal's own share too; never fails.
#include "BenchData.h"
#include "DialogScript.h"
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "sales/Unit3.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kStaff = 10000;
constexpr int kPhotoSide = 108; // a 24-bit BMP of about 35 KB
constexpr int kRounds = 9;
constexpr qint64 kCashier = 3;

// The floor: the commission credited and the cashier's record read back.
qint64 rawSale(const QByteArray &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "UPDATE Sotr SET Зарплата = Зарплата + 10 WHERE № = 3", nullptr, nullptr, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Sotr WHERE № = 3", -1, &select, nullptr);
    qint64 bytes = 0;
    if (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            const void *blob = sqlite3_column_blob(select, c);
            bytes += blob ? sqlite3_column_bytes(select, c) : 0;
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return bytes;
}

// The staff records without their photos, as raw as it gets.
qint64 rawList(const QByteArray &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, №, Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль, length(Фото) FROM Sotr "
                       "ORDER BY rowid",
                       -1, &select, nullptr);
    qint64 n = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        n += sqlite3_column_int64(select, 8);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return n;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(true);
    if (!BenchData::addStaff(dir.file(Schema::kStaffFile), kStaff, kPhotoSide))
        return 1;
    RecordingScript script;
    DialogScriptInstaller installed(&script);
    if (!Shell::createWindows())
        return 1;
    const QByteArray file = dir.file(Schema::kStaffFile).toUtf8();
    Form2->ComboBox1->clear();
    Form2->ComboBox1->addItem(QStringLiteral("Иванов Сергей"), kCashier);
    Form2->ComboBox1->setCurrentIndex(0);
    Form3->show();

    QList<double> raw, sale, reread, rawReread;
    qint64 checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        checksum += rawSale(file);
        raw << timer.nsecsElapsed() / 1e6;

        // One product in the cart, not timed.
        script.clear();
        Form3->ADOQuery1->first();
        script.pushText(QStringLiteral("1"));
        Q_EMIT Form3->DBGrid1->dblClick();
        script.clear();
        script.push({Dialogs::Button::Cash, QString()});
        script.pushButton(Dialogs::Button::No);
        script.pushButton(Dialogs::Button::Ok);
        timer.restart();
        Form3->SpeedButton2->click();
        sale << timer.nsecsElapsed() / 1e6;
        if (script.unexpected() || script.prompts().size() != 3 ||
            script.prompts().last().text != QStringLiteral("Спасибо за покупку!")) {
            std::printf("the sale did not complete:\n%s\n", qPrintable(script.report()));
            Shell::destroyWindows();
            return 1;
        }
        checksum += Form8->ADOQuery1->recordCount();

        // The staff list's part of it: the table read again after a write.
        rawSale(file);
        timer.restart();
        checksum += rawList(file);
        rawReread << timer.nsecsElapsed() / 1e6;
        timer.restart();
        Form8->ADOQuery1->close();
        Form8->ADOQuery1->open();
        reread << timer.nsecsElapsed() / 1e6;
    }

    const double rawMs = median(raw);
    const double saleMs = median(sale);
    std::printf("completed sale with %d staff with photos (checksum %lld)\n", Form8->ADOQuery1->recordCount(),
                static_cast<long long>(checksum));
    std::printf("  «Завершить покупку»: %.2f ms against a raw UPDATE and the read of that record %.2f ms, "
                "ratio %.2f (goal <= 2)\n",
                saleMs, rawMs, saleMs / rawMs);
    std::printf("  of which the staff list read again after a write: %.2f ms (raw read of the same without the "
                "photos %.2f ms)\n",
                median(reread), median(rawReread));
    Shell::destroyWindows();
    return 0;
}
