/*
 * Checks the report's printed forms from made-up figures: the A4 PDF, the bars behind its charts,
 * the 80 mm roll and the text of amounts in thousandths. The PDF tests write a real file into the
 * object's temporary directory and read its text, page count, page size and images back through
 * the support functions. The roll tests draw on a RecordingSurface, which notes calls as strings,
 * so positions, paper size and the begin, end and abort calls can be compared exactly. The slots
 * share only the directory and may run in any order.
 */
#include "../sales/support_surface.h"
#include "GuiTestSupport.h"
#include "support_reports.h"

#include "reports/ReportCharts.h"
#include "reports/ReportPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The A4 report as a PDF: its headings, amounts and the charts' texts are
// text on the page (the charts are vectors, not pictures), long product
// lists go on over pages; and the charts' bars.
class TestReportPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    // Runs before each data row too; any warning fails the test, so a complaint from Qt while a
    // page is laid out can't pass unseen.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }

    void pdfHoldsTheFiguresAndTheChartsAsText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("X")
            << int(ReportKind::X)
            << QStringList{u"X-отчёт, касса К1"_s, u"Итоги"_s,       u"3 на сумму 12645,5 тг."_s, u"12195,5 тг."_s,
                           u"Ожидается в кассе"_s, u"13195,5 тг."_s, u"Нурланова Айгерим"_s,      u"81,955"_s,
                           u"13:00–14:00"_s,       u"8195,5"_s};
        QTest::newRow("Z") << int(ReportKind::Z)
                           << QStringList{u"Z-отчёт № 7, касса К1"_s, u"Пересчитано"_s, u"13200 тг."_s,
                                          u"Расхождение"_s,           u"4,5 тг."_s,     u"Хеш Z-отчёта"_s};
        QTest::newRow("period") << int(ReportKind::Period)
                                << QStringList{u"Отчёт за период 01.12.2026 — 21.12.2026, все кассы"_s, u"По кассам"_s,
                                               u"К2"_s};
    }
    void pdfHoldsTheFiguresAndTheChartsAsText()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        ReportFigures f = sampleFigures(ReportKind(kind));
        // The Z's own fields are filled by hand: 13200 counted against the 13195.5 expected gives
        // the difference of 4.5 the data row looks for. Nothing computes it here, so the two
        // amounts have to be changed together.
        if (f.kind == ReportKind::Z) {
            f.counted = Money::fromCents(1320000);
            f.difference = Money::fromCents(450);
            f.shift->closed = f.made;
            f.shift->zHash = u"9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b"_s;
        }
        // With the counter cleared the heading must say all counters. The two rows add up to
        // 8195.5 + 4000 = 12195.5, the net that the X row expects.
        if (f.kind == ReportKind::Period) {
            f.counter.clear();
            f.from = QDate(2026, 12, 1);
            f.counters = {ReportCounterRow{u"К1"_s, 2, 1, Money::fromCents(819550), Money(), Money()},
                          ReportCounterRow{u"К2"_s, 1, 0, Money::fromCents(400000), Money(), Money()}};
        }
        // The data rows share this path, so from the second row on writeReportPdf also has to
        // replace a file that is already there.
        const QString path = dir.filePath(u"report.pdf"_s);
        QString error;
        QVERIFY2(writeReportPdf(f, path, &error), qPrintable(error));
        const QString text = pdfText(path);
        // The charts' titles and axis labels exist only in the charts.
        expected << u"Выручка по часам, тг."_s << u"Десять самых продаваемых товаров, тг."_s
                 << u"Выручка по кассирам, тг."_s;
        for (const QString &piece : std::as_const(expected))
            QVERIFY2(text.contains(piece), qPrintable(u"«%1» not in:\n%2"_s.arg(piece, text)));
        // A4 in points: 210 mm is 595.3 and 297 mm is 841.9. Only the start is compared, as
        // whatever follows the two numbers doesn't matter here.
        QVERIFY2(pdfPageSize(path).startsWith(u"595 x 842"_s), qPrintable(pdfPageSize(path)));
        QCOMPARE(pdfImages(path), 0);
        // The hash has 64 characters and may be broken over lines on the page, so the newlines are
        // taken out before the search.
        if (f.kind == ReportKind::Z)
            QVERIFY(QString(text).remove(u'\n').contains(f.shift->zHash));
    }

    // Hundreds of products run over several pages, the table's caption said
    // again on each; nothing is dropped.
    void longProductListsGoOnOverPages()
    {
        ReportFigures f = sampleFigures(ReportKind::X);
        f.products.clear();
        // Padding to three digits keeps any name from being part of another: a plain «Изделие 1»
        // would also be found inside «Изделие 10», and a dropped row would go unnoticed. The nets
        // fall from 300 tenge to 1.
        for (int i = 0; i < 300; ++i)
            f.products << ReportProductRow{u"Изделие %1"_s.arg(i + 1, 3, 10, QLatin1Char('0')), u"Цех"_s, u"1"_s,
                                           Money::fromCents(qint64(300 - i) * 100)};
        const QString path = dir.filePath(u"long.pdf"_s);
        QString error;
        QVERIFY2(writeReportPdf(f, path, &error), qPrintable(error));
        // Only a lower bound, so that a small change of row height or margins doesn't fail the
        // test.
        QVERIFY(pdfPages(path) >= 5);
        const QString text = pdfText(path);
        QVERIFY(text.contains(u"По товарам (продолжение)"_s));
        for (int i = 1; i <= 300; ++i)
            QVERIFY2(text.contains(u"Изделие %1"_s.arg(i, 3, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
    }

    // A file that cannot be written is said, naming it, and nothing is left.
    void anUnwritableFileIsSaid()
    {
        // The folder is never created, so opening the file fails whatever rights the test runs
        // with.
        const QString path = dir.filePath(u"нет такой папки/report.pdf"_s);
        QString error;
        QVERIFY(!writeReportPdf(sampleFigures(ReportKind::X), path, &error));
        QVERIFY2(error.startsWith(u"Не удалось записать отчёт в файл «"_s), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(u"нет такой папки/report.pdf»"_s)), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }

    // The best products by net whatever order they come in, at most ten; a
    // return-heavy hour below zero; an empty report.
    void barsFollowTheFigures_data()
    {
        QTest::addColumn<QList<qint64>>("nets");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<double>>("values");
        // Names follow the position in the list, p1 for the first net. 900 stands second and 700
        // fourth, so the order becomes p2, p4, p1, p3, and cents turn into tenge: 900 gives 9.0.
        QTest::newRow("unsorted") << QList<qint64>{500, 900, -100, 700}
                                  << QStringList{u"p2"_s, u"p4"_s, u"p1"_s, u"p3"_s}
                                  << QList<double>{9.0, 7.0, 5.0, -1.0};
        QList<qint64> twelve;
        QStringList best;
        QList<double> bestValues;
        for (int i = 1; i <= 12; ++i)
            twelve << qint64(i) * 100;
        // Counting down from 12 and stopping above 2 leaves ten names, p12 to p3; the two
        // smallest, p2 and p1, must fall out.
        for (int i = 12; i > 2; --i) {
            best << u"p%1"_s.arg(i);
            bestValues << double(i);
        }
        QTest::newRow("ten of twelve") << twelve << best << bestValues;
        QTest::newRow("none") << QList<qint64>{} << QStringList{} << QList<double>{};
    }
    void barsFollowTheFigures()
    {
        QFETCH(QList<qint64>, nets);
        QFETCH(QStringList, categories);
        QFETCH(QList<double>, values);
        ReportFigures f;
        for (qsizetype i = 0; i < nets.size(); ++i)
            f.products << ReportProductRow{u"p%1"_s.arg(i + 1), QString(), u"1"_s, Money::fromCents(nets[i])};
        const ReportCharts::Bars bars = ReportCharts::productBars(f);
        QCOMPARE(bars.categories, categories);
        QCOMPARE(bars.values, values);
        // An empty report still has its hours, all at zero.
        const ReportCharts::Bars hours = ReportCharts::hourBars(f);
        QCOMPARE(hours.categories.size(), 24);
        QCOMPARE(hours.values, QList<double>(24, 0.0));
    }

    // The 80 mm roll: every line of the text in one column, blank lines kept
    // as space, a line too wide broken between words, the paper as long as
    // the text.
    void rollPrintsEveryLineInOneColumn()
    {
        // Eleven words with their spaces take 87 characters and a twelfth would make 95, one more
        // than a line holds, so the break has to come before it.
        QStringList words;
        for (int i = 0; i < 16; ++i) // 127 characters: two lines
            words << u"слово%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        const QString longLine = words.join(u' ');
        RecordingSurface surface;
        // The line ends are mixed on purpose: the carriage return must not reach the drawn text.
        // The blank lines at the end must not lengthen the paper, which is measured for five
        // lines.
        ReportPrint::printRoll(surface, u"Z-ОТЧЁТ № 7\r\n\nКасса: К1\n"_s + longLine + u"\n\n\n"_s);

        const QStringList texts = surface.callsStartingWith(u"textOut"_s);
        // The blank second line draws nothing but keeps its 116 dots, so «Касса» stands at 232.
        // The long line gives the third and fourth calls.
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0], u"textOut 0 0 [Z-ОТЧЁТ № 7] 9"_s);
        QCOMPARE(texts[1], u"textOut 0 232 [Касса: К1] 9"_s);
        // 72 mm at 600 dots an inch hold 94 characters of 18 dots.
        QStringList pieces;
        for (int i = 2; i < 4; ++i) {
            QVERIFY2(texts[i].startsWith(u"textOut 0 %1 ["_s.arg(116 * (i + 1))), qPrintable(texts[i]));
            const QString piece = texts[i].section(u'[', 1).section(u']', 0, 0);
            QVERIFY2(piece.size() <= 94, qPrintable(piece));
            pieces << piece;
        }
        // The space at the break is not drawn in either piece, so joining them with one space
        // gives the line back, with no word lost or cut.
        QCOMPARE(pieces.join(u' '), longLine);
        // Five lines of 116 dots: 24.6 mm, then a millimetre and the margins.
        QCOMPARE(surface.callsStartingWith(u"paper"_s).last(), u"paper 80 x 34 mm, margin 4"_s);
        QCOMPARE(surface.calls.last(), u"end"_s);
    }
    void rollFailureAbortsTheDocument()
    {
        // The exception has to reach the caller, and the surface has to be told to abort first: a
        // roll drawn halfway must not be ended like a finished document.
        RecordingSurface surface;
        surface.failOn = u"textOut"_s;
        surface.failAfter = 1;
        QVERIFY_THROWS_EXCEPTION(AppError, ReportPrint::printRoll(surface, u"первая\nвторая\nтретья"_s));
        QCOMPARE(surface.calls.last(), u"abort"_s);
        QVERIFY(!surface.calls.contains(u"end"_s));

        RecordingSurface empty;
        // Text of nothing but blanks is refused before begin, so no document is started for it.
        QVERIFY_THROWS_EXCEPTION(AppError, ReportPrint::printRoll(empty, u"\n \n"_s));
        QVERIFY(!empty.calls.contains(u"begin"_s));
    }

    void millsText_data()
    {
        QTest::addColumn<qint64>("mills");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(105000) << u"105"_s;
        QTest::newRow("tenths") << qint64(105500) << u"105,5"_s;
        QTest::newRow("thousandths") << qint64(81955) << u"81,955"_s;
        QTest::newRow("negative") << qint64(-4500) << u"-4,5"_s;
        // -5 / 1000 is 0 in C++, which has no sign, so the minus can't come from the whole part;
        // -4500, with its -4, would not show that.
        QTest::newRow("below one") << qint64(-5) << u"-0,005"_s;
        QTest::newRow("zero") << qint64(0) << u"0"_s;
    }
    void millsText()
    {
        QFETCH(qint64, mills);
        QFETCH(QString, text);
        QCOMPARE(ReportPrint::millsText(mills), text);
    }
};

// The class is declared in a .cpp file, so moc's output for it is included below, where the class
// is already known.
SDOBNICA_TEST_MAIN(TestReportPrint)
#include "test_reportprint.moc"
