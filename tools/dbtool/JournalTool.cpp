/*
 * Carries out the journal command, which verifies the chain of the sales journal or exports
 * receipt lines to CSV. journalCommand picks the subcommand, lets that subcommand's own parser
 * read the rest and gathers the answers in Options; run then opens the journal through
 * openNamedJournal and does the work. The journal is either a file in a folder or a set of tables
 * on a server, and past the opening both are used through the same Connection. Wrong input ends
 * with code 2 before anything is opened, and a failure or a broken chain with code 1.
 */
#include "tools/dbtool/JournalTool.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace DbTool {

namespace {

// The names serve both to declare the options and to look them up, so the two cannot drift apart.
const QString kServer = QStringLiteral("server");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kCsv = QStringLiteral("csv");

CommandOption serverOption()
{
    return {{kServer},
            QStringLiteral("СТРОКА"),
            QStringLiteral("строка подключения libpq: журнал на сервере вместо файла prodazhi.mdb"),
            QStringLiteral("строку подключения к серверу")};
}

CommandArgument folderArgument()
{
    return {QStringLiteral("DIR"), QStringLiteral("папка с prodazhi.mdb (по умолчанию текущая)")};
}

// What was asked for, after parsing. A present server selects the server even when its text is
// empty, and an absent from or to leaves that end of the period open.
struct Options
{
    QString dir;
    std::optional<QString> server;
    std::optional<QDate> from, to;
    QString csv;
};

// The refusal of a day that is no date; empty when text is one.
QString parseDayOption(const QString &option, const QString &text, std::optional<QDate> *day)
{
    *day = JournalCheck::parseDay(text);
    if (!*day)
        return QStringLiteral("Неверная дата «%1» после %2: укажите её как 2026-12-21 или 21.12.2026.")
            .arg(text, dashed(option));
    return {};
}

int run(const Options &o, bool isExport, QTextStream &out, QTextStream &err)
{
    try {
        // Both actions need the journal tables, so their absence on a server is refused here
        // rather than in the middle of the work.
        const auto db = openNamedJournal(o.dir, o.server, true,
                                         QStringLiteral("Журнал на сервере проверяют с параметром --server."));
        if (isExport) {
            const qint64 lines = JournalCheck::exportCsv(*db, o.csv, o.from, o.to);
            out << QStringLiteral("В файл «%1» выгружено строк чеков: %2.\n")
                       .arg(QDir::toNativeSeparators(o.csv))
                       .arg(lines);
            return 0;
        }
        const JournalCheck::VerifyResult r = JournalCheck::verify(*db);
        if (r.ok) {
            out << QStringLiteral("Журнал в порядке: проверено документов: %1.\n").arg(r.checked);
            return 0;
        }
        // A broken chain is a result and goes to out, while an AppError goes to err. Both give
        // code 1, so a script tells them apart by the stream.
        out << QStringLiteral("%1: %2.\n").arg(r.document, r.reason)
            << QStringLiteral("До него проверено документов: %1.\n").arg(r.checked);
        return 1;
    } catch (const AppError &e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace

const CommandSpec &journalSpec()
{
    // The summaries are taken from the two subcommand specs, which are built on the way. Those
    // must not refer back to this one, or its initialization would enter itself.
    static const CommandSpec spec{
        QStringLiteral("journal"),
        QStringLiteral("verify|export [DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ]"),
        QStringLiteral("проверить цепочку журнала продаж (verify) или выгрузить строки чеков в CSV (export)"),
        {},
        {},
        1, // the subcommand, refused by name when it is none
        {{QStringLiteral("verify"), journalVerifySpec().summary},
         {QStringLiteral("export"), journalExportSpec().summary}}};
    return spec;
}

const CommandSpec &journalVerifySpec()
{
    static const CommandSpec spec{
        QStringLiteral("journal verify"),
        QStringLiteral("[DIR] [--server СТРОКА]"),
        QStringLiteral("проверить цепочку журнала продаж: код 0 и число проверенных документов, когда она цела, "
                       "код 1 с первым документом, который ей больше не соответствует"),
        {serverOption()},
        {folderArgument()},
        1};
    return spec;
}

const CommandSpec &journalExportSpec()
{
    // The parser does not insist on --csv; journalCommand checks for it after parsing.
    static const CommandSpec spec{
        QStringLiteral("journal export"),
        QStringLiteral("[DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] --csv ФАЙЛ"),
        QStringLiteral("выгрузить строки чеков журнала продаж в файл CSV (UTF-8, поля через «;»); ДАТА: 2026-12-21 "
                       "или 21.12.2026"),
        {serverOption(),
         {{kFrom},
          QStringLiteral("ДАТА"),
          QStringLiteral("первый день выгрузки (по умолчанию с начала журнала)"),
          QStringLiteral("дату")},
         {{kTo},
          QStringLiteral("ДАТА"),
          QStringLiteral("последний день выгрузки (по умолчанию до конца журнала)"),
          QStringLiteral("дату")},
         {{kCsv},
          QStringLiteral("ФАЙЛ"),
          QStringLiteral("файл выгрузки; есть такой — он заменяется"),
          QStringLiteral("файл выгрузки")}},
        {folderArgument()},
        1};
    return spec;
}

int journalCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The subcommand must be the first argument, ahead of its options. Without arguments value(0)
    // is an empty string, which takes the branch below.
    const QString sub = args.value(0);
    if (sub != QLatin1String("verify") && sub != QLatin1String("export")) {
        // This also serves "journal --help", where parse() returns 0. Whatever gets past the
        // parser still lacks a valid subcommand, so both remaining ways out are refusals.
        CommandLine line(journalSpec());
        if (const auto code = line.parse(args, out, err))
            return *code;
        if (line.arguments().isEmpty())
            return line.usageError(err, QStringLiteral("Укажите, что сделать с журналом: verify или export."));
        return line.usageError(err, QStringLiteral("Неизвестная команда журнала: %1").arg(line.arguments().first()));
    }
    const bool isExport = sub == QLatin1String("export");
    CommandLine line(isExport ? journalExportSpec() : journalVerifySpec());
    // The subcommand's name is cut off, so that it is not taken for DIR.
    if (const auto code = line.parse(args.mid(1), out, err))
        return *code;
    Options o;
    o.dir = line.arguments().value(0);
    if (line.isSet(kServer))
        o.server = line.value(kServer);
    // Only the export parser knows --from, --to and --csv, so they are asked for only here.
    if (isExport) {
        // Each name is paired with the address of its field, so one body fills both days. A day
        // not given is skipped and stays empty.
        for (const auto &[name, day] : {std::pair{kFrom, &o.from}, std::pair{kTo, &o.to}}) {
            if (!line.isSet(name))
                continue;
            const QString refusal = parseDayOption(name, line.value(name), day);
            if (!refusal.isEmpty())
                return line.usageError(err, refusal);
        }
        o.csv = line.value(kCsv);
        if (o.csv.isEmpty())
            return line.usageError(err, QStringLiteral("Укажите файл выгрузки: --csv ФАЙЛ."));
        // Compared only when both days are given; equal days are accepted.
        if (o.from && o.to && *o.from > *o.to)
            return line.usageError(err, QStringLiteral("Начальная дата %1 позже конечной %2.")
                                            .arg(o.from->toString(QStringLiteral("dd.MM.yyyy")),
                                                 o.to->toString(QStringLiteral("dd.MM.yyyy"))));
    }
    return run(o, isExport, out, err);
}

// Opens the journal named by server or, without one, the file in dir, and hands the connection to
// the caller. With a server, dir is ignored. serverHint ends the message about a missing file and
// lets each caller name its own way to the server.
std::unique_ptr<Connection> openNamedJournal(const QString &dir, const std::optional<QString> &server,
                                             bool requireServerTables, const QString &serverHint)
{
    if (server) {
        // The override must be set before the connection string is read back, since that string is
        // what PgEngine gets.
        ServerSettings::setOverride(*server);
        const QString cs = ServerSettings::connectionString();
        if (cs.isEmpty())
            throw AppError(QStringLiteral("После --server укажите строку подключения к серверу."));
        auto db = std::make_unique<Connection>(std::make_unique<PgEngine>(cs));
        if (requireServerTables)
            for (const QString &table : {JournalNames::kReceipts, JournalNames::kLines})
                if (db->table(table).name.isEmpty())
                    throw AppError(QStringLiteral("На сервере «%1» нет таблиц журнала продаж: выполните "
                                                  "sdobnica-db server-init.")
                                       .arg(db->fileName()));
        return db;
    }
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (!folder.exists())
        throw AppError(QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(folder.path())));
    // The path is made absolute, so that it no longer depends on the current folder.
    const QString path = QFileInfo(folder.filePath(JournalNames::kFile)).absoluteFilePath();
    // Checked before the engine is created, so that a missing journal is answered with the folder,
    // the file name and the hint.
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("В папке «%1» нет журнала продаж «%2». %3")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), JournalNames::kFile, serverHint));
    return std::make_unique<Connection>(std::make_unique<SqliteEngine>(path));
}

} // namespace DbTool
