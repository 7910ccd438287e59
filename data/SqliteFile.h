#pragma once

#include <QString>

struct sqlite3;

// The one way the program opens an SQLite file (the engine, the files a
// conversion writes aside, the files the database tool creates). The name goes
// to SQLite in UTF-8, which is how SQLite takes names on every system; the
// local 8-bit encoding cannot hold a Cyrillic folder name on Windows.
namespace SqliteFile {

struct Opened
{
    sqlite3 *db = nullptr; // the caller closes it; null on failure
    int rc = 0;            // SQLITE_OK, or why it failed
    QString message;       // SQLite's words for the failure; empty on success
};

// sqlite3_open_v2 with the given SQLITE_OPEN_* flags and extended result codes
// on. A failed open leaves nothing to close.
Opened open(const QString &path, int flags);

} // namespace SqliteFile
