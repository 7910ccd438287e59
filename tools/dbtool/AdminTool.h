#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// admin [DIR] --grant N | --revoke N | --list [--server CONNSTRING]: the
// café's own administrators in DIR's sotr.mdb (the current folder by default)
// or, with --server, on the server. Exits 0 when done (also when there was
// nothing to change), 1 when refused (no such employee, the last
// administrator), 2 for a wrong command line.
const CommandSpec &adminSpec();
int adminCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
