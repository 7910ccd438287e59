#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// outbox [DIR]: lists the documents waiting in DIR's outbox.db.
// outbox --send [DIR] [--server CONNSTRING]: delivers them to the server
// (the settings' server unless named), exit 1 naming the first that failed.
const CommandSpec &outboxSpec();
int outboxCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
