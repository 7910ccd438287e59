/*
 * Wraps QCommandLineParser so that a command is described once, as a CommandSpec, and gets its
 * parsing, help and error messages from that. The constructor registers the options, and parse()
 * must run before option values are read. It returns nothing when the command should go on, or the
 * exit code to finish with. When Qt rejects the arguments, parseError() walks the raw list again
 * to name the culprit as the user typed it.
 */
#include "tools/dbtool/CommandLine.h"

#include <QTextStream>

#include <algorithm>

namespace DbTool {

namespace {

const QString kHelp = QStringLiteral("help");

// The option's name in one argument: "--server=x" -> "server", "-h" -> "h";
// empty for an argument that is no option.
QString optionName(const QString &arg)
{
    // A lone "-" and the "--" separator are not options, so they get an empty name.
    if (arg.size() < 2 || !arg.startsWith(u'-') || arg == QLatin1String("--"))
        return {};
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // Cuts at the first equals sign, since a value may hold more of them: "--server=host=db" gives
    // "server".
    const qsizetype equals = name.indexOf(u'=');
    if (equals >= 0)
        name.truncate(equals);
    return name;
}

// Lays out one help row with the description starting at column 24.
QString column(const QString &left, const QString &right)
{
    constexpr qsizetype kWidth = 24;
    QString line = QStringLiteral("  ") + left;
    // Keeps at least two spaces between the columns. A left text of 20 characters makes 22 with
    // the indent and still fits; one of 21 makes 23, so its description moves to the next line.
    if (line.size() + 2 > kWidth)
        return line + QStringLiteral("\n") + QString(kWidth, u' ') + right + QStringLiteral("\n");
    return line.leftJustified(kWidth) + right + QStringLiteral("\n");
}

} // namespace

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The spec is moved into m_spec, so the body must read m_spec and not the emptied parameter.
CommandLine::CommandLine(CommandSpec spec) : m_spec(std::move(spec))
{
    // "-demo" means "--demo": no option of the tool is a cluster of letters.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help is registered here and not in the specs, which is why helpText() adds its row by hand.
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    for (const CommandOption &option : std::as_const(m_spec.options)) {
        QCommandLineOption parsed(option.names);
        // The value name is what makes Qt expect a value; without it the option is a flag.
        if (!option.valueName.isEmpty())
            parsed.setValueName(option.valueName);
        m_parser.addOption(parsed);
    }
}

QString CommandLine::usageLine() const
{
    QString line = QStringLiteral("sdobnica-db ") + m_spec.name;
    if (!m_spec.synopsis.isEmpty())
        line += u' ' + m_spec.synopsis;
    return line;
}

QString CommandLine::helpText() const
{
    QString text =
        QStringLiteral("Использование: ") + usageLine() + QStringLiteral("\n") + m_spec.summary + QStringLiteral("\n");
    if (!m_spec.subcommands.isEmpty()) {
        text += QStringLiteral("\nКоманды:\n");
        for (const CommandArgument &command : m_spec.subcommands)
            text += column(command.name, command.description);
    }
    if (!m_spec.arguments.isEmpty()) {
        text += QStringLiteral("\nАргументы:\n");
        for (const CommandArgument &argument : m_spec.arguments)
            text += column(argument.name, argument.description);
    }
    text += QStringLiteral("\nПараметры:\n");
    for (const CommandOption &option : m_spec.options) {
        QStringList names;
        for (const QString &name : option.names)
            names << dashed(name);
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty())
            left += u' ' + option.valueName;
        text += column(left, option.description);
    }
    text += column(QStringLiteral("-h, --help"), QStringLiteral("показать эту справку"));
    return text;
}

// Returns the exit code for a wrong command line, so callers can report and leave in one
// statement.
int CommandLine::usageError(QTextStream &err, const QString &message) const
{
    err << message << "\nИспользование: " << usageLine() << "\nПодробнее: sdobnica-db " << m_spec.name << " --help\n";
    return 2;
}

// Meant to be called after a failed parse, as it reads the parser's state. With no "--" present,
// indexOf() gives -1 and mid() then takes the whole list.
QString CommandLine::parseError(const QStringList &args) const
{
    // The arguments up to "--", where options end.
    const QStringList options = args.mid(0, args.indexOf(QStringLiteral("--")));
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Looks for the spelling actually used: "-foo=1" is reported as "-foo", while the fallback
        // below could only rebuild "--foo".
        for (const QString &arg : options)
            if (optionName(arg) == unknown.first())
                return QStringLiteral("Неизвестный параметр: %1").arg(arg.section(u'=', 0, 0));
        return QStringLiteral("Неизвестный параметр: %1").arg(dashed(unknown.first()));
    }
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString name = optionName(options[i]);
        if (name.isEmpty())
            continue;
        const auto option = std::find_if(m_spec.options.cbegin(), m_spec.options.cend(),
                                         [&](const CommandOption &o) { return o.names.contains(name); });
        // --help is absent from the spec, so it lands on cend() and counts as taking no value,
        // which is right for a flag.
        const bool takesValue = option != m_spec.options.cend() && !option->valueName.isEmpty();
        const bool hasValue = options[i].contains(u'=');
        // Compared with args, not options: an option standing before "--" is not the last
        // argument, so it isn't reported here as lacking a value.
        if (takesValue && !hasValue && i + 1 == args.size())
            return QStringLiteral("После %1 укажите %2.")
                .arg(options[i], option->valueWanted.isEmpty() ? option->valueName : option->valueWanted);
        if (!takesValue && hasValue)
            return QStringLiteral("Параметр %1 не принимает значения.").arg(options[i].section(u'=', 0, 0));
    }
    // Whatever the checks above did not recognise falls back to Qt's own wording.
    return m_parser.errorText();
}

std::optional<int> CommandLine::parse(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The parser skips the first element, the program's own name.
    if (!m_parser.parse(QStringList{QStringLiteral("sdobnica-db")} + args))
        return usageError(err, parseError(args));
    // Tested before the positional count, so --help works even with surplus arguments, though not
    // with an unknown option.
    if (m_parser.isSet(kHelp)) {
        out << helpText();
        out.flush();
        return 0;
    }
    const QStringList positional = m_parser.positionalArguments();
    // Names the first surplus argument: with a limit of 1, "a b" reports index 1, "b".
    if (positional.size() > m_spec.maxArguments)
        return usageError(err, QStringLiteral("Лишний аргумент: %1").arg(positional.at(m_spec.maxArguments)));
    return std::nullopt;
}

} // namespace DbTool
