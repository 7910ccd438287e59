#include "support_data.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace DataTestSupport {

namespace {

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
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("bad test statement %s: %s", text.constData(), sqlite3_errmsg(db));
    bindAll(st, params);
    QVariantList out;
    int rc;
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
            out.append(QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)),
                                           sqlite3_column_bytes(st, 0))));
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

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace DataTestSupport

#include "PgTestServer.h"
#include "TestSupport.h"

#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "tools/dbtool/ServerTool.h"

#include <QRegularExpression>

namespace DataTestSupport {

class StoreData
{
public:
    std::unique_ptr<TestSupport::WorkDir> dir;
};

namespace {

PgTestServer &server()
{
    static PgTestServer instance; // one per test run, stopped at exit
    return instance;
}

QString forServer(QString sql)
{
    static const QRegularExpression staff(QStringLiteral("\\bsotr\\b"), QRegularExpression::CaseInsensitiveOption);
    return sql.replace(staff, QStringLiteral("\"Sotr\""));
}

} // namespace

Store::Store() : d(new StoreData)
{
    if (onServer())
        ServerSettings::setOverride(server().connectionString());
}

Store::~Store()
{
    ServerSettings::setOverride(std::nullopt);
}

bool Store::onServer()
{
    return qEnvironmentVariable("SDOBNICA_TEST_ENGINE") == QLatin1String("server");
}

QString Store::connectionString() const
{
    return onServer() ? server().connectionString() : QString();
}

void Store::reset(bool demo)
{
    d->dir.reset();
    d->dir = std::make_unique<TestSupport::WorkDir>();
    if (onServer()) {
        server().exec(QStringLiteral("DROP TABLE IF EXISTS \"Sotr\", \"Ассортимент\""));
        DbTool::serverInit(server().connectionString(), demo);
    } else {
        d->dir->createDatabases(demo);
    }
}

QVariantList Store::query(const QString &sql, const QVariantList &params) const
{
    if (onServer())
        return server().query(forServer(sql), params);
    const bool products = sql.contains(Schema::kAssortmentTable);
    return DataTestSupport::query(d->dir->file(products ? Schema::kAssortmentFile : Schema::kStaffFile), sql, params);
}

QVariant Store::scalar(const QString &sql, const QVariantList &params) const
{
    const QVariantList rows = query(sql, params);
    return rows.isEmpty() ? QVariant() : rows.first();
}

void Store::exec(const QString &sql, const QVariantList &params) const
{
    query(sql, params);
}

QString Store::file(const QString &name) const
{
    return d->dir->file(name);
}

QVariantList Store::staffRows() const
{
    if (onServer())
        return query(QStringLiteral("SELECT concat_ws('|', \"№\", quote_nullable(Фамилия), quote_nullable(Имя), "
                                    "quote_nullable(Дата_рождения), quote_nullable(Пол), quote_nullable(Зарплата), "
                                    "quote_nullable(Пароль), md5(Фото)) FROM Sotr ORDER BY 1"));
    return query(QStringLiteral("SELECT quote(№)||quote(Фамилия)||quote(Имя)||quote(Дата_рождения)||quote(Пол)||"
                                "quote(Зарплата)||quote(Пароль)||quote(Фото) FROM Sotr ORDER BY №"));
}

} // namespace DataTestSupport
