#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// journal verify [DIR] [--server CONNSTRING]
// journal export [DIR] [--server CONNSTRING] [--from DATE] [--to DATE] --csv FILE
// The journal is DIR's prodazhi.mdb (the current folder by default), or the
// server's tables with --server. verify exits 0 with the number of documents
// checked, 1 naming the first that no longer matches; 2 for a wrong command line.
// The group in the list of commands and its two subcommands.
const CommandSpec &journalSpec();
const CommandSpec &journalVerifySpec();
const CommandSpec &journalExportSpec();
int journalCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
