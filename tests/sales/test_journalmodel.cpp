/*
 * Fills the two list models behind «Чеки» with receipts and lines built by hand and compares the
 * cells as the user reads them. No journal or database takes part: document() and line() make the
 * records, the setters hand them over, and row() reads a row back as text. A model tester is
 * attached before the first change, so it also sees the signals each change sends.
 */
#include "TestSupport.h"

#include "sales/JournalModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a receipt with a fixed counter, cashier and time. The single digits in 09:05:07 show
// whether the time column keeps its leading zeros.
JournalReceipt document(qint64 code, qint64 number, bool isReturn, const QString &total, Payment payment)
{
    JournalReceipt r;
    r.code = code;
    r.counter = u"К1"_s;
    r.number = number;
    r.isReturn = isReturn;
    r.time = QDateTime(QDate(2026, 12, 21), QTime(9, 5, 7));
    r.cashierName = u"Ким Виктория"_s;
    r.total = Money::parse(total);
    r.payment = payment;
    // The basis is the code of the sale, not its number; 7 matches the sale in documents().
    if (isReturn)
        r.basis = 7;
    return r;
}

// Amounts are written with a decimal comma for Money, the quantity with a point, as "1.5".
ReceiptLine line(const QString &name, const QString &price, const QString &quantity, const QString &cost)
{
    ReceiptLine l;
    l.name = name;
    l.price = Money::parse(price);
    l.quantity = quantity;
    l.cost = Money::parse(cost);
    return l;
}

QStringList row(const QAbstractItemModel &model, int r)
{
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.index(r, c).data().toString();
    return cells;
}

} // namespace

// The «Чеки» lists as texts: documents and their lines.
class TestJournalModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void documents()
    {
        ReceiptListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        // The second argument maps a sale's code to its number; the returns find К1-000010 through
        // their basis 7.
        model.setReceipts({document(9, 12, true, u"-150"_s, Payment::Cash),
                           document(8, 11, true, u"-0,5"_s, Payment::Card),
                           document(7, 10, false, u"487,5"_s, Payment::Card)},
                          {{7, u"К1-000010"_s}});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), int(ReceiptListModel::ColumnCount));
        QCOMPARE(row(model, 2), QStringList({u"К1-000010"_s, u"09:05:07"_s, u"Продажа"_s, u"Ким Виктория"_s,
                                             u"487,5 тг."_s, u"Картой"_s}));
        QCOMPARE(row(model, 0)[ReceiptListModel::Document], u"Возврат по К1-000010"_s);
        QCOMPARE(row(model, 0)[ReceiptListModel::Total], u"-150 тг."_s);
        QCOMPARE(row(model, 0)[ReceiptListModel::Paid], u"Наличными"_s);
        QCOMPARE(model.index(1, 0).data(ReceiptListModel::CodeRole).toLongLong(), qint64(8));
        // A code gives its row, an unknown code gives -1.
        QCOMPARE(model.rowOf(7), 2);
        QCOMPARE(model.rowOf(100), -1);

        // A return whose sale is not known by number still says what it is.
        model.setReceipts({document(9, 12, true, u"-150"_s, Payment::Cash)});
        QCOMPARE(row(model, 0)[ReceiptListModel::Document], u"Возврат"_s);
        QStringList headers;
        for (int c = 0; c < model.columnCount(); ++c)
            headers << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({u"Номер"_s, u"Время"_s, u"Документ"_s, u"Кассир"_s, u"Сумма"_s, u"Оплата"_s}));
    }

    void lines()
    {
        ReceiptLinesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLines({line(u"Баурсак"_s, u"150"_s, u"2"_s, u"300"_s), line(u"Торт"_s, u"75"_s, u"1.5"_s, u"112,5"_s),
                        line(u"Эклер"_s, u"125"_s, u"-1.5"_s, u"-187,5"_s)});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(row(model, 0), QStringList({u"Баурсак"_s, u"150 тг."_s, u"2 шт."_s, u"300 тг."_s}));
        QCOMPARE(row(model, 1), QStringList({u"Торт"_s, u"75 тг."_s, u"1,5 шт."_s, u"112,5 тг."_s}));
        QCOMPARE(row(model, 2), QStringList({u"Эклер"_s, u"125 тг."_s, u"-1,5 шт."_s, u"-187,5 тг."_s}));
        // Setting an empty list must clear the rows already there.
        model.setLines({});
        QCOMPARE(model.rowCount(), 0);
    }
};

SDOBNICA_CORE_TEST_MAIN(TestJournalModel)
#include "test_journalmodel.moc"
