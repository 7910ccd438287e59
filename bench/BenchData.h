/*
 * Generates product and staff rows for timing runs and reads the process's own memory figures from
 * Linux's /proc. Both fillers open an existing database, prepare one insert and bind it afresh for
 * each row. The values derive from the row number alone, apart from the photo size, so equal
 * arguments give equal data on each run.
 */
#pragma once
// Bulk rows for the benchmarks, written straight through sqlite3 in one
// transaction (the application's own path would cost a commit a row).

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace BenchData {

// A field of /proc/self/status in kB (VmRSS, VmHWM); -1 when unreadable.
inline long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match. From "VmRSS:   5120 kB" the code below cuts the
    // prefix, trims, and takes the first word, 5120.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// `count` products: names "Изделие N", fifty makers, stock alternating, dates
// over a year, prices 100-2099.
inline bool addProducts(const QString &file, int count)
{
    sqlite3 *db = nullptr;
    // Without the create flag a missing file is an error, so the database and its tables must
    // exist beforehand.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // No columns are named, so the five values follow the table's own column order.
    sqlite3_prepare_v2(db, "INSERT INTO Ассортимент VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QStringLiteral("Изделие %1").arg(i).toUtf8();
        const QByteArray maker = QStringLiteral("Пекарня %1").arg(i % 50).toUtf8();
        // Row 0 gets 2026-01-01 and row 364 gets 2026-12-31; row 365 starts the year again.
        const QByteArray made = QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(insert, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, maker.constData(), -1, SQLITE_TRANSIENT);
        // Rows 0, 3, 6 and so on get "Нету". The literals outlive the statement, so SQLite need
        // not copy them, unlike the byte arrays, which end with each pass.
        sqlite3_bind_text(insert, 3, i % 3 ? "Есть" : "Нету", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, made.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, 100 + i % 2000);
        sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A small 24-bit bitmap, as a staff photo.
inline QByteArray photo(int side, int seed)
{
    // Bitmap rows are padded to a multiple of 4 bytes: a side of 5 needs 15 bytes and takes 16,
    // while a side of 4 needs exactly 12.
    const int rowBytes = (side * 3 + 3) & ~3;
    const int pixels = rowBytes * side;
    // The 14-byte file header and the 40-byte info header come before the pixels. Fields not set
    // below stay zero, among them the compression, where zero means none.
    QByteArray bmp(54 + pixels, '\0');
    // Writes the lowest byte first, as the format requires, whatever the byte order of the
    // machine.
    auto put32 = [&](int at, quint32 v) {
        for (int b = 0; b < 4; ++b)
            bmp[at + b] = char((v >> (8 * b)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(side));
    put32(22, quint32(side));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, quint32(pixels));
    // Gives each seed a shifted pattern: seed 1 begins 13, 20, 27. Only the low byte is kept, so
    // seeds 256 apart give the same picture.
    for (int i = 0; i < pixels; ++i)
        bmp[54 + i] = char((i * 7 + seed * 13) & 0xFF);
    return bmp;
}

// `count` employees "Фамилия N Имя N", with a photo of `photoSide` pixels
// square each when it is above 0.
inline bool addStaff(const QString &file, int count, int photoSide = 0)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль, Фото) "
                       "VALUES (?, ?, '1990-01-01', 'Жен.', ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray surname = QStringLiteral("Фамилия%1").arg(i).toUtf8();
        const QByteArray name = QStringLiteral("Имя%1").arg(i).toUtf8();
        const QByteArray password = QStringLiteral("p%1").arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, surname.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, 50000 + i);
        sqlite3_bind_text(insert, 4, password.constData(), -1, SQLITE_TRANSIENT);
        // The picture lives only inside this block, so SQLite is told to take its own copy.
        if (photoSide > 0) {
            const QByteArray bytes = photo(photoSide, i);
            sqlite3_bind_blob(insert, 5, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 5);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace BenchData
