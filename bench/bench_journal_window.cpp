// Opening «Чеки» on a journal of 1,000,000 receipts (four counters, about
// three years) against the raw indexed query of today's receipts of this
// counter that the window has to run anyway. Each opening shows the window
// (its list and the newest document's lines) in place of the sales window;
// the way back, which reloads the sales window's assortment, is not timed.
// Goal: at most 2x. Prints; never fails.
#include "BenchData.h"
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/JournalWindow.h"
#include "sales/Unit3.h"
#include "signin/Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReceipts = 1000000;
constexpr int kToday = 400; // this counter's receipts of today
constexpr int kDays = 1000;
constexpr int kRounds = 31;

bool exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

void bindText(sqlite3_stmt *st, int index, const QByteArray &text)
{
    sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Documents straight into the file, oldest first: the window reads them and
// never checks the chain, so the hashes are placeholders.
bool fill(const QString &file, const QString &here)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    bool ok = exec(db, "BEGIN");
    sqlite3_stmt *header = nullptr;
    sqlite3_stmt *line = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                            "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш) VALUES (?, ?, ?, 'продажа', ?, "
                            "3, 'Иванов Сергей', 30000, 'наличные', 50000, 20000, 30000, NULL, ?, ?)",
                            -1, &header, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO Строки_продаж (Продажа, Строка, Наименование, Изготовитель, Цена, "
                                  "Количество, Стоимость) VALUES (?, 1, 'Баурсак', 'Сдобница', 15000, '2', 30000)",
                                  -1, &line, nullptr) == SQLITE_OK;
    const QStringList counters{here, u"Касса-2"_s, u"Касса-3"_s, u"Касса-4"_s};
    QList<qint64> numbers(counters.size(), 0);
    const QByteArray hash(64, 'a');
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = QDateTime(now.date().addDays(-kDays), QTime(9, 0));
    const int older = kReceipts - kToday;
    for (int i = 0; ok && i < kReceipts; ++i) {
        const bool today = i >= older;
        const int counter = today ? 0 : i % int(counters.size());
        const QDateTime time = today ? QDateTime(now.date(), QTime(0, 0)).addSecs(qint64(i - older) * 60)
                                     : start.addSecs(qint64(i) * (qint64(kDays) * 86400 / older));
        sqlite3_reset(header);
        bindText(header, 1, QByteArray("bench-") + QByteArray::number(i));
        bindText(header, 2, counters[counter].toUtf8());
        sqlite3_bind_int64(header, 3, ++numbers[counter]);
        bindText(header, 4, JournalCheck::timeText(time).toUtf8());
        bindText(header, 5, hash);
        bindText(header, 6, hash);
        ok = sqlite3_step(header) == SQLITE_DONE;
        sqlite3_reset(line);
        sqlite3_bind_int64(line, 1, sqlite3_last_insert_rowid(db));
        ok = ok && sqlite3_step(line) == SQLITE_DONE;
    }
    sqlite3_finalize(header);
    sqlite3_finalize(line);
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The reference: today's headers of this counter through the index, every
// column read, as the window's list needs them.
int rawToday(const QString &file, const QString &here)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT Код, Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, Получено, Сдача, "
                       "Комиссия, Основание, Хеш_пред, Хеш FROM Продажи WHERE Касса = ? AND Время >= ? AND Время < ? "
                       "ORDER BY Время DESC, Код DESC",
                       -1, &st, nullptr);
    const QDate day = QDate::currentDate();
    bindText(st, 1, here.toUtf8());
    bindText(st, 2, day.toString(Qt::ISODate).toUtf8());
    bindText(st, 3, day.addDays(1).toString(Qt::ISODate).toUtf8());
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sink += sqlite3_column_bytes(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sink > 0 ? rows : -rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(true);
    const QString here = counterName();
    {
        SalesJournal made(here); // makes the empty journal file
    }
    const QString file = dir.file(JournalNames::kFile);
    QElapsedTimer filling;
    filling.start();
    if (!fill(file, here))
        return 1;
    std::printf("journal of %d receipts written in %.1f s\n", kReceipts, filling.nsecsElapsed() / 1e9);
    if (!Shell::createWindows())
        return 1;

    int rows = 0;

    const auto openings = [&](const QString &name, qint64 key) {
        Form2->ComboBox1->clear();
        Form2->ComboBox1->addItem(name, key);
        Form2->ComboBox1->setCurrentIndex(0);
        Form3->show();
        JournalWindow::open(Form3)->backButtonClick(); // made once, not timed
        // The query and the opening take turns, so that a busy machine slows
        // both alike.
        int listed = 0;
        QList<double> times;
        QList<double> raw;
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer t;
            t.start();
            rows = rawToday(file, here);
            raw << t.nsecsElapsed() / 1e6;
            t.restart();
            JournalWindow *w = JournalWindow::open(Form3);
            times << t.nsecsElapsed() / 1e6;
            listed = w->receiptsModel()->rowCount();
            w->backButtonClick(); // the sales window's own show is not the opening
            // What the event loop would do between two openings.
            QCoreApplication::processEvents();
        }
        std::sort(times.begin(), times.end());
        std::sort(raw.begin(), raw.end());
        const double ms = times[times.size() / 2];
        const double reference = raw[raw.size() / 2];
        std::printf("«Чеки» opened by %s: %.2f ms, %d receipts listed; raw indexed query of today's %d: %.2f ms; "
                    "ratio %.2f (goal <= 2)\n",
                    qPrintable(name), ms, listed, rows, reference, ms / std::max(reference, 1e-3));
    };
    openings(u"Иванов Сергей"_s, 3);
    openings(u"Ravozad Dozov"_s, 1);

    // An administrator reaching for the counter box: every counter of the
    // journal, once per opening. Printed for information; no goal.
    JournalWindow *w = JournalWindow::open(Form3);
    QElapsedTimer t;
    t.start();
    QFocusEvent reached(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w->counterBox, &reached);
    std::printf("the counters of the journal listed for an administrator: %.2f ms (%d counters)\n",
                t.nsecsElapsed() / 1e6, w->counterBox->count());
    w->backButtonClick();
    Shell::destroyWindows();
    return 0;
}
