/*
 * Opens a connection and reports a failure as a code with a message instead of throwing, leaving
 * the caller to decide what to do.
 */
#include "data/SqliteFile.h"

#include <sqlite3.h>

namespace SqliteFile {

Opened open(const QString &path, int flags)
{
    Opened opened;
    sqlite3 *db = nullptr;
    opened.rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (opened.rc != SQLITE_OK) {
        // SQLite can return a handle even for a failed open; its message must be copied before the
        // close frees it.
        opened.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(opened.rc));
        sqlite3_close(db);
        return opened;
    }
    sqlite3_extended_result_codes(db, 1);
    opened.db = db;
    return opened;
}

} // namespace SqliteFile
