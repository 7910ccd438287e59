#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class Connection;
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

// The journal a command names: with --server the server's tables (which must
// be there when requireServerTables), else DIR's prodazhi.mdb, which must
// exist; the refusal of a missing file ends with serverHint, how to reach the
// journal on the server instead. Throws AppError.
std::unique_ptr<Connection> openNamedJournal(const QString &dir, const std::optional<QString> &server,
                                             bool requireServerTables, const QString &serverHint);

} // namespace DbTool
