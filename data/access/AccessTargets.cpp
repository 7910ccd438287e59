/*
 * Ties each Access file name to the table it fills: the table's name, its DDL and the role of its
 * columns. targetOf searches the one list that targets builds and returns a pointer into it.
 * syncFile forces a written file to disk and throws on failure, wording paths through native and
 * quoted.
 */
#include "data/access/AccessTargets.h"

#include "data/AppError.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace AccessImport {

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const QList<Target> &targets()
{
    // Built once, on the first call, so pointers from targetOf stay valid until the program exits.
    static const QList<Target> list = {
        {Schema::kStaffFile,
         Schema::kStaffTable,
         Schema::kStaffDdl,
         {{Schema::kKey, Role::Key},
          {Schema::kSurname, Role::Text},
          {Schema::kFirstName, Role::Text},
          {Schema::kBirthDate, Role::Date},
          {Schema::kSex, Role::Text},
          {Schema::kSalary, Role::Money},
          {Schema::kPassword, Role::Text},
          {Schema::kPhoto, Role::Picture}}},
        {Schema::kAssortmentFile,
         Schema::kAssortmentTable,
         Schema::kAssortmentDdl,
         {{Schema::kName, Role::Text},
          {Schema::kMaker, Role::Text},
          {Schema::kInStock, Role::Text},
          {Schema::kMadeOn, Role::Date},
          {Schema::kPrice, Role::Money}}},
    };
    return list;
}

QString identifier(const QString &name)
{
    QString escaped = name;
    // Doubling inner quotes keeps them from ending the identifier: a"b becomes "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

const Target *targetOf(const QString &file)
{
    // The match is exact, case included; an unknown name gives null, which callers must check.
    for (const Target &t : targets())
        if (t.file == file)
            return &t;
    return nullptr;
}

void syncFile(const QString &path)
{
    // ReadWrite keeps the existing contents, where WriteOnly alone would truncate them.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw AppError(QStringLiteral("Не удалось записать новый файл %1: %2. Ничего не изменено.")
                           .arg(quoted(native(path)), f.errorString()));
#ifdef Q_OS_WIN
    const bool ok = _commit(f.handle()) == 0;
#else
    const bool ok = ::fsync(f.handle()) == 0;
#endif
    if (!ok)
        throw AppError(QStringLiteral("Не удалось сохранить на диск новый файл %1. Ничего не изменено.")
                           .arg(quoted(native(path))));
}

} // namespace AccessImport
