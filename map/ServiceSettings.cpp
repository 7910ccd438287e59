/*
 * Reads the two service hosts from the user's INI file and refuses a value that is not a plain
 * host with an optional port. Both getters go through readHost, so a default passes the same check
 * as a stored value.
 */
#include "ServiceSettings.h"

#include "data/AppError.h"
#include "data/Quote.h"

#include <QRegularExpression>
#include <QSettings>

namespace ServiceSettings {

namespace {

QString readHost(const char *key, const char *defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                       QStringLiteral("sdobnica"));
    // The default stands in only for a missing key; a key stored with an empty value fails the
    // check below.
    const QString value = settings.value(QLatin1String(key), QLatin1String(defaultValue)).toString().trimmed();
    if (!isValidHost(value))
        throw AppError(QStringLiteral("В настройках (%1, ключ %2) указан неверный адрес службы: %3. "
                                      "Ожидается имя узла или «узел:порт».")
                           .arg(settings.fileName(), QLatin1String(key), Quote::guillemets(value)));
    return value;
}

} // namespace

bool isValidHost(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(value);
    // 253 characters for the name, 6 for a colon and five port digits.
    if (!match.hasMatch() || value.size() > 253 + 6)
        return false;
    // The pattern limits only the digit count: "host:70000" matches it and is refused here.
    if (match.hasCaptured(1)) {
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

QString mapScriptHost()
{
    return readHost(MapScriptHostKey, DefaultMapScriptHost);
}

QString locationHost()
{
    return readHost(LocationHostKey, DefaultLocationHost);
}

} // namespace ServiceSettings
