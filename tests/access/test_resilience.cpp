/*
 * Damages copies of two Access files, or replaces the program that reads them, and checks that the
 * conversion refuses with the right message and leaves the folder unchanged, or else recovers all
 * records. Layout and patch() serve the byte-level damage: libmdb locates a structure, then a few
 * bytes are overwritten there. A test usually copies the fixtures, damages them, takes a
 * fingerprint of the folder, converts and compares. That order matters, because the fingerprint
 * must already include the damage and any helper files. Each data row gets a temporary folder of
 * its own.
 */
#include "TestSupport.h"
#include "support_access.h"

#include "data/access/AccessImport.h"
#include "data/access/JetFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <memory>

#include <mdbtools.h>
#include <unistd.h>

using namespace AccessTestSupport;

namespace {

// Where the structures of a table lie in an Access file, as libmdb finds them.
struct Layout
{
    qint64 pageSize = 0;
    // Like the other qint64 positions here, this is counted from the start of the file, ready for
    // patch().
    qint64 usageMapPointer = 0; // in the table's definition page
    qint64 usageMap = 0;        // the map's first byte
    // Page and row in one number: the low byte is the row, the rest is the page. 0x0501 means row
    // 1 of page 5.
    quint32 usageMapPageRow = 0;
    qint64 rowOffsets = 0; // the first data page's offset of its first record
    qint64 firstRecord = 0;
    // Counted from the start of its page, unlike firstRecord.
    int firstRecordInPage = 0;
    int rowsOnPage = 0;
    int columns = 0;
};

// Needs an Access file that libmdb can still follow, so it is called before the damage is done. It
// closes the file again before returning, and a failure ends the test program, since no position
// could be given.
Layout layoutOf(const QString &file, const QString &tableName)
{
    Layout l;
    MdbHandle *mdb = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
    if (!mdb)
        qFatal("libmdb cannot open %s", qPrintable(file));
    // The lookup by name below searches this list, so it has to be read first.
    mdb_read_catalog(mdb, MDB_TABLE);
    QByteArray name = tableName.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!table)
        qFatal("no table %s", qPrintable(tableName));
    l.pageSize = mdb->fmt->pg_size;
    mdb_read_columns(table);
    l.columns = int(table->num_cols);
    const auto tdef = qint64(table->entry->table_pg);
    l.usageMapPointer = tdef * l.pageSize + mdb->fmt->tab_usage_map_offset;
    // Loads the definition page into the handle's one page buffer, from which the next line reads.
    // The calls before may have left another page there.
    mdb_read_pg(mdb, tdef);
    l.usageMapPageRow = quint32(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_usage_map_offset));
    void *buf = nullptr;
    int start = 0;
    size_t size = 0;
    mdb_find_pg_row(mdb, int(l.usageMapPageRow), &buf, &start, &size);
    // The page number gives the start of the page, and the mask keeps the low 13 bits of the row's
    // position. For page 5, pages of 4096 bytes and a start of 0x0f00 this is 20480 + 3840 =
    // 24320.
    l.usageMap = qint64(l.usageMapPageRow >> 8) * l.pageSize + (start & 0x1fff);
    mdb_rewind_table(table);
    // Brings the table's first data page into the buffer and sets cur_phys_pg. The rewind before
    // it makes this the first page and not a later one.
    mdb_read_next_dpg(table);
    const qint64 page = qint64(table->cur_phys_pg) * l.pageSize;
    // The record count takes two bytes, and the list of record offsets begins right after it, two
    // bytes to a record.
    l.rowOffsets = page + mdb->fmt->row_count_offset + 2;
    l.firstRecordInPage = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset + 2) & 0x1fff;
    l.firstRecord = page + l.firstRecordInPage;
    l.rowsOnPage = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
    // The table is released before the handle it was read through.
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return l;
}

void patch(const QString &file, qint64 at, const QByteArray &bytes)
{
    // ReadWrite keeps the rest of the file, where WriteOnly alone would empty it. The file is
    // closed on return, so the bytes are on their way to disk before anything else opens it.
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at) || f.write(bytes) != bytes.size())
        qFatal("cannot patch %s", qPrintable(file));
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives no bytes, the same as an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using Damage = std::function<void(const QString &staffFile)>;
// Lets a function be a column of a test's data table. The macro has to stand outside any
// namespace, hence the alias above it at file level.
Q_DECLARE_METATYPE(Damage)

