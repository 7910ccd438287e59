/*
 * Checks receipt printing at two levels. Most tests print onto a RecordingSurface, which keeps
 * drawing calls as strings and measures text at a fixed width per character, so positions can be
 * worked out by hand and compared exactly. The others print through a QPrinter to a PDF in a
 * temporary folder and read it back with poppler's pdfinfo, pdftotext and pdftoppm, which must be
 * installed. The helpers at the top supply the content: cart() for the plain table, sale() and
 * refund() for journal receipts. Tests that depend on paper or shop name write them to the
 * settings store before printing and clear them afterwards.
 */
#include "PaintTestMain.h"
#include "support_surface.h"

#include "data/AppError.h"
#include "sales/ReceiptLayout.h"
#include "sales/ReceiptPrint.h"
#include "sales/ReceiptSurface.h"

#include <QFontDatabase>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>

namespace {

// The one moment the plain print runs use. The parts have leading zeros to show: hour 9, minute 5
// and second 7 must print as 09:05:07.
const QDateTime kMoment(QDate(2026, 12, 21), QTime(9, 5, 7));
// Passed to Receipt::print as its clock, so the date line is the same on every run and can be
// compared as plain text.
QDateTime fixedNow()
{
    return kMoment;
}

// Builds a table of numbered cakes, "Торт 1" up to productRows, and by default a total row after
// them. The row count a layout sees is therefore productRows + 1 unless withTotal is false:
// cart(60) has 61 rows. The default widths add up to 346, which the worked numbers below divide
// by.
ReceiptContent cart(int productRows, bool withTotal = true, QList<int> widths = {101, 80, 80, 85})
{
    ReceiptContent c;
    const QStringList captions{"Наименование", "Цена", "Количество", "Стоимость"};
    // value(i) gives an empty caption past the fourth column instead of reading outside the list,
    // and an empty widths list gives content with no columns, which guardsPrintNothing needs.
    for (int i = 0; i < widths.size(); ++i)
        c.columns.append(ReceiptColumn{captions.value(i), widths[i]});
    for (int i = 1; i <= productRows; ++i)
        c.rows.append(ReceiptRow{QStringLiteral("Торт %1").arg(i), {"150 тг.", "2 шт.", "300 тг."}});
    if (withTotal)
        c.rows.append(ReceiptRow{"Итог: ", {"----------", "----------", "300 тг."}});
    return c;
}

// Runs a tool for at most 60 seconds and returns its standard output. A timeout, crash or non-zero
// exit does not throw: it returns a text starting with "<", holding the program's name and its
// error output. The caller's check then fails, and where it prints the text the cause is visible.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The caller owns the printer; the tests put it in a unique_ptr at once. The layout must be
// measured on this printer rather than taken from the worked example, since its resolution and
// font metrics are its own.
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

// Takes the cost as given and does not multiply price by quantity, so a caller must keep the three
// consistent. The quantity stays text with a point, "1.5", while the money strings use a comma;
// the printed form of both has a comma.
ReceiptLine line(int number, const QString &name, const QString &price, const QString &quantity, const QString &cost)
{
    ReceiptLine l;
    l.line = number;
    l.name = name;
    l.maker = QStringLiteral("Сдобница");
    l.price = Money::parse(price);
    l.quantity = quantity;
    l.cost = Money::parse(cost);
    return l;
}

// Sale К1-000042: 2 x 150 and 1.5 x 75, 412,5 paid with 500 in cash.
JournalReceipt sale()
{
    // The amounts must agree with each other, as the tests spell them out: 300 + 112,5 = 412,5 and
    // 500 - 412,5 = 87,5. The time has a fixed offset of six hours rather than the machine's zone,
    // and the footer tests expect the clock reading given here, 09:05:07.
    JournalReceipt r;
    r.code = 42;
    r.counter = QStringLiteral("К1");
    r.number = 42;
    r.time = QDateTime(QDate(2026, 12, 21), QTime(9, 5, 7), QTimeZone(6 * 3600));
    r.cashier = 3;
    r.cashierName = QStringLiteral("Иванов Сергей");
    r.total = Money::parse(QStringLiteral("412,5"));
    r.payment = Payment::Cash;
    r.received = Money::parse(QStringLiteral("500"));
    r.change = Money::parse(QStringLiteral("87,5"));
    r.lines = {
        line(1, QStringLiteral("Баурсак"), QStringLiteral("150"), QStringLiteral("2"), QStringLiteral("300")),
        line(2, QStringLiteral("Пирожное"), QStringLiteral("75"), QStringLiteral("1.5"), QStringLiteral("112,5"))};
    return r;
}

// Its return of the cakes, by card.
JournalReceipt refund()
{
    // Starts from the sale, so counter, cashier and time are shared, and then replaces what
    // differs. Total, received and the line's cost are negative while price and quantity stay
    // positive; the tests expect the paper to show the amounts without the minus. The returned
    // line keeps its number 2 from the sale.
    JournalReceipt r = sale();
    r.code = 43;
    r.number = 43;
    r.isReturn = true;
    r.basis = 42;
    r.payment = Payment::Card;
    r.total = Money::parse(QStringLiteral("-112,5"));
    r.received = r.total;
    r.change = Money();
    r.lines = {
        line(2, QStringLiteral("Пирожное"), QStringLiteral("75"), QStringLiteral("1.5"), QStringLiteral("-112,5"))};
    return r;
}

// The same captions and widths as cart() uses by default, so the column edges 676, 1671, 2459,
// 3247 and 4084 hold for the journal tests too.
const QList<ReceiptColumn> kColumns{{QStringLiteral("Наименование"), 101},
                                    {QStringLiteral("Цена"), 80},
                                    {QStringLiteral("Количество"), 80},
                                    {QStringLiteral("Стоимость"), 85}};

// 106 characters long. That makes three lines in the A4 name column, which takes 41 characters,
// and two lines on the roll, which takes 89 in bold. Changing the text shifts the row counts and
// positions expected in several tests.
const QString kLongName = QStringLiteral("Торт «Три шоколада» с малиновым конфитюром, фисташковым кремом и "
                                         "карамельной крошкой ручной работы, 1,8 кг");

// A null string leaves its key out, while an empty one would be stored. clear() empties the whole
// user-scope store first, so nothing carries over from an earlier test, and a call with two null
// strings puts back the state with nothing set.
void writeSettings(const QString &paper, const QString &shop)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                       QStringLiteral("sdobnica"));
    settings.clear();
    if (!paper.isNull())
        settings.setValue(QStringLiteral("receipt/paper"), paper);
    if (!shop.isNull())
        settings.setValue(QStringLiteral("receipt/shop"), shop);
    // Writes the values out at once, so that settings read by the printing code right after this
    // call have them.
    settings.sync();
}

