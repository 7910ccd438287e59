/*
 * Checks what the program says, and what it leaves on disk, when a database file cannot be opened,
 * read or written as usual. The file cases work in a fresh WorkDir, which has to exist before a
 * Dataset opens because the connection strings give a file name without a folder. They bring a
 * file into a chosen state, run a Dataset or Connection on it, and compare the text caught by
 * errorOf(), the dataset's state or the file's bytes. The last case checks the demo records that
 * other cases build on. A slot ending in _data fills the table of rows for the slot of the same
 * name.
 */
#include "RawSql.h"
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "tools/dbtool/DbTool.h"

#include <QFile>

#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace RawSql;
using TestSupport::fileBytes;

namespace {

using TestSupport::errorOf;

// Truncate drops the former content, so the bytes given become the whole file. A failed QVERIFY
// leaves only this helper: the test is marked as failed, but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The first bytes of an Access file: a page header, then the format name.
QByteArray accessHeader(const char *format)
{
    QByteArray bytes(4096, '\0');
    bytes[0] = 0x00;
    bytes[1] = 0x01;
    const QByteArray name(format);
    // Replaces as many bytes as the name has, so the size stays 4096. "Standard Jet DB" has 15
    // characters and fills offsets 4 to 18; the zero at 19 ends it.
    bytes.replace(4, name.size(), name);
    return bytes;
}

} // namespace

