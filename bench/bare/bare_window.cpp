// The reference for the start-up benchmark: a bare Qt Widgets program that
// shows one window of the login window's size and waits to be ended. With
// --read it first reads every record of sotr.mdb and tovar.mdb in the
// working folder once, each column into a vector of its values, and keeps
// them: one raw read of what the application holds.
#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <sqlite3.h>
#include <vector>

namespace {

// One column of a table, in the plainest form for its values: numbers as
// numbers, texts as QString, blobs as bytes, and which rows are null.
struct Column
{
    int type = SQLITE_NULL; // of the first value that is not null
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<QString> texts;
    std::vector<QByteArray> blobs;
    std::vector<bool> null;
};
using Table = std::vector<Column>;

Table readTable(const char *file, const char *sql)
{
    Table columns;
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
            Column &column = columns[size_t(c)];
            const int type = sqlite3_column_type(select, c);
            if (column.type == SQLITE_NULL && type != SQLITE_NULL) {
                column.type = type;
                const size_t before = column.null.size();
                column.integers.resize(type == SQLITE_INTEGER ? before : 0);
                column.reals.resize(type == SQLITE_FLOAT ? before : 0);
                column.texts.resize(type == SQLITE_TEXT ? before : 0);
                column.blobs.resize(type == SQLITE_BLOB ? before : 0);
            }
            column.null.push_back(type == SQLITE_NULL);
            switch (column.type) {
            case SQLITE_INTEGER:
                column.integers.push_back(sqlite3_column_int64(select, c));
                break;
            case SQLITE_FLOAT:
                column.reals.push_back(sqlite3_column_double(select, c));
                break;
            case SQLITE_TEXT:
                column.texts.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                                                         sqlite3_column_bytes(select, c)));
                break;
            case SQLITE_BLOB:
                column.blobs.emplace_back(static_cast<const char *>(sqlite3_column_blob(select, c)),
                                          sqlite3_column_bytes(select, c));
                break;
            default:
                break;
            }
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
    Table staff, products;
    if (QCoreApplication::arguments().contains(QStringLiteral("--read"))) {
        staff = readTable("sotr.mdb", "SELECT rowid, * FROM Sotr");
        products = readTable("tovar.mdb", "SELECT rowid, * FROM Ассортимент");
    }
    QWidget window;
    window.resize(224, 132);
    window.show();
    return QApplication::exec();
}
