/*
 * Checks how SqliteFile::open makes, finds and refuses database files, using real files in a
 * temporary work folder. A successful open hands back a connection with SQLITE_OK and no message;
 * a failed one has no connection, but a result code and a message. The caller owns the connection
 * and closes it with sqlite3_close, as the tests do before they look at the folder or open the
 * file again.
 */
#include "TestSupport.h"

#include "data/SqliteFile.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

class TestSqliteFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // A café's folder and file may well have Cyrillic names: the file made is
    // the one named, and it opens again under that name.
    void cyrillicPathIsTheFileNamed()
    {
        TestSupport::WorkDir dir;
        const QString folder = QStringLiteral("Кондитерская «Сдобница»");
        QVERIFY(QDir(dir.path()).mkdir(folder));
        const QString path = dir.path() + u'/' + folder + QStringLiteral("/сотрудники.mdb");

        SqliteFile::Opened made = SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY2(made.db, qPrintable(made.message));
        QCOMPARE(made.rc, SQLITE_OK);
        QVERIFY(made.message.isEmpty());
        QCOMPARE(sqlite3_exec(made.db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the folder is listed, since SQLite may keep side files next to a database
        // that is in use.
        sqlite3_close(made.db);

        QCOMPARE(QDir(dir.path() + u'/' + folder).entryList(QDir::Files),
                 QStringList{QStringLiteral("сотрудники.mdb")});
        // Read-only mode cannot make a file, and the query needs table t, so success shows that
        // the same file was found again.
        SqliteFile::Opened again = SqliteFile::open(path, SQLITE_OPEN_READONLY);
        QVERIFY2(again.db, qPrintable(again.message));
        QCOMPARE(sqlite3_exec(again.db, "SELECT x FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(again.db);
    }

    // Without SQLITE_OPEN_CREATE a missing file is an error, and none is made.
    void missingFileIsRefusedAndNotMade()
    {
        TestSupport::WorkDir dir;
        const QString path = dir.file(QStringLiteral("нет.mdb"));
        const SqliteFile::Opened opened = SqliteFile::open(path, SQLITE_OPEN_READWRITE);
        QVERIFY(!opened.db);
        // The code may be an extended one; its low eight bits hold the primary code.
        QCOMPARE(opened.rc & 0xff, SQLITE_CANTOPEN);
        QVERIFY(!opened.message.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }

    // The callers tell failures apart by their extended codes.
    void extendedCodesAreOn()
    {
        TestSupport::WorkDir dir;
        SqliteFile::Opened opened =
            SqliteFile::open(dir.file(QStringLiteral("u.mdb")), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        QVERIFY(opened.db);
        QCOMPARE(
            sqlite3_exec(opened.db, "CREATE TABLE t(x UNIQUE); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        // With extended codes off this would be plain SQLITE_CONSTRAINT, 19. The extended code is
        // 2067, which is 19 + 8 * 256.
        QCOMPARE(sqlite3_exec(opened.db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
                 SQLITE_CONSTRAINT_UNIQUE);
        sqlite3_close(opened.db);
    }
};

SDOBNICA_CORE_TEST_MAIN(TestSqliteFile)
#include "test_sqlitefile.moc"
