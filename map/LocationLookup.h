#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class HttpClient;

// The part of T_'s first occurrence in ForS up to the first occurrence of the
// end marker after it; empty when a marker is missing or an argument is empty.
// (The end marker's parameter is not spelled "_T": that name is reserved and
// a macro on Windows.)
QString Pars(const QString &T_, const QString &ForS, const QString &T_end);

// The current-location lookup: one GET to the map loader whose reply carries
// the requesting client's position.
namespace LocationLookup {

inline constexpr char LongitudeStart[] = "longitude\":";
inline constexpr char LongitudeEnd[] = ",\"latitude";
inline constexpr char LatitudeStart[] = "latitude\":";
inline constexpr char LatitudeEnd[] = ",\"isHighA";

inline constexpr char AcceptHeader[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr char UserAgentHeader[] = "Mozilla/3.0 (compatible; Indy Library)";

// "http://<host>/2.0/?load=package.full&lang=ru-RU"
QUrl requestUrl(const QString &host);

// Puts the two fixed headers on the client.
void configure(HttpClient &client);

struct Position
{
    QString latitude;
    QString longitude;
};
Position extract(const QString &reply);

// The message with every host name and address in it made unbreakable (a
// word joiner between their characters), so that a message box wraps around
// them instead of breaking "api-maps.yandex.ru" after its hyphen.
QString keepAddressesWhole(const QString &message);

// The invisible character that joins them.
inline constexpr char16_t WordJoiner = u'\u2060';

} // namespace LocationLookup