// Damaged Access files and interrupted conversions: no crash, the folder as it
// was with a Russian message, and what an interrupted run left taken up again.
class ResilienceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString dir() const { return m_dir->path(); }
    QString file(const QString &name) const { return QDir(dir()).filePath(name); }
    // Tests change only these copies. The conversion works on the folder as a whole, so both files
    // take part even where just one is damaged.
    void bothFixtures() const
    {
        copyJet(QStringLiteral("sotr.mdb"), dir(), QStringLiteral("sotr.mdb"));
        copyJet(QStringLiteral("tovar.mdb"), dir(), QStringLiteral("tovar.mdb"));
    }
    // A reader program of the test's own: a shell script.
    QString fakeReader(const QByteArray &script) const
    {
        const QString path = file(QStringLiteral("reader.sh"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + script + '\n') < 0)
            qFatal("cannot write the reader");
        // Closed before it is run: the text may still be in the buffer, and Linux does not execute
        // a file that is open for writing.
        f.close();
        // Without the owner's execute permission the script could not be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        // Some tests put another reader in place through setReaderProgram(), so the built one is
        // chosen again before each row.
        useBuildReader();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    // Destroying the object deletes the folder with whatever the test left in it.
    void cleanup() { m_dir.reset(); }

    // Structures libmdb follows without a check of its own, and records our
    // reader takes from it: each is refused as damage, nothing changed.
    void damagedStaffFileIsRefused_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("message");
        const QString table = QStringLiteral("Sotr");
        // The page stays right and only the row changes, to 0xc8, which is 200: 0x0501 would
        // become 0x05c8.
        QTest::newRow("usage map names a missing row") << Damage([table](const QString &f) {
            const Layout l = layoutOf(f, table);
            patch(f, l.usageMapPointer, le32((l.usageMapPageRow & ~0xffu) | 0xc8u));
        }) << "не удалось прочитать описание таблицы «Sotr»";
        // The list of tables is itself a table, so the same damage here stops the reading before
        // «Sotr» can be looked up.
        QTest::newRow("the catalogue's usage map names a missing row") << Damage([](const QString &f) {
            const Layout l = layoutOf(f, QStringLiteral("MSysObjects"));
            patch(f, l.usageMapPointer, le32((l.usageMapPageRow & ~0xffu) | 0xc8u));
        }) << "не удалось прочитать список его таблиц";
        // A record begins with its number of columns in two bytes, here set to 255.
        QTest::newRow("record counts more columns than its table")
            << Damage([table](const QString &f) { patch(f, layoutOf(f, table).firstRecord, le16(0xff)); })
            << "запись 1 таблицы «Sotr» не читается";
        // libmdb leaves out the records of a slot table pointing past the page:
        // the count tells.
        QTest::newRow("records placed past their page")
            << Damage([table](const QString &f) { patch(f, layoutOf(f, table).rowOffsets, le16(0x1ff0)); })
            << "в таблице «Sotr» записано записей: 5, а прочитать удалось 3";
    }
    void damagedStaffFileIsRefused()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, message);
        bothFixtures();
        damage(file(QStringLiteral("sotr.mdb")));
        // Taken after the damage, so that the comparison covers only what the conversion does.
        const auto before = fingerprint(dir());
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        QVERIFY2(error.contains(QStringLiteral("повреждён")) && error.contains(message), qPrintable(error));
        QCOMPARE(fingerprint(dir()), before);
        // The reader in this process meets the same damage as a refusal, not a crash.
        const QString direct = TestSupport::errorOf([&] {
            Jet::File jet(file(QStringLiteral("sotr.mdb")));
            const std::unique_ptr<Jet::Table> t = jet.table(QStringLiteral("Sotr"));
            // Each value is fetched, not just each record, because damage may show only when a
            // field is read.
            while (t && t->next())
                for (int c = 0; c < t->columns().size(); ++c)
                    t->value(c);
        });
        // Reading record by record raises nothing when records are merely left out, so an empty
        // error is accepted only for the row about the count. One bad slot costs two of the five
        // records there, since a record ends where the one in the slot before it begins.
        QVERIFY2(direct.isEmpty() ? message.contains(QStringLiteral("прочитать удалось"))
                                  : direct.contains(QStringLiteral("повреждён")) && direct.contains(message),
                 qPrintable(direct));
    }

    // A usage map the library cannot follow makes it read every page instead,
    // saying so in English on its standard error: the records are all there,
    // and the user reads a Russian note in the summary, nothing else.
    void usageMapTheLibraryCannotFollow_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("note");
        // Only the first byte of the map changes, the one that tells its kind.
        QTest::newRow("of an unknown kind") << QByteArray(1, '\x07')
                                            << "найдены неполадки: карта страниц таблицы повреждена, и её записи "
                                               "найдены просмотром всех страниц файла.";
        // Five bytes change: the kind, and the first page number the map then lists, which is far
        // beyond the end of the file.
        QTest::newRow("naming pages beyond the file")
            << QByteArray(1, '\x01') + le32(0x7ffffff0u)
            << "найдены неполадки: карта страниц таблицы повреждена, и её записи найдены просмотром всех страниц "
               "файла; ссылки за конец файла (2): файл обрезан или эти ссылки повреждены; другие неполадки в его "
               "страницах (2).";
    }
    void usageMapTheLibraryCannotFollow()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, note);
        bothFixtures();
        const QString staff = file(QStringLiteral("sotr.mdb"));
        // The position is worked out before patch() writes, while the map can still be followed.
        patch(staff, layoutOf(staff, QStringLiteral("Sotr")).usageMap, map);
        QProcess p;
        // The command is run as a process of its own, so that its exit code and both output
        // streams can be checked as a user would meet them.
        p.start(QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-db")),
                {QStringLiteral("import-access"), dir()});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The run counts as a success, so nothing at all may appear on standard error, the
        // library's English lines included.
        QVERIFY2(p.exitCode() == 0 && err.isEmpty(), qPrintable(out + err));
        QVERIFY2(out.contains(QStringLiteral("sotr.mdb, таблица «Sotr»: перенесено записей: 5.")), qPrintable(out));
        // The expected note is set between its fixed opening and the closing assurance, so the
        // three must follow one another without a gap.
        const QString sentence = QStringLiteral("При чтении файла «sotr.mdb» ") + note +
                                 QStringLiteral(" Все записи таблицы прочитаны и проверены");
        QVERIFY2(out.contains(sentence), qPrintable(out.mid(out.indexOf(QStringLiteral("При чтении")))));
        // Leaving off the first letter finds the word with a capital or a small one.
        QVERIFY2(!out.contains(QLatin1String("arning")) && !out.contains(QLatin1String("brute")), qPrintable(out));
        // By now the program's own file stands under the old name, so the records are read back
        // from there.
        QCOMPARE(programRows(staff, QStringLiteral("Sotr")).size(), 5);
    }

    // A record that counts one column more than its table (its null mask no
    // longer): the library fills one field per column of the table, and only
    // those are read.
    void recordCountingMoreColumnsIsReadWithinItsTable()
    {
        bothFixtures();
        const QString staff = file(QStringLiteral("sotr.mdb"));
        const Layout l = layoutOf(staff, QStringLiteral("Sotr"));
        // Exactly one too many, a case that is read, where the 255 of the refusal test above is
        // refused.
        patch(staff, l.firstRecord, le16(quint16(l.columns + 1)));
        AccessImport::convertFolder(dir());
        QTemporaryDir plain;
        copyJet(QStringLiteral("sotr.mdb"), plain.path(), QStringLiteral("sotr.mdb"));
        // An undamaged copy converted in a folder of its own shows what the records should be.
        AccessImport::convertFolder(plain.path());
        const auto rows = programRows(staff, QStringLiteral("Sotr"), QStringLiteral("№"));
        // The count is checked first, so that two equally empty results could not pass as equal.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows, programRows(QDir(plain.path()).filePath(QStringLiteral("sotr.mdb")), QStringLiteral("Sotr"),
                                   QStringLiteral("№")));
    }

    // Whatever becomes of the reader program, the program says so in Russian
    // and the folder stays as it was.
    void readerFailuresChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        // Shared by the rows in which the reader ends without a result or an error message of its
        // own, whatever its exit code.
        const QString crashed = QStringLiteral("Файл «sotr.mdb» повреждён так, что его чтение прервалось аварийно");
        // In the shell $$ is the script's own process number, so the reader itself dies by the
        // signal.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << crashed;
        // Records reported before the end do not count as a partial success.
        QTest::newRow("abort after some rows")
            << QByteArray(R"(echo '{"file":"sotr.mdb","table":"Sotr","declared":5}'; echo '{"rows":2}'; kill -ABRT $$)")
            << crashed;
        // Even exit code 0 is not taken as success when no result was written.
        QTest::newRow("ends without a word") << QByteArray("exit 0") << crashed;
        QTest::newRow("library's own exit")
            << QByteArray("echo 'Oops! did not get a full page' >&2; exit 1") << crashed;
        // The result is well formed, but no records were stored, so the refusal has to come from
        // checking the new file.
        QTest::newRow("claims rows it did not write")
            << QByteArray(R"(echo '{"result":{"rows":5,"inexact":[],"notes":[],"plainPasswords":0}}')")
            << "Проверка нового файла для «sotr.mdb» не прошла";
        // An error the reader states itself is passed on in its own words, not replaced by the
        // crash message.
        QTest::newRow("its own refusal") << QByteArray(
                                                R"(echo '{"error":"Файл повреждён: так сказал читатель."}'; exit 1)")
                                         << "Файл повреждён: так сказал читатель.";
    }
    void readerFailuresChangeNothing()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        bothFixtures();
        AccessImport::setReaderProgram(fakeReader(script));
        // The script lies in the same folder, so the fingerprint is taken after it is written.
        // Otherwise the script would show up as a change.
        const auto before = fingerprint(dir());
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(fingerprint(dir()), before);
    }

    void missingReaderIsNamed()
    {
        bothFixtures();
        // A path inside the temporary folder that nothing creates.
        AccessImport::setReaderProgram(file(QStringLiteral("no-such-reader")));
        const auto before = fingerprint(dir());
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        QVERIFY2(error.startsWith(QStringLiteral("Не найдена программа чтения файлов Access")), qPrintable(error));
        QCOMPARE(fingerprint(dir()), before);
    }

    // libmdb's own English lines ("offset N is beyond EOF") stay in the
    // reader: the command prints the one Russian sentence.
    void libraryWarningsStayOutOfTheCommand_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        // The cut leaves the catalogue and the records readable, but not a long value stored
        // further on, so the message can name column and record.
        QTest::newRow("long values cut off")
            << "sotr.mdb" << qint64(120000)
            << "повреждён: значение столбца «Примечание» записи 2 таблицы «Sotr» не читается полностью";
        // This cut takes away part of the catalogue, so no table can be named.
        QTest::newRow("catalogue cut off")
            << "tovar.mdb" << qint64(20000) << "повреждён: не удалось прочитать список его таблиц";
    }
    void libraryWarningsStayOutOfTheCommand()
    {
        QFETCH(QString, damaged);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        bothFixtures();
        // Making the file shorter drops its end and leaves the bytes before it as they were.
        QVERIFY(QFile::resize(file(damaged), size));
        QProcess p;
        p.start(QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-db")),
                {QStringLiteral("import-access"), dir()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        // One line in all, so an extra line from the library fails the test whatever its wording.
        QVERIFY2(lines.size() == 1 && lines[0].startsWith(QStringLiteral("Файл «")) && lines[0].contains(message),
                 qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("EOF")) && !err.contains(QLatin1String("Unable")), qPrintable(err));
    }

    // A run killed between the backup's second name and the rename leaves the
    // original, its backup (the same bytes) and the new file written aside:
    // the next run converts, and removes what its earlier runs left.
    void interruptedConversionIsTakenUp_data()
    {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("backup as a second name") << true;
        QTest::newRow("backup as a copy") << false;
    }
    void interruptedConversionIsTakenUp()
    {
        QFETCH(bool, hardLink);
        bothFixtures();
        const QString staff = file(QStringLiteral("sotr.mdb"));
        const QString backup = file(QStringLiteral("sotr.access.mdb"));
        // With a second name both entries lead to the same file. Renaming the new file over the
        // original replaces only that entry, and the backup keeps the old contents.
        if (hardLink)
            QCOMPARE(::link(QFile::encodeName(staff).constData(), QFile::encodeName(backup).constData()), 0);
        else
            QVERIFY(QFile::copy(staff, backup));
        // Leftovers are known by their names: a dot, the Access file's name, six letters or
        // digits, then ".new", possibly with "-journal" after it.
        const QStringList own = {QStringLiteral(".sotr.mdb.Ab12Cd.new"), QStringLiteral(".tovar.mdb.zZ9yX8.new"),
                                 QStringLiteral(".tovar.mdb.zZ9yX8.new-journal")};
        // Each of these misses the pattern in one point: more text after ".new", three characters
        // instead of six, no leading dot, a hyphen among the six, or an Access file that is not in
        // this folder.
        const QStringList others = {QStringLiteral(".sotr.mdb.Ab12Cd.new.keep"), QStringLiteral(".sotr.mdb.Ab1.new"),
                                    QStringLiteral("x.sotr.mdb.Ab12Cd.new"), QStringLiteral(".sotr.mdb.Ab-2Cd.new"),
                                    QStringLiteral(".prodazhi.mdb.Ab12Cd.new")};
        for (const QString &name : own + others) {
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left behind");
        }
        // The name fits the pattern, but it is a directory, and the clean-up must leave it alone.
        QVERIFY(QDir(dir()).mkdir(QStringLiteral(".sotr.mdb.Qq11Qq.new"))); // no file of ours

        const AccessImport::Result result = AccessImport::convertFolder(dir());
        // The backup that was already there is listed like the new one, and no second backup of
        // the same file is made under another name.
        QCOMPARE(result.backups, (QStringList{QStringLiteral("sotr.access.mdb"), QStringLiteral("tovar.access.mdb")}));
        QCOMPARE(AccessImport::kindOf(staff), AccessImport::FileKind::Program);
        QCOMPARE(programRows(staff, QStringLiteral("Sotr")).size(), 5);
        // Compared with the fixture itself and not with the working copy, which has been replaced
        // by now.
        QCOMPARE(fileBytes(backup), fileBytes(TestSupport::fixture(QStringLiteral("jet/sotr.mdb"))));
        QCOMPARE(fileBytes(file(QStringLiteral("tovar.access.mdb"))),
                 fileBytes(TestSupport::fixture(QStringLiteral("jet/tovar.mdb"))));
        for (const QString &name : own)
            QVERIFY2(!QFileInfo::exists(file(name)), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFileInfo::exists(file(name)), qPrintable(name));
        QVERIFY(QFileInfo(file(QStringLiteral(".sotr.mdb.Qq11Qq.new"))).isDir());
    }

    // The backup an interrupted run left stays, and the original with it, when
    // this run fails: before anything is renamed, or after the first rename.
    void interruptedConversionFailingAgainChangesNothing_data()
    {
        QTest::addColumn<bool>("atRename");
        QTest::newRow("second file damaged") << false;
        QTest::newRow("second new file gone before its rename") << true;
    }
    void interruptedConversionFailingAgainChangesNothing()
    {
        QFETCH(bool, atRename);
        bothFixtures();
        const QString staff = file(QStringLiteral("sotr.mdb"));
        // Sets up what the interrupted run left, the original and its backup as two names of one
        // file.
        QCOMPARE(::link(QFile::encodeName(staff).constData(),
                        QFile::encodeName(file(QStringLiteral("sotr.access.mdb"))).constData()),
                 0);
        // The same cut as in the catalogue row above, so this run fails while reading, before any
        // rename.
        if (!atRename)
            QVERIFY(QFile::resize(file(QStringLiteral("tovar.mdb")), 20000));
        // Includes the earlier backup, which therefore must not be removed when the failed run
        // cleans up after itself.
        const auto before = fingerprint(dir());
        struct Saboteur : AccessImport::Progress
        {
            QString dir;
            bool armed = false;
            QString table;
            // rowsDone() is not told which table it reports on, so the name is kept from here.
            void tableStarted(const QString &, const QString &t, qint64) override { table = t; }
            void rowsDone(qint64 rows) override
            {
                // Strikes once, at the third record of a table from the second file, when the new
                // file written aside is there to be deleted.
                if (!armed || table != QStringLiteral("Ассортимент") || rows != 3)
                    return;
                // The names begin with a dot, so without the Hidden flag the listing would leave
                // them out.
                for (const QString &f : QDir(dir).entryList({".tovar.mdb.*.new"}, QDir::Files | QDir::Hidden))
                    QFile::remove(QDir(dir).filePath(f));
            }
        } saboteur;
        saboteur.dir = dir();
        // The same object is passed in both rows, but stays idle when the damaged file is what
        // makes the run fail.
        saboteur.armed = atRename;
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir(), &saboteur); });
        QVERIFY2(error.contains(atRename ? QStringLiteral("Не удалось поставить новый файл на место «tovar.mdb»")
                                         : QStringLiteral("повреждён")),
                 qPrintable(error));
        // In the rename case the first file has already been replaced when the error comes, so
        // equality here means that it was put back.
        QCOMPARE(fingerprint(dir()), before);
        // States outright that the original is an Access file again, or still, and not the
        // program's own.
        QCOMPARE(AccessImport::kindOf(staff), AccessImport::FileKind::Access);
    }
};

SDOBNICA_CORE_TEST_MAIN(ResilienceTest)
#include "test_resilience.moc"
