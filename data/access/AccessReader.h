#pragma once

#include <QStringList>

// The reader program's side of a conversion: the only code that reads Access
// files, and so the only one linking libmdb.
namespace AccessImport {

// The reader program's work (its arguments: the file's name, "sotr.mdb" or
// "tovar.mdb", the Access file, the new file to fill). It reports on its
// standard output, one JSON object a line; the exit code is 0 on success.
int runReader(const QStringList &args);

} // namespace AccessImport
