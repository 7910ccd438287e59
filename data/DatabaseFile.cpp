/*
 * Sorts a path into missing, folder, special or regular from its directory entry, and turns the
 * unsuitable kinds into errors that name the file. Both checks rest on entryOf(), and require()
 * only adds the refusal of a missing file.
 */
#include "data/DatabaseFile.h"

#include "data/AppError.h"
#include "data/Quote.h"

#include <QDir>
#include <QFileInfo>

namespace DatabaseFile {

Entry entryOf(const QString &path)
{
    // QFileInfo follows links and only looks at the entry (stat), never at the contents.
    const QFileInfo info(path);
    // A link whose target is gone counts as missing too, because exists() looks at the target.
    if (!info.exists())
        return Entry::Missing;
    if (info.isDir())
        return Entry::Folder;
    return info.isFile() ? Entry::Regular : Entry::Special;
}

bool requireIfPresent(const QString &path, const QString &shown)
{
    switch (entryOf(path)) {
    case Entry::Missing:
        return false;
    case Entry::Folder:
        throw AppError(QStringLiteral("%1 — папка, а не файл базы данных.").arg(Quote::guillemets(shown)));
    case Entry::Special:
        throw AppError(QStringLiteral("%1 — не обычный файл (канал, устройство или сокет), а не файл базы данных: "
                                      "программа его не открывает.")
                           .arg(Quote::guillemets(shown)));
    case Entry::Regular:
        break;
    }
    return true;
}

// The message gives the absolute folder, since a relative path depends on the current working
// directory.
void require(const QString &path, const QString &shown)
{
    if (!requireIfPresent(path, shown))
        throw AppError(QStringLiteral("Файл базы данных %1 не найден в папке «%2».")
                           .arg(Quote::guillemets(shown), QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
}

} // namespace DatabaseFile
