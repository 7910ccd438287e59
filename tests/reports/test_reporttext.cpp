/*
 * Checks the text forms of a report: single amounts, the CSV file and the print for narrow paper.
 * The CSV and print tests start from one set of figures filled in by hand, chosen so that names,
 * signs and empty hours bring out the rules of quoting and layout. The CSV is parsed back by a
 * small reader and compared section by section, so the test sees the cells a spreadsheet would
 * see. The print is checked at two paper widths with the same expectations.
 */
#include "TestSupport.h"

#include "reports/ReportText.h"

#include <QTimeZone>

namespace {

// Amounts are given in hundredths: m(95050) is 950,50.
Money m(qint64 cents)
{
    return Money::fromCents(cents);
}

// A closed shift's figures, filled by hand.
ReportFigures zFigures()
{
    ReportFigures f;
    f.kind = ReportKind::Z;
    f.counter = QStringLiteral("К1");
    ShiftRecord s;
    s.counter = f.counter;
    s.number = 7;
    // A fixed offset of five hours keeps the times the same whatever zone the machine is set to.
    s.opened = QDateTime(QDate(2026, 12, 21), QTime(9, 5), QTimeZone(5 * 3600));
    s.closed = QDateTime(QDate(2026, 12, 21), QTime(21, 40), QTimeZone(5 * 3600));
    s.leftAtStart = m(20000);
    s.expected = m(95050);
    s.counted = m(95000);
    // Counted less expected: 95000 - 95050 = -50, that is -0,50. A shortage is negative.
    s.difference = m(-50);
    s.leftForNext = m(10000);
    s.zHash = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    f.shift = s;
    f.from = f.to = QDate(2026, 12, 21);
    f.made = *s.closed;
    f.receipts = 3;
    f.receiptsAmount = m(145625);
    f.returns = 1;
    f.returnsAmount = m(90000);
    // 145625 - 90000 = 55625. The split by payment agrees: 108125 + 37500 were sold, 33125 + 56875
    // returned.
    f.net = m(55625);
    f.average = m(48542);
    f.cashSales = m(108125);
    f.cashReturns = m(33125);
    f.cardSales = m(37500);
    f.cardReturns = m(56875);
    f.leftAtStart = m(20000);
    f.cashExpected = m(95050);
    f.counted = m(95000);
    f.difference = m(-50);
    // The names carry what CSV finds hard: the field separator, quotes, and a leading equals sign.
    // The last number is in thousandths, so 75000 is written as 75,000.
    f.cashiers = {{3, QStringLiteral("Иванов; Сергей"), 2, m(75000), 75000},
                  {4, QStringLiteral("=Петрова \"Анна\""), 1, m(-19375), -19375}};
    // The first name is longer than either paper width. Its quantity has a point, which the CSV
    // turns into a comma. The second name begins with a minus.
    f.products = {{QStringLiteral("Эклер шоколадный с очень длинным названием для бумаги"), QStringLiteral("Сдобница"),
                   QStringLiteral("2.5"), m(112550)},
                  {QStringLiteral("-Чай"), QString(), QStringLiteral("-1"), m(-15000)}};
    // All 24 hours are present. Hour 9 has two documents for 1000,00 and hour 14 one for -443,75;
    // the others are zero.
    for (int h = 0; h < 24; ++h)
        f.hours.append({h, h == 9 ? 2 : h == 14 ? 1 : 0, h == 9 ? m(100000) : h == 14 ? m(-44375) : Money()});
    return f;
}

// CSV as a spreadsheet reads it: records by CRLF, fields by ';', "..." quoted.
QList<QStringList> readCsv(const QByteArray &bytes)
{
    QList<QStringList> rows;
    // The three bytes of the mark at the start are cut off before decoding, otherwise they would
    // stick to the first cell.
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, separators and line ends are plain text. A doubled quote stands for one
        // quote, so "a""b" reads as a"b, and a single one ends the quoted part.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            // A lone CR or LF would stay in the field. A last record without CRLF would be lost,
            // which is why the caller checks the ending first.
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The rows of a section: those after its title and heading, to the blank line.
QList<QStringList> section(const QList<QStringList> &rows, const QString &title)
{
    QList<QStringList> out;
    qsizetype i = 0;
    // A title is a record with a single field, so a cell with the same text in a longer row does
    // not match.
    while (i < rows.size() && rows[i] != QStringList{title})
        ++i;
    // Skips the title and its heading. A blank line reads as one empty field and ends the section.
    // An unknown title puts i past the end, and the result is empty.
    for (i += 2; i < rows.size() && rows[i] != QStringList{QString()}; ++i)
        out << rows[i];
    return out;
}

} // namespace

class TestReportText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }

    void amounts_data()
    {
        // Both digits of the tiyn are written even when they are zero, and an amount below one
        // tenge keeps its leading zero: 5 becomes 0,05.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(1050000) << QStringLiteral("10500,00");
        QTest::newRow("tiyn") << qint64(5) << QStringLiteral("0,05");
        QTest::newRow("negative") << qint64(-4500) << QStringLiteral("-45,00");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
    }
    void amounts()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(reportAmount(Money::fromCents(cents)), text);
    }

    void csvReadsAsASpreadsheetWould()
    {
        const QByteArray bytes = reportCsv(zFigures());
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        // The mark stands at the start and nowhere else, so the sections are not each written with
        // their own.
        QVERIFY(!bytes.mid(3).contains("\xEF\xBB\xBF"));
        // Every line end is CRLF.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QList<QStringList> rows = readCsv(bytes);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("Отчёт"), QStringLiteral("Z-отчёт")}));
        QVERIFY(rows.contains(QStringList{QStringLiteral("Смена"), QStringLiteral("7")}));
        QVERIFY(rows.contains(QStringList{QStringLiteral("Хеш Z"), zFigures().shift->zHash}));
        const QList<QStringList> summary = section(rows, QStringLiteral("Итоги"));
        QCOMPARE(summary[0], (QStringList{QStringLiteral("Продажи"), QStringLiteral("3"), QStringLiteral("1456,25")}));
        QCOMPARE(summary[1], (QStringList{QStringLiteral("Возвраты"), QStringLiteral("1"), QStringLiteral("900,00")}));
        QCOMPARE(summary[2], (QStringList{QStringLiteral("Выручка"), QString(), QStringLiteral("556,25")}));
        QVERIFY(summary.contains(QStringList{QStringLiteral("Расхождение"), QString(), QStringLiteral("-0,50")}));
        QVERIFY(
            summary.contains(QStringList{QStringLiteral("Оставлено в кассе"), QString(), QStringLiteral("100,00")}));
        const QList<QStringList> payments = section(rows, QStringLiteral("Оплата"));
        // Sales, returns and the rest of them: 1081,25 - 331,25 = 750,00 in cash and 375,00 -
        // 568,75 = -193,75 by card.
        QCOMPARE(payments[0], (QStringList{QStringLiteral("Наличными"), QStringLiteral("1081,25"),
                                           QStringLiteral("331,25"), QStringLiteral("750,00")}));
        QCOMPARE(payments[1], (QStringList{QStringLiteral("Картой"), QStringLiteral("375,00"), QStringLiteral("568,75"),
                                           QStringLiteral("-193,75")}));
        // A ';' or '"' in a name is quoted; a leading '=' or '-' kept from being a formula.
        const QList<QStringList> cashiers = section(rows, QStringLiteral("Кассиры"));
        QCOMPARE(cashiers[0], (QStringList{QStringLiteral("3"), QStringLiteral("Иванов; Сергей"), QStringLiteral("2"),
                                           QStringLiteral("750,00"), QStringLiteral("75,000")}));
        // The apostrophe belongs to the cell itself, so it survives the reader; the quotes inside
        // the name come back single.
        QCOMPARE(cashiers[1][1], QStringLiteral("'=Петрова \"Анна\""));
        QVERIFY(bytes.contains("\"Иванов; Сергей\""));
        const QList<QStringList> products = section(rows, QStringLiteral("Товары"));
        QCOMPARE(products[0][2], QStringLiteral("2,5"));
        // Only the name gets the apostrophe. The negative quantity and amount stay numbers that a
        // spreadsheet can add up.
        QCOMPARE(products[1],
                 (QStringList{QStringLiteral("'-Чай"), QString(), QStringLiteral("-1"), QStringLiteral("-150,00")}));
        const QList<QStringList> hours = section(rows, QStringLiteral("Часы"));
        // The CSV keeps the empty hours, unlike the print for paper, so the row index is the hour.
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours[9], (QStringList{QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("1000,00")}));
        QCOMPARE(hours[14][2], QStringLiteral("-443,75"));
        // The figures hold no lines per counter, and the section reads as empty.
        QVERIFY(section(rows, QStringLiteral("Кассы")).isEmpty());
    }

    void textFitsThePaper_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("80 mm") << 42;
        QTest::newRow("58 mm") << 32;
    }
    void textFitsThePaper()
    {
        QFETCH(int, columns);
        const QString text = reportText(zFigures(), columns);
        // The final line end leaves an empty last piece, which passes the check of width.
        const QStringList lines = text.split(u'\n');
        QVERIFY(text.endsWith(u'\n'));
        for (const QString &line : lines)
            QVERIFY2(line.size() <= columns, qPrintable(line));
        QCOMPARE(lines.first().trimmed(), QStringLiteral("Z-ОТЧЁТ"));
        // Looks at both ends of a line and ignores the filling between them, so the same
        // expectation holds for 42 and 32 columns. The blank before the value keeps 7 from
        // matching 17.
        auto has = [&](const QString &label, const QString &value) {
            for (const QString &line : lines)
                if (line.startsWith(label) && line.endsWith(u' ' + value))
                    return true;
            return false;
        };
        QVERIFY(has(QStringLiteral("Смена №"), QStringLiteral("7")));
        QVERIFY(has(QStringLiteral("Продажи: 3"), QStringLiteral("1456,25")));
        QVERIFY(has(QStringLiteral("Возвраты: 1"), QStringLiteral("900,00")));
        QVERIFY(has(QStringLiteral("Ожидается в кассе"), QStringLiteral("950,50")));
        QVERIFY(has(QStringLiteral("Пересчитано"), QStringLiteral("950,00")));
        QVERIFY(has(QStringLiteral("Расхождение"), QStringLiteral("-0,50")));
        QVERIFY(has(QStringLiteral("09:00  чеков 2"), QStringLiteral("1000,00")));
        // The hash whole, over as many lines as the paper needs.
        QString joined = text;
        // The hash has 64 characters, more than either width, so it has to be broken. Joined again
        // it must be whole, so no blanks may be added where it breaks.
        joined.remove(u'\n');
        QVERIFY(joined.contains(zFigures().shift->zHash));
        // An hour without documents is left out.
        QVERIFY(!text.contains(QStringLiteral("10:00")));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestReportText)
#include "test_reporttext.moc"
