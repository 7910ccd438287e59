#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace DbTool {

// One option of a command: its names without dashes ({"demo"}, {"id"}), the
// placeholder of its value when it takes one ("N"), what it does, and what
// the refusal of a missing value asks for ("номер сотрудника").
struct CommandOption
{
    QStringList names;
    QString valueName;
    QString description;
    QString valueWanted;
};

// One positional argument as the help lists it.
struct CommandArgument
{
    QString name;
    QString description;
};

// What a command accepts, for its parser and its --help.
struct CommandSpec
{
    QString name;     // as typed after sdobnica-db: "create", "journal verify"
    QString synopsis; // what follows the name in the usage line: "[--demo] [DIR]"
    QString summary;  // one sentence for the list of commands and the help
    QList<CommandOption> options;
    QList<CommandArgument> arguments;
    qsizetype maxArguments = 0;         // more positional arguments are refused
    QList<CommandArgument> subcommands; // for a command that is only a group of others
};

// The parser of one command. --help and -h are always understood. Every
// refusal names what was wrong, repeats the usage line and exits with 2, the
// code the tool has always given for a wrong command line.
class CommandLine
{
public:
    explicit CommandLine(CommandSpec spec);

    // args are the arguments after the command's name. Nothing: go on and
    // run the command; otherwise the exit code to return at once (0 after
    // the help, 2 after a usage error, both already written).
    std::optional<int> parse(const QStringList &args, QTextStream &out, QTextStream &err);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList arguments() const { return m_parser.positionalArguments(); }

    const CommandSpec &spec() const { return m_spec; }
    QString usageLine() const;
    QString helpText() const;

    // A refusal of the command line found by the command itself: the message,
    // the usage line; returns 2.
    int usageError(QTextStream &err, const QString &message) const;

private:
    QString parseError(const QStringList &args) const;

    CommandSpec m_spec;
    QCommandLineParser m_parser;
};

// "-x" or "--name", as an option is typed.
QString dashed(const QString &name);

} // namespace DbTool
