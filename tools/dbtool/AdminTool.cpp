/*
 * Carries out the admin command, which lists, grants or revokes administrators among the
 * employees. One static spec supplies both the parser and the help text, so the options are
 * described in a single place. adminCommand settles everything it can from the arguments first,
 * returning 2 for a wrong command line before a database is touched. It then opens either the
 * local staff file or the server, runs the one chosen action, and turns an AppError from any of
 * that into a message and exit code 1.
 */
#include "tools/dbtool/AdminTool.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/ServerSettings.h"
#include "data/SqliteEngine.h"
#include "signin/base/Administrators.h"
#include "signin/base/LoginCheck.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace DbTool {

namespace {

const QString kServer = QStringLiteral("server");
const QString kGrant = QStringLiteral("grant");
const QString kRevoke = QStringLiteral("revoke");
const QString kList = QStringLiteral("list");

// Gives the caller sole ownership of the connection, which in turn owns its engine. A present
// server wins and dir is then not looked at; an empty optional means the option was absent, which
// differs from an empty string given on purpose.
std::unique_ptr<Connection> openStaff(const QString &dir, const std::optional<QString> &server)
{
    if (server) {
        // The override must be set before connectionString() is read, since that result is what
        // gets checked and passed to the engine.
        ServerSettings::setOverride(*server);
        const QString cs = ServerSettings::connectionString();
        if (cs.isEmpty())
            throw AppError(QStringLiteral("После --server укажите строку подключения к серверу."));
        return std::make_unique<Connection>(std::make_unique<PgEngine>(cs));
    }
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (!folder.exists())
        throw AppError(QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(folder.path())));
    // Made absolute so that the engine's path doesn't depend on the current folder. Existence is
    // checked before the engine is built, so a wrong folder ends in a message naming it.
    const QString path = QFileInfo(folder.filePath(Schema::kStaffFile)).absoluteFilePath();
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("В папке «%1» нет файла сотрудников «%2».")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), Schema::kStaffFile));
    return std::make_unique<Connection>(std::make_unique<SqliteEngine>(path));
}

void printList(Connection &staff, QTextStream &out)
{
    const QList<Administrators::Entry> listed = Administrators::list(staff);
    if (!listed.isEmpty()) {
        out << QStringLiteral("Администраторы (%1):\n").arg(listed.size());
        for (const Administrators::Entry &e : listed)
            out << QStringLiteral("  № %1: %2\n").arg(e.key).arg(e.name);
        return;
    }
    // With nobody appointed, the built-in names count as administrators, so they are shown with a
    // hint on appointing one's own instead of an empty list.
    QStringList names;
    for (const QString &name : LoginCheck::builtInAdministrators())
        names << Quote::guillemets(name);
    out << QStringLiteral("Администраторы не назначены: администраторами считаются сотрудники с именами %1. "
                          "Назначить своего: sdobnica-db admin --grant N.\n")
               .arg(names.join(QStringLiteral(" и ")));
}

} // namespace

const CommandSpec &adminSpec()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // An option with an empty value name, as --list has, becomes a plain flag; the last text of
    // the others completes the "После --grant укажите ..." message. The closing 1 allows a single
    // positional argument, DIR.
    static const CommandSpec spec{
        QStringLiteral("admin"),
        QStringLiteral("[DIR] --grant N | --revoke N | --list [--server СТРОКА]"),
        QStringLiteral("назначить администратором сотрудника с № N, снять с него права или показать "
                       "администраторов"),
        {{{kGrant},
          QStringLiteral("N"),
          QStringLiteral("назначить администратором сотрудника с № N"),
          QStringLiteral("№ сотрудника")},
         {{kRevoke},
          QStringLiteral("N"),
          QStringLiteral("снять права администратора с сотрудника с № N (последнего снять нельзя)"),
          QStringLiteral("№ сотрудника")},
         {{kList}, {}, QStringLiteral("показать администраторов"), {}},
         {{kServer},
          QStringLiteral("СТРОКА"),
          QStringLiteral("строка подключения libpq: сотрудники на сервере вместо файла sotr.mdb"),
          QStringLiteral("строку подключения к серверу")}},
        {{QStringLiteral("DIR"), QStringLiteral("папка с sotr.mdb (по умолчанию текущая)")}},
        1};
    return spec;
}

int adminCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line(adminSpec());
    // A value here means the run is already over: 0 after --help, 2 after a usage error.
    if (const auto code = line.parse(args, out, err))
        return *code;
    // Gathers the actions in this fixed order, whatever order they were typed in, so "--list
    // --grant 5" is refused with "--grant, --list".
    QStringList actions;
    for (const QString &name : {kGrant, kRevoke, kList})
        if (line.isSet(name))
            actions << dashed(name);
    if (actions.isEmpty())
        return line.usageError(err, QStringLiteral("Укажите, что сделать: --grant N, --revoke N или --list."));
    if (actions.size() > 1)
        return line.usageError(err, QStringLiteral("Укажите что-то одно: %1.").arg(actions.join(QStringLiteral(", "))));
    qint64 key = 0;
    const bool granting = line.isSet(kGrant);
    if (!line.isSet(kList)) {
        // Exactly one action is set by now, so neither --list nor --grant means --revoke.
        const QString text = line.value(granting ? kGrant : kRevoke);
        bool ok = false;
        key = text.toLongLong(&ok);
        // ok is false for text such as "5a", for an empty value and for a number too big for 64
        // bits; 0 and -3 convert but fail the range test.
        if (!ok || key < 1)
            return line.usageError(err, QStringLiteral("Номер сотрудника должен быть целым положительным числом: %1.")
                                            .arg(Quote::guillemets(text)));
    }
    std::optional<QString> server;
    if (line.isSet(kServer))
        server = line.value(kServer);
    try {
        // value(0) yields an empty string when DIR is omitted, which openStaff reads as the
        // current folder. The call sits inside the try because openStaff reports its failures by
        // throwing.
        const auto staff = openStaff(line.arguments().value(0), server);
        if (line.isSet(kList)) {
            printList(*staff, out);
            return 0;
        }
        using Administrators::Change;
        if (granting) {
            // A result other than Done still exits 0: the requested state already holds, and only
            // the wording differs.
            const Change c = Administrators::grant(*staff, key);
            out << (c == Change::Done ? QStringLiteral("Сотрудник № %1 назначен администратором.\n")
                                      : QStringLiteral("Сотрудник № %1 уже администратор: ничего не изменено.\n"))
                       .arg(key);
        } else {
            const Change c = Administrators::revoke(*staff, key);
            out << (c == Change::Done ? QStringLiteral("С сотрудника № %1 сняты права администратора.\n")
                                      : QStringLiteral("Сотрудник № %1 не администратор: ничего не изменено.\n"))
                       .arg(key);
        }
        return 0;
    } catch (const AppError &e) {
        // Buffered normal output goes out first, so that it precedes the error text.
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace DbTool
