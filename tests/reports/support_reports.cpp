#include "support_reports.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

Money cents(qint64 value)
{
    return Money::fromCents(value);
}

} // namespace

ReportFigures sampleFigures(ReportKind kind)
{
    ReportFigures f;
    f.kind = kind;
    f.counter = u"К1"_s;
    f.made = QDateTime(QDate(2026, 12, 21), QTime(20, 15));
    f.from = f.to = QDate(2026, 12, 21);
    // A period has no single shift, so f.shift stays empty for it; z() tests for that before
    // filling in the closing data.
    if (kind != ReportKind::Period) {
        ShiftRecord shift;
        shift.counter = f.counter;
        shift.number = 7;
        shift.opened = QDateTime(QDate(2026, 12, 21), QTime(9, 5));
        shift.leftAtStart = cents(500000);
        f.shift = shift;
        f.leftAtStart = cents(500000);
    }
    f.receipts = 3;
    // Cash 8645,50 plus card 4000,00. Less the returns of 450,00 this gives the net 12195,50, and
    // divided by 3 receipts the average 4215,17, rounded.
    f.receiptsAmount = cents(1264550); // 12645,50
    f.returns = 1;
    f.returnsAmount = cents(45000);
    f.net = cents(1219550);
    f.average = cents(421517);
    f.cashSales = cents(864550);
    f.cashReturns = cents(45000);
    f.cardSales = cents(400000);
    f.cashExpected = cents(500000 + 864550 - 45000);

    // The two amounts, 8195,50 and 4000,00, add up to f.net, and the receipts 2 and 1 to
    // f.receipts.
    f.cashiers = {ReportCashierRow{3, u"Иванов Сергей"_s, 2, cents(819550), 81955},
                  ReportCashierRow{4, u"Нурланова Айгерим"_s, 1, cents(400000), 40000}};
    // Twelve products by net, largest first: 1200, 1100, ..., 100 tenge.
    for (int i = 0; i < 12; ++i)
        f.products << ReportProductRow{u"Торт №%1"_s.arg(i + 1), u"Сдобница"_s, u"%1.5"_s.arg(i + 1),
                                       cents(qint64(12 - i) * 10000)};
    // All 24 rows are appended first, so that an hour can serve as the index in the assignments
    // below.
    for (int hour = 0; hour < 24; ++hour)
        f.hours << ReportHourRow{hour, 0, Money()};
    f.hours[9] = ReportHourRow{9, 1, cents(400000)};
    f.hours[13] = ReportHourRow{13, 1, cents(819550)};
    f.hours[18] = ReportHourRow{18, 1, cents(-45000)};
    return f;
}

QString pdfText(const QString &file)
{
    QProcess p;
    // The final "-" sends the text to standard output. If the tool cannot start, the result is an
    // empty string.
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, file, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

QString pdfInfo(const QString &file)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Gives -1 when pdfinfo printed no page count, for example for an unreadable file.
int pdfPages(const QString &file)
{
    const QRegularExpressionMatch m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(pdfInfo(file));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageSize(const QString &file)
{
    const QRegularExpressionMatch m = QRegularExpression(u"Page size:\\s+([^\\n]+)"_s).match(pdfInfo(file));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

int pdfImages(const QString &file)
{
    QProcess p;
    p.start(u"pdfimages"_s, {u"-list"_s, file});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        return -1;
    // Two header lines, then one line per image.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Five lines mean three images; a PDF without images has just the two header lines and gives
    // 0.
    return int(lines.size()) - 2;
}

void RecordingSource::record(const QString &call)
{
    // Without a list nothing is recorded. The append takes no lock, so the list must not be read
    // while a call runs on another thread.
    if (calls)
        calls->append(call);
}

ReportFigures RecordingSource::x()
{
    record(u"x"_s);
    // Both the pointer and the function it points to may be empty, and calling an empty
    // std::function throws. The call is already recorded when the hook runs.
    if (during && *during)
        (*during)();
    return xFigures;
}

ReportFigures RecordingSource::z(Money counted, Money leftForNext)
{
    record(u"z %1 %2"_s.arg(counted.cents()).arg(leftForNext.cents()));
    if (onZ)
        return onZ(counted, leftForNext);
    // Works on a copy, so xFigures stays an X report for later calls.
    ReportFigures f = xFigures;
    f.kind = ReportKind::Z;
    f.counted = counted;
    // Negative when cash is short: 13000,00 counted against the sample's expected 13195,50 gives
    // -195,50.
    f.difference = Money::fromCents(counted.cents() - f.cashExpected.cents());
    if (f.shift) {
        f.shift->closed = f.made;
        f.shift->counted = counted;
        f.shift->zHash = u"5f1c0e9a7b3d2c4e6f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6"_s;
    }
    return f;
}

ReportFigures RecordingSource::period(QDate from, QDate to, const QString &counter)
{
    record(u"period %1 %2 %3"_s.arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate), counter));
    if (onPeriod)
        return onPeriod(from, to, counter);
    ReportFigures f = sampleFigures(ReportKind::Period);
    f.from = from;
    f.to = to;
    f.counter = counter;
    // An empty counter stands for all of them, and only then are there rows per counter. Their
    // amounts, 8195,50 and 4000,00, again make up the net.
    if (counter.isEmpty())
        f.counters = {ReportCounterRow{u"К1"_s, 2, 1, Money::fromCents(819550), Money::fromCents(419550), Money()},
                      ReportCounterRow{u"К2"_s, 1, 0, Money::fromCents(400000), Money(), Money::fromCents(400000)}};
    return f;
}
