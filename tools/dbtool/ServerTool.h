#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The shared server's side of sdobnica-db: the schema and the move of a
// café's local files onto it.
namespace DbTool {

struct CommandSpec;

enum class ServerInit { Created, AlreadyThere };

// Creates "Sotr" and "Ассортимент" on the server in one transaction. Tables
// already there with the right columns are left as they are; tables there
// with other columns are refused with AppError and nothing changes. demo
// fills tables that are empty with the demo records (keys 1, 2, 3 ...).
ServerInit serverInit(const QString &connectionString, bool demo);

struct UploadCount
{
    int employees = 0;
    int products = 0;
};

// Copies sotr.mdb and tovar.mdb of dir into the server's empty tables, keys
// and order kept, in one transaction: all or nothing.
UploadCount serverUpload(const QString &connectionString, const QString &dir);

// The command lines: server-init [--demo] [--server CONNSTRING],
// server-upload [DIR] [--server CONNSTRING]. The server comes from --server
// or from the settings file.
const CommandSpec &serverInitSpec();
const CommandSpec &serverUploadSpec();
int serverInitCommand(const QStringList &args, QTextStream &out, QTextStream &err);
int serverUploadCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
