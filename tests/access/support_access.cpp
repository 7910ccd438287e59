/*
 * Puts an Access file and the program file made from it into the same shape, maps keyed by column
 * name, so that a test can compare them record by record. One side is read through libmdb, the
 * other through plain SQLite. A test copies a fixture, reads it with libraryRows, converts the
 * folder and then calls programRows; the first reading has to come before the conversion, which
 * puts the new file under the same name. A file or table that cannot be opened gives an empty
 * list, not an error, so callers check sizes.
 */
#include "support_access.h"

#include "TestSupport.h"

#include "data/access/AccessImport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cstring>

#include <mdbtools.h>
#include <sqlite3.h>

namespace AccessTestSupport {

void useBuildReader()
{
    AccessImport::setReaderProgram(QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-jetread")));
}

void copyJet(const QString &name, const QString &dir, const QString &as)
{
    const QString target = QDir(dir).filePath(as);
    // QFile::copy refuses to overwrite, so an older file of that name goes first; when there is
    // none, the failed remove does not matter.
    QFile::remove(target);
    if (!QFile::copy(TestSupport::fixture(QStringLiteral("jet/") + name), target))
        qFatal("cannot copy fixture %s", qPrintable(name));
    // The copy inherits the fixture's permissions; a read-only source tree would otherwise stop
    // the tests that truncate or overwrite their copy.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QMap<QString, QString> fingerprint(const QString &dir)
{
    QMap<QString, QString> out;
    const QDir d(dir);
    for (const QFileInfo &info :
         d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        QByteArray hash = "unreadable";
        // Only regular files are read: a pipe would block the open.
        if (info.isFile() && f.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        // The mode is hexadecimal, one digit each for owner, current user, group and others:
        // rw-r--r-- on one's own file ends the value in 6644.
        out.insert(info.fileName(), QString::fromLatin1(hash) + u' ' + QString::number(int(info.permissions()), 16));
    }
    return out;
}

QList<LibraryRow> libraryRows(const QString &file, const QString &tableName)
{
    QList<LibraryRow> rows;
    MdbHandle *mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        return rows;
    mdb_set_bind_size(mdb, 1 << 20);
    mdb_read_catalog(mdb, MDB_TABLE);
    QByteArray name = tableName.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!table) {
        mdb_close(mdb);
        return rows;
    }
    mdb_read_columns(table);
    mdb_rewind_table(table);
    // The elements start as shared copies of one array; the non-const data() below detaches them,
    // so that columns do not write into the same buffer. Their size must not be smaller than the
    // bind size above, and the vector must not change while libmdb holds the pointers.
    std::vector<QByteArray> values(table->num_cols, QByteArray(1 << 20, '\0'));
    std::vector<int> lengths(table->num_cols, 0);
    for (unsigned i = 0; i < table->num_cols; ++i)
        mdb_bind_column(table, int(i) + 1, values[i].data(), &lengths[i]);
    while (mdb_fetch_row(table)) {
        LibraryRow row;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            const QString column = QString::fromUtf8(col->name);
            row.empty[column] = lengths[i] == 0;
            if (col->col_type == MDB_OLE) {
                if (lengths[i] != 0) {
                    size_t size = 0;
                    // The bound buffer does not hold the OLE bytes themselves; they are fetched
                    // here, while this row is current, into memory that the caller must free.
                    void *data = mdb_ole_read_full(mdb, col, &size);
                    row.bytes[column] = QByteArray(static_cast<const char *>(data), qsizetype(size));
                    free(data);
                }
            } else {
                row.text[column] = QString::fromUtf8(values[i].constData());
                // Read from the page buffer before the next fetch replaces it; the length test
                // skips a record without a value, leaving the key out of the map.
                if (col->col_type == MDB_DATETIME && col->cur_value_len == 8)
                    row.days[column] = mdb_get_double(mdb->pg_buf, col->cur_value_start);
                if (col->col_type == MDB_DOUBLE && col->cur_value_len == 8)
                    row.reals[column] = mdb_get_double(mdb->pg_buf, col->cur_value_start);
                if (col->col_type == MDB_FLOAT && col->cur_value_len == 4)
                    row.reals[column] = double(mdb_get_single(mdb->pg_buf, col->cur_value_start));
            }
        }
        rows << row;
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return rows;
}

QString libraryDate(double days)
{
    struct tm t = {};
    mdb_date_to_tm(days, &t);
    // Day 27396, for example, gives tm_year 75, tm_mon 0 and tm_mday 2, hence 1975-01-02.
    return QStringLiteral("%1-%2-%3")
        .arg(t.tm_year + 1900, 4, 10, QChar(u'0'))
        .arg(t.tm_mon + 1, 2, 10, QChar(u'0'))
        .arg(t.tm_mday, 2, 10, QChar(u'0'));
}

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QList<QVariantMap> programRows(const QString &file, const QString &table, const QString &order)
{
    QList<QVariantMap> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    const QString by = order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"%2").arg(table, by).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantMap row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row[name] = qint64(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    row[name] = sqlite3_column_double(st, c);
                    break;
                case SQLITE_TEXT:
                    row[name] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                    break;
                case SQLITE_BLOB: {
                    const int n = sqlite3_column_bytes(st, c);
                    // SQLite returns a null pointer for a zero-length blob; the non-null empty
                    // array keeps it apart from a missing value.
                    row[name] =
                        n ? QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), n) : QByteArray("", 0);
                    break;
                }
                default:
                    row[name] = QVariant();
                }
            }
            rows << row;
        }
    }
    // Finalized first, since sqlite3_close refuses while a statement is open; a null statement is
    // accepted.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

QStringList programColumns(const QString &file, const QString &table)
{
    QStringList names;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // table_info gives no rows for an unknown table, so an empty list also means that the table
    // does not exist. Field 1 is the column's name.
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

} // namespace AccessTestSupport
