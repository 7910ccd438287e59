#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// sdobnica-db import-access [DIR]
//
// Converts the Microsoft Access files sotr.mdb and tovar.mdb in DIR (default:
// the current folder) into the program's own files, keeping the originals as
// sotr.access.mdb and tovar.access.mdb (data/access/AccessImport.h). On a
// terminal a progress bar runs on out; the summary follows. Returns the exit code.
const CommandSpec &importAccessSpec();
int importAccess(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal);

// Whether standard output is a terminal (where the progress bar belongs).
bool stdoutIsTerminal();

} // namespace DbTool
