#include "PaintTestMain.h"
#include "support_surface.h"

#include "data/AppError.h"
#include "sales/ReceiptLayout.h"
#include "sales/ReceiptSurface.h"

#include <QFontDatabase>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QDateTime kMoment(QDate(2026, 12, 21), QTime(9, 5, 7));
QDateTime fixedNow()
{
    return kMoment;
}

ReceiptContent cart(int productRows, bool withTotal = true, QList<int> widths = {101, 80, 80, 85})
{
    ReceiptContent c;
    const QStringList captions{"Наименование", "Цена", "Количество", "Стоимость"};
    for (int i = 0; i < widths.size(); ++i)
        c.columns.append(ReceiptColumn{captions.value(i), widths[i]});
    for (int i = 1; i <= productRows; ++i)
        c.rows.append(ReceiptRow{QStringLiteral("Торт %1").arg(i), {"150 тг.", "2 шт.", "300 тг."}});
    if (withTotal)
        c.rows.append(ReceiptRow{"Итог: ", {"----------", "----------", "300 тг."}});
    return c;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QPrinter *pdfPrinter(const QString &file)
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// The layout the printer surface gives, measured as a print run measures it.
Receipt::Layout layoutOn(QPrinter *printer, const ReceiptContent &content)
{
    PrinterSurface s(printer);
    return Receipt::prepareLayout(s, content);
}

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void initTestCase()
    {
        // The printed receipt uses the bundled Tahoma, as the application does.
        QVERIFY(QFontDatabase::families().contains("Tahoma"));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("half down to even") << 0.5 << 0;
        QTest::newRow("half up to even") << 1.5 << 2;
        QTest::newRow("2.5 to 2") << 2.5 << 2;
        QTest::newRow("negative half") << -0.5 << 0;
        QTest::newRow("negative 1.5") << -1.5 << -2;
        QTest::newRow("negative 2.5") << -2.5 << -2;
        QTest::newRow("below half") << 2.4999 << 2;
        QTest::newRow("above half") << 51.63 << 52;
        QTest::newRow("whole") << 676.0 << 676;
    }
    void rounding()
    {
        QFETCH(double, x);
        QFETCH(int, expected);
        QCOMPARE(Receipt::R(x), expected);
    }

    void workedExampleLayout()
    {
        const Receipt::Layout l = Receipt::computeLayout(4760, 6816, 100, 100, {101, 80, 80, 85}, 116, 2);
        QVERIFY(qAbs(l.v - 118.114478114478) < 1e-9);
        QVERIFY(qAbs(l.h - 450.909090909091) < 1e-9);
        QCOMPARE(l.aCols, QVector<int>({676, 1671, 2459, 3247, 4084}));
        QCOMPARE(l.iTotColsWidth, 346);
        QCOMPARE(l.iInnerWidth, 3408);
        QCOMPARE(l.TopMarg, 295);
        QCOMPARE(l.padX, 45);
        QCOMPARE(l.padY, 12);
        QCOMPARE(l.ruleLift, 6);
        QCOMPARE(l.dateTop, 83);
        QCOMPARE(l.dateRight, 2956);
        QCOMPARE(l.LinesOnPage, 52);
        QCOMPARE(l.NumPages, 1);
    }

    // One product row plus the total row, call by call.
    void workedExamplePrintRun()
    {
        RecordingSurface s;
        Receipt::print(s, cart(1), fixedNow);
        const QString date = "Дата и время покупки: 21.12.2026 09:05:07";
        QCOMPARE(date.size(), 41); // measured at size 8: 41 x 16 = 656
        const QStringList expected{
            "title Listview Print",
            "copies 1",
            "portrait",
            "size 12",
            "regular",
            "font Tahoma",
            "colour #000000",
            "height dummy",
            "begin",
            // inner rules only, ending one line below the total row
            "moveTo 1671 295",
            "lineTo 1671 759",
            "moveTo 2459 295",
            "lineTo 2459 759",
            "moveTo 3247 295",
            "lineTo 3247 759",
            "bold",
            // captions centred from the width at size 12 bold (25 per character)
            "textRect 721 283 1626 399 at 1023 283 [Наименование] 12b",
            "textRect 1716 283 2414 399 at 2015 283 [Цена] 12b",
            "textRect 2504 283 3202 399 at 2728 283 [Количество] 12b",
            "textRect 3292 283 4039 399 at 3553 283 [Стоимость] 12b",
            "moveTo 631 405",
            "lineTo 4129 405",
            "size 8",
            "regular",
            "size 11",
            "regular",
            "textOut 2300 83 [" + date + "] 11",
            "textRect 721 411 1626 527 at 721 411 [Торт 1] 11",
            "textRect 1716 411 2414 527 at 1716 411 [150 тг.] 11",
            "textRect 2504 411 3202 527 at 2504 411 [2 шт.] 11",
            "textRect 3292 411 4039 527 at 3292 411 [300 тг.] 11",
            "textRect 721 527 1626 643 at 721 527 [Итог: ] 11",
            "textRect 1716 527 2414 643 at 1716 527 [----------] 11",
            "textRect 2504 527 3202 643 at 2504 527 [----------] 11",
            "textRect 3292 527 4039 643 at 3292 527 [300 тг.] 11",
            "end",
        };
        QCOMPARE(s.calls, expected);
    }

    void pages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("ruleEnds");  // per page
        QTest::addColumn<QList<int>>("firstRows"); // index of each page's first row
        // 52 lines a page, 116 pixels a line, captions at 295.
        QTest::newRow("one row") << 1 << QList<int>{295 + 3 * 116} << QList<int>{0};
        QTest::newRow("exactly one page") << 52 << QList<int>{295 + 54 * 116} << QList<int>{0};
        QTest::newRow("one more row") << 53 << QList<int>{295 + 53 * 116, 295 + 3 * 116} << QList<int>{0, 52};
        QTest::newRow("three pages") << 105 << QList<int>{6443, 6443, 643} << QList<int>{0, 52, 104};
        QTest::newRow("two full pages") << 104 << QList<int>{6443, 295 + 54 * 116} << QList<int>{0, 52};
    }
    void pages()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, ruleEnds);
        QFETCH(QList<int>, firstRows);
        RecordingSurface s;
        Receipt::print(s, cart(rows, false), fixedNow);

        QCOMPARE(s.callsStartingWith("newPage").size(), ruleEnds.size() - 1);
        // Split the run at its page breaks and check each page on its own.
        QList<QStringList> pages{QStringList()};
        for (const QString &c : s.calls) {
            if (c == "newPage")
                pages.append(QStringList());
            else
                pages.last().append(c);
        }
        QCOMPARE(pages.size(), ruleEnds.size());
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList &page = pages[p];
            // Captions at 12 on the first page, at 11 after: 12 characters of
            // 25 or 23 pixels centred in 995.
            const QString caption = p == 0 ? "textRect 721 283 1626 399 at 1023 283 [Наименование] 12b"
                                           : "textRect 721 283 1626 399 at 1035 283 [Наименование] 11b";
            QVERIFY2(page.contains(caption), qPrintable(page.join('\n')));
            for (int x : {1671, 2459, 3247}) {
                QVERIFY2(page.contains(QStringLiteral("lineTo %1 %2").arg(x).arg(ruleEnds[p])),
                         qPrintable(page.join('\n')));
            }
            QCOMPARE(page.filter(QRegularExpression("^textOut \\d+ 83 \\[Дата и время покупки: ")).size(), 1);
            QVERIFY(page.contains("moveTo 631 405"));
            // The first row of the page stands on line 1.
            QVERIFY2(page.contains(
                         QStringLiteral("textRect 721 411 1626 527 at 721 411 [Торт %1] 11").arg(firstRows[p] + 1)),
                     qPrintable(page.join('\n')));
            const int lastRow = p + 1 < firstRows.size() ? firstRows[p + 1] : rows;
            QCOMPARE(page.filter(QRegularExpression("^textRect 721 \\d+ 1626 \\d+ at 721 \\d+ \\[Торт")).size(),
                     lastRow - firstRows[p]);
        }
        QCOMPARE(s.calls.last(), QStringLiteral("end"));
    }

    void cellsAndClipping()
    {
        RecordingSurface s;
        ReceiptContent c = cart(0, false, {10, 300, 300, 300});
        c.columns[0].caption = "Очень длинное наименование";
        c.rows.append(ReceiptRow{"Торт «Наполеон» с заварным кремом", {"1200 тг."}}); // cost never computed
        Receipt::print(s, c, fixedNow);
        const Receipt::Layout l = Receipt::computeLayout(4760, 6816, 100, 100, {10, 300, 300, 300}, 116, 1);
        // The long cell text starts at its cell and is cut at the cell's rectangle.
        QVERIFY(
            s.calls.contains(QStringLiteral("textRect %1 411 %2 527 at %1 411 [Торт «Наполеон» с заварным кремом] 11")
                                 .arg(l.aCols[0] + 45)
                                 .arg(l.aCols[1] - 45)));
        // A caption wider than its cell is centred, so it starts left of its rectangle.
        const int width = 26 * 25;
        const int x = l.aCols[0] + (l.aCols[1] - l.aCols[0]) / 2 - width / 2;
        QVERIFY(x < l.aCols[0] + 45);
        QVERIFY(s.calls.contains(QStringLiteral("textRect %1 283 %2 399 at %3 283 [Очень длинное наименование] 12b")
                                     .arg(l.aCols[0] + 45)
                                     .arg(l.aCols[1] - 45)
                                     .arg(x)));
        // Missing sub-items print as empty cells.
        QCOMPARE(s.calls.filter(QRegularExpression("^textRect \\d+ 411 \\d+ 527 at \\d+ 411 \\[\\] 11$")).size(), 2);
    }

    void proportionsFollowTheCartColumns_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QVector<int>>("aCols");
        QTest::newRow("as built") << QList<int>{101, 80, 80, 85} << QVector<int>{676, 1671, 2459, 3247, 4084};
        QTest::newRow("name widened") << QList<int>{202, 80, 80, 85} << QVector<int>{676, 2216, 2826, 3436, 4084};
        QTest::newRow("equal") << QList<int>{50, 50, 50, 50} << QVector<int>{676, 1528, 2380, 3232, 4084};
        QTest::newRow("one zero") << QList<int>{100, 0, 100, 100} << QVector<int>{676, 1812, 1812, 2948, 4084};
    }
    void proportionsFollowTheCartColumns()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QVector<int>, aCols);
        QCOMPARE(Receipt::computeLayout(4760, 6816, 100, 100, widths, 116, 1).aCols, aCols);
    }

    void guardsPrintNothing_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<QString>("message");
        QTest::newRow("all columns zero") << QList<int>{0, 0, 0, 0} << 6816 << 116 << "нулевая ширина";
        QTest::newRow("no columns") << QList<int>{} << 6816 << 116 << "нулевая ширина";
        QTest::newRow("page shorter than a line")
            << QList<int>{101, 80, 80, 85} << 60 << 116 << "не помещается ни одной строки";
        QTest::newRow("under half a line rounds to none")
            << QList<int>{101, 80, 80, 85} << 90 << 116 << "не помещается ни одной строки";
        QTest::newRow("no line height") << QList<int>{101, 80, 80, 85} << 6816 << 0 << "не помещается ни одной строки";
    }
    void guardsPrintNothing()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, height);
        QFETCH(int, lineHeight);
        QFETCH(QString, message);
        RecordingSurface s;
        s.height = height;
        s.lineHeight = lineHeight;
        ReceiptContent c = cart(1, true, widths);
        try {
            Receipt::print(s, c, fixedNow);
            QFAIL("printed");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.message().startsWith("Чек не напечатан"));
        }
        QVERIFY(!s.begun);
        QVERIFY(s.callsStartingWith("text").isEmpty());
        QVERIFY(s.callsStartingWith("lineTo").isEmpty());
    }

    void failurePartWayAborts_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<int>("failAfter");
        QTest::newRow("second page refused") << "newPage" << 0;
        QTest::newRow("cell text on page one") << "textRect" << 20;
        QTest::newRow("date line of page two") << "textOut" << 1;
        QTest::newRow("end of document") << "end" << 0;
    }
    void failurePartWayAborts()
    {
        QFETCH(QString, failOn);
        QFETCH(int, failAfter);
        RecordingSurface s;
        s.failOn = failOn;
        s.failAfter = failAfter;
        try {
            Receipt::print(s, cart(60), fixedNow);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Принтер отключён"));
        }
        QCOMPARE(s.calls.last(), QStringLiteral("abort"));
        QVERIFY(!s.calls.contains("end"));
        QCOMPARE(s.calls.count("abort"), 1);
    }

    void dateTimeLineUsesTheLocale()
    {
        QCOMPARE(Receipt::dateTimeLine(kMoment), QStringLiteral("Дата и время покупки: 21.12.2026 09:05:07"));
    }

    // Two pages to a PDF file, read back with poppler; landscape and three
    // copies chosen in the dialog still give one portrait copy.
    void printsTwoPagesToPdf()
    {
        TestSupport::WorkDir work;
        const QString file = work.file("receipt.pdf");
        std::unique_ptr<QPrinter> printer(pdfPrinter(file));
        ReceiptContent probe = cart(1);
        const int lines = layoutOn(printer.get(), probe).LinesOnPage;
        QVERIFY(lines > 5);
        ReceiptContent content = cart(lines); // lines product rows + the total row
        printer->setPageOrientation(QPageLayout::Landscape);
        printer->setCopyCount(3);

        Receipt::printOn(printer.get(), content);

        const QString info = run("pdfinfo", {file});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Title:\\s+Listview Print\\n")), qPrintable(info));
        const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(info);
        QVERIFY(size.hasMatch());
        QVERIFY2(size.captured(1).toDouble() < size.captured(2).toDouble(), qPrintable(info));

        const QStringList pages = run("pdftotext", {"-enc", "UTF-8", file, "-"}).split('\f');
        QVERIFY(pages.size() >= 2);
        for (int p = 0; p < 2; ++p) {
            for (const QString &word :
                 QStringList{"Наименование", "Цена", "Количество", "Стоимость", "Дата и время покупки:"})
                QVERIFY2(pages[p].contains(word),
                         qPrintable(QString("page %1 lacks %2:\n%3").arg(p + 1).arg(word, pages[p])));
        }
        QVERIFY(pages[0].contains("Торт 1\n") || pages[0].contains("Торт 1 "));
        QVERIFY(pages[0].contains(QStringLiteral("Торт %1").arg(lines)));
        QVERIFY(!pages[1].contains("Торт"));
        QVERIFY(pages[1].contains("Итог:"));
        QVERIFY(pages[1].contains("----------"));
        QVERIFY(pages[1].contains("300 тг."));
        QVERIFY(!pages[0].contains("Итог:"));
    }

    // A cell text too long for its cell leaves no ink in the next cell.
    void clipsCellTextOnPaper()
    {
        TestSupport::WorkDir work;
        const QString file = work.file("clip.pdf");
        std::unique_ptr<QPrinter> printer(pdfPrinter(file));
        ReceiptContent c = cart(0, false, {40, 300, 300, 300});
        c.rows.append(ReceiptRow{QString(60, QChar(u'W')), {"", "", ""}});
        const Receipt::Layout l = layoutOn(printer.get(), c);
        Receipt::printOn(printer.get(), c);

        const int dpi = 100;
        QVERIFY(
            run("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", file, work.file("clip")}).isEmpty());
        QImage image(work.file("clip.pgm"));
        QVERIFY(!image.isNull());
        PrinterSurface s(printer.get());
        const double scale = double(dpi) / printer->resolution();
        auto px = [&](int device, int offset) { return int((device + offset) * scale); };
        const int top = px(l.TopMarg + l.TekstHeight, s.physicalOffsetY()) + 2;
        const int bottom = px(l.TopMarg + 2 * l.TekstHeight, s.physicalOffsetY()) - 2;
        auto inkIn = [&](int x0, int x1) {
            int dark = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = x0; x < x1; ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        ++dark;
            return dark;
        };
        const int cellLeft = px(l.aCols[0] + l.padX, s.physicalOffsetX());
        const int cellRight = px(l.aCols[1] - l.padX, s.physicalOffsetX());
        QVERIFY(cellRight - cellLeft > 4);
        QVERIFY(inkIn(cellLeft, cellRight) > 0);
        const int nextLeft = px(l.aCols[1], s.physicalOffsetX()) + 3;
        const int nextRight = px(l.aCols[2], s.physicalOffsetX()) - 3;
        QCOMPARE(inkIn(cellRight + 1, px(l.aCols[1], s.physicalOffsetX()) - 1), 0);
        QCOMPARE(inkIn(nextLeft, nextRight), 0);
    }

    // The printer refusing the second page: the error goes on and no half
    // receipt is left behind.
    void failurePartWayOnPaperLeavesNoReceipt()
    {
        struct RefusingSecondPage : PrinterSurface
        {
            using PrinterSurface::PrinterSurface;
            void newPage() override { throw AppError("Принтер не принял страницу"); }
        };
        TestSupport::WorkDir work;
        const QString file = work.file("half.pdf");
        std::unique_ptr<QPrinter> printer(pdfPrinter(file));
        const int lines = layoutOn(printer.get(), cart(1)).LinesOnPage;
        RefusingSecondPage surface(printer.get());
        try {
            Receipt::print(surface, cart(lines + 5), fixedNow);
            QFAIL("printed");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Принтер не принял страницу"));
        }
        QVERIFY(!QFile::exists(file));
    }

    void printerThatCannotStartReportsIt()
    {
        TestSupport::WorkDir work;
        std::unique_ptr<QPrinter> printer(pdfPrinter(work.file("no/such/folder/receipt.pdf")));
        // Qt's own word for a painter that could not start on the printer.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        try {
            Receipt::printOn(printer.get(), cart(1));
            QFAIL("printed");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains("Не удалось начать печать чека"), qPrintable(e.message()));
        }
    }
};

SDOBNICA_PAINT_TEST_MAIN(TestReceipt)
#include "test_receipt.moc"
