#pragma once

#include <QString>

// The one check every database file passes before anything opens it. A named
// pipe blocks an open until someone writes to it, and a device reads without
// end, so only a regular file (or a link to one) is ever opened; the decision
// is taken from the directory entry alone.
namespace DatabaseFile {

enum class Entry { Missing, Folder, Special, Regular };

// What the path names; opens nothing.
Entry entryOf(const QString &path);

// Throws AppError naming the file as `shown` unless path is a regular file:
// missing, a folder, or a pipe, device or socket.
void require(const QString &path, const QString &shown);

// For a file that is made when missing: false when there is none, else as
// require() (true for a regular file).
bool requireIfPresent(const QString &path, const QString &shown);

} // namespace DatabaseFile
