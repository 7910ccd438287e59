// The reference for the start-up benchmark: a bare Qt Widgets program that
// shows one window of the login window's size and waits to be ended. With
// --read it first reads every record of sotr.mdb and tovar.mdb in the
// working folder once, each column into a vector of values, and keeps them:
// one raw read of what the application holds.
#include <QApplication>
#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <sqlite3.h>
#include <vector>

namespace {

using Columns = std::vector<std::vector<QVariant>>;

Columns readTable(const char *file, const char *sql)
{
    Columns columns;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return columns;
    }
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
    const int count = select ? sqlite3_column_count(select) : 0;
    columns.resize(size_t(count));
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < count; ++c) {
            QVariant value;
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_INTEGER:
                value = qint64(sqlite3_column_int64(select, c));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(select, c);
                break;
            case SQLITE_TEXT:
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                                          sqlite3_column_bytes(select, c));
                break;
            case SQLITE_BLOB:
                value = QByteArray(static_cast<const char *>(sqlite3_column_blob(select, c)),
                                   sqlite3_column_bytes(select, c));
                break;
            default:
                break;
            }
            columns[size_t(c)].push_back(std::move(value));
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return columns;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Columns staff, products;
    if (QCoreApplication::arguments().contains(QStringLiteral("--read"))) {
        staff = readTable("sotr.mdb", "SELECT rowid, * FROM Sotr");
        products = readTable("tovar.mdb", "SELECT rowid, * FROM Ассортимент");
    }
    QWidget window;
    window.resize(224, 132);
    window.show();
    return QApplication::exec();
}
