/*
 * Chooses the database server's connection string and turns such strings into text fit for
 * messages. An override, when set, replaces the settings file; the chosen value is trimmed, parsed
 * by libpq and refused if it is malformed or carries a secret. Parsing follows a dbname that is
 * itself a connection string, so a password nested there is found too. The override is the one
 * state kept between calls, so it has to be set before the string is asked for.
 */
#include "data/ServerSettings.h"

#include "data/AppError.h"

#include <QSettings>

#include <libpq-fe.h>

namespace ServerSettings {

namespace {

std::optional<QString> &overrideValue()
{
    static std::optional<QString> value;
    return value;
}

struct Options
{
    QString host, dbname, user, port;
    bool secret = false; // a password (or another of libpq's secret options) is given
    bool ok = false;
    QString error;
};

// libpq reads a dbname that is itself a connection string ("host=... ",
// "postgresql://...") as one, whose values then count as given.
bool isConnectionString(const QString &value)
{
    return value.contains(u'=') || value.startsWith(QLatin1String("postgresql://")) ||
           value.startsWith(QLatin1String("postgres://"));
}

// Adds what one string gives to o without clearing it, so a secret found at either depth stays
// recorded, and a failure at either depth makes the whole result not ok.
void parseInto(const QString &connectionString, Options &o, int depth)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    if (!options) {
        // libpq's text may quote the input, password and all: not shown.
        if (error)
            PQfreemem(error);
        o.ok = false;
        o.error = QStringLiteral("строка подключения к серверу не разобрана: проверьте её запись");
        return;
    }
    // Read only after the loop, so its values replace the outer ones: "host=a dbname='host=b
    // dbname=c'" ends as host b, database c. The depth test stops this at one level.
    QString nested;
    for (PQconninfoOption *p = options; p->keyword; ++p) {
        if (!p->val)
            continue;
        const QString value = QString::fromUtf8(p->val);
        const QByteArray key(p->keyword);
        // "*": what libpq itself never shows (password, sslpassword).
        if (p->dispchar && p->dispchar[0] == '*' && !value.isEmpty())
            o.secret = true;
        // A host name wins over hostaddr in whichever order they come.
        if (key == "host" || (key == "hostaddr" && o.host.isEmpty()))
            o.host = value;
        else if (key == "dbname" && depth == 0 && isConnectionString(value))
            nested = value;
        else if (key == "dbname")
            o.dbname = value;
        else if (key == "user")
            o.user = value;
        else if (key == "port")
            o.port = value;
    }
    PQconninfoFree(options);
    if (!nested.isEmpty())
        parseInto(nested, o, depth + 1);
}

Options parse(const QString &connectionString)
{
    Options o;
    o.ok = true;
    parseInto(connectionString, o, 0);
    return o;
}

} // namespace

void setOverride(std::optional<QString> connectionString)
{
    overrideValue() = std::move(connectionString);
}

QString connectionString()
{
    QString value;
    QString source;
    // An override that is set but blank still counts: the result is empty, meaning local files,
    // and the settings file is not read.
    if (overrideValue()) {
        value = overrideValue()->trimmed();
        source = QStringLiteral("--server");
    } else {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                           QStringLiteral("sdobnica"));
        value = settings.value(QLatin1String(ServerKey)).toString().trimmed();
        source = QStringLiteral("%1, ключ %2").arg(settings.fileName(), QLatin1String(ServerKey));
    }
    if (value.isEmpty())
        return {};
    const Options o = parse(value);
    if (!o.ok)
        throw AppError(QStringLiteral("Неверный адрес сервера базы данных (%1): %2.").arg(source, o.error));
    if (o.secret)
        throw AppError(QStringLiteral("Адрес сервера базы данных (%1) содержит пароль. Пароль не хранят в настройках: "
                                      "уберите его и запишите в файл паролей PostgreSQL (~/.pgpass или PGPASSFILE).")
                           .arg(source));
    return value;
}

// "host=db port=5433 dbname=shop" gives "db:5433, база shop"; without a dbname the host part
// stands alone.
QString describe(const QString &connectionString)
{
    const Options o = parse(connectionString);
    QString host = o.host.isEmpty() ? QStringLiteral("localhost") : o.host;
    if (!o.port.isEmpty())
        host += u':' + o.port;
    if (o.dbname.isEmpty())
        return host;
    return QStringLiteral("%1, база %2").arg(host, o.dbname);
}

QString masked(const QString &connectionString)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    if (!options) {
        if (error)
            PQfreemem(error);
        return QStringLiteral("(строка подключения не разобрана)");
    }
    QStringList parts;
    for (PQconninfoOption *p = options; p->keyword; ++p) {
        // libpq lists every option it knows; those not given have a null value and are left out.
        if (!p->val || !*p->val)
            continue;
        QString value = QString::fromUtf8(p->val);
        if (p->dispchar && p->dispchar[0] == '*')
            value = QStringLiteral("***");
        else if (qstrcmp(p->keyword, "dbname") == 0 && isConnectionString(value))
            value = masked(value);
        // Backslashes go first: done second, this would double those just added before the quotes.
        // a'b becomes a\'b.
        value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        parts << QStringLiteral("%1='%2'").arg(QString::fromUtf8(p->keyword), value);
    }
    PQconninfoFree(options);
    return parts.join(u' ');
}

} // namespace ServerSettings
