// Filling the login lists from 10,000 staff records (the login window's show
// handler: the walk over the staff dataset and the two lists), against the
// plain thing: one raw sqlite3 read of Фамилия, Имя and № from sotr.mdb into
// the texts and keys a list needs. Goal: at most 2x. Prints; never fails.
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>

namespace {

constexpr int kRecords = 10000;
constexpr int kRounds = 15;

void fillStaff()
{
    Dataset sql(Schema::kStaffConnection);
    // One statement, so the set-up does not cost ten thousand commits.
    sql.setSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) "
                              "SELECT 'Фамилия' || i, 'Имя' || i, '1990-01-01', 'Жен.', 50000 + i, 'p' || i FROM n")
                   .arg(kRecords));
    sql.execSql();
}

struct Entry
{
    QString name; // surname, one space, first name
    QString surname;
    qint64 key;
};

// What the lists hold, read straight from the file.
qint64 rawRead(const QByteArray &file, QList<Entry> &entries)
{
    entries.clear();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Фамилия, Имя, № FROM Sotr", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto text = [select](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                     sqlite3_column_bytes(select, column));
        };
        const QString surname = text(0);
        entries.append({surname + QLatin1Char(' ') + text(1), surname, sqlite3_column_int64(select, 2)});
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return entries.size();
}

qint64 median(QList<qint64> values)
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
    dir.createDatabases(false);
    fillStaff();
    if (!Shell::createWindows())
        return 1;
    const QByteArray file = dir.file(Schema::kStaffFile).toUtf8();

    QList<qint64> raw, fill;
    QList<Entry> entries;
    qint64 checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        checksum += rawRead(file, entries);
        raw << timer.nsecsElapsed();

        Form2->ComboBox1->clear();
        Form2->ComboBox2->clear();
        Form8->ADOQuery1->first(); // as every return to the login window leaves it
        timer.restart();
        Form2->FormShow();
        fill << timer.nsecsElapsed();
        checksum += Form2->ComboBox1->count();
    }

    QTextStream out(stdout);
    const double rawMs = median(raw) / 1e6;
    const double fillMs = median(fill) / 1e6;
    out << "login lists from " << Form2->ComboBox1->count() << " staff (raw read " << entries.size()
        << " rows, checksum " << checksum << ")\n"
        << "  raw sqlite3 read of Фамилия, Имя, №: " << QString::number(rawMs, 'f', 2) << " ms\n"
        << "  login window's show (walk and lists): " << QString::number(fillMs, 'f', 2) << " ms\n"
        << "  ratio login lists / raw read: " << QString::number(fillMs / rawMs, 'f', 2) << " (goal <= 2)\n";
    Shell::destroyWindows();
    return 0;
}
