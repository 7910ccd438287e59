// sdobnica-db: creates the database files the application works with.
#include "Version.h"
#include "data/AppError.h"
#include "tools/dbtool/CommandLine.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ImportAccess.h"
#include "tools/dbtool/JournalTool.h"
#include "tools/dbtool/OutboxTool.h"
#include "tools/dbtool/ServerTool.h"
#include "tools/dbtool/SetPassword.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

using DbTool::CommandSpec;

// One command: its parser's description and what runs it with the arguments
// after its name. A command with subcommands parses them itself.
struct Command
{
    const CommandSpec &(*spec)();
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

const QList<Command> &commands()
{
    static const QList<Command> list = {
        {DbTool::createSpec, DbTool::createCommand},
        {DbTool::setPasswordSpec, DbTool::setPassword},
        {DbTool::importAccessSpec,
         [](const QStringList &args, QTextStream &out, QTextStream &err) {
             return DbTool::importAccess(args, out, err, DbTool::stdoutIsTerminal());
         }},
        {DbTool::serverInitSpec, DbTool::serverInitCommand},
        {DbTool::serverUploadSpec, DbTool::serverUploadCommand},
        {DbTool::journalSpec, DbTool::journalCommand},
        {DbTool::outboxSpec, DbTool::outboxCommand},
    };
    return list;
}

const Command *find(const QString &name)
{
    for (const Command &c : commands())
        if (c.spec().name == name)
            return &c;
    return nullptr;
}

void printUsage(QTextStream &out)
{
    out << "Использование: sdobnica-db КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n";
    for (const Command &c : commands()) {
        const CommandSpec &spec = c.spec();
        out << "  " << spec.name;
        if (!spec.synopsis.isEmpty())
            out << ' ' << spec.synopsis;
        out << "\n      " << spec.summary << '\n';
    }
    out << "\nПараметры:\n"
           "  -h, --help     показать эту справку\n"
           "  -v, --version  показать версию программы\n"
           "\nПараметры команды описывает sdobnica-db КОМАНДА --help.\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sdobnica-db"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SDOBNICA_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The tool's own options stand before the command; everything from the
    // command's name on belongs to the command.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({help, version});
    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        err << "Неизвестный параметр: " << (unknown.isEmpty() ? parser.errorText() : DbTool::dashed(unknown.first()))
            << "\n\n";
        printUsage(err);
        return 2;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    QStringList args = parser.positionalArguments();
    bool wantsHelp = parser.isSet(help);
    if (!wantsHelp && args.value(0) == QLatin1String("help")) {
        wantsHelp = true;
        args.removeFirst();
    }
    if (wantsHelp) {
        // "help COMMAND" and "--help COMMAND" are "COMMAND --help"; the journal's
        // subcommand is kept: "help journal verify".
        if (args.isEmpty()) {
            printUsage(out);
            return 0;
        }
        const bool sub = args.first() == QLatin1String("journal") && args.size() > 1 && !args[1].startsWith(u'-');
        args = args.mid(0, sub ? 2 : 1) << QStringLiteral("--help");
    }
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    const Command *command = find(name);
    if (!command) {
        err << "Неизвестная команда: " << name << "\n\n";
        printUsage(err);
        return 2;
    }
    try {
        return command->run(args, out, err);
    } catch (const AppError &e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}
