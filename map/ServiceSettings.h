#pragma once

#include <QString>

// The only settings of the application: the hosts of the two outside
// services, each "host" or "host:port", in an INI file of the user's own
// (organisation "Sdobnica", application "sdobnica").
namespace ServiceSettings {

inline constexpr char MapScriptHostKey[] = "services/mapScriptHost";
inline constexpr char LocationHostKey[] = "services/locationHost";
inline constexpr char DefaultMapScriptHost[] = "maps.googleapis.com";
inline constexpr char DefaultLocationHost[] = "api-maps.yandex.ru";

// Both throw AppError when the stored value is not a host name or an IPv4
// address with an optional port: it goes into a page and an address.
QString mapScriptHost();
QString locationHost();

bool isValidHost(const QString &value);

} // namespace ServiceSettings
