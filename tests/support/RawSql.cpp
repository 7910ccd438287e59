/*
 * Runs single statements on an SQLite file, each over a connection opened and closed within the
 * call. Parameters are bound by their QVariant type, and the first column of the result is
 * converted back by the type SQLite stored. The scalar, exec and product helpers all go through
 * the same query routine, so a failing statement ends the process in each of them.
 */
#include "RawSql.h"

#include <QTest>

#include <sqlite3.h>

namespace RawSql {

namespace {

// SQLite counts parameters from 1, hence i + 1. Types without a branch of their own are bound as
// text, so a bool arrives as "true" or "false".
void bindAll(sqlite3_stmt *st, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        if (!v.isValid())
            sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is gone
            // before the statement runs.
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
}

} // namespace

QVariantList query(const QString &file, const QString &sql, const QVariantList &params)
{
    sqlite3 *db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    // Waits up to five seconds for a lock held by another connection, such as the application's
    // own.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("bad test statement %s: %s", text.constData(), sqlite3_errmsg(db));
    bindAll(st, params);
    QVariantList out;
    int rc;
    // A statement that returns no rows still runs here: its first step yields SQLITE_DONE and the
    // list stays empty.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL:
            out.append(QVariant());
            break;
        case SQLITE_INTEGER:
            out.append(QVariant(qlonglong(sqlite3_column_int64(st, 0))));
            break;
        case SQLITE_FLOAT:
            out.append(QVariant(sqlite3_column_double(st, 0)));
            break;
        case SQLITE_BLOB:
            out.append(QVariant(
                QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0))));
            break;
        default:
            out.append(QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))));
        }
    }
    if (rc != SQLITE_DONE)
        qFatal("test statement failed: %s", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QVariant scalar(const QString &file, const QString &sql, const QVariantList &params)
{
    const QVariantList rows = query(file, sql, params);
    return rows.isEmpty() ? QVariant() : rows.first();
}

void exec(const QString &file, const QString &sql, const QVariantList &params)
{
    query(file, sql, params);
}

} // namespace RawSql

// The DELETE and each INSERT commit separately, so another connection can see a partly filled
// table. An empty list just empties it.
void writeProducts(const QString &file, const QList<Product> &products)
{
    RawSql::exec(file, QStringLiteral("DELETE FROM Ассортимент"));
    for (const Product &p : products)
        RawSql::exec(file,
                     QStringLiteral("INSERT INTO Ассортимент (Наименование, Изготовитель, В_наличии, "
                                    "Дата_изготовления, Цена) VALUES (?, ?, ?, ?, ?)"),
                     {p.name, p.maker, p.stock, p.madeOn, p.price});
}
