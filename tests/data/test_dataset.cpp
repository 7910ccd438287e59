/*
 * Drives Dataset through opening, moving, editing, filtering, sharing and conflicting with other
 * writers, against a store filled anew with demo data. Results are read back in two ways: through
 * the dataset's own accessors, and by SQL sent past it through Store or RawSql, so an error in
 * what is shown cannot hide one in what is stored. init() builds the store before each test
 * function and each data row, and cleanup() drops it, so a test may delete or change records
 * freely. Many expected values lean on the demo records and on their keys running from 1 without
 * gaps. Tests about the file itself skip when the store is on the server.
 */
#include "RawSql.h"
#include "TestSupport.h"
#include "support_data.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "data/Snapshot.h"
#include "signin/base/PasswordHash.h"
#include "tools/dbtool/DbTool.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

using namespace DataTestSupport;
using namespace RawSql;
using TestSupport::fileBytes;

namespace {

using TestSupport::errorOf;

// Compared as a whole with what post() and remove() report once the record no longer matches what
// was read. A change of wording in the dataset has to be repeated here, or optimisticConflicts()
// fails in its rows.
const QString kConflict =
    QStringLiteral("Запись была изменена или удалена в другой копии программы. Обновите данные и повторите.");

} // namespace

// Dataset operations against fresh demo data, on the local files or on the
// server (the same table of cases runs on both engines).
class TestDataset : public QObject
{
    Q_OBJECT

    std::unique_ptr<Store> m_store;
    // Inside the class this name and the two below hide the RawSql functions of the same names, so
    // an unqualified call goes to the store on whichever engine is in use. A test that means the
    // file itself has to write RawSql:: and pass a path.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return m_store->scalar(sql, params); }
    QVariantList query(const QString &sql, const QVariantList &params = {}) const
    {
        return m_store->query(sql, params);
    }
    void exec(const QString &sql, const QVariantList &params = {}) const { m_store->exec(sql, params); }
    // Used by the tests that open the file directly, after their skip on the server.
    QString assortmentFile() const { return m_store->file(Schema::kAssortmentFile); }

private Q_SLOTS:
    void init()
    {
        // Qt Test forgets the warning patterns when a test function ends, so they are registered
        // before each one. From here on a matching warning fails the running test.
        QTest::failOnWarning(TestSupport::anyWarning());
        m_store = std::make_unique<Store>();
        m_store->reset(true);
    }
    // Runs after the test function has returned, so the datasets, which are locals of the tests,
    // are already destroyed when their store goes.
    void cleanup() { m_store.reset(); }

