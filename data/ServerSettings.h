#pragma once

#include <QString>
#include <optional>

// Where the two tables live: the local files (no setting, as always) or one
// PostgreSQL server shared by every counter of the chain, named by the key
// "database/server" of the settings file (the INI of the map hosts:
// organisation "Sdobnica", application "sdobnica") as a libpq connection
// string or URI. The password never goes there: libpq finds it in ~/.pgpass,
// PGPASSFILE, a service file or PGPASSWORD.
namespace ServerSettings {

inline constexpr char ServerKey[] = "database/server";

// The configured server; empty for the local files. Throws AppError when the
// value does not parse or carries a password.
QString connectionString();
// sdobnica-db --server and tests: used instead of the settings file.
void setOverride(std::optional<QString> connectionString);

// "db.example, база sdobnica" for messages: host (or socket folder) and
// database, never the password.
QString describe(const QString &connectionString);
// The connection string with any password taken out, for messages.
QString masked(const QString &connectionString);

} // namespace ServerSettings
