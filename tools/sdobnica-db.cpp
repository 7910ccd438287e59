// sdobnica-db: creates the database files the application works with.
#include "data/AppError.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ImportAccess.h"
#include "tools/dbtool/JournalTool.h"
#include "tools/dbtool/ServerTool.h"
#include "tools/dbtool/SetPassword.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

struct Command
{
    const char *name;
    const char *usage;
    const char *summary;
    std::function<int(const QStringList &args)> run;
};

void printErr(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// create [--demo] [DIR]
int createCommand(const QStringList &args)
{
    bool demo = false;
    QString dir;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg.startsWith(u'-')) {
            printErr(QStringLiteral("Неизвестный параметр: %1").arg(arg));
            return 2;
        } else if (dir.isEmpty()) {
            dir = arg;
        } else {
            printErr(QStringLiteral("Лишний аргумент: %1").arg(arg));
            return 2;
        }
    }
    DbTool::createDatabases(dir.isEmpty() ? QStringLiteral(".") : dir, demo);
    return 0;
}

const QList<Command> &commands()
{
    static const QList<Command> list = {
        {"create", "create [--demo] [DIR]",
         "создать sotr.mdb и tovar.mdb в папке DIR (по умолчанию текущая); --demo заполняет их примерами",
         createCommand},
        {"set-password", "set-password [DIR] --id N",
         "сохранить новый пароль сотрудника с № N (вводится без отображения или читается со стандартного ввода)",
         [](const QStringList &args) {
             QTextStream out(stdout);
             QTextStream err(stderr);
             return DbTool::setPassword(args, out, err);
         }},
        {"import-access", "import-access [DIR]",
         "преобразовать файлы Microsoft Access sotr.mdb и tovar.mdb в папке DIR в формат программы; "
         "исходные файлы сохраняются как sotr.access.mdb и tovar.access.mdb",
         [](const QStringList &args) {
             QTextStream out(stdout);
             QTextStream err(stderr);
             return DbTool::importAccess(args, out, err, DbTool::stdoutIsTerminal());
         }},
        {"server-init", "server-init [--demo] [--server СТРОКА]",
         "создать таблицы на сервере PostgreSQL (из настроек или --server); --demo заполняет пустые таблицы примерами",
         [](const QStringList &args) {
             QTextStream out(stdout), err(stderr);
             return DbTool::serverInitCommand(args, out, err);
         }},
        {"server-upload", "server-upload [DIR] [--server СТРОКА]",
         "перенести sotr.mdb и tovar.mdb из папки DIR в пустые таблицы сервера, всё или ничего",
         [](const QStringList &args) {
             QTextStream out(stdout), err(stderr);
             return DbTool::serverUploadCommand(args, out, err);
         }},
        {"journal", "journal verify|export [DIR] [--server СТРОКА] [--from ДАТА] [--to ДАТА] [--csv ФАЙЛ]",
         "проверить цепочку журнала продаж (verify) или выгрузить строки чеков в CSV (export)",
         [](const QStringList &args) {
             QTextStream out(stdout), err(stderr);
             return DbTool::journalCommand(args, out, err);
         }},
    };
    return list;
}

void printUsage(FILE *out)
{
    QString text = QStringLiteral("Использование: sdobnica-db КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(c.usage), QString::fromUtf8(c.summary));
    std::fputs(text.toLocal8Bit().constData(), out);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    for (const Command &c : commands()) {
        if (name == QLatin1String(c.name)) {
            try {
                return c.run(args);
            } catch (const AppError &e) {
                printErr(e.message());
                return 1;
            }
        }
    }
    printErr(QStringLiteral("Неизвестная команда: %1").arg(name));
    printUsage(stderr);
    return 2;
}
