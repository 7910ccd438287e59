// sdobnica-db: creates the database files the application works with.
#include "Version.h"
#include "data/AppError.h"
#include "reports/ReportPrint.h"
#include "resources/Fonts.h"
#include "tools/dbtool/AdminTool.h"
#include "tools/dbtool/CommandLine.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ImportAccess.h"
#include "tools/dbtool/JournalTool.h"
#include "tools/dbtool/OutboxTool.h"
#include "tools/dbtool/ReportTool.h"
#include "tools/dbtool/ServerTool.h"
#include "tools/dbtool/SetPassword.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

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
        {DbTool::reportSpec, DbTool::reportCommand},
        {DbTool::adminSpec, DbTool::adminCommand},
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

// A connection string given with --server may hold what the tool refuses (a
// password): once read, it is blanked in the process's own arguments, so that
// ps and /proc show asterisks instead while the tool runs.
void blankServerArguments(int argc, char *argv[])
{
    constexpr char kOption[] = "--server";
    constexpr size_t kLength = sizeof kOption - 1;
    for (int i = 1; i < argc; ++i) {
        char *value = nullptr;
        if (std::strcmp(argv[i], kOption) == 0 && i + 1 < argc)
            value = argv[++i];
        else if (std::strncmp(argv[i], kOption, kLength) == 0 && argv[i][kLength] == '=')
            value = argv[i] + kLength + 1;
        if (value)
            std::memset(value, '*', std::strlen(value));
    }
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

// Only a PDF needs Qt Gui (the charts need widgets); every other command runs
// without a display, as on a server.
bool wantsPdf(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0)
            return true;
    return false;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    if (!wantsPdf(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
#ifndef Q_OS_WIN
    // Drawn into a file: no window is shown, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    auto app = std::make_unique<QApplication>(argc, argv);
    registerApplicationFonts();
    DbTool::setReportPdfWriter(writeReportPdf);
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto app = makeApplication(argc, argv);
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
    const QStringList arguments = QCoreApplication::arguments();
    blankServerArguments(argc, argv);
    if (!parser.parse(arguments)) {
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
