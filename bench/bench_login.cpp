// Filling the login lists from 10,000 staff records, against walking the
// same records and reading the same fields without any list. Goal: at most 2x.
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

namespace {

constexpr int kRecords = 10000;
constexpr int kRounds = 15;

void fillStaff()
{
    Dataset sql(Schema::kStaffConnection);
    // One statement, so the set-up does not cost ten thousand commits.
    sql.setSql(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) "
        "SELECT 'Фамилия' || i, 'Имя' || i, '1990-01-01', 'Жен.', 50000 + i, 'p' || i FROM n")
                   .arg(kRecords));
    sql.execSql();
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
    Dataset *staff = Form8->ADOQuery1;

    QList<qint64> raw, fill;
    qint64 checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        staff->first();
        const int key = staff->fieldIndex(Schema::kKey);
        while (!staff->eof()) {
            checksum += staff->fieldText(1).size() + staff->fieldText(2).size() + staff->fieldValue(key).toLongLong();
            staff->next();
        }
        raw << timer.nsecsElapsed();

        Form2->ComboBox1->clear();
        Form2->ComboBox2->clear();
        timer.restart();
        Form2->FormShow();
        fill << timer.nsecsElapsed();
        checksum += Form2->ComboBox1->count();
    }

    QTextStream out(stdout);
    const double rawMs = median(raw) / 1e6;
    const double fillMs = median(fill) / 1e6;
    out << "records: " << Form2->ComboBox1->count() << " (checksum " << checksum << ")\n"
        << "raw walk: " << QString::number(rawMs, 'f', 2) << " ms\n"
        << "login lists: " << QString::number(fillMs, 'f', 2) << " ms\n"
        << "ratio lists / raw: " << QString::number(fillMs / rawMs, 'f', 2) << " (goal <= 2)\n";
    Shell::destroyWindows();
    return 0;
}
