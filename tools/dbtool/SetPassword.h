#pragma once

#include <QStringList>

class QTextStream;

namespace DbTool {

struct CommandSpec;

// sdobnica-db set-password [DIR] --id N
//
// Stores the hashed form of a new password (signin/base/PasswordHash.h) for the
// employee whose key № is N in DIR/sotr.mdb (DIR defaults to the current
// folder). The password is read from the terminal without echo, twice, or as
// the first line of standard input when that is not a terminal. It is never
// echoed, logged or kept after it has been hashed.
//
// args are the arguments after "set-password". Returns the exit code; messages
// go to err.
const CommandSpec &setPasswordSpec();
int setPassword(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
