#include "LocationLookup.h"

#include "toolkit/HttpClient.h"

QString Pars(const QString &T_, const QString &ForS, const QString &T_end)
{
    if (T_.isEmpty() || ForS.isEmpty() || T_end.isEmpty())
        return {};
    const qsizetype start = ForS.indexOf(T_, 0, Qt::CaseSensitive);
    if (start < 0)
        return {};
    const QString rest = ForS.mid(start + T_.size());
    const qsizetype end = rest.indexOf(T_end, 0, Qt::CaseSensitive);
    if (end < 0)
        return {};
    return rest.left(end);
}

namespace LocationLookup {

QUrl requestUrl(const QString &host)
{
    return QUrl(QStringLiteral("http://%1/2.0/?load=package.full&lang=ru-RU").arg(host));
}

void configure(HttpClient &client)
{
    client.setHeader("Accept", AcceptHeader);
    client.setHeader("User-Agent", UserAgentHeader);
}

Position extract(const QString &reply)
{
    Position position;
    position.longitude = Pars(QLatin1String(LongitudeStart), reply, QLatin1String(LongitudeEnd));
    position.latitude = Pars(QLatin1String(LatitudeStart), reply, QLatin1String(LatitudeEnd));
    return position;
}

} // namespace LocationLookup
