/*
 * Gives tests one way to prepare and read the tables on either engine. reset() has to come first
 * when the files are used, since it makes the working folder that query() and file() look into.
 * query() carries reads and writes alike: scalar(), exec() and staffRows() go through it, and it
 * picks the server or one of the two files.
 */
#include "support_data.h"

#include "PgTestServer.h"
#include "RawSql.h"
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
    // The word boundaries leave longer names such as Sotr2 alone. Statements must give the name
    // unquoted, as this adds the quotes.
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
    // Destroys the old folder before the new one is made; the assignment alone would do it the
    // other way round.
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
    // A statement naming neither table, such as SELECT 1, runs on the staff file.
    const bool products = sql.contains(Schema::kAssortmentTable);
    return RawSql::query(d->dir->file(products ? Schema::kAssortmentFile : Schema::kStaffFile), sql, params);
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
    // concat_ws skips nulls, so quote_nullable writes the word NULL to hold a field's place.
    if (onServer())
        return query(QStringLiteral("SELECT concat_ws('|', \"№\", quote_nullable(Фамилия), quote_nullable(Имя), "
                                    "quote_nullable(Дата_рождения), quote_nullable(Пол), quote_nullable(Зарплата), "
                                    "quote_nullable(Пароль), md5(Фото)) FROM Sotr ORDER BY 1"));
    // A bare null would make the whole joined text null; quote() turns it into NULL.
    return query(QStringLiteral("SELECT quote(№)||quote(Фамилия)||quote(Имя)||quote(Дата_рождения)||quote(Пол)||"
                                "quote(Зарплата)||quote(Пароль)||quote(Фото) FROM Sotr ORDER BY №"));
}

} // namespace DataTestSupport
