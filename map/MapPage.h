#pragma once

#include <QString>
#include <QStringList>

// The map page: a fixed template filled with two coordinates and a zoom level,
// written to a file that the embedded browser opens.
namespace MapPage {

// The page's name inside the user's cache folder.
inline constexpr char FileName[] = "ZEDIdav.html";

// "https://<host>/maps/api/js?v=3.exp"
QString scriptAddress(const QString &host);

// The text as it goes into the page: trimmed, and only if it is a decimal
// number (optional sign, digits, at most one point, at least one digit);
// anything else goes in as nothing so the page never receives script text.
QString coordinateForPage(const QString &text);
bool isDecimalCoordinate(const QString &trimmed);

// The 48 template lines, each ending with a single carriage return.
QString generate(const QString &latitude, const QString &longitude, const QString &typeMap,
                 const QString &scriptAddress);

// Splits at each carriage return; the trailing one ends the last line and
// opens no empty line after it.
QStringList splitLines(const QString &code);

// Writes every line with CR LF after it, as 8-bit text without a byte-order
// mark. Throws AppError naming the file when it cannot be written.
void writeLines(const QString &path, const QStringList &lines);

// The page file in the user's own cache folder, which is created if needed.
// Throws AppError when the folder cannot be created.
QString pageFilePath();

} // namespace MapPage