// Opening database files: missing, foreign, damaged and read-only ones.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Qt Test calls this before each test and each of its data rows. The pattern set by
    // failOnWarning() holds only for the current test, so it has to be set anew every time.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void dataSource_data()
    {
        // QFETCH finds a column by its name and checks its type, so a change here has to be made
        // in dataSource() too.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("staff") << Schema::kStaffConnection << "sotr.mdb";
        QTest::newRow("assortment") << Schema::kAssortmentConnection << "tovar.mdb";
        // The key is found in any case and with blanks around it, and the value loses its outer
        // blanks and the semicolon. In the quoted row below, the quotes go but the blank inside
        // them stays.
        QTest::newRow("spacing and case") << " data source = my.db ;"
                                          << "my.db";
        QTest::newRow("quoted") << "Data Source=\"a b.mdb\""
                                << "a b.mdb";
    }
    void dataSource()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(Connection::dataSource(text), file);
    }

    void noDataSource()
    {
        // The string is well formed but lacks the one key that matters, and the message has to
        // name that key.
        QVERIFY(errorOf([] {
                    Connection::dataSource(QStringLiteral("Provider=X;Persist Security Info=False"));
                }).contains(QStringLiteral("Data Source")));
    }

    void missingFileIsNotCreated()
    {
        TestSupport::WorkDir dir;
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        const QString err = errorOf([&] { ds.open(); });
        QVERIFY2(err.startsWith(QStringLiteral("Файл базы данных «sotr.mdb» не найден в папке")), qPrintable(err));
        QVERIFY(err.contains(dir.path()));
        // SQLite's plain open makes a missing file by itself, which would turn a wrong folder into
        // an empty database. The failed open must leave nothing behind.
        QVERIFY(!QFile::exists(dir.file(Schema::kStaffFile)));
        QVERIFY(!ds.isActive());
    }

    void foreignFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString access = QStringLiteral("Файл «sotr.mdb» — база данных Microsoft Access. Программа работает с "
                                              "базами в своём формате: преобразуйте файл в формат программы (при "
                                              "запуске программы или командой «sdobnica-db import-access»).");
        const QString notDb = QStringLiteral("Файл «sotr.mdb» не является базой данных программы.");
        // Both format names have to lead to the same advice to convert the file, not to the
        // general message that the rows below expect.
        QTest::newRow("Jet 4") << accessHeader("Standard Jet DB") << access;
        QTest::newRow("ACE") << accessHeader("Standard ACE DB") << access;
        QTest::newRow("garbage") << QByteArray(3000, 'x') << notDb;
        QTest::newRow("text") << QByteArray("Фамилия;Имя\nИванов;Сергей\n") << notDb;
        // SQLite takes a file of zero bytes for a new, empty database, so the refusal expected
        // here has to come from the program's own check.
        QTest::newRow("empty") << QByteArray() << notDb;
    }
    void foreignFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TestSupport::WorkDir dir;
        writeFile(dir.file(Schema::kStaffFile), bytes);
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        QCOMPARE(errorOf([&] { ds.open(); }), expected);
        QCOMPARE(fileBytes(dir.file(Schema::kStaffFile)), bytes); // left as it was
    }

    void damagedDatabase()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        // The first 4096 bytes hold SQLite's file header and the start of its list of tables. With
        // them kept, the file still looks like a database, so this reaches further than the
        // garbage row of foreignFiles().
        QByteArray bytes = fileBytes(dir.file(Schema::kStaffFile));
        // Keep the header, wreck every page after the first.
        for (qsizetype i = 4096; i < bytes.size(); ++i)
            bytes[i] = char(0xA5);
        writeFile(dir.file(Schema::kStaffFile), bytes);
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        const QString err = errorOf([&] { ds.open(); });
        // Asks only that the message names the file, not for its full wording as the neighbouring
        // cases do.
        QVERIFY2(err.contains(QStringLiteral("«sotr.mdb»")), qPrintable(err));
    }

    void missingTable()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        // The other file's table: both files exist but hold different tables.
        Dataset ds(Schema::kStaffConnection, Schema::kProductsQuery);
        // The message has to name the file that was opened and the table that was sought, although
        // that table does exist in the other file.
        QCOMPARE(errorOf([&] { ds.open(); }), QStringLiteral("В базе данных «sotr.mdb» нет таблицы «Ассортимент»."));
        QVERIFY(!ds.isActive());
    }

    // Anything but a regular file is refused from its directory entry, before
    // an open() that would block on a pipe or read a device for ever.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "device";
        QTest::newRow("link to /dev/null") << "link";
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        const QString file = dir.file(Schema::kAssortmentFile);
        // The staff file just created has to go first: mkfifo() and QFile::link() both fail when
        // the name is taken.
        QFile::remove(dir.file(Schema::kStaffFile));
        const QByteArray staff = QFile::encodeName(dir.file(Schema::kStaffFile));
        // A kind other than these two gets the link to /dev/null. That one reads as empty, yet the
        // message for a special file is expected, not the one foreignFiles() wants for an empty
        // file. So the kind of file has to be judged before its content, and on the link's target,
        // since the link itself is all that lies in the folder.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(staff.constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.file(Schema::kStaffFile)));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.file(Schema::kStaffFile)));
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        QCOMPARE(errorOf([&] { ds.open(); }),
                 QStringLiteral("«sotr.mdb» — не обычный файл (канал, устройство или сокет), а не файл базы данных: "
                                "программа его не открывает."));
        QVERIFY(!ds.isActive());
        QVERIFY(QFileInfo::exists(file));
    }

    // The engine's own results, said in Russian with the table or column.
    void engineFailuresInRussian_data()
    {
        // An empty text leaves the demo database as it was created.
        QTest::addColumn<QString>("prepare"); // run on the file first
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing column") << "ALTER TABLE Sotr DROP COLUMN Пароль"
                                        << "SELECT Пароль, № FROM Sotr WHERE Фамилия = 'Ravozad'"
                                        << "В базе данных «sotr.mdb» нет поля «Пароль».";
        QTest::newRow("missing table") << "DROP TABLE Sotr"
                                       << "SELECT Пароль FROM Sotr"
                                       << "В базе данных «sotr.mdb» нет таблицы «Sotr».";
        // Relies on the demo records, where № 1 is already taken; on empty tables the insert would
        // succeed.
        QTest::newRow("duplicate key") << ""
                                       << "INSERT INTO Sotr (№, Фамилия) VALUES (1, 'Двойник')"
                                       << "Запись не сохранена: такое значение поля «№» таблицы «Sotr» уже есть в "
                                          "другой записи (база данных «sotr.mdb»).";
        // This row and the next make a small table of their own, so they do not depend on which
        // constraints the staff table has.
        QTest::newRow("required") << "CREATE TABLE Т (а TEXT NOT NULL)"
                                  << "INSERT INTO Т (а) VALUES (NULL)"
                                  << "Запись не сохранена: значение поля «а» таблицы «Т» обязательно (база данных "
                                     "«sotr.mdb»).";
        // The value -1 breaks а > 0. SQLite reports a named constraint by its name, so the message
        // gives that name and no column.
        QTest::newRow("check") << "CREATE TABLE Т (а INTEGER CONSTRAINT положительное CHECK (а > 0))"
                               << "INSERT INTO Т (а) VALUES (-1)"
                               << "Запись не сохранена: значение не прошло проверку «положительное» базы данных "
                                  "«sotr.mdb».";
        // SQLite's own English text is kept after the Russian sentence as the detail.
        QTest::newRow("bad statement") << ""
                                       << "SELEC 1"
                                       << "Запрос к базе данных «sotr.mdb» составлен неверно. Подробности: near "
                                          "\"SELEC\": syntax error";
    }
    void engineFailuresInRussian()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        if (!prepare.isEmpty())
            exec(dir.file(Schema::kStaffFile), prepare);
        Dataset ds(Schema::kStaffConnection, statement);
        // Statements that return rows go through open(), the others through execSql(). "SELEC 1"
        // does not start with SELECT, so the syntax error is met in execSql().
        const bool reads = statement.startsWith(QLatin1String("SELECT"));
        QCOMPARE(errorOf([&] { reads ? ds.open() : ds.execSql(); }), expected);
    }

    void pragmas()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(false);
        Connection c(Schema::kStaffConnection);
        QVERIFY(!c.isReadOnly());
        // This setting belongs to a connection and is not stored in the file, so it has to be
        // asked on c itself; a second connection would report its own value.
        Statement sync(c, QStringLiteral("PRAGMA synchronous"));
        QVERIFY(sync.step());
        QCOMPARE(sync.columnInt64(0), 2); // FULL
        // In this mode the rollback journal is a separate file, deleted when a transaction ends.
        Statement journal(c, QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(journal.step());
        QCOMPARE(journal.columnValue(0).toString(), QStringLiteral("delete"));
    }

    void readOnlyFile()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        const QString file = dir.file(Schema::kStaffFile);
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = fileBytes(file);
        const QString readOnly =
            QStringLiteral("Файл базы данных «sotr.mdb» доступен только для чтения: изменения не сохранены.");

        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        // Opening and reading must work without write permission; only the attempts to save below
        // may fail.
        ds.open();
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount());
        QCOMPARE(ds.fieldText(Schema::kSurname), QStringLiteral("Ravozad"));

        ds.edit();
        ds.setFieldText(Schema::kSalary, QStringLiteral("1"));
        QCOMPARE(errorOf([&] { ds.post(); }), readOnly);
        // A refused post() must not lose the user's input: the dataset stays in Edit with the
        // typed salary, until cancel() gives it up. The insert below is held to the same rule.
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.fieldText(Schema::kSalary), QStringLiteral("1"));
        ds.cancel();

        ds.insert();
        ds.setFieldText(Schema::kSurname, QStringLiteral("Новый"));
        QCOMPARE(errorOf([&] { ds.post(); }), readOnly);
        QCOMPARE(ds.state(), Dataset::State::Insert);
        ds.cancel();

        QCOMPARE(errorOf([&] { ds.remove(); }), readOnly);
        // The record must still be counted after the refused removal, so the dataset does not run
        // ahead of the file.
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount());

        // Covers a statement run directly, without records being open or edited.
        Dataset cmd(Schema::kStaffConnection, QStringLiteral("UPDATE Sotr SET Зарплата = 0"));
        QCOMPARE(errorOf([&] { cmd.execSql(); }), readOnly);

        ds.close();
        // Equal bytes show that none of the four refused writes, the edit, the insert, the removal
        // and the UPDATE, reached the file even in part.
        QCOMPARE(fileBytes(file), before);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    void busyFileWaitsThenFails()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        // Another program holds the write lock for longer than the busy timeout.
        sqlite3 *other = nullptr;
        QCOMPARE(
            sqlite3_open_v2(dir.file(Schema::kStaffFile).toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // With a rollback journal an exclusive transaction shuts out readers as well, so open()
        // already meets the lock. BEGIN IMMEDIATE would still let it read, and no error would
        // come.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        Dataset ds(Schema::kStaffConnection, Schema::kStaffQuery);
        const QString err = errorOf([&] { ds.open(); });
        QVERIFY2(err.contains(QStringLiteral("занята другой программой")), qPrintable(err));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The same Dataset is used again once the lock is gone: a failed open() must leave it fit
        // for another try.
        ds.open();
        QCOMPARE(ds.recordCount(), DbTool::demoEmployeeCount());
    }

    void createRefusesToOverwrite()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        const QByteArray before = fileBytes(dir.file(Schema::kAssortmentFile));
        // Leaves one name free and one taken, so creation could make the staff file before it
        // meets the assortment file. The checks below demand that it refuses without leaving that
        // half.
        QFile::remove(dir.file(Schema::kStaffFile));
        const QString err = errorOf([&] { dir.createDatabases(false); });
        QVERIFY2(err.contains(QStringLiteral("tovar.mdb")) && err.contains(QStringLiteral("уже существует")),
                 qPrintable(err));
        QVERIFY(!QFile::exists(dir.file(Schema::kStaffFile))); // nothing half made
        QCOMPARE(fileBytes(dir.file(Schema::kAssortmentFile)), before);
    }

    void demoDataShape()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        const QString staff = dir.file(Schema::kStaffFile);
        // SQLite keeps the text of the CREATE TABLE statement, so equality shows that the table
        // was made from this very constant and not from a similar statement.
        QCOMPARE(scalar(staff, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Sotr'")).toString(),
                 Schema::kStaffDdl);
        QCOMPARE(scalar(dir.file(Schema::kAssortmentFile),
                        QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Ассортимент'"))
                     .toString(),
                 Schema::kAssortmentDdl);
        // One text checks number and values together: ten records, keys 1 to 10, no gap. The
        // duplicate key row above needs № 1 to be among them.
        QCOMPARE(scalar(staff, QStringLiteral("SELECT group_concat(№) FROM Sotr")).toString(),
                 QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
        QCOMPARE(scalar(staff, QStringLiteral("SELECT Фамилия || ' ' || Имя FROM Sotr WHERE № = 1")).toString(),
                 QStringLiteral("Ravozad Dozov"));
        QVERIFY(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr WHERE Фамилия || ' ' || Имя = 'Dadad Dava'"))
                    .toInt() == 1);
        // There must be salaries on both sides of 40000, so that a filter at that figure takes
        // some records and leaves others. The prices are checked in the same way around 1000.
        QVERIFY(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr WHERE Зарплата < 40000")).toInt() > 0);
        QVERIFY(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr WHERE Зарплата > 40000")).toInt() > 0);
        // For a null, NOT IN yields null and the row is not counted, so this finds wrong values
        // but not missing ones. Missing passwords are therefore sought with IS NULL.
        QCOMPARE(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr WHERE Пол NOT IN ('Муж.', 'Жен.')")).toInt(),
                 0);
        QCOMPARE(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr WHERE Пароль IS NULL")).toInt(), 0);
        const QVariantList photos = query(staff, QStringLiteral("SELECT Фото FROM Sotr WHERE Фото IS NOT NULL"));
        // Records without a photo are allowed, but at least three must have one, and each of those
        // must begin with BM, the mark of a Windows bitmap.
        QVERIFY(photos.size() >= 3);
        for (const QVariant &p : photos)
            QVERIFY(p.toByteArray().startsWith("BM"));
        const QString tovar = dir.file(Schema::kAssortmentFile);
        QCOMPARE(
            scalar(tovar, QStringLiteral("SELECT count(*) FROM Ассортимент WHERE В_наличии NOT IN ('Есть','Нету')"))
                .toInt(),
            0);
        QVERIFY(scalar(tovar, QStringLiteral("SELECT count(*) FROM Ассортимент WHERE Цена < 1000")).toInt() > 0);
        QVERIFY(scalar(tovar, QStringLiteral("SELECT count(*) FROM Ассортимент WHERE Цена > 1000")).toInt() > 0);
    }
};

// The class has Q_OBJECT in a .cpp file, so the .moc file has to be included after it, or its
// meta-object code would be missing at link time.
SDOBNICA_CORE_TEST_MAIN(TestConnection)
#include "test_connection.moc"