// The text of a PDF with its line breaks and runs of blanks as single blanks.
QString flatText(const QString &pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .simplified();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its values with QFETCH; the column
// names in both must match.
class TestReceipt : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Runs before each test and each data row. It has to be here rather than in initTestCase,
    // because Qt Test drops the warning patterns when a test function ends. A test that provokes a
    // warning must announce it with ignoreMessage.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // Runs once before the tests. If the font is absent this fails and Qt Test skips the rest,
    // which is clearer than many failures from the different metrics of a substitute font.
    void initTestCase()
    {
        // The printed receipt uses the bundled Tahoma, as the application does.
        QVERIFY(QFontDatabase::families().contains("Tahoma"));
    }

    // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2, and the same with
    // a minus. qRound would not do here, as it takes halves away from zero and would turn 2.5 into
    // 3. The layout's pixel positions rest on this rule.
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
        // The inner width is the page less a margin of 676 on both sides: 4760 - 2 x 676 = 3408.
        // Each column takes its share of that by width: the first gets 3408 x 101 / 346 = 994.8,
        // so the second starts at 676 + 995 = 1671. The last edge, 4084, is the right margin. The
        // vertical and horizontal units v and h are compared with a tolerance as they are doubles,
        // the pixel values exactly.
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
        // The last page's rules run one line past its last row: captions, 52 rows and one spare
        // line make 54.
        QTest::newRow("exactly one page") << 52 << QList<int>{295 + 54 * 116} << QList<int>{0};
        // A page that is followed by another ends its rules right under its last row, 53 lines
        // down at 6443, without the spare line. The 53rd row goes to page two, which gets
        // captions, one row and the spare line.
        QTest::newRow("one more row") << 53 << QList<int>{295 + 53 * 116, 295 + 3 * 116} << QList<int>{0, 52};
        QTest::newRow("three pages") << 105 << QList<int>{6443, 6443, 643} << QList<int>{0, 52, 104};
        // A row count that is an exact multiple of 52 must not open an empty third page.
        QTest::newRow("two full pages") << 104 << QList<int>{6443, 295 + 54 * 116} << QList<int>{0, 52};
    }
    void pages()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, ruleEnds);
        QFETCH(QList<int>, firstRows);
        RecordingSurface s;
        Receipt::print(s, cart(rows, false), fixedNow);

        // The first page comes with the start of the document, so a run of n pages has n - 1
        // newPage calls.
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
            // Exactly one date line on each page, at height 83. The x is left open here, as the
            // worked example already fixes it.
            QCOMPARE(page.filter(QRegularExpression("^textOut \\d+ 83 \\[Дата и время покупки: ")).size(), 1);
            QVERIFY(page.contains("moveTo 631 405"));
            // The first row of the page stands on line 1.
            QVERIFY2(page.contains(
                         QStringLiteral("textRect 721 411 1626 527 at 721 411 [Торт %1] 11").arg(firstRows[p] + 1)),
                     qPrintable(page.join('\n')));
            // A page's rows end where the next page's begin, or at the row count on the last page.
            // Counting them catches a row lost or printed twice at a page break, which a look at
            // the first row would miss: for 53 rows the counts are 52 and 1.
            const int lastRow = p + 1 < firstRows.size() ? firstRows[p + 1] : rows;
            QCOMPARE(page.filter(QRegularExpression("^textRect 721 \\d+ 1626 \\d+ at 721 \\d+ \\[Торт")).size(),
                     lastRow - firstRows[p]);
        }
        QCOMPARE(s.calls.last(), QStringLiteral("end"));
    }

    void cellsAndClipping()
    {
        RecordingSurface s;
        // Width 10 out of 910 gives the name column about 37 of the 3408 pixels, less than its two
        // pads of 45. A cell with no usable width is a case of its own: the test expects the text
        // whole, in one call on one line, not broken into pieces.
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
        // Follows the centring step by step with integer halves: the cell's left edge plus half
        // its width less half the caption's 650 pixels. With a cell this narrow the start falls
        // far to the left of 721, the rectangle's left side.
        const int x = l.aCols[0] + (l.aCols[1] - l.aCols[0]) / 2 - width / 2;
        QVERIFY(x < l.aCols[0] + 45);
        QVERIFY(s.calls.contains(QStringLiteral("textRect %1 283 %2 399 at %3 283 [Очень длинное наименование] 12b")
                                     .arg(l.aCols[0] + 45)
                                     .arg(l.aCols[1] - 45)
                                     .arg(x)));
        // Missing sub-items print as empty cells.
        QCOMPARE(s.calls.filter(QRegularExpression("^textRect \\d+ 411 \\d+ 527 at \\d+ 411 \\[\\] 11$")).size(), 2);
    }

    // Only the ratio of the widths counts; the outer edges stay at 676 and 4084. With the name at
    // 202 of 447 it gets 3408 x 202 / 447 = 1540, so the next edge is 2216. A column of width zero
    // keeps its place in the list but has two equal edges, 1812 and 1812.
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

    // Two kinds of input leave nothing to lay out: widths that add up to zero, including an empty
    // list, and a page with room for no line. Each must be refused with its own message, which the
    // fourth column of the table gives in part.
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
        // QFAIL records the failure and returns from the test, so reaching it means no exception
        // came. The other tests that expect an AppError work the same way.
        try {
            Receipt::print(s, c, fixedNow);
            QFAIL("printed");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.message().startsWith("Чек не напечатан"));
        }
        // The refusal must come before the document is begun. Otherwise the printer would already
        // have a job that needs to be aborted.
        QVERIFY(!s.begun);
        QVERIFY(s.callsStartingWith("text").isEmpty());
        QVERIFY(s.callsStartingWith("lineTo").isEmpty());
    }

    // failOn names the call that throws and failAfter says how many such calls succeed first. For
    // textOut with 1, the date line of page one passes and that of page two fails. For textRect
    // with 20, four captions and five rows of four cells pass, so the failure is still on page
    // one.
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
            // 60 cakes and the total make 61 rows, 52 on the first page and 9 on the second, so
            // each failure in the table is reached.
            Receipt::print(s, cart(60), fixedNow);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Принтер отключён"));
        }
        // The surface's own error must reach the caller unchanged, after exactly one abort as the
        // last call. This holds also when the closing end call is the one that fails.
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
        // Measured while the printer is still portrait, before the next settings turn it. The
        // count of rows per page is what the content below is built from, so that the total row is
        // the one row that no longer fits.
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
        // Width below height shows the page came out portrait despite the landscape set above.
        QVERIFY2(size.captured(1).toDouble() < size.captured(2).toDouble(), qPrintable(info));

        // pdftotext closes each page with a form feed, so the split leaves a piece after the last
        // page; hence at least two pieces rather than exactly two.
        const QStringList pages = run("pdftotext", {"-enc", "UTF-8", file, "-"}).split('\f');
        QVERIFY(pages.size() >= 2);
        for (int p = 0; p < 2; ++p) {
            for (const QString &word :
                 QStringList{"Наименование", "Цена", "Количество", "Стоимость", "Дата и время покупки:"})
                QVERIFY2(pages[p].contains(word),
                         qPrintable(QString("page %1 lacks %2:\n%3").arg(p + 1).arg(word, pages[p])));
        }
        // The character after the number is part of the check, since "Торт 1" alone would also be
        // found in "Торт 10".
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
        // Sixty wide letters without a blank, so there is no word boundary to break at, in a
        // column of 40 out of 940. The other cells of the row are empty, which means ink found
        // beside the name can only have come from it.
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
        // Layout positions count from the printable area, the image from the edge of the paper.
        // The physical offset is added first and the sum scaled from printer dots to image pixels;
        // at 1200 dots an inch and 100 in the image the scale would be 1/12.
        auto px = [&](int device, int offset) { return int((device + offset) * scale); };
        // The band covers the first row, one line below the captions, and is drawn in by two
        // pixels at the top and bottom to keep clear of neighbouring lines and of rounding in the
        // scaling.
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
        // Without ink here the zero counts below would prove nothing, as a wrongly placed band
        // would be blank as well.
        QVERIFY(inkIn(cellLeft, cellRight) > 0);
        // Three pixels are left out at each side because the vertical rules stand on the column
        // edges and would count as ink. The check on the pad between the cell's right side and the
        // rule stops short of the rule in the same way.
        const int nextLeft = px(l.aCols[1], s.physicalOffsetX()) + 3;
        const int nextRight = px(l.aCols[2], s.physicalOffsetX()) - 3;
        QCOMPARE(inkIn(cellRight + 1, px(l.aCols[1], s.physicalOffsetX()) - 1), 0);
        QCOMPARE(inkIn(nextLeft, nextRight), 0);
    }

    // The printer refusing the second page: the error goes on and no half
    // receipt is left behind.
    void failurePartWayOnPaperLeavesNoReceipt()
    {
        // Overrides newPage alone, so the first page is really painted into the PDF before the
        // error comes. That is the state in which a half-written file could remain.
        struct RefusingSecondPage : PrinterSurface
        {
            using PrinterSurface::PrinterSurface;
            void newPage() override { throw AppError("Принтер не принял страницу"); }
        };
        TestSupport::WorkDir work;
        const QString file = work.file("half.pdf");
        std::unique_ptr<QPrinter> printer(pdfPrinter(file));
        const int lines = layoutOn(printer.get(), cart(1)).LinesOnPage;
        // Declared after the printer so that it is destroyed before it; the surface works on the
        // printer through a plain pointer.
        RefusingSecondPage surface(printer.get());
        try {
            Receipt::print(surface, cart(lines + 5), fixedNow);
            QFAIL("printed");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Принтер не принял страницу"));
        }
        // Checked while surface and printer still exist, so the file must be gone once print() has
        // thrown, not just after they are destroyed.
        QVERIFY(!QFile::exists(file));
    }

    void printerThatCannotStartReportsIt()
    {
        TestSupport::WorkDir work;
        // The folder does not exist, so painting cannot begin. Qt also logs a warning, which
        // init() would turn into a failure; it has to be announced before the print call, and the
        // test fails as well if the warning does not come.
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
    // Rows are written as caption and cells joined by bars. The quantity "1.5" becomes "1,5 шт.",
    // amounts lose an empty fraction (150, not 150,0), and a return has another caption on its
    // total row.
    void journalTable_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("sale") << false
                              << QStringList{"Баурсак|150 тг.|2 шт.|300 тг.", "Пирожное|75 тг.|1,5 шт.|112,5 тг.",
                                             "Итог: |----------|----------|412,5 тг."};
        QTest::newRow("return: what went back, without the minus")
            << true << QStringList{"Пирожное|75 тг.|1,5 шт.|112,5 тг.", "Возврат: |----------|----------|112,5 тг."};
    }
    void journalTable()
    {
        QFETCH(bool, isReturn);
        QFETCH(QStringList, rows);
        const ReceiptContent c = Receipt::journalContent(isReturn ? refund() : sale(), kColumns);
        QCOMPARE(c.columns.size(), 4);
        QCOMPARE(c.columns[0].width, 101);
        QStringList got;
        for (const ReceiptRow &row : c.rows)
            got << (QStringList{row.caption} + row.subItems).join('|');
        QCOMPARE(got, rows);
    }

    void footer_data()
    {
        QTest::addColumn<int>("which"); // 0 cash sale, 1 card sale, 2 cash return, 3 card return
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("cash") << 0 << false
                              << QStringList{"Товарный чек № К1-000042", "Время: 21.12.2026 09:05:07",
                                             "Кассир: Иванов Сергей", "Наличными: 500 тг., сдача 87,5 тг."};
        QTest::newRow("card, copy") << 1 << true
                                    << QStringList{"Товарный чек № К1-000042", "Копия", "Время: 21.12.2026 09:05:07",
                                                   "Кассир: Иванов Сергей", "Картой"};
        QTest::newRow("return in cash") << 2 << false
                                        << QStringList{"Чек возврата № К1-000043", "Время: 21.12.2026 09:05:07",
                                                       "Кассир: Иванов Сергей", "Возвращено наличными: 112,5 тг."};
        QTest::newRow("return to the card, copy")
            << 3 << true
            << QStringList{"Чек возврата № К1-000043", "Копия", "Время: 21.12.2026 09:05:07", "Кассир: Иванов Сергей",
                           "Возвращено на карту: 112,5 тг."};
    }
    void footer()
    {
        QFETCH(int, which);
        QFETCH(bool, copy);
        QFETCH(QStringList, lines);
        // The number codes two choices: below 2 is a sale, and odd means card. Only the payment is
        // replaced, so a card sale still has 500 received and 87,5 change in it, and its footer
        // must leave them out.
        JournalReceipt r = which < 2 ? sale() : refund();
        r.payment = which % 2 ? Payment::Card : Payment::Cash;
        QCOMPARE(Receipt::footerLines(r, copy), lines);
    }

    // On A4 the table is the counter's own, call for call; the shop's name
    // takes the left of the date line and the footer stands half a line
    // below the rules.
    void journalOnA4()
    {
        RecordingSurface plain;
        const JournalReceipt r = sale();
        const QDateTime moment = r.time;
        // The clock returns the receipt's own time, because a journal receipt shows when the sale
        // was made and not when it is printed again.
        Receipt::print(plain, Receipt::journalContent(r, kColumns), [moment] { return moment; });

        RecordingSurface s;
        Receipt::printJournal(s, r, kColumns, true,
                              Receipt::PrintOptions{QStringLiteral("Сдобница на Абая"), Receipt::Paper::A4});
        QStringList expected = plain.calls;
        expected.removeLast(); // "end"
        // After the date line (drawn at 2300: 41 characters of 16 at size 8 end at 2956).
        const int date = int(expected.indexOf(QRegularExpression("^textOut 2300 83 .*")));
        // A regular expression given to a list's indexOf must match the whole entry, hence the
        // trailing ".*" above. The check keeps a search without a result, -1, from placing the
        // insertions at the head of the list.
        QVERIFY(date > 0);
        // The shop's name may use the space from the table's left edge to one pad before the date:
        // 2300 - 45 = 2255. It is set in bold, so the call back to regular after it is needed
        // before the rows are drawn.
        expected.insert(date + 1, "bold");
        expected.insert(date + 2, "textRect 676 83 2255 199 at 676 83 [Сдобница на Абая] 11b");
        expected.insert(date + 3, "regular");
        // Three rows: the rules end at 295 + 5 x 116 = 875; half a line below.
        int y = 875 + 58;
        for (const QString &text : Receipt::footerLines(r, true)) {
            expected << QStringLiteral("textOut 721 %1 [%2] 11").arg(y).arg(text);
            y += 116;
        }
        expected << "end";
        QCOMPARE(s.calls, expected);
        QVERIFY(s.calls.contains("textOut 721 933 [Товарный чек № К1-000042] 11"));
        QVERIFY(s.calls.contains("textOut 721 1049 [Копия] 11"));
    }

    // A name too long for its cell on A4 is wrapped in it: its row takes as
    // many lines as the name needs, the other cells stand on its first line,
    // and everything under it moves down by the added lines.
    void journalOnA4WrapsLongNames()
    {
        JournalReceipt r = sale();
        r.lines[1].name = kLongName;
        RecordingSurface s;
        Receipt::printJournal(s, r, kColumns, false, Receipt::PrintOptions{});
        // 22 pixels a character at size 11 in 905: 41 characters a line at most.
        const QStringList name{"Торт «Три шоколада» с малиновым", "конфитюром, фисташковым кремом и",
                               "карамельной крошкой ручной работы, 1,8 кг"};
        // Checks the expectation itself against the cell: 1626 - 721 = 905 pixels, and the longest
        // part has 41 characters, 902 pixels.
        for (const QString &part : name)
            QVERIFY(part.size() * 22 <= 905);
        QCOMPARE(name.join(' '), kLongName);
        const QStringList rows = s.calls.filter(QRegularExpression("^textRect 721 \\d+ 1626 \\d+ at 721 "));
        QCOMPARE(rows, (QStringList{"textRect 721 411 1626 527 at 721 411 [Баурсак] 11",
                                    "textRect 721 527 1626 643 at 721 527 [" + name[0] + "] 11",
                                    "textRect 721 643 1626 759 at 721 643 [" + name[1] + "] 11",
                                    "textRect 721 759 1626 875 at 721 759 [" + name[2] + "] 11",
                                    "textRect 721 875 1626 991 at 721 875 [Итог: ] 11"}));
        // Price, quantity and cost on the name's first line, nothing beside the rest.
        QVERIFY(s.calls.contains("textRect 1716 527 2414 643 at 1716 527 [75 тг.] 11"));
        // Just the second and third line of the name stand at these heights. The other columns of
        // those lines get no call, not even one with empty text.
        QCOMPARE(s.calls.filter(QRegularExpression("^textRect \\d+ (643|759) ")).size(), 2);
        // Five lines of table: the rules end at 295 + 7 x 116, the footer half a line below.
        QVERIFY(s.calls.contains("lineTo 1671 1107"));
        QVERIFY2(s.calls.contains("textOut 721 1165 [Товарный чек № К1-000042] 11"), qPrintable(s.calls.join('\n')));
        // Nothing is spelled out twice any more.
        QCOMPARE(s.calls.filter("малиновым").size(), 1);
    }

    // A wrapped row is never split by a page break: it starts the next page.
    void wrappedRowStaysOnOnePage()
    {
        ReceiptContent c = cart(0, false);
        // 50 one-line rows leave lines 51 and 52 of the page: too few for a name of three.
        for (int i = 1; i <= 50; ++i)
            c.rows.append(ReceiptRow{QStringLiteral("Торт %1").arg(i), {"1 тг.", "1 шт.", "1 тг."}});
        // The first 100 characters drop the weight at the end, and the name still takes three
        // lines. Two lines are free under the 50 rows, so the whole row has to move on.
        c.rows.append(ReceiptRow{kLongName.left(100), {"9 тг.", "1 шт.", "9 тг."}});
        c.rows.append(ReceiptRow{QStringLiteral("Итог: "), {"----------", "----------", "9 тг."}});
        RecordingSurface s;
        Receipt::print(s, c, fixedNow);
        QCOMPARE(s.callsStartingWith("newPage").size(), 1);
        const qsizetype page = s.calls.indexOf("newPage");
        const qsizetype cake =
            s.calls.indexOf(QRegularExpression("^textRect 721 \\d+ 1626 \\d+ at 721 \\d+ \\[Торт «Три.*"));
        QVERIFY(cake > page);
        // On line 1 of the second page, whose rules end under its 3 + 1 lines.
        QVERIFY2(s.calls[cake].startsWith("textRect 721 411 "), qPrintable(s.calls[cake]));
        // Captions, three lines of name, the total and the spare line: 1 + 3 + 1 + 1 = 6.
        QVERIFY(s.calls.mid(page).contains("lineTo 1671 " + QString::number(295 + 6 * 116)));
        // The first page's rules run to its full length, as before.
        QVERIFY(s.calls.mid(0, page).contains("lineTo 1671 " + QString::number(295 + 53 * 116)));
    }

    // A footer that does not fit under the last row goes on a new page.
    void journalFooterOnANewPage()
    {
        JournalReceipt r = sale();
        r.lines.clear();
        // 51 lines and the total row fill the 52 lines of the page.
        for (int i = 1; i <= 51; ++i)
            r.lines.append(line(i, QStringLiteral("Торт %1").arg(i), "1", "1", "1"));
        r.total = Money::parse("51");
        RecordingSurface s;
        Receipt::printJournal(s, r, kColumns, false, Receipt::PrintOptions{});
        // The footer breaks line by line: its first line stays under the table and the rest moves
        // on. A second line would start at 6733 and end at 6849, past the page's 6816. The footer
        // page has neither captions nor rules, so its text starts at the top margin, 295.
        QCOMPARE(s.callsStartingWith("newPage").size(), 1);
        const int page = int(s.calls.indexOf("newPage"));
        // 295 + 54 x 116 + 58 = 6617 still holds one line of 116 in 6816.
        QCOMPARE(s.calls[page - 1], QStringLiteral("textOut 721 6617 [Товарный чек № К1-000042] 11"));
        QCOMPARE(s.calls[page + 1], QStringLiteral("textOut 721 295 [Время: 21.12.2026 09:05:07] 11"));
        QCOMPARE(s.calls[page + 2], QStringLiteral("textOut 721 411 [Кассир: Иванов Сергей] 11"));
        QCOMPARE(s.calls.last(), QStringLiteral("end"));
    }

    // The width is a limit in pixels, and lines are filled greedily. At 250, "Торт Наполеон" would
    // need 13 x 20 = 260, so it breaks after the first word, while "Наполеон с" fits with 200. A
    // line takes at least one character even if that is too wide, and an empty text gives one
    // empty line, not an empty list.
    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // Size 10: 20 pixels a character.
        QTest::newRow("fits") << "Торт Наполеон" << 400 << QStringList{"Торт Наполеон"};
        QTest::newRow("between words") << "Торт Наполеон с кремом" << 250
                                       << QStringList{"Торт", "Наполеон с", "кремом"};
        QTest::newRow("a word wider than the line")
            << "Ааааааааааааааа Б" << 100 << QStringList{"Ааааа", "ааааа", "ааааа", "Б"};
        QTest::newRow("blanks collapse") << "  Торт   с  кремом " << 1000 << QStringList{"Торт с кремом"};
        QTest::newRow("narrower than one character") << "Торт" << 5 << QStringList{"Т", "о", "р", "т"};
        QTest::newRow("empty") << "" << 100 << QStringList{""};
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        RecordingSurface s;
        // Wrapping measures with the surface's current font, so the size must be set before the
        // call.
        s.setFontSize(10);
        QCOMPARE(Receipt::wrapText(s, text, width), lines);
    }

    // The roll: one column on paper as long as the receipt, every name in
    // full on as many lines as it takes, nothing wider than the paper.
    void journalOnTheRoll()
    {
        JournalReceipt r = sale();
        r.lines[1].name = kLongName;
        RecordingSurface s;
        Receipt::printJournal(s, r, kColumns, false,
                              Receipt::PrintOptions{QStringLiteral("Сдобница на Абая"), Receipt::Paper::Roll80mm});
        const QStringList papers = s.callsStartingWith("paper ");
        // The paper is set twice: first 1000 mm long, then again at the length the receipt needs.
        // The second call's length is matched as a number here and checked through the surface's
        // height further down.
        QCOMPARE(papers.size(), 2);
        QCOMPARE(papers[0], QStringLiteral("paper 80 x 1000 mm, margin 4"));
        const QRegularExpressionMatch m = QRegularExpression("^paper 80 x (\\d+) mm, margin 4$").match(papers[1]);
        QVERIFY2(m.hasMatch(), qPrintable(papers[1]));
        QVERIFY(s.callsStartingWith("newPage").isEmpty());

        // 72 mm at 600 dpi; size 9: 18 pixels a character, 19 in bold.
        QCOMPARE(s.width, 1701);
        // The pattern takes text at size 9 only, regular or bold; text at another size would be
        // passed over here and missed in the count of 12 below.
        const QRegularExpression out("^textOut (\\d+) (\\d+) \\[(.*)\\] 9(b?)$");
        QStringList texts;
        int lastY = -1;
        int bottom = 0;
        for (const QString &call : std::as_const(s.calls)) {
            const QRegularExpressionMatch t = out.match(call);
            if (!t.hasMatch())
                continue;
            const int x = t.captured(1).toInt();
            const int y = t.captured(2).toInt();
            const int width = int(t.captured(3).size()) * (t.captured(4).isEmpty() ? 18 : 19);
            QVERIFY2(x >= 0 && x + width <= 1701, qPrintable(call));
            // Strictly increasing heights mean that each line has a height of its own and nothing
            // is printed over or beside another line.
            QVERIFY2(y > lastY, qPrintable(call));
            lastY = y;
            bottom = y + 116;
            texts << t.captured(3);
        }
        // The page holds everything: its printable height is at least the text's.
        QVERIFY2(s.height >= bottom, qPrintable(QStringLiteral("%1 < %2").arg(s.height).arg(bottom)));
        // Limits the blank end of the roll to 2 mm plus one line. Without it, paper left at 1000
        // mm would also pass the check above.
        QVERIFY(s.height < bottom + 2 * 600 / 25.4 + 116);
        const QString all = texts.join(' ');
        QVERIFY2(all.contains(kLongName), qPrintable(all));
        // Shop, date, two names (the long one on two lines) with their
        // quantity lines, the total and the four lines under it.
        QCOMPARE(texts.size(), 12);
        QCOMPARE(texts[5], QStringLiteral("ручной работы, 1,8 кг"));
        QCOMPARE(texts[0], QStringLiteral("Сдобница на Абая"));
        QCOMPARE(texts[1], QStringLiteral("Дата и время покупки: 21.12.2026 09:05:07"));
        QCOMPARE(texts[2], QStringLiteral("Баурсак"));
        QCOMPARE(texts[3], QStringLiteral("2 шт. × 150 тг. = 300 тг."));
        QVERIFY(texts.contains("Итог: 412,5 тг."));
        QCOMPARE(texts.mid(texts.size() - 4), Receipt::footerLines(r, false));
        // Shop, date, half a line of rule, the name in bold, then its
        // quantity line at the right edge.
        QVERIFY(s.calls.contains("textOut 0 290 [Баурсак] 9b"));
        // The quantity line has 25 characters of 18 pixels, 450 in all, and 1701 - 450 = 1251. The
        // name before it stands at 2 x 116 + 58 = 290.
        QVERIFY2(s.calls.contains("textOut 1251 406 [2 шт. × 150 тг. = 300 тг.] 9"), qPrintable(s.calls.join('\n')));
    }

    // Blanks around and inside the shop's name are tidied, and the paper is read without regard to
    // case or outer blanks. An unset paper means A4, but an unknown one is refused and does not
    // fall back to A4.
    void settings_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<int>("expected"); // 0 A4, 1 roll, -1 refused
        QTest::addColumn<QString>("expectedShop");
        QTest::newRow("nothing set") << QString() << QString() << 0 << "";
        QTest::newRow("A4") << "A4"
                            << " Сдобница  на Абая " << 0 << "Сдобница на Абая";
        QTest::newRow("80mm") << "80mm" << QString() << 1 << "";
        QTest::newRow("80MM") << " 80MM " << QString() << 1 << "";
        QTest::newRow("unknown paper") << "58mm" << QString() << -1 << "";
    }
    void settings()
    {
        QFETCH(QString, paper);
        QFETCH(QString, shop);
        QFETCH(int, expected);
        QFETCH(QString, expectedShop);
        writeSettings(paper, shop);
        try {
            const Receipt::PrintOptions o = Receipt::printOptionsFromSettings();
            // Reached when no error was thrown, so this fails the row that expects a refusal. The
            // comparison after it relies on the order of the Paper values: A4 is 0 and the roll is
            // 1.
            QVERIFY(expected >= 0);
            QCOMPARE(int(o.paper), expected);
            QCOMPARE(o.shop, expectedShop);
        } catch (const AppError &e) {
            QCOMPARE(expected, -1);
            QVERIFY2(e.message().contains("«58mm»") && e.message().contains("receipt/paper"), qPrintable(e.message()));
        }
        writeSettings(QString(), QString());
    }

    // The receipt on paper, read back: A4 and the 80 mm roll.
    void journalReceiptPdf_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("roll");
        QTest::newRow("A4") << "A4" << false << false;
        QTest::newRow("A4 copy") << "A4" << true << false;
        QTest::newRow("80 mm") << "80mm" << false << true;
        QTest::newRow("80 mm copy") << "80mm" << true << true;
    }
    void journalReceiptPdf()
    {
        QFETCH(QString, paper);
        QFETCH(bool, copy);
        QFETCH(bool, roll);
        // printJournalReceipt reads paper and shop from the settings itself, so they must be
        // written before it runs. They are cleared straight after printing, ahead of the checks,
        // because a failed check returns from the test at once.
        writeSettings(paper, QStringLiteral("Сдобница на Абая"));
        TestSupport::WorkDir work;
        const QString file = work.file("receipt.pdf");
        std::unique_ptr<QPrinter> printer(pdfPrinter(file));
        JournalReceipt r = sale();
        r.lines[1].name = kLongName;
        Receipt::printJournalReceipt(printer.get(), r, kColumns, copy);
        writeSettings(QString(), QString());

        const QString text = flatText(file);
        for (const QString &expected :
             QStringList{"Сдобница на Абая", "Товарный чек № К1-000042", "Время: 21.12.2026 09:05:07",
                         "Кассир: Иванов Сергей", "Наличными: 500 тг., сдача 87,5 тг.", "Баурсак", "412,5 тг."})
            QVERIFY2(text.contains(expected), qPrintable(QString("%1 missing in:\n%2").arg(expected, text)));
        QCOMPARE(text.contains("Копия"), copy);
        // In full, wrapped: on the roll across the paper, on A4 in its own column.
        QVERIFY2(text.contains(kLongName), qPrintable(text));
        if (!roll) {
            // The name column alone, read from the paper: every word of the
            // name is there, in order, and none spills into the price column.
            const Receipt::Layout l = layoutOn(printer.get(), Receipt::journalContent(r, kColumns));
            PrinterSurface surface(printer.get());
            // Font and size must be those of the table's rows, or wrapText would give another
            // number of lines than the paper has.
            surface.setFontName(Receipt::kFontName);
            surface.setFontSize(11);
            // The table's lines: captions, the cakes, the name as wrapped, the total.
            const int tableLines =
                3 + int(Receipt::wrapText(surface, kLongName, l.aCols[1] - l.aCols[0] - 2 * l.padX).size());
            // More than four lines means the name took at least two, so this printer's metrics do
            // put the wrapping to the test.
            QVERIFY(tableLines > 4);
            const double points = 72.0 / printer->resolution();
            // Reads the text inside one column only. Positions are moved by the physical offset
            // and turned into points; with "-r 72" pdftotext counts its crop box in points too.
            // The height ends with the total row, which keeps the footer out of the result.
            const auto column = [&](int left, int right) {
                const int x = int((left + surface.physicalOffsetX()) * points);
                const int w = int((right - left) * points);
                const int y = int((l.TopMarg + surface.physicalOffsetY()) * points);
                const int h = int(tableLines * l.TekstHeight * points);
                return run("pdftotext",
                           {"-enc", "UTF-8", "-r", "72", "-x", QString::number(x), "-y", QString::number(y), "-W",
                            QString::number(w), "-H", QString::number(h), file, "-"})
                    .simplified();
            };
            QCOMPARE(column(l.aCols[0], l.aCols[1]),
                     QStringLiteral("Наименование Баурсак ") + kLongName + QStringLiteral(" Итог:"));
            const QString prices = column(l.aCols[1], l.aCols[2]);
            QVERIFY2(prices.startsWith("Цена 150 тг. 75 тг."), qPrintable(prices));
            // A name running over its cell would leave some of its words in the price column's
            // box.
            for (const QString &word : kLongName.split(' '))
                QVERIFY2(!prices.contains(word), qPrintable(prices));
            QVERIFY(!text.contains("2. " + kLongName));
        }

        const QString info = run("pdfinfo", {file});
        const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        // pdfinfo gives points, 72 to the inch. A4 comes out as about 595 points, 209.9 mm, so the
        // comparison allows half a millimetre.
        const double widthMm = size.captured(1).toDouble() * 25.4 / 72;
        if (roll) {
            QVERIFY2(qAbs(widthMm - 80) < 0.5, qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        } else {
            QVERIFY2(qAbs(widthMm - 210) < 0.5, qPrintable(info));
        }
    }

    // After a roll, an A4 receipt on the same printer is on A4 again.
    void a4AfterARoll()
    {
        // Both receipts use one printer, which keeps its page size between jobs, so the A4 run has
        // to set its own paper again. The second file name keeps the two results apart, and 595
        // points is the width of A4.
        TestSupport::WorkDir work;
        std::unique_ptr<QPrinter> printer(pdfPrinter(work.file("roll.pdf")));
        writeSettings("80mm", QString());
        Receipt::printJournalReceipt(printer.get(), sale(), kColumns, false);
        printer->setOutputFileName(work.file("a4.pdf"));
        writeSettings("A4", QString());
        Receipt::printJournalReceipt(printer.get(), sale(), kColumns, false);
        writeSettings(QString(), QString());
        const QString info = run("pdfinfo", {work.file("a4.pdf")});
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595")), qPrintable(info));
    }
};

// The macro supplies the program's entry point for this class. The moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file.
SDOBNICA_PAINT_TEST_MAIN(TestReceipt)
#include "test_receipt.moc"
