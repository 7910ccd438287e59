/*
 * Builds a sales report from a journal, for one shift, for a period or by closing the open shift,
 * and writes it as text and, on request, as CSV and PDF. reportCommand does all checking of the
 * command line and fills an Options; only a complete and consistent one reaches run, which opens
 * the journal and relies on those checks. run obtains one ReportFigures and feeds it to each
 * output, so they show the same numbers. The PDF writer is a process-wide function that the
 * program must install before the command runs.
 */
#include "tools/dbtool/ReportTool.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "reports/JournalReports.h"
#include "reports/ReportText.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "tools/dbtool/CommandLine.h"
#include "tools/dbtool/JournalTool.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace DbTool {

namespace {

const QString kServer = QStringLiteral("server");
const QString kShift = QStringLiteral("shift");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kCounter = QStringLiteral("counter");
const QString kAll = QStringLiteral("all");
const QString kCsv = QStringLiteral("csv");
const QString kZ = QStringLiteral("z");
const QString kCounted = QStringLiteral("counted");
const QString kLeft = QStringLiteral("left");
const QString kPdf = QStringLiteral("pdf");

// Holds the installed writer; it is returned by reference so that setReportPdfWriter can assign to
// it. Until then it is an empty std::function, which tests false and would throw if called.
ReportPdfWriter &pdfWriter()
{
    static ReportPdfWriter writer;
    return writer;
}

// The checked command line. One of three modes holds: z with counted and left, shift alone, or
// both from and to. An unset server means the journal file in dir; empty csv and pdf mean that no
// such file was asked for.
struct Options
{
    QString dir;
    std::optional<QString> server;
    bool z = false;
    std::optional<qint64> shift;
    std::optional<QDate> from, to;
    QString counter; // empty with --all
    bool all = false;
    QString csv;
    QString pdf;
    Money counted, left;
};

// Reads an amount typed with a comma or a point into cents: "12500,50" becomes "12500.50" and then
// 1250050. Signs and a point at either end are refused before parsing, so ",50" and "12500," are
// not amounts.
std::optional<Money> parseAmount(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+') || t.startsWith(u'.') || t.endsWith(u'.'))
        return std::nullopt;
    const auto cents = JournalCheck::parseDecimal(t.toLatin1(), 2);
    // The Latin-1 and UTF-8 forms are equal only for pure ASCII, so this refuses text with other
    // characters, which toLatin1() may have replaced. The upper limit is tested before the value
    // becomes Money.
    if (!cents || *cents > Money::kMaxCents || t.toLatin1() != t.toUtf8())
        return std::nullopt;
    return Money::fromCents(*cents);
}

void writeCsv(const QString &file, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(). If opening, writing
    // or committing fails, a report already there under that name keeps its old contents.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                           .arg(QDir::toNativeSeparators(file), out.errorString()));
}

int run(const Options &o, QTextStream &out, QTextStream &err)
{
    try {
        // An unnamed counter falls back to this workstation's name here, so reports.counter()
        // below is the resolved name while o.counter may still be empty.
        JournalReports reports(
            openNamedJournal(o.dir, o.server, false,
                             QStringLiteral("Отчёт по журналу на сервере составляют с параметром --server.")),
            o.counter.isEmpty() ? counterName() : o.counter);
        // The modes are tried in this order, and the last branch dereferences from and to without
        // a test: reportCommand must have set both. For a period, an empty counter name stands for
        // all counters.
        ReportFigures f;
        if (o.z)
            f = reports.z(o.counted, o.left);
        else if (o.shift)
            f = reports.shift(*o.shift, o.counter);
        else
            f = reports.period(*o.from, *o.to, o.all ? QString() : reports.counter());
        out << reportText(f, 42);
        if (!o.csv.isEmpty()) {
            writeCsv(o.csv, reportCsv(f));
            out << QStringLiteral("Отчёт записан в файл «%1».\n").arg(QDir::toNativeSeparators(o.csv));
        }
        if (!o.pdf.isEmpty()) {
            QString error;
            // The first pair of brackets fetches the installed function, the second calls it.
            // reportCommand has already refused --pdf when no writer is installed.
            if (!pdfWriter()(f, o.pdf, &error))
                throw AppError(error);
            out << QStringLiteral("Отчёт записан в файл «%1».\n").arg(QDir::toNativeSeparators(o.pdf));
        }
        return 0;
    } catch (const AppError &e) {
        // Report text already written goes out before the error message, which keeps their order
        // on a shared terminal.
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace

void setReportPdfWriter(ReportPdfWriter writer)
{
    pdfWriter() = std::move(writer);
}

const CommandSpec &reportSpec()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The option names are the same constants that reportCommand looks up.
    static const CommandSpec spec{
        QStringLiteral("report"),
        QStringLiteral(
            "[DIR] [--server СТРОКА] (--shift N | --from ДАТА --to ДАТА) [--counter ИМЯ | --all] "
            "[--csv ФАЙЛ] [--pdf ФАЙЛ]\n       sdobnica-db report --z [DIR] [--server СТРОКА] [--counter ИМЯ] "
            "--counted СУММА --left СУММА [--csv ФАЙЛ] [--pdf ФАЙЛ]"),
        QStringLiteral("отчёт по смене или за период из журнала продаж (текст, CSV и PDF); --z закрывает смену кассы "
                       "Z-отчётом; ДАТА: 2026-12-21 или 21.12.2026, СУММА: 12500 или 12500,50"),
        {{{kServer},
          QStringLiteral("СТРОКА"),
          QStringLiteral("строка подключения libpq: журнал на сервере вместо файла prodazhi.mdb"),
          QStringLiteral("строку подключения к серверу")},
         {{kShift}, QStringLiteral("N"), QStringLiteral("отчёт по смене № N кассы"), QStringLiteral("номер смены")},
         {{kFrom}, QStringLiteral("ДАТА"), QStringLiteral("первый день периода"), QStringLiteral("дату")},
         {{kTo}, QStringLiteral("ДАТА"), QStringLiteral("последний день периода"), QStringLiteral("дату")},
         {{kCounter},
          QStringLiteral("ИМЯ"),
          QStringLiteral("касса отчёта (по умолчанию этого компьютера, настройка counter/name)"),
          QStringLiteral("имя кассы")},
         {{kAll}, {}, QStringLiteral("период по всем кассам, со строкой на каждую"), {}},
         {{kCsv},
          QStringLiteral("ФАЙЛ"),
          QStringLiteral("записать отчёт в CSV (UTF-8, поля через «;»); есть такой — он заменяется"),
          QStringLiteral("файл отчёта")},
         {{kPdf},
          QStringLiteral("ФАЙЛ"),
          QStringLiteral("записать отчёт в PDF (лист A4 с диаграммами); есть такой — он заменяется"),
          QStringLiteral("файл отчёта")},
         {{kZ}, {}, QStringLiteral("закрыть открытую смену кассы Z-отчётом"), {}},
         {{kCounted},
          QStringLiteral("СУММА"),
          QStringLiteral("Z: наличные, пересчитанные в кассе"),
          QStringLiteral("пересчитанную сумму")},
         {{kLeft},
          QStringLiteral("СУММА"),
          QStringLiteral("Z: наличные, оставленные в кассе на следующую смену"),
          QStringLiteral("остаток в кассе")}},
        {{QStringLiteral("DIR"), QStringLiteral("папка с prodazhi.mdb (по умолчанию текущая)")}},
        1};
    return spec;
}

int reportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line(reportSpec());
    if (const auto code = line.parse(args, out, err))
        return *code;
    Options o;
    o.dir = line.arguments().value(0);
    if (line.isSet(kServer))
        o.server = line.value(kServer);
    o.z = line.isSet(kZ);
    o.all = line.isSet(kAll);
    o.csv = line.value(kCsv);
    // run takes an empty name as "no file wanted", so without this test an empty --csv value would
    // produce no file and no message. The same holds for --pdf below.
    if (line.isSet(kCsv) && o.csv.isEmpty())
        return line.usageError(err, QStringLiteral("Укажите файл отчёта: --csv ФАЙЛ."));
    o.pdf = line.value(kPdf);
    if (line.isSet(kPdf) && o.pdf.isEmpty())
        return line.usageError(err, QStringLiteral("Укажите файл отчёта: --pdf ФАЙЛ."));
    // Tested before run, so that a Z-report does not close the shift only to find that its PDF
    // cannot be drawn.
    if (line.isSet(kPdf) && !pdfWriter())
        return line.usageError(err, QStringLiteral("Эта сборка sdobnica-db не умеет записывать PDF."));
    if (line.isSet(kCounter)) {
        o.counter = line.value(kCounter).trimmed();
        // A blank name must not get through: run would read it as "not named" and report on this
        // workstation's counter.
        if (o.counter.isEmpty())
            return line.usageError(err, QStringLiteral("После --counter укажите имя кассы."));
    }
    if (o.all && line.isSet(kCounter))
        return line.usageError(err, QStringLiteral("Укажите либо --counter ИМЯ, либо --all, но не оба."));
    if (o.z) {
        // The open shift is what gets closed, so options that choose another range, or all
        // counters, contradict --z. --counter remains allowed.
        for (const QString &other : {kShift, kFrom, kTo, kAll})
            if (line.isSet(other))
                return line.usageError(err, QStringLiteral("Z-отчёт закрывает открытую смену кассы: %1 с --z не "
                                                           "указывают.")
                                                .arg(dashed(other)));
        // Both amounts are required and go through the same checks; the pointer in each pair says
        // which field of o receives the result.
        for (const auto &[name, to] : {std::pair{kCounted, &o.counted}, std::pair{kLeft, &o.left}}) {
            if (!line.isSet(name))
                return line.usageError(err, QStringLiteral("Для Z-отчёта укажите %1 СУММА.").arg(dashed(name)));
            const auto amount = parseAmount(line.value(name));
            if (!amount)
                return line.usageError(err, QStringLiteral("Неверная сумма «%1» после %2: укажите её как 12500 или "
                                                           "12500,50, не меньше нуля.")
                                                .arg(line.value(name), dashed(name)));
            *to = *amount;
        }
        // Compared in cents, and equal amounts pass: with 12500 counted, leaving 12500 is accepted
        // and 12500,50 is refused (1250050 > 1250000).
        if (o.left.cents() > o.counted.cents())
            return line.usageError(err, QStringLiteral("В кассе нельзя оставить %1 тг.: пересчитано только %2 тг.")
                                            .arg(reportAmount(o.left), reportAmount(o.counted)));
        return run(o, out, err);
    }
    // From here on there is no --z, and amounts given without it are refused because no other mode
    // uses them.
    for (const QString &zOnly : {kCounted, kLeft})
        if (line.isSet(zOnly))
            return line.usageError(err, QStringLiteral("%1 указывают только с --z.").arg(dashed(zOnly)));
    const bool period = line.isSet(kFrom) || line.isSet(kTo);
    // The two flags are equal when neither a shift nor a period was given, or when both were;
    // either case is refused. A lone --from counts as a period here and is caught by the loop
    // below.
    if (line.isSet(kShift) == period)
        return line.usageError(err, QStringLiteral("Укажите смену (--shift N) или период (--from ДАТА --to ДАТА)."));
    if (line.isSet(kShift)) {
        if (o.all)
            return line.usageError(err, QStringLiteral("Смена принадлежит одной кассе: --all с --shift не указывают."));
        bool ok = false;
        const qint64 n = line.value(kShift).trimmed().toLongLong(&ok);
        // toLongLong also clears ok for a number too large for 64 bits, so overflow is refused
        // along with text, zero and negatives.
        if (!ok || n < 1)
            return line.usageError(
                err, QStringLiteral("Неверный номер смены «%1»: укажите целое число от 1.").arg(line.value(kShift)));
        o.shift = n;
        return run(o, out, err);
    }
    // Handles both ends alike, reporting a missing option before a malformed date. After the loop
    // from and to both hold a value, which the comparison below and run depend on.
    for (const auto &[name, day] : {std::pair{kFrom, &o.from}, std::pair{kTo, &o.to}}) {
        if (!line.isSet(name))
            return line.usageError(err, QStringLiteral("Для отчёта за период укажите и --from ДАТА, и --to ДАТА."));
        *day = JournalCheck::parseDay(line.value(name));
        if (!*day)
            return line.usageError(err, QStringLiteral("Неверная дата «%1» после %2: укажите её как 2026-12-21 или "
                                                       "21.12.2026.")
                                            .arg(line.value(name), dashed(name)));
    }
    // Equal dates pass and give a period of one day.
    if (*o.from > *o.to)
        return line.usageError(err, QStringLiteral("Начальная дата %1 позже конечной %2.")
                                        .arg(o.from->toString(QStringLiteral("dd.MM.yyyy")),
                                             o.to->toString(QStringLiteral("dd.MM.yyyy"))));
    return run(o, out, err);
}

} // namespace DbTool