    // Both staff texts must deliver the same number of records, and so must the three assortment
    // texts: they differ in the query, not in the set of records. The expected counts come from
    // DbTool, so growing the demo data needs no change here.
    void queryTexts_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("count");
        QTest::newRow("staff") << Schema::kStaffConnection << Schema::kStaffQuery << DbTool::demoEmployeeCount();
        QTest::newRow("staff reopen") << Schema::kStaffConnection << Schema::kStaffReopenQuery
                                      << DbTool::demoEmployeeCount();
        QTest::newRow("sales") << Schema::kAssortmentConnection << Schema::kSalesQuery << DbTool::demoProductCount();
        QTest::newRow("price list") << Schema::kAssortmentConnection << Schema::kPriceListQuery
                                    << DbTool::demoProductCount();
        QTest::newRow("products") << Schema::kAssortmentConnection << Schema::kProductsQuery
                                  << DbTool::demoProductCount();
    }
    void queryTexts()
    {
        QFETCH(QString, connection);
        QFETCH(QString, sql);
        QFETCH(int, count);
        Dataset ds(connection, sql);
        ds.open();
        QCOMPARE(ds.recordCount(), count);
        // Row identities start above zero. Later tests pass such an identity straight into SQL as
        // the key of the record.
        QVERIFY(ds.rowId(0) > 0);
        // Whole-table queries can be edited.
        ds.edit();
        QCOMPARE(ds.state(), Dataset::State::Edit);
        ds.cancel();
    }

    void staffColumnsAndTexts()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        QCOMPARE(ds.fieldCount(), 8);
        QCOMPARE(ds.fieldName(0), Schema::kKey);
        // The column type decides how a text is shown and parsed: the same stored value goes
        // through different rules as Date, Float or plain text, as the conversions test further
        // down shows.
        QCOMPARE(ds.fieldType(0), Dataset::FieldType::Integer);
        QCOMPARE(ds.fieldType(ds.fieldIndex(Schema::kBirthDate)), Dataset::FieldType::Date);
        QCOMPARE(ds.fieldType(ds.fieldIndex(Schema::kSalary)), Dataset::FieldType::Float);
        QCOMPARE(ds.fieldType(ds.fieldIndex(Schema::kPhoto)), Dataset::FieldType::Blob);
        QCOMPARE(ds.fieldText(1) + u' ' + ds.fieldText(2), QStringLiteral("Ravozad Dozov"));
        QCOMPARE(ds.fieldText(Schema::kBirthDate), QStringLiteral("12.04.1985"));
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("65000"));
        QCOMPARE(ds.fieldValue(Schema::kKey).toInt(), 1);
        QVERIFY(PasswordHash::verify(ds.fieldValue(Schema::kPassword), DbTool::demoPassword(1)));
        QCOMPARE(ds.fieldValue(Schema::kBirthDate).toDate(), QDate(1985, 4, 12));
        // Record 7 has a salary with a fraction. It is shown with a decimal comma and without
        // padding zeros, as 39999,5, while fieldFloat() gives the number 39999.5, so calculations
        // need not parse the shown text.
        ds.setRecNo(7);
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("39999,5"));
        QCOMPARE(ds.fieldFloat(Schema::kSalary), 39999.5);
        QVERIFY(ds.fieldIsNull(Schema::kPhoto));
        // Keys 1..N in delivery order.
        for (int r = 0; r < ds.recordCount(); ++r)
            QCOMPARE(ds.value(r, 0).toInt(), r + 1);
        // An unknown column raises an error that names it, rather than reading as empty. The
        // filter test expects the very same text when a condition names a column that does not
        // exist.
        QCOMPARE(errorOf([&] { ds.fieldText(QStringLiteral("Нет")); }), QStringLiteral("Поле «Нет» не найдено."));
    }

    void fieldNamesIgnoreLatinCaseOnly()
    {
        Dataset ds(Schema::kStaffConnection, QStringLiteral("SELECT Фамилия AS Surname, Имя FROM sotr"));
        ds.open();
        // SURNAME and surname both find column 0, because Latin letters are folded. Cyrillic
        // letters are not: Имя finds column 1, while имя and ИМЯ give -1. Folding by full Unicode
        // rules would make the last two checks fail.
        QCOMPARE(ds.fieldIndex(QStringLiteral("SURNAME")), 0);
        QCOMPARE(ds.fieldIndex(QStringLiteral("surname")), 0);
        QCOMPARE(ds.fieldIndex(QStringLiteral("Имя")), 1);
        QCOMPARE(ds.fieldIndex(QStringLiteral("имя")), -1);
        QCOMPARE(ds.fieldIndex(QStringLiteral("ИМЯ")), -1);
    }

    void cursorAndRecordNumbers()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        // A dataset not yet opened already counts as at its end, so a loop that runs until eof()
        // does nothing on it.
        QVERIFY(ds.eof());
        ds.open();
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        QCOMPARE(ds.recNo(), 1);
        QStringList surnames;
        // The last next() finds no further record: it sets eof() but leaves the cursor on the last
        // record, so the loop ends with N surnames read and recNo() equal to N.
        for (ds.first(); !ds.eof(); ds.next())
            surnames << ds.fieldText(1);
        QCOMPARE(surnames.size(), DbTool::demoEmployeeCount());
        QCOMPARE(surnames.first(), QStringLiteral("Ravozad"));
        QCOMPARE(ds.recNo(), ds.recordCount()); // stays on the last record
        // Since the cursor never went past the last record, one step back leads from N to N - 1,
        // and it clears eof() as well.
        ds.prior();
        QVERIFY(!ds.eof());
        QCOMPARE(ds.recNo(), ds.recordCount() - 1);
        ds.setRecNo(3);
        QCOMPARE(ds.fieldText(1), QStringLiteral("Иванов"));
        // A number beyond the end is brought back to the last record instead of being refused.
        ds.setRecNo(1000);
        QCOMPARE(ds.recNo(), ds.recordCount());
        ds.first();
        ds.prior();
        QVERIFY(ds.bof());
        QCOMPARE(ds.recNo(), 1);
        // Going to the last record sets eof() at once, although that record is current and
        // readable. Arriving at it with next() does not: there eof() comes with the following
        // step.
        ds.last();
        QVERIFY(ds.eof());

        // Grids address records by delivered row and find them again by identity.
        QCOMPARE(ds.text(2, 1), QStringLiteral("Иванов"));
        // Rows count from 0 and record numbers from 1, so row 2 is record 3. Its key is 3 too, as
        // the demo keys run without gaps.
        QCOMPARE(ds.rowId(2), 3);
        QVERIFY(ds.locateRowId(3));
        QCOMPARE(ds.currentRow(), 2);
        QCOMPARE(ds.currentRowId(), 3);
        // A failed search returns false and leaves the cursor where it was, so the caller keeps
        // its current record.
        QVERIFY(!ds.locateRowId(999));
        QCOMPARE(ds.currentRow(), 2);

        // The spy is attached after the earlier moves and counts just these two. Each move signals
        // once and carries the row counted from 0: first() gives 0, next() gives 1.
        QSignalSpy moved(&ds, &Dataset::currentChanged);
        ds.first();
        ds.next();
        QCOMPARE(moved.count(), 2);
        QCOMPARE(moved.last().at(0).toInt(), 1);
    }

    void emptyTable()
    {
        // The records go before the dataset opens, so it starts empty and is at both its beginning
        // and its end.
        exec(QStringLiteral("DELETE FROM Sotr"));
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        QVERIFY(ds.isEmpty());
        QVERIFY(ds.eof());
        QVERIFY(ds.bof());
        // No current record is reported as -1, not 0. A pending insert reports the same number
        // until it is posted.
        QCOMPARE(ds.recNo(), -1);
        ds.first();
        QVERIFY(ds.eof());
        // Reading a field with no current record gives an empty text, whereas changing or deleting
        // raises an error. Display code can thus read an empty dataset without a check of its own.
        QCOMPARE(ds.fieldText(1), QString());
        QCOMPARE(errorOf([&] { ds.remove(); }), QStringLiteral("Нет текущей записи: удалять нечего."));
        QCOMPARE(errorOf([&] { ds.edit(); }), QStringLiteral("Нет текущей записи: изменять нечего."));
    }

    void insertWritesSetColumnsAndShowsKey()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        QSignalSpy states(&ds, &Dataset::stateChanged);
        ds.insert();
        // The new record has no place among the delivered ones before post(), so it has no record
        // number either.
        QCOMPARE(ds.recNo(), -1);
        QCOMPARE(ds.state(), Dataset::State::Insert);
        ds.setFieldText(Schema::kSurname, QStringLiteral("O'Нил"));
        ds.setFieldText(Schema::kFirstName, QStringLiteral("Арман"));
        ds.setFieldText(Schema::kBirthDate, QStringLiteral("01.02.2003"));
        ds.setFieldText(Schema::kSalary, QStringLiteral("41500,5"));
        ds.setFieldText(Schema::kSex, Schema::kMale);
        ds.post();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // One change from Browse to Insert and one back. Setting the five fields between them does
        // not signal a change of state.
        QCOMPARE(states.count(), 2);
        // With demo keys 1..N the next key is N + 1, so this one number serves as the expected
        // count, record number and key. It holds because the store is new for each test.
        const int n = DbTool::demoEmployeeCount() + 1;
        QCOMPARE(ds.recordCount(), n);
        QCOMPARE(ds.recNo(), n);
        QCOMPARE(ds.fieldValue(Schema::kKey).toInt(), n);
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("41500,5"));

        // The date typed as 01.02.2003 means 1 February and is stored in ISO order, 2003-02-01.
        // Day and month swapped on the way would give 2003-01-02, which this value tells apart.
        QCOMPARE(scalar(QStringLiteral("SELECT Дата_рождения FROM Sotr WHERE № = ?"), {n}).toString(),
                 QStringLiteral("2003-02-01"));
        QCOMPARE(scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = ?"), {n}).toDouble(), 41500.5);
        QCOMPARE(scalar(QStringLiteral("SELECT Фамилия FROM Sotr WHERE № = ?"), {n}).toString(),
                 QStringLiteral("O'Нил"));
        // The password was not set, and the column is null in the store: an insert leaves the
        // columns it was not given as null instead of writing empty text into them.
        QVERIFY(!scalar(QStringLiteral("SELECT Пароль FROM Sotr WHERE № = ?"), {n}).isValid());

        // An insert with nothing set still writes a record.
        ds.insert();
        ds.post();
        QCOMPARE(ds.recordCount(), n + 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), n + 1);
    }

    void cancelDropsPending()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setRecNo(2);
        ds.insert();
        ds.setFieldText(Schema::kSurname, QStringLiteral("Временный"));
        ds.cancel();
        // Cancelling an insert returns to the record that was current before it, here number 2,
        // and not to the first one.
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount());
        ds.edit();
        ds.setFieldText(Schema::kSurname, QStringLiteral("Другой"));
        // While editing, a field reads as its pending value. After cancel() the same call gives
        // the value read from the store again, and the store has not been touched.
        QCOMPARE(ds.fieldText(Schema::kSurname), QStringLiteral("Другой"));
        ds.cancel();
        QCOMPARE(ds.fieldText(Schema::kSurname), QStringLiteral("Dadad"));
        QCOMPARE(scalar(QStringLiteral("SELECT Фамилия FROM Sotr WHERE № = 2")).toString(), QStringLiteral("Dadad"));
    }

    void editPostsAndSignals()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setRecNo(3);
        // Counts posted changes, not single fields: two fields are set below and one signal
        // follows. Its argument is the row counted from 0, so record 3 is reported as 2.
        QSignalSpy changed(&ds, &Dataset::rowChanged);
        ds.edit();
        // Exponent notation is accepted on input but not kept: 1E5 is stored as the number 100000
        // and shown with its digits written out.
        ds.setFieldText(Schema::kSalary, QStringLiteral("1E5"));
        ds.setFieldText(Schema::kBirthDate, QStringLiteral("28.02.1979"));
        ds.post();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toInt(), 2);
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("100000"));
        QCOMPARE(scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = 3")).toDouble(), 100000.0);
        QCOMPARE(scalar(QStringLiteral("SELECT Дата_рождения FROM Sotr WHERE № = 3")).toString(),
                 QStringLiteral("1979-02-28"));
        // Other columns untouched.
        QCOMPARE(scalar(QStringLiteral("SELECT Фамилия FROM Sotr WHERE № = 3")).toString(), QStringLiteral("Иванов"));
        // Edit again on the re-read values: the optimistic check must match them.
        ds.edit();
        ds.setFieldText(Schema::kSalary, QStringLiteral("100001"));
        ds.post();
        // The second post succeeds only if the first one left the dataset holding what is now
        // stored. Had it kept the values from open(), the salary would no longer match and the
        // post would be refused as a conflict.
        QCOMPARE(scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = 3")).toDouble(), 100001.0);
    }

    // A row expects either a stored value or an error. Where an error is given, the stored column
    // is left invalid and is not compared, since the test returns before that. An invalid value
    // with no error means that null must be stored.
    void setFieldTextConversions_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored"); // invalid QVariant: null in the file
        QTest::addColumn<QString>("error");
        const QString salary = Schema::kSalary, date = Schema::kBirthDate, surname = Schema::kSurname;
        QTest::newRow("number") << salary << "41500,25" << QVariant(41500.25) << "";
        QTest::newRow("number blanks") << salary << " 7 " << QVariant(7.0) << "";
        QTest::newRow("number empty is null") << salary << "" << QVariant() << "";
        // The comma is the one accepted decimal separator. A point is refused rather than taken as
        // a separator of thousands, so 41500.25 cannot turn into 4150025.
        QTest::newRow("number point") << salary << "41500.25" << QVariant()
                                      << "'41500.25' is not a valid floating point value";
        // Blanks around a number are ignored and an empty text means null, but blanks alone are
        // neither and are refused. The message quotes the text as typed, blanks included.
        QTest::newRow("number blanks only")
            << salary << "  " << QVariant() << "'  ' is not a valid floating point value";
        QTest::newRow("date") << date << "29.02.2000" << QVariant(QStringLiteral("2000-02-29")) << "";
        QTest::newRow("date empty is null") << date << "" << QVariant() << "";
        // An input mask left unfilled is not the same as an empty text: it raises an error where
        // an empty text stores null.
        QTest::newRow("date empty mask") << date << "  .  .    " << QVariant() << "'  .  .    ' is not a valid date";
        QTest::newRow("date partial") << date << "12.03.20  " << QVariant() << "'12.03.20  ' is not a valid date";
        QTest::newRow("date impossible") << date << "31.02.2020" << QVariant() << "'31.02.2020' is not a valid date";
        QTest::newRow("text as is") << surname << " Сейт'кали " << QVariant(QStringLiteral(" Сейт'кали ")) << "";
        // Empty text in a text column is stored as an empty string, unlike in number and date
        // columns, where it becomes null. The expected value is therefore a valid QVariant.
        QTest::newRow("text empty") << surname << "" << QVariant(QString("")) << "";
        QTest::newRow("key") << Schema::kKey << "abc" << QVariant() << "'abc' is not a valid integer value";
    }
    void setFieldTextConversions()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setRecNo(4);
        ds.edit();
        ds.setFieldText(Schema::kFirstName, QStringLiteral("Айгуль")); // set before the failing one
        // The message is empty when nothing was raised, so the single comparison below covers both
        // the rows that succeed and those that fail.
        const QString got = errorOf([&] { ds.setFieldText(column, text); });
        QCOMPARE(got, error);
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.fieldText(Schema::kFirstName), QStringLiteral("Айгуль"));
        if (!error.isEmpty()) {
            // The failed field keeps its previous value; the rest can still be posted.
            ds.post();
            QCOMPARE(scalar(QStringLiteral("SELECT Имя FROM Sotr WHERE № = 4")).toString(), QStringLiteral("Айгуль"));
            return;
        }
        ds.post();
        // A column name cannot be bound as a parameter, so it is put into the text. The double
        // quotes keep it an identifier, which the № column needs too.
        const QVariant inFile = scalar(QStringLiteral("SELECT \"%1\" FROM Sotr WHERE № = 4").arg(column));
        // Null is checked first and apart from the value, because the comparisons below make sense
        // only for a stored value. On the server they compare texts, so 7.0 is expected as 7; on
        // the files the type has to agree as well.
        QCOMPARE(inFile.isValid(), stored.isValid());
        if (stored.isValid() && Store::onServer()) // numeric comes back as its exact text
            QCOMPARE(inFile.toString(), stored.toString());
        else if (stored.isValid())
            QCOMPARE(inFile, stored);
    }

    void fieldOperationsNeedEditing()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        // These checks ask only that an error is raised and leave its wording open. The last line
        // then shows that the refused calls have not altered the field.
        QVERIFY(!errorOf([&] { ds.fieldText(0); }).isEmpty());
        ds.open();
        QVERIFY(!errorOf([&] { ds.setFieldText(Schema::kSurname, QStringLiteral("x")); }).isEmpty());
        QVERIFY(!errorOf([&] { ds.post(); }).isEmpty());
        QCOMPARE(ds.fieldText(Schema::kSurname), QStringLiteral("Ravozad"));
    }

    void removeDeletesAtOnce()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        // Deleting record 2 keeps the record number, so the record that followed it, with key 3,
        // becomes current. Deleting the last record has no follower, and the cursor goes back to
        // the new last one.
        ds.setRecNo(2);
        QSignalSpy reset(&ds, &Dataset::rowsReset);
        ds.remove();
        // A deletion shifts the rows after it, so it is announced as a reset of the rows, once.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount() - 1);
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(ds.fieldValue(Schema::kKey).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Sotr WHERE № = 2")).toInt(), 0);
        ds.last();
        ds.remove();
        QCOMPARE(ds.recNo(), ds.recordCount());
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), DbTool::demoEmployeeCount() - 2);
    }

    void blobs()
    {
        // The multiplier is odd, so the low byte runs through all 256 values in each 256 steps,
        // and 5000 bytes hold each of them many times. Zero bytes and bytes above 127 would be cut
        // or altered on a path that treats the photo as text.
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char((i * 7919) & 0xff));
        bytes[10] = '\0';
        QFile f(m_store->file(QStringLiteral("photo.bmp")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes. Without it loadFromFile() could read a file that is
        // still incomplete.
        f.close();

        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setRecNo(5);
        ds.edit();
        ds.loadFromFile(Schema::kPhoto, f.fileName());
        ds.post();
        QCOMPARE(scalar(QStringLiteral("SELECT Фото FROM Sotr WHERE № = 5")).toByteArray(), bytes);
        QCOMPARE(ds.fieldValue(Schema::kPhoto).toByteArray(), bytes);

        ds.edit();
        const QString missing = m_store->file(QStringLiteral("нет.bmp"));
        // A file that cannot be read raises an error naming its path and leaves the edit open, so
        // the same edit goes on with clearField(), which stores null rather than zero bytes.
        const QString err = errorOf([&] { ds.loadFromFile(Schema::kPhoto, missing); });
        QVERIFY2(err.contains(missing), qPrintable(err));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        ds.clearField(Schema::kPhoto);
        ds.post();
        QVERIFY(!scalar(QStringLiteral("SELECT Фото FROM Sotr WHERE № = 5")).isValid());
    }

    void filter_data()
    {
        // Conditions hold one column and one quoted value. The value is read by the column's type
        // and by the rules for typed text, so numbers stand in quotes and use a comma, and a
        // doubled quote stands for one quote character.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("count"); // -1: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << "Фамилия = 'Ravozad'" << 1 << "";
        QTest::newRow("no spaces") << "Фамилия='Ravozad'" << 1 << "";
        QTest::newRow("many spaces") << "  Фамилия   =   'Ravozad'  " << 1 << "";
        QTest::newRow("text is exact") << "Фамилия = 'ravozad'" << 0 << "";
        QTest::newRow("doubled quote") << "Фамилия = 'O''Brien'" << 1 << "";
        QTest::newRow("quote attack stays a literal") << "Фамилия = 'x'' OR ''1''=''1'" << 0 << "";
        QTest::newRow("nobody") << "Фамилия = 'Никто'" << 0 << "";
        QTest::newRow("number") << "Зарплата = '65000'" << 1 << "";
        QTest::newRow("number fraction") << "Зарплата = '39999,5'" << 1 << "";
        QTest::newRow("number bad") << "Зарплата = 'abc'" << -1 << "'abc' is not a valid floating point value";
        QTest::newRow("date") << "Дата_рождения = '12.04.1985'" << 1 << "";
        // The file holds this date as the text 05.01.2020 while the demo dates are in ISO order,
        // yet both are found by the same notation. A comparison of the stored texts alone would
        // find only one of the two kinds.
        QTest::newRow("date stored by other tool") << "Дата_рождения = '05.01.2020'" << 1 << "";
        QTest::newRow("date bad") << "Дата_рождения = '1985-04-12'" << -1 << "'1985-04-12' is not a valid date";
        QTest::newRow("unquoted") << "Фамилия = Ravozad" << -1
                                  << "Неверное условие отбора «Фамилия = Ravozad»: ожидается Поле = 'значение'.";
        QTest::newRow("lone quote") << "Фамилия = 'O'Brien'" << -1
                                    << "Неверное условие отбора «Фамилия = 'O'Brien'»: ожидается Поле = 'значение'.";
        QTest::newRow("no column") << "Нет = 'x'" << -1 << "Поле «Нет» не найдено.";
        // The two added records are those that filter() inserts before opening.
        QTest::newRow("empty gives all") << "" << DbTool::demoEmployeeCount() + 2 << "";
    }
    void filter()
    {
        QFETCH(QString, expression);
        QFETCH(int, count);
        QFETCH(QString, error);
        // Both records serve single rows of the table: this one the doubled quote, the next one
        // the date in another notation. They are written before open(), so each row of the table
        // starts from the same N + 2 records.
        exec(QStringLiteral("INSERT INTO Sotr (Фамилия) VALUES ('O''Brien')"));
        // Text written by another tool into the files; the server holds it as a date.
        exec(Store::onServer()
                 ? QStringLiteral("INSERT INTO Sotr (Фамилия, Дата_рождения) VALUES ('Старый', '2020-01-05')")
                 : QStringLiteral("INSERT INTO Sotr (Фамилия, Дата_рождения) VALUES ('Старый', '05.01.2020')"));
        const int all = DbTool::demoEmployeeCount() + 2;
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setRecNo(3);
        QSignalSpy reset(&ds, &Dataset::rowsReset);
        ds.setFilter(expression);
        QCOMPARE(reset.count(), 0); // not filtered yet
        const QString got = errorOf([&] { ds.setFiltered(true); });
        QCOMPARE(got, error);
        // The rows are reset once even when the condition is refused. The dataset is then
        // unfiltered and delivers all its records, instead of staying half filtered.
        QCOMPARE(reset.count(), 1);
        if (count < 0) {
            QVERIFY(!ds.filtered());
            QCOMPARE(ds.recordCount(), all);
            return;
        }
        QCOMPARE(ds.recordCount(), count);
        // Filtering does not keep record 3 current: the cursor goes to the first match, or to -1
        // when there is none.
        QCOMPARE(ds.recNo(), count ? 1 : -1);
        QCOMPARE(ds.eof(), count == 0);
        // Survives a reload.
        ds.reload();
        QVERIFY(ds.filtered());
        QCOMPARE(ds.recordCount(), count);
        // Filter off delivers all again.
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), all);
    }

    void filterChangeAndEdits()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        // Switched on while the condition is still empty, which lets everything through. From then
        // on each setFilter() takes effect at once, the other order of calls from the one in
        // filter().
        ds.setFiltered(true);
        ds.setFilter(QStringLiteral("Пол = 'Жен.'"));
        const int women = ds.recordCount();
        // More than one match is needed for the move to record 2 below, and fewer than all of them
        // shows that the condition did drop records.
        QVERIFY(women > 1 && women < DbTool::demoEmployeeCount());
        ds.setRecNo(2);
        ds.setFilter(QStringLiteral("Пол = 'Муж.'"));
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.fieldText(Schema::kSex), Schema::kMale);
        // Edit and delete inside a filtered view hit the right records.
        ds.setRecNo(2);
        // Inside a filtered view the record number says nothing about the key, so the identity is
        // taken while the record is current. After remove() the cursor stands on another record.
        const qint64 id = ds.currentRowId();
        ds.edit();
        ds.setFieldText(Schema::kSalary, QStringLiteral("12345"));
        ds.post();
        QCOMPARE(scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = ?"), {id}).toDouble(), 12345.0);
        ds.remove();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Sotr WHERE № = ?"), {id}).toInt(), 0);
        QCOMPARE(ds.fieldText(Schema::kSex), Schema::kMale);
        // A bad expression while filtered leaves the dataset unfiltered.
        QVERIFY(!errorOf([&] { ds.setFilter(QStringLiteral("Пол")); }).isEmpty());
        QVERIFY(!ds.filtered());
        // One less than the demo count because of the deletion above; records of both kinds are
        // delivered again.
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount() - 1);
    }

    void nonIsoStoredDateIsEditable()
    {
        if (Store::onServer())
            QSKIP("a date column of the server holds dates only");
        // SQLite does not hold a column to its declared type, so a date column can carry this
        // text. It is shown just as the ISO form 2020-01-05 would be, and the screen alone does
        // not tell them apart.
        exec(QStringLiteral("UPDATE Sotr SET Дата_рождения = '05.01.2020' WHERE № = 1"));
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        QCOMPARE(ds.fieldText(Schema::kBirthDate), QStringLiteral("05.01.2020"));
        ds.edit();
        ds.setFieldText(Schema::kFirstName, QStringLiteral("Досжан"));
        ds.post(); // the optimistic check compares with the text as stored
        QCOMPARE(scalar(QStringLiteral("SELECT Имя FROM Sotr WHERE № = 1")).toString(), QStringLiteral("Досжан"));
    }

    // A date column holding text that is no date: shown as stored, and the
    // record stays editable because the check compares the stored text.
    void malformedStoredDate_data()
    {
        // The cases run from one stray letter to a text with digits in every place but a month
        // that does not exist. Checking the pattern alone would let the last one pass as a date.
        QTest::addColumn<QString>("stored");
        QTest::newRow("letter in the year") << "202x-05-01";
        QTest::newRow("letter in the day") << "2024-05-x1";
        QTest::newRow("no date at all") << "вчера";
        QTest::newRow("month 13") << "2024-13-01";
    }
    void malformedStoredDate()
    {
        QFETCH(QString, stored);
        if (Store::onServer())
            QSKIP("a date column of the server holds dates only");
        // Row id 1 is the record the dataset stands on after open(), so the fields below are read
        // without a move.
        exec(QStringLiteral("UPDATE Ассортимент SET Дата_изготовления = ? WHERE rowid = 1"), {stored});
        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        ds.open();
        QCOMPARE(ds.fieldText(Schema::kMadeOn), stored);
        QCOMPARE(ds.text(0, ds.fieldIndex(Schema::kMadeOn)), stored);
        // The value comes out as the stored text, neither as an invalid date nor as null, which
        // would make the field look empty.
        QCOMPARE(ds.fieldValue(Schema::kMadeOn), QVariant(stored));
        ds.edit();
        ds.setFieldText(Schema::kMaker, QStringLiteral("Новый цех"));
        ds.post();
        QCOMPARE(scalar(QStringLiteral("SELECT Изготовитель FROM Ассортимент WHERE rowid = 1")).toString(),
                 QStringLiteral("Новый цех"));
        QCOMPARE(scalar(QStringLiteral("SELECT Дата_изготовления FROM Ассортимент WHERE rowid = 1")).toString(),
                 stored);
        QCOMPARE(ds.fieldText(Schema::kMadeOn), stored);
        // Deleting holds the record to its stored values as a post does, so it too has to compare
        // the malformed text and not a parsed date.
        ds.remove();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Ассортимент WHERE rowid = 1")).toInt(), 0);
    }

    // Files converted by other tools hold legacy 8-bit text. Such a record is
    // shown readably and can be edited and deleted; an untouched field keeps
    // its bytes, a changed one is written as UTF-8.
    void legacyEightBitText()
    {
        if (Store::onServer())
            QSKIP("the server holds text as UTF-8 only");
        // The literal is split before the digit because a hex escape takes in every hex digit that
        // follows: written in one piece, the 1 would become part of the escape for the № sign.
        const QByteArray maker("\xc1\xf3\xeb\xee\xf7\xed\xe0\xff \xb9"
                               "1"); // "Булочная №1" in Windows-1251
        const QString makerText = QStringLiteral("Булочная №1");
        // Type and bytes are fetched as one plain ASCII text. Reading the column itself would put
        // the bytes through text decoding, the very step under test.
        const QString makerOf = QStringLiteral("SELECT typeof(Изготовитель) || ':' || hex(Изготовитель) "
                                               "FROM Ассортимент WHERE rowid = ?");
        // A byte array is bound as a blob, so the cast is what makes the stored value text without
        // changing its bytes. Record 1 is for the edits below, record 2 for the deletion.
        for (const int row : {1, 2})
            RawSql::exec(assortmentFile(),
                         QStringLiteral("UPDATE Ассортимент SET Изготовитель = CAST(? AS TEXT) WHERE rowid = ?"),
                         {maker, row});
        // SQLite's hex() writes capital letters and toHex() small ones, hence the conversion. The
        // expected text begins with text:C1F3.
        const QString storedAsRead = QStringLiteral("text:") + QString::fromLatin1(maker.toHex().toUpper());
        QCOMPARE(RawSql::scalar(assortmentFile(), makerOf, {1}).toString(), storedAsRead);

        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        ds.open();
        const int makerColumn = ds.fieldIndex(Schema::kMaker);
        QCOMPARE(ds.fieldText(Schema::kMaker), makerText);
        // Searching also works on the readable text: the search starts at row 0 and finds that
        // row.
        QCOMPARE(ds.findText(makerColumn, makerText, 0), 0);

        // Another field edited, as the edit dialog does it: every field written
        // back with the text it shows.
        ds.edit();
        ds.setFieldText(Schema::kName, QStringLiteral("Слойка"));
        ds.setFieldText(Schema::kMaker, makerText);
        ds.post();
        QCOMPARE(
            RawSql::scalar(assortmentFile(), QStringLiteral("SELECT Наименование FROM Ассортимент WHERE rowid = 1"))
                .toString(),
            QStringLiteral("Слойка"));
        // Writing back the text a field already shows does not count as a change. Otherwise saving
        // the dialog would turn the bytes into UTF-8 although the user altered another field.
        QCOMPARE(RawSql::scalar(assortmentFile(), makerOf, {1}).toString(), storedAsRead);
        QCOMPARE(ds.fieldText(Schema::kMaker), makerText);

        // Edited again after the post re-read it: still the stored bytes.
        ds.edit();
        ds.setFieldText(Schema::kPrice, QStringLiteral("99"));
        ds.post();
        QCOMPARE(RawSql::scalar(assortmentFile(), makerOf, {1}).toString(), storedAsRead);

        // The legacy field itself changed: written as UTF-8.
        ds.edit();
        ds.setFieldText(Schema::kMaker, QStringLiteral("Булочная №2"));
        ds.post();
        QCOMPARE(
            RawSql::scalar(assortmentFile(), QStringLiteral("SELECT Изготовитель FROM Ассортимент WHERE rowid = 1"))
                .toString(),
            QStringLiteral("Булочная №2"));

        // The other legacy record can be deleted.
        ds.setRecNo(2);
        QCOMPARE(ds.currentRowId(), 2);
        QCOMPARE(ds.fieldText(Schema::kMaker), makerText);
        ds.remove();
        QCOMPARE(RawSql::scalar(assortmentFile(), QStringLiteral("SELECT count(*) FROM Ассортимент WHERE rowid = 2"))
                     .toInt(),
                 0);
        QCOMPARE(ds.recordCount(), DbTool::demoProductCount() - 1);
    }

    // Text that begins with a byte order mark loses it when read as UTF-8:
    // the record must still be editable, and the mark stays.
    void byteOrderMarkText()
    {
        // Four characters are stored, the mark and three letters, while the dataset shows three.
        const QString maker = QStringLiteral("\uFEFFЦех");
        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        ds.open();
        // The name serves as the handle for the SQL below because this test runs on both engines,
        // and rowid, used in the tests for files, belongs to SQLite.
        const QString name = ds.fieldText(Schema::kName);
        exec(QStringLiteral("UPDATE Ассортимент SET Изготовитель = ? WHERE Наименование = ?"), {maker, name});
        // The record was changed after open(), so it has to be read again before the dataset can
        // show or check the new text.
        ds.reload();
        QCOMPARE(ds.fieldText(Schema::kName), name);
        QCOMPARE(ds.fieldText(Schema::kMaker), QStringLiteral("Цех"));
        ds.edit();
        ds.setFieldText(Schema::kInStock, Schema::kStockNo);
        ds.post();
        QCOMPARE(scalar(QStringLiteral("SELECT В_наличии FROM Ассортимент WHERE Наименование = ?"), {name}).toString(),
                 Schema::kStockNo);
        // Length 4 proves that the mark outlived the edit. The shown text written back would have
        // left 3.
        QCOMPARE(scalar(QStringLiteral("SELECT length(Изготовитель) FROM Ассортимент WHERE Наименование = ?"), {name})
                     .toInt(),
                 4);
    }

    // The three assortment datasets hold one snapshot between them while the
    // file is unchanged; a dataset changing its rows changes its own copy,
    // and a reload reads again only after the file has changed.
    void sharedSnapshotFollowsTheFile()
    {
        Dataset sales(Schema::kAssortmentConnection, Schema::kSalesQuery);
        Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        Dataset products(Schema::kAssortmentConnection, Schema::kProductsQuery);
        sales.open();
        prices.open();
        products.open();
        Connection probe(Schema::kAssortmentConnection);
        // Asks for the snapshot that a dataset opening now would be given. It is null once the
        // file has changed since the snapshot was read. The probe has its own connection, so
        // asking disturbs none of the three datasets.
        const auto current = [&] {
            SharedSnapshots::Ticket ticket;
            return SharedSnapshots::find(probe, Schema::kAssortmentConnection, Schema::kAssortmentTable, &ticket);
        };
        const auto shared = current();
        QVERIFY(shared);
        QCOMPARE(shared->rowCount(), DbTool::demoProductCount());
        prices.reload(); // a fresh read would have been offered in place of the shared one
        QCOMPARE(current(), shared);

        // One index serves the sales rows and the snapshot as well, so the price must stand at the
        // same position in each of them.
        const int price = products.fieldIndex(Schema::kPrice);
        const QString before = prices.fieldText(Schema::kPrice);
        products.edit();
        products.setFieldText(Schema::kPrice, QStringLiteral("1"));
        products.post();
        QCOMPARE(products.fieldText(Schema::kPrice), QStringLiteral("1"));
        QCOMPARE(prices.fieldText(Schema::kPrice), before); // seen only at the next reload
        QCOMPARE(sales.text(0, price), before);
        // The snapshot held here still has the old price: the post changed the product dataset's
        // own copy. Writing into the shared rows would have altered what the other two windows
        // show without any signal to them.
        QCOMPARE(Dataset::displayText(shared->cell(0, price), Dataset::FieldType::Float), before);
        QVERIFY(!current()); // the file has changed since

        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("1"));
        const auto after = current();
        QVERIFY(after);
        // The first reload after the change reads the file and offers a new snapshot. The reload
        // of sales then takes that one, which the unchanged pointer shows, instead of reading the
        // file a second time.
        QVERIFY(after != shared);
        sales.reload();
        QCOMPARE(current(), after);
        QCOMPARE(sales.fieldText(Schema::kPrice), QStringLiteral("1"));

        // Deleting in the product window leaves the others' records alone.
        products.remove();
        QCOMPARE(products.recordCount(), DbTool::demoProductCount() - 1);
        QCOMPARE(sales.recordCount(), DbTool::demoProductCount());
        QCOMPARE(after->rowCount(), DbTool::demoProductCount());
    }

    // Another program's change is seen at the next reload even when it leaves
    // the file's size and time as they were, and a file put in place of the
    // open one is read too.
    void changesFromOutsideAreSeen()
    {
        if (Store::onServer())
            QSKIP("a file's own ways of changing");
        Dataset prices(Schema::kAssortmentConnection, Schema::kPriceListQuery);
        prices.open();
        const QString file = assortmentFile();
        // Taken before the change and put back after it, so that the file looks untouched by its
        // time. A reload that trusted size and time would go on showing the old price.
        const QDateTime time = QFileInfo(file).lastModified();

        RawSql::exec(file, QStringLiteral("UPDATE Ассортимент SET Цена = 2 WHERE rowid = 1"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        // The block above has closed its handle by now, so the time is already set back when the
        // reload looks at the file.
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("2"));

        const QString other = m_store->file(QStringLiteral("restored.mdb"));
        QVERIFY(QFile::copy(file, other));
        RawSql::exec(other, QStringLiteral("UPDATE Ассортимент SET Цена = 3 WHERE rowid = 1"));
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The replacement gets a time of its own, a minute later than the original's.
            QVERIFY(f.setFileTime(time.addSecs(60), QFileDevice::FileModificationTime));
        }
        // The old file has to go first, because QFile::rename() does not overwrite an existing
        // one. On Unix a connection opened earlier would still reach the removed file, so the
        // reload has to notice that the path now leads to another.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(other, file));
        prices.reload();
        QCOMPARE(prices.fieldText(Schema::kPrice), QStringLiteral("3"));
    }

    void parameterisedLookupIsReadOnly()
    {
        Dataset ds(Schema::kStaffConnection);
        ds.clearSql();
        ds.addSql(QStringLiteral("SELECT Пароль, № FROM Sotr WHERE Фамилия = :surname"));
        // The name is given without a colon here and with one in the second lookup below; both
        // mean the same parameter.
        ds.setParameter(QStringLiteral("surname"), QStringLiteral("Ravozad"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
        QVERIFY(PasswordHash::verify(ds.fieldValue(Schema::kPassword), DbTool::demoPassword(1)));
        QCOMPARE(ds.fieldValue(Schema::kKey).toInt(), 1);
        // The query delivers chosen columns by a condition, not the whole table, and edit()
        // refuses it.
        QVERIFY(!errorOf([&] { ds.edit(); }).isEmpty());
        // Values are bound, never spliced.
        ds.close();
        ds.setParameter(QStringLiteral(":surname"), QStringLiteral("x' OR '1'='1"));
        ds.open();
        // The value is compared as one surname, which nobody bears. Put into the text, its OR
        // would have been true for each record.
        QVERIFY(ds.isEmpty());
        // A missing parameter is an error, not a silent null.
        ds.setSql(QStringLiteral("SELECT * FROM Sotr WHERE № = :key"));
        QVERIFY(errorOf([&] { ds.open(); }).contains(QStringLiteral(":key")));
    }

    void execSqlWithParameters()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.clearSql();
        ds.addSql(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :sum WHERE № = :key"));
        ds.setParameter(QStringLiteral("sum"), 150.5);
        ds.setParameter(QStringLiteral("key"), 2);
        ds.execSql();
        // Running a statement closes the dataset, so the text has to be set again and the dataset
        // opened before records can be read.
        QVERIFY(!ds.isActive());
        // The demo salary of key 2 is 52000, and 52000 + 150.5 gives 52150.5. The sum is made by
        // the database in a single statement, not from a value read earlier.
        QCOMPARE(scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = 2")).toDouble(), 52150.5);
        ds.setSql(Schema::kStaffReopenQuery);
        ds.open();
        ds.setRecNo(2);
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("52150,5"));
        // Two statements in one text are refused, not half run.
        ds.setSql(QStringLiteral("DELETE FROM Sotr; DELETE FROM Sotr"));
        QVERIFY(!errorOf([&] { ds.execSql(); }).isEmpty());
        // The refusal comes before the first statement has run, so no record is gone.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), DbTool::demoEmployeeCount());
    }

    // Photos are read when a record's photo is asked for, by its identity: the
    // records hold only their length. Read after another counter changed the
    // record, the photo is the one stored now; a photo taken away or a record
    // deleted meanwhile reads as none; an edit and its post keep them right.
    void photoReadOnDemandAfterAnotherCounterChangedIt()
    {
        Dataset ours(Schema::kStaffConnection, Schema::kStaffQuery);
        ours.open();
        const int photo = ours.fieldIndex(Schema::kPhoto);
        QCOMPARE(ours.fieldType(photo), Dataset::FieldType::Blob);
        // Looks for the first record that has a photo, so the test does not depend on which demo
        // employees have one.
        int withPhoto = -1;
        for (int row = 0; row < ours.recordCount() && withPhoto < 0; ++row)
            if (ours.value(row, photo).isValid())
                withPhoto = row;
        QVERIFY(withPhoto >= 0);
        const qint64 key = ours.value(withPhoto, ours.fieldIndex(Schema::kKey)).toLongLong();
        const QByteArray stored =
            m_store->scalar(QStringLiteral("SELECT Фото FROM Sotr WHERE № = ?"), {key}).toByteArray();
        QVERIFY(stored.size() > 16);
        // This first look fetches the bytes and the dataset keeps them, which is why the old photo
        // is still shown further down until the reload.
        QCOMPARE(ours.value(withPhoto, photo).toByteArray(), stored);
        {
            Connection probe(Schema::kStaffConnection);
            SharedSnapshots::Ticket ticket;
            const auto shared = SharedSnapshots::find(probe, Schema::kStaffConnection, Schema::kStaffTable, &ticket);
            QVERIFY(shared);
            QCOMPARE(shared->cell(withPhoto, photo).typeId(), QMetaType::LongLong); // not the bytes
        }

        // Both replacement photos are 2 + 40 = 42 bytes long. The equal length matters below,
        // where the stored photo is swapped for the other one after a reload and the edit must
        // still go through.
        const QByteArray theirs = QByteArray("BM") + QByteArray(40, '\x7f');
        m_store->exec(QStringLiteral("UPDATE Sotr SET Фото = ?, Зарплата = 7 WHERE № = ?"), {theirs, key});
        ours.setRecNo(withPhoto + 1);
        QCOMPARE(ours.fieldValue(Schema::kPhoto).toByteArray(), stored); // as read a moment ago
        ours.reload();
        ours.setRecNo(withPhoto + 1);
        QCOMPARE(ours.fieldValue(Schema::kPhoto).toByteArray(), theirs);
        QCOMPARE(ours.fieldFloat(Schema::kSalary), 7.0);

        // Changed again, unread here: the first look reads what is stored then.
        const QByteArray again = QByteArray("BM") + QByteArray(40, '\x01');
        m_store->exec(QStringLiteral("UPDATE Sotr SET Фото = ? WHERE № = ?"), {again, key});
        ours.reload();
        // Changed once more between the reload and the first look. The records were read while the
        // other photo was stored, so getting this one shows that the bytes are fetched when asked
        // for.
        m_store->exec(QStringLiteral("UPDATE Sotr SET Фото = ? WHERE № = ?"), {theirs, key});
        ours.setRecNo(withPhoto + 1);
        QCOMPARE(ours.fieldValue(Schema::kPhoto).toByteArray(), theirs);
        // The same length: the edit goes through, its photo as it is stored.
        ours.edit();
        QCOMPARE(ours.fieldValue(Schema::kPhoto).toByteArray(), theirs);
        ours.setFieldText(Schema::kFirstName, QStringLiteral("Новое"));
        ours.post();
        QCOMPARE(ours.fieldValue(Schema::kPhoto).toByteArray(), theirs);
        // The post wrote the first name and left the photo as the other counter stored it.
        QCOMPARE(m_store->scalar(QStringLiteral("SELECT Фото FROM Sotr WHERE № = ?"), {key}).toByteArray(), theirs);

        // Taken away, or the record gone, before anyone here looked: no photo.
        ours.reload();
        m_store->exec(QStringLiteral("UPDATE Sotr SET Фото = NULL WHERE № = ?"), {key});
        ours.setRecNo(withPhoto + 1);
        QVERIFY(!ours.fieldValue(Schema::kPhoto).isValid());
        ours.reload();
        m_store->exec(QStringLiteral("DELETE FROM Sotr WHERE № = ?"), {key});
        ours.setRecNo(withPhoto + 1);
        // The record is still among those read, and its key can be shown although it is gone from
        // the store. Only the photo, fetched now, finds nothing.
        QCOMPARE(ours.fieldValue(Schema::kKey).toLongLong(), key);
        QVERIFY(!ours.fieldValue(Schema::kPhoto).isValid());
    }

    // After the commission only the cashier's record is read again; the
    // others stay as read until the next reload. A key no record holds reads
    // the whole table, as a reopen does.
    void reopenWithRecordReadsOnlyThatRecord()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.setFilter(QStringLiteral("Пол = 'Жен.'"));
        ds.setFiltered(true);
        // The number of matches is taken beforehand, to check after the reopen that the condition
        // is still applied.
        const int delivered = ds.recordCount();
        ds.setFiltered(false);
        ds.setRecNo(3);
        // Two changes are made behind the dataset's back: the one to key 4 must be seen after the
        // reopen, the one to key 5 must not.
        m_store->exec(QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + 100 WHERE № = 4"));
        m_store->exec(QStringLiteral("UPDATE Sotr SET Имя = 'Другое' WHERE № = 5"));
        const auto salaryOf = [&](qint64 key) {
            return m_store->scalar(QStringLiteral("SELECT Зарплата FROM Sotr WHERE № = ?"), {key}).toDouble();
        };
        // Reads through the dataset, not the store, so it tells what was last read. It moves the
        // cursor, and with the filter on it would not find a record that the condition drops.
        const auto nameOf = [&](qint64 key) {
            if (!ds.locateRowId(key))
                return QStringLiteral("(нет)");
            return ds.fieldText(Schema::kFirstName);
        };
        QVERIFY(ds.locateRowId(5));
        const QString fifth = ds.fieldText(Schema::kFirstName);
        ds.setFiltered(true);
        QSignalSpy resets(&ds, &Dataset::rowsReset);
        ds.reopenWithRecord(Schema::kStaffReopenQuery, Schema::kKey, 4);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(ds.sql(), Schema::kStaffReopenQuery);
        QVERIFY(ds.filtered());
        QCOMPARE(ds.recordCount(), delivered);
        QCOMPARE(ds.recNo(), 1);
        // Switched off because records 4 and 5 need not match the condition, and the lookups below
        // have to find them.
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount());
        QVERIFY(ds.locateRowId(4));
        QCOMPARE(ds.fieldFloat(Schema::kSalary), salaryOf(4));
        QCOMPARE(nameOf(5), fifth); // not read again
        // Edits still hold the re-read record to what it holds now.
        QVERIFY(ds.locateRowId(4));
        ds.edit();
        ds.setFieldText(Schema::kFirstName, QStringLiteral("Правка"));
        // The salary of key 4 was changed in the store after open(). The post goes through because
        // the reopen took over the new value; with the old one it would be a conflict.
        ds.post();

        ds.reopenWithRecord(Schema::kStaffReopenQuery, Schema::kKey, 999);
        // Key 999 belongs to no record, so the whole table is read and the change to key 5, made
        // long before, now appears.
        QCOMPARE(nameOf(5), QStringLiteral("Другое"));
        QCOMPARE(nameOf(4), QStringLiteral("Правка"));
    }

    void optimisticConflicts_data()
    {
        // Each change hits record 2 in a column that our own edit does not touch, or removes it. A
        // conflict is thus about the record as a whole, not about two writers to one field.
        QTest::addColumn<QString>("otherChange"); // run by another copy before ours posts
        QTest::addColumn<bool>("deleteOurs");
        QTest::newRow("edit after other edit") << "UPDATE Sotr SET Зарплата = 1 WHERE № = 2" << false;
        QTest::newRow("edit after other delete") << "DELETE FROM Sotr WHERE № = 2" << false;
        QTest::newRow("edit after photo change") << "UPDATE Sotr SET Фото = :photo WHERE № = 2" << false;
        QTest::newRow("delete after other edit") << "UPDATE Sotr SET Имя = 'Даная' WHERE № = 2" << true;
        QTest::newRow("delete after null set") << "UPDATE Sotr SET Пароль = NULL WHERE № = 2" << true;
    }
    void optimisticConflicts()
    {
        QFETCH(QString, otherChange);
        QFETCH(bool, deleteOurs);
        Dataset ours(Schema::kStaffConnection, Schema::kStaffQuery);
        Dataset other(Schema::kStaffConnection, Schema::kStaffQuery);
        ours.open();
        other.open();
        ours.setRecNo(2);
        other.setRecNo(2);
        other.clearSql();
        other.addSql(otherChange);
        // Set for each row of the table, although only the photo row names it, so a parameter that
        // the text does not use has to be accepted. The length is given because the zero byte
        // would otherwise end the array.
        other.setParameter(QStringLiteral("photo"), QByteArray("\0", 1));
        other.execSql();
        // Taken after the other copy's change and before our attempt, so the comparison further
        // down shows that the refused attempt wrote nothing and did not undo the other change.
        const QVariantList before = m_store->staffRows();
        if (deleteOurs) {
            QCOMPARE(errorOf([&] { ours.remove(); }), kConflict);
            QCOMPARE(ours.recordCount(), DbTool::demoEmployeeCount());
            // The refused deletion leaves the record in place and current, even though the store
            // no longer agrees with it.
            QCOMPARE(ours.fieldValue(Schema::kKey).toInt(), 2);
        } else {
            ours.edit();
            ours.setFieldText(Schema::kSurname, QStringLiteral("Моя правка"));
            QCOMPARE(errorOf([&] { ours.post(); }), kConflict);
            // The edit stays open with the typed text, so the user loses nothing. Cancelling shows
            // the values read at open(), not those of the other copy, which come with the reload.
            QCOMPARE(ours.state(), Dataset::State::Edit);
            QCOMPARE(ours.fieldText(Schema::kSurname), QStringLiteral("Моя правка"));
            ours.cancel();
            QCOMPARE(ours.fieldText(Schema::kSurname), QStringLiteral("Dadad"));
        }
        const QVariantList after = m_store->staffRows();
        QCOMPARE(after, before);
        // After a reload the same change goes through.
        ours.reload();
        ours.setRecNo(2);
        // Where the other copy deleted the record, record number 2 now holds key 3 and there is
        // nothing left to repeat the change on.
        if (ours.fieldValue(Schema::kKey).toInt() == 2) {
            ours.edit();
            ours.setFieldText(Schema::kSurname, QStringLiteral("Моя правка"));
            ours.post();
            QCOMPARE(scalar(QStringLiteral("SELECT Фамилия FROM Sotr WHERE № = 2")).toString(),
                     QStringLiteral("Моя правка"));
        }
    }

    void movingAwayPostsPending()
    {
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        ds.open();
        ds.edit();
        ds.setFieldText(Schema::kFirstName, QStringLiteral("Дозов"));
        // Moving on saves the pending edit first and changes the record afterwards. A caller that
        // wants to drop the edit has to call cancel() before it moves.
        ds.next();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT Имя FROM Sotr WHERE № = 1")).toString(), QStringLiteral("Дозов"));
    }

    void signalsOnOpenClose()
    {
        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        QSignalSpy reset(&ds, &Dataset::rowsReset);
        QSignalSpy states(&ds, &Dataset::stateChanged);
        ds.open();
        ds.close();
        ds.setActive(true);
        // Opening, closing and opening through setActive() give one reset and one change of state
        // each, which makes three of both.
        QCOMPARE(reset.count(), 3);
        QCOMPARE(states.count(), 3);
        QCOMPARE(ds.fieldText(4), QStringLiteral("4500"));
        QCOMPARE(ds.fieldText(3), QStringLiteral("18.12.2026"));
        // Row 29 is the thirtieth record, so the demo data must keep at least that many products
        // in this order. Its price shows the decimal comma in a grid cell, where the first
        // record's 4500 has no fraction.
        QCOMPARE(ds.text(29, 4), QStringLiteral("1050,5"));
    }
};

// The class is declared in a .cpp file, so its meta-object comes from the moc file included below.
// Qt Test finds the test functions through that meta-object.
SDOBNICA_CORE_TEST_MAIN(TestDataset)
#include "test_dataset.moc"
