/*
 * Shows the documents still waiting in a folder's outbox file, or hands them to the PostgreSQL
 * server. outboxCommand checks the arguments against outboxSpec and passes plain values to run,
 * which does the work. Listing reads only the local outbox; sending first settles the connection
 * string, then opens the connection and lets Outbox deliver over it. Failures inside run travel as
 * AppError to its outer catch, which prints the message and returns 1.
 */
#include "tools/dbtool/OutboxTool.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "sales/Outbox.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace DbTool {

namespace {

const QString kServer = QStringLiteral("server");
const QString kSend = QStringLiteral("send");

int run(const QString &dir, bool send, const std::optional<QString> &server, QTextStream &out, QTextStream &err)
{
    try {
        const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
        if (!folder.exists())
            throw AppError(QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(folder.path())));
        const QString path = Outbox::pathIn(folder.path());
        // A folder without the outbox file is a normal state and exits 0, unlike a missing folder,
        // which is an error.
        if (!QFileInfo::exists(path)) {
            out << QStringLiteral("В папке «%1» нет неотправленных продаж (файла %2 нет).\n")
                       .arg(QDir::toNativeSeparators(folder.absolutePath()), OutboxNames::kFile);
            return 0;
        }
        Outbox outbox(path, QString());
        if (!send) {
            const QList<OutboxEntry> waiting = outbox.pending();
            for (const OutboxEntry &e : waiting) {
                const JournalReceipt &r = e.receipt;
                // The several-argument form of arg() fills all places in one pass, so a "%1"
                // inside a cashier's name is printed as it is.
                out << QStringLiteral("%1  %2  %3  %4 тг.  %5\n")
                           .arg(r.numberText(), r.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                r.isReturn ? JournalNames::kKindReturn : JournalNames::kKindSale, r.total.toText(),
                                r.cashierName);
            }
            out << QStringLiteral("Ждут отправки на сервер: %1.\n").arg(waiting.size());
            return 0;
        }
        // The override has to be set before connectionString() is read below.
        if (server)
            ServerSettings::setOverride(*server);
        const QString cs = ServerSettings::connectionString();
        if (cs.isEmpty())
            throw AppError(QStringLiteral("Сервер не задан: укажите его строку подключения после --server."));
        Connection db(std::make_unique<PgEngine>(cs));
        // Counted before delivery, because deliver() returns no totals when it throws.
        const qint64 before = outbox.waiting();
        try {
            const Outbox::Delivery done = outbox.deliver(db);
            // The two counts are separate: 3 sent now and 2 already there print 5, with the 2
            // repeated in brackets.
            out << QStringLiteral("Передано на сервер документов: %1").arg(done.sent + done.alreadyThere);
            if (done.alreadyThere > 0)
                out << QStringLiteral(" (из них уже были на сервере после прерванной передачи: %1)")
                           .arg(done.alreadyThere);
            out << QStringLiteral(".\n");
            return 0;
        } catch (const AppError &) {
            // What got through is worked out from the queue: 5 waiting before and 3 now give 2
            // delivered. The rethrow leaves the message and the exit code to the outer catch.
            out << QStringLiteral("Передано на сервер документов: %1, ждут отправки: %2.\n")
                       .arg(before - outbox.waiting())
                       .arg(outbox.waiting());
            throw;
        }
    } catch (const AppError &e) {
        // Flushed first so that the figures come before the error when both streams reach the same
        // terminal.
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace

const CommandSpec &outboxSpec()
{
    static const CommandSpec spec{
        QStringLiteral("outbox"),
        QStringLiteral("[--send] [DIR] [--server СТРОКА]"),
        QStringLiteral("показать продажи, записанные без связи с сервером и ждущие отправки (outbox.db), или "
                       "передать их на сервер (--send)"),
        {{{kSend}, QString(), QStringLiteral("передать ждущие документы на сервер, по одному в транзакции"), QString()},
         {{kServer},
          QStringLiteral("СТРОКА"),
          QStringLiteral("строка подключения libpq: сервер, куда передать (по умолчанию сервер из настроек)"),
          QStringLiteral("строку подключения к серверу")}},
        {{QStringLiteral("DIR"), QStringLiteral("папка с outbox.db (по умолчанию текущая)")}},
        1};
    return spec;
}

int outboxCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line(outboxSpec());
    if (const auto code = line.parse(args, out, err))
        return *code;
    std::optional<QString> server;
    if (line.isSet(kServer))
        server = line.value(kServer);
    // Listing contacts no server, so a server named without --send is refused instead of being
    // silently ignored.
    if (server && !line.isSet(kSend))
        return line.usageError(err, QStringLiteral("Параметр --server нужен только вместе с --send."));
    return run(line.arguments().value(0), line.isSet(kSend), server, out, err);
}

} // namespace DbTool
