#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// report [DIR] [--server CONNSTRING] (--shift N | --from DATE --to DATE)
//        [--counter NAME | --all] [--csv FILE]
// report --z [DIR] [--server CONNSTRING] [--counter NAME] --counted AMOUNT --left AMOUNT [--csv FILE]
// Prints the report as the 80 mm paper's text and writes its CSV; --z
// closes the counter's open shift first. The counter is this workstation's
// (counter/name) unless named. 0 done, 1 failed, 2 a wrong command line.
const CommandSpec &reportSpec();
int reportCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
