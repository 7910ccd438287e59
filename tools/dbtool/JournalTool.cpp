#include "tools/dbtool/JournalTool.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace DbTool {

namespace {

const char kUsage[] = "Использование:\n"
                      "  sdobnica-db journal verify [ПАПКА] [--server СТРОКА]\n"
                      "  sdobnica-db journal export [ПАПКА] [--server СТРОКА] [--from ДАТА] [--to ДАТА] --csv ФАЙЛ\n"
                      "ДАТА: 2026-12-21 или 21.12.2026.\n";

struct Options
{
    QString dir;
    std::optional<QString> server;
    std::optional<QDate> from, to;
    QString csv;
};

// The value after an option; false (with a message) when there is none.
bool valueOf(const QStringList &args, qsizetype &i, QString *value, QTextStream &err)
{
    if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
        err << QStringLiteral("После %1 укажите значение.\n").arg(args[i]);
        return false;
    }
    *value = args[++i];
    return true;
}

bool parseDayOption(const QString &option, const QString &text, std::optional<QDate> *day, QTextStream &err)
{
    *day = JournalCheck::parseDay(text);
    if (!*day) {
        err << QStringLiteral("Неверная дата «%1» после %2: укажите её как 2026-12-21 или 21.12.2026.\n")
                   .arg(text, option);
        return false;
    }
    return true;
}

std::unique_ptr<Connection> openJournal(const Options &o)
{
    if (o.server) {
        ServerSettings::setOverride(*o.server);
        const QString cs = ServerSettings::connectionString();
        if (cs.isEmpty())
            throw AppError(QStringLiteral("После --server укажите строку подключения к серверу."));
        auto db = std::make_unique<Connection>(std::make_unique<PgEngine>(cs));
        for (const QString &table : {JournalNames::kReceipts, JournalNames::kLines})
            if (db->table(table).name.isEmpty())
                throw AppError(QStringLiteral("На сервере «%1» нет таблиц журнала продаж: выполните "
                                              "sdobnica-db server-init.")
                                   .arg(db->fileName()));
        return db;
    }
    const QDir folder(o.dir.isEmpty() ? QStringLiteral(".") : o.dir);
    if (!folder.exists())
        throw AppError(QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(folder.path())));
    const QString path = QFileInfo(folder.filePath(JournalNames::kFile)).absoluteFilePath();
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("В папке «%1» нет журнала продаж «%2». Журнал на сервере проверяют с "
                                      "параметром --server.")
                           .arg(QDir::toNativeSeparators(folder.absolutePath()), JournalNames::kFile));
    return std::make_unique<Connection>(std::make_unique<SqliteEngine>(path));
}

} // namespace

int journalCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || (args[0] != QLatin1String("verify") && args[0] != QLatin1String("export"))) {
        err << QString::fromUtf8(kUsage);
        return 2;
    }
    const bool isExport = args[0] == QLatin1String("export");
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        QString value;
        if (arg == QLatin1String("--server")) {
            if (!valueOf(args, i, &value, err))
                return 2;
            o.server = value;
        } else if (isExport && (arg == QLatin1String("--from") || arg == QLatin1String("--to"))) {
            if (!valueOf(args, i, &value, err) ||
                !parseDayOption(arg, value, arg == QLatin1String("--from") ? &o.from : &o.to, err))
                return 2;
        } else if (isExport && arg == QLatin1String("--csv")) {
            if (!valueOf(args, i, &value, err))
                return 2;
            o.csv = value;
        } else if (arg.startsWith(u'-')) {
            err << QStringLiteral("Неизвестный параметр: %1\n").arg(arg) << QString::fromUtf8(kUsage);
            return 2;
        } else if (o.dir.isEmpty()) {
            o.dir = arg;
        } else {
            err << QStringLiteral("Лишний аргумент: %1\n").arg(arg);
            return 2;
        }
    }
    if (isExport && o.csv.isEmpty()) {
        err << QStringLiteral("Укажите файл выгрузки: --csv ФАЙЛ.\n");
        return 2;
    }
    if (o.from && o.to && *o.from > *o.to) {
        err << QStringLiteral("Начальная дата %1 позже конечной %2.\n")
                   .arg(o.from->toString(QStringLiteral("dd.MM.yyyy")), o.to->toString(QStringLiteral("dd.MM.yyyy")));
        return 2;
    }
    try {
        const auto db = openJournal(o);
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
        out << QStringLiteral("%1: %2.\n").arg(r.document, r.reason)
            << QStringLiteral("До него проверено документов: %1.\n").arg(r.checked);
        return 1;
    } catch (const AppError &e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace DbTool
