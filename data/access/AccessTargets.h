#pragma once

#include <QList>
#include <QString>

// What both sides of a conversion agree on: the program's tables a café's
// Access files become, and the few texts and file steps both need. The
// program itself and the reader program each link this; only the reader
// links libmdb.
namespace AccessImport {

QString quoted(const QString &name);
QString native(const QString &path);
// A quoted SQL identifier.
QString identifier(const QString &name);

// How a column of the program's table takes its values.
enum class Role { Key, Text, Date, Money, Picture };

struct TargetColumn
{
    QString name;
    Role role;
};

struct Target
{
    QString file;
    QString table;
    QString ddl;
    QList<TargetColumn> columns;
};

const QList<Target> &targets();
const Target *targetOf(const QString &file);

// Throws AppError when the file's bytes cannot be made to reach the disk.
void syncFile(const QString &path);

} // namespace AccessImport
