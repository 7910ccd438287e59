/*
 * Runs whole conversions in a temporary folder and compares what comes out with three things:
 * libmdb's own reading of the same fixture, literal values where that reading is not enough, and a
 * fingerprint of the folder. init gives each run, data rows included, a fresh folder, and cleanup
 * removes it. A success test reads the Access file first, converts, then reads the program file. A
 * failure test prepares the damage, takes the fingerprint, catches the error text and expects an
 * identical fingerprint afterwards. The conversion is started directly or through the command, in
 * process or as the built program.
 */
#include "PaintTestMain.h"
#include "support_access.h"

#include "data/AppError.h"
#include "data/access/AccessImport.h"
#include "data/access/JetFile.h"
#include "tools/dbtool/DbTool.h"
#include "tools/dbtool/ImportAccess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <charconv>
#include <functional>
#include <sys/stat.h>

using namespace AccessTestSupport;

// The conversion of Access files: every value against what libmdb itself
// reads, the variants, and the folder left exactly as it was on any failure.
class ImportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString dir() const { return m_dir->path(); }
    QString file(const QString &name) const { return QDir(dir()).filePath(name); }

    // from_chars ignores the locale and returns the double nearest to the decimal text. Text that
    // is no number leaves 0, so a wrong reading shows up as a mismatch with any non-zero amount.
    static double parsed(const QString &text)
    {
        const QByteArray t = text.toLatin1();
        double v = 0;
        std::from_chars(t.constData(), t.constData() + t.size(), v);
        return v;
    }

    // Puts both kinds of call into one list, so that their order can be checked: a started table
    // gives file, table and row count, as in "tovar.mdb Ассортимент 3", and progress gives the
    // bare number.
    struct Recorder : AccessImport::Progress
    {
        QStringList events;
        void tableStarted(const QString &file, const QString &table, qint64 rows) override
        {
            events << QStringLiteral("%1 %2 %3").arg(file, table).arg(rows);
        }
        void rowsDone(qint64 rows) override { events << QString::number(rows); }
    };

private Q_SLOTS:
    void init()
    {
        // Qt forgets this setting after each test function, so it is made again here; a warning
        // that matches then fails the test.
        QTest::failOnWarning(TestSupport::anyWarning());
        useBuildReader();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The read-only folder case takes away the write permission, and without it the temporary
        // folder's files could not be deleted. This runs after a failed check too.
        QFile::setPermissions(dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    // Every value of both fixtures against libmdb's own reading.
    void staffValuesAreCarriedAsTheLibraryReadsThem()
    {
        copyJet("sotr.mdb", dir(), "sotr.mdb");
        // The bytes are taken now, because after the conversion this name belongs to the new file
        // and the original is found under the backup's name.
        QFile src(file("sotr.mdb"));
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QByteArray before = src.readAll();
        src.close();
        // Also before the conversion: libmdb cannot read the SQLite file that follows under this
        // name.
        const QList<LibraryRow> jet = libraryRows(file("sotr.mdb"), "Sotr");
        QCOMPARE(jet.size(), 5);

        const AccessImport::Result result = AccessImport::convertFolder(dir());
        QCOMPARE(AccessImport::kindOf(file("sotr.mdb")), AccessImport::FileKind::Program);
        QFile backup(file("sotr.access.mdb"));
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), before); // the original, byte for byte
        QCOMPARE(result.backups, QStringList{"sotr.access.mdb"});
        QVERIFY(!QFileInfo::exists(file("tovar.mdb")));
        QCOMPARE(QFileInfo(file("sotr.mdb")).permissions(), QFileInfo(file("sotr.access.mdb")).permissions());
        // Map keys come sorted and include hidden names, so a temporary file left behind would
        // lengthen this list.
        QCOMPARE(fingerprint(dir()).keys(), (QStringList{"sotr.access.mdb", "sotr.mdb"})); // nothing left aside

        QCOMPARE(programColumns(file("sotr.mdb"), "Sotr"), (QStringList{"№", "Фамилия", "Имя", "Дата_рождения", "Пол",
                                                                        "Зарплата", "Пароль", "Фото", "Примечание"}));
        // Both readings are paired by position; the comparison of № in the loop proves that each
        // pair is the same employee.
        const QList<QVariantMap> rows = programRows(file("sotr.mdb"), "Sotr", "rowid");
        QCOMPARE(rows.size(), jet.size());
        for (int i = 0; i < rows.size(); ++i) {
            const LibraryRow &j = jet[i];
            const QVariantMap &p = rows[i];
            const QString at = QStringLiteral("record %1").arg(i + 1);
            QCOMPARE(p["№"].toLongLong(), j.text["№"].toLongLong());
            // A NULL is passed over here, since the library's text does not tell a missing value
            // from an empty one; some of these cases are checked by literal values below.
            for (const char *c : {"Фамилия", "Имя", "Пол", "Пароль", "Примечание"})
                if (!p[c].isNull())
                    QVERIFY2(p[c].toString() == j.text[c], qPrintable(at + u' ' + QString::fromUtf8(c)));
            // The library's Currency text is exact: the nearest double to it is what must be stored.
            QVERIFY2(sameDouble(p["Зарплата"].toDouble(), parsed(j.text["Зарплата"])), qPrintable(at));
            QVERIFY(j.days.contains("Дата_рождения"));
            const double days = j.days["Дата_рождения"];
            // libraryDate is meant for day 0 and later; the much earlier date of record 5 is
            // checked literally below.
            if (days >= 0)
                QCOMPARE(p["Дата_рождения"].toString(), libraryDate(days));
            // libraryRows adds the key only for a non-zero length, so an absent key has to match a
            // NULL.
            if (j.bytes.contains("Фото"))
                QCOMPARE(p["Фото"].toByteArray(), j.bytes["Фото"]);
            else
                QVERIFY(p["Фото"].isNull());
        }
        // Where the library's own calendar gives up (before 1900) and what it cannot tell apart.
        QCOMPARE(rows[2]["Дата_рождения"].toString(), QStringLiteral("1899-12-30")); // the zero date
        // Noon on 15.06.1850 is stored as -18095.5: the whole part counts back from 30.12.1899 and
        // the fraction is the time of day, running forward. Rounding down to -18096 would give
        // 14.06.1850.
        QCOMPARE(rows[4]["Дата_рождения"].toString(), QStringLiteral("1850-06-15"));
        QCOMPARE(rows[3]["Дата_рождения"].toString(), QStringLiteral("1975-01-02")); // time of day dropped
        QVERIFY(!rows[4]["Фамилия"].isNull()); // an empty text stays empty, not missing
        QCOMPARE(rows[4]["Фамилия"].toString(), QString());
        QVERIFY(rows[3]["Примечание"].isNull());
        QVERIFY(rows[3]["Фото"].isNull());
        QCOMPARE(rows[4]["Фото"].toByteArray(), QByteArray("", 0));
        // An empty QByteArray and a null one compare equal, so the check above would pass for a
        // missing photo as well; this one separates record 5's empty photo from record 4's NULL.
        QVERIFY(!rows[4]["Фото"].isNull());
        // Currency is an integer count of ten-thousandths: this is -1, the smallest negative step,
        // and the amount on the next line is the largest one, 2^63-1.
        QVERIFY(sameDouble(rows[2]["Зарплата"].toDouble(), -0.0001));
        // Doubles of this size are 0.125 apart, so .5807 goes to .625, the nearest step; its
        // shortest text is 922337203685477.6, the number the message below shows.
        QVERIFY(sameDouble(rows[3]["Зарплата"].toDouble(), 922337203685477.5807));
        QCOMPARE(rows[1]["Фото"].toByteArray().size(), 3000);
        // Too long for a page of a Jet file, at most 4 KiB, so the value has to be collected from
        // several pages.
        QCOMPARE(rows[2]["Фото"].toByteArray().size(), 20000);
        QCOMPARE(rows[2]["Пароль"].toString(), QStringLiteral("Mixed ÄÖÜ abc"));
        QCOMPARE(rows[3]["Пароль"].toString(), QStringLiteral("ёЁ№«»—"));

        const AccessImport::TableResult &t = result.tables.value(0);
        QCOMPARE(t.rows, qint64(5));
        QCOMPARE(t.plainPasswords, 4);
        // Losses are listed by record, then by column. Record 3's -0.0001 is absent although no
        // double holds it exactly; the stored number still prints as the same amount.
        QCOMPARE(
            t.inexact,
            (QStringList{"№ 4, Дата_рождения: 02.01.1975 13:45:30 — время суток отброшено, сохранено 02.01.1975.",
                         "№ 4, Зарплата: 922337203685477.5807 не помещается в число точно, сохранено "
                         "922337203685477.6.",
                         "№ 5, Дата_рождения: 15.06.1850 12:00:00 — время суток отброшено, сохранено 15.06.1850."}));
        const QString summary = result.summary();
        QVERIFY(summary.contains("«Примечание»"));
        // The passwords are set where an administrator works, not at a terminal.
        QVERIFY2(summary.contains("в окне «Персонал» кнопкой «Задать пароль»"), qPrintable(summary));
        QVERIFY(!summary.contains("set-password"));
        QVERIFY(summary.contains("sdobnica-db admin --grant N"));
        QVERIFY(summary.contains("sotr.access.mdb"));
        // The café's administrators' table is there, empty, for the first one to be granted.
        QCOMPARE(programColumns(file("sotr.mdb"), "Администраторы"), QStringList{"№"});
        QVERIFY(programRows(file("sotr.mdb"), "Администраторы").isEmpty());
        // The keys carry on: a new employee gets the next number.
        QCOMPARE(programRows(file("sotr.mdb"), "sqlite_sequence").value(0)["seq"].toLongLong(), qint64(5));
    }

    void assortmentValuesAreCarriedAsTheLibraryReadsThem()
    {
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        const QList<LibraryRow> jet = libraryRows(file("tovar.mdb"), "Ассортимент");
        Recorder progress;
        const AccessImport::Result result = AccessImport::convertFolder(dir(), &progress);
        QCOMPARE(progress.events.first(), QStringLiteral("tovar.mdb Ассортимент 3"));
        QCOMPARE(progress.events.last(), QStringLiteral("3"));
        QCOMPARE(programColumns(file("tovar.mdb"), "Ассортимент"),
                 (QStringList{"Наименование", "Изготовитель", "В_наличии", "Дата_изготовления", "Цена"}));
        const QList<QVariantMap> rows = programRows(file("tovar.mdb"), "Ассортимент", "rowid");
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            for (const char *c : {"Наименование", "Изготовитель", "В_наличии"})
                QCOMPARE(rows[i][c].toString(), jet[i].text[c]);
            QCOMPARE(rows[i]["Дата_изготовления"].toString(), libraryDate(jet[i].days["Дата_изготовления"]));
            QVERIFY(jet[i].reals.contains("Цена"));
            QVERIFY2(sameDouble(rows[i]["Цена"].toDouble(), jet[i].reals["Цена"]), qPrintable(QString::number(i)));
        }
        // The library's text rounds these; the stored doubles are kept to the bit.
        QVERIFY(sameDouble(rows[1]["Цена"].toDouble(), 89.90000000000001));
        // The sum is 0.30000000000000004, while the library prints 0.3; a conversion going through
        // the text would store another double and fail here.
        QVERIFY(sameDouble(rows[2]["Цена"].toDouble(), 0.1 + 0.2));
        QCOMPARE(jet[2].text["Цена"], QStringLiteral("0.3"));
        QCOMPARE(result.tables.value(0).inexact.size(), 2); // two times of day dropped
        QCOMPARE(result.tables.value(0).plainPasswords, 0);
    }

    // Columns matched by name, whatever their order in the Access table.
    void columnsInAnotherOrderAreMatchedByName()
    {
        copyJet("sotr-reordered.mdb", dir(), "sotr.mdb");
        AccessImport::convertFolder(dir());
        QTemporaryDir plain;
        copyJet("sotr.mdb", plain.path(), "sotr.mdb");
        AccessImport::convertFolder(plain.path());
        QCOMPARE(programColumns(file("sotr.mdb"), "Sotr"), programColumns(plain.filePath("sotr.mdb"), "Sotr"));
        // Sorted by №, so the order of the records in the two files does not matter. The maps are
        // keyed by column name and cannot show the column order, which the line above compares.
        QCOMPARE(programRows(file("sotr.mdb"), "Sotr", "№"), programRows(plain.filePath("sotr.mdb"), "Sotr", "№"));
    }

    // Access 97: texts and names in the file's code page; this file names none, so Windows-1251.
    void jet3TextsAreDecodedByTheCodePage()
    {
        copyJet("sotr-jet3.mdb", dir(), "sotr.mdb");
        // Left to itself the library reads such a file as Western European.
        QVERIFY(!libraryRows(file("sotr.mdb"), "Sotr").value(0).text.contains("Фамилия"));
        // Set for this one library reading only. It is removed before the conversion, which has to
        // find the code page without help, and before the next check, which could leave the
        // function early.
        qputenv("MDB_JET3_CHARSET", "CP1251");
        const QList<LibraryRow> jet = libraryRows(file("sotr.mdb"), "Sotr");
        qunsetenv("MDB_JET3_CHARSET");
        QCOMPARE(jet.size(), 3);

        const AccessImport::Result result = AccessImport::convertFolder(dir());
        const QList<QVariantMap> rows = programRows(file("sotr.mdb"), "Sotr", "№");
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i)
            for (const char *c : {"Фамилия", "Имя", "Пол", "Пароль"})
                if (!rows[i][c].isNull())
                    QCOMPARE(rows[i][c].toString(), jet[i].text[c]);
        QCOMPARE(rows[0]["Фамилия"].toString(), QStringLiteral("Иванов"));
        QCOMPARE(rows[1]["Фамилия"].toString(), QStringLiteral("Ёлкина"));
        // These signs lie outside the unbroken run of А to я in Windows-1251 (0xC0 to 0xFF), so a
        // decoder that merely shifts that run would lose them.
        QCOMPARE(rows[1]["Пароль"].toString(), QStringLiteral("«ёЁ№»"));
        QCOMPARE(rows[1]["Дата_рождения"].toString(), QStringLiteral("1850-06-15"));
        QVERIFY(sameDouble(rows[1]["Зарплата"].toDouble(), -0.0001));
        QVERIFY(rows[2]["Имя"].toString().isEmpty() && !rows[2]["Имя"].isNull()); // empty, not missing
        QVERIFY(rows[2]["Пол"].isNull());
        QCOMPARE(result.tables.value(0).inexact, QStringList());
    }

    // The library's output character set comes from the environment; names must match whatever it says.
    void namesMatchWhateverTheEnvironmentAsksTheLibraryFor()
    {
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        qputenv("MDBICONV", "ISO-8859-5");
        // errorOf hands back the error as text, empty on success, so the environment is restored
        // below before a failed check can leave the function.
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        const QByteArray after = qgetenv("MDBICONV");
        qunsetenv("MDBICONV");
        QCOMPARE(error, QString());
        QCOMPARE(after, QByteArray("ISO-8859-5")); // left as it was
        QCOMPARE(programRows(file("tovar.mdb"), "Ассортимент").size(), 3);
    }

    void photoWrappedInAnOleObjectIsUnwrapped()
    {
        copyJet("sotr-ole-photo.mdb", dir(), "sotr.mdb");
        const AccessImport::Result result = AccessImport::convertFolder(dir());
        const QByteArray photo = programRows(file("sotr.mdb"), "Sotr", "№").value(1)["Фото"].toByteArray();
        QVERIFY(photo.startsWith("BM"));
        // The size fits a 24-bit bitmap of 16 by 56 with nothing of the wrapper left over: 54
        // header bytes plus 56 rows of 16 * 3 = 48 bytes make 2742.
        QCOMPARE(photo.size(), 2742);
        QImage image;
        QVERIFY(image.loadFromData(photo, "BMP"));
        QCOMPARE(image.size(), QSize(16, 56));
        QVERIFY(result.tables.value(0).inexact.value(0).startsWith(
            "№ 2, Фото: рисунок BMP извлечён из объекта OLE «PBrush»"));
    }

    void oneAccessFileAloneIsConvertedAndTheProgramFileLeftAlone()
    {
        DbTool::createStaffDatabase(file("sotr.mdb"), true);
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        const QString staffBefore = fingerprint(dir()).value("sotr.mdb");
        const AccessImport::Result result = AccessImport::convertFolder(dir());
        QCOMPARE(fingerprint(dir()).value("sotr.mdb"), staffBefore);
        QCOMPARE(result.leftAlone, QStringList{"sotr.mdb"});
        QCOMPARE(result.backups, QStringList{"tovar.access.mdb"});
        QVERIFY(result.summary().contains("sotr.mdb уже в формате программы: оставлен без изменений."));
        QCOMPARE(AccessImport::kindOf(file("tovar.mdb")), AccessImport::FileKind::Program);
        QCOMPARE(fingerprint(dir()).keys(), (QStringList{"sotr.mdb", "tovar.access.mdb", "tovar.mdb"}));
        // Done twice, the second run finds nothing to convert and changes nothing.
        const auto after = fingerprint(dir());
        const AccessImport::Result again = AccessImport::convertFolder(dir());
        // Finding both files already converted is a normal result, whereas a folder with neither
        // file is an error (see nothingToConvert).
        QCOMPARE(again.leftAlone, (QStringList{"sotr.mdb", "tovar.mdb"}));
        QCOMPARE(fingerprint(dir()), after);
    }

    // Each refusal or failure leaves the folder exactly as it was.
    void failuresChangeNothing_data()
    {
        // Each row carries the function that spoils its folder; it runs later, in the test itself,
        // on the fresh folder made for that row.
        QTest::addColumn<std::function<void(const QString &)>>("prepare");
        QTest::addColumn<QString>("message");
        // The rows capture this by value, because the local is gone by the time the test calls
        // them.
        const auto both = [](const QString &d) {
            copyJet("sotr.mdb", d, "sotr.mdb");
            copyJet("tovar.mdb", d, "tovar.mdb");
        };
        QTest::newRow("damaged staff file") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            // Record 2's note is reported as incomplete: a value that is only partly readable
            // stops the conversion and is not stored shortened.
            QFile::resize(QDir(d).filePath("sotr.mdb"), 120000); // its long values cut off
        }) << "повреждён: значение столбца «Примечание» записи 2 таблицы «Sotr» не читается полностью";
        // The staff file is converted aside first: its new file must go too.
        QTest::newRow("damaged second file") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            QFile::resize(QDir(d).filePath("tovar.mdb"), 20000);
        }) << "повреждён";
        QTest::newRow("not an Access file at all") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            QFile f(QDir(d).filePath("tovar.mdb"));
            // ReadWrite does not truncate: the first 0x2000 bytes survive, and the file is still
            // taken for an Access file and reported as damaged, not as some other format.
            f.open(QIODevice::ReadWrite);
            f.seek(0x2000);
            f.write(QByteArray(0x10000, '\xa5')); // the catalogue and tables overwritten
        }) << "повреждён";
        QTest::newRow("backup already there") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            // Only the second file's backup name is taken, yet the refusal has to leave the first
            // file unconverted as well.
            QFile f(QDir(d).filePath("tovar.access.mdb"));
            f.open(QIODevice::WriteOnly);
            f.write("an older backup");
        }) << "Резервная копия «tovar.access.mdb» уже есть";
        QTest::newRow("required column missing") << std::function<void(const QString &)>([](const QString &d) {
            copyJet("sotr-no-password.mdb", d, "sotr.mdb");
            copyJet("tovar.mdb", d, "tovar.mdb");
        }) << "В таблице «Sotr» файла «sotr.mdb» нет столбца «Пароль», без которого программа не работает";
        QTest::newRow("read-only folder") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            // The files themselves stay writable; it is the folder that admits no new names.
            // cleanup gives the permission back.
            QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        }) << "доступна только для чтения";
        QTest::newRow("some other file") << std::function<void(const QString &)>([both](const QString &d) {
            both(d);
            QFile f(QDir(d).filePath("sotr.mdb"));
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("Фамилия;Имя\n");
        }) << "не база данных Microsoft Access и не база данных программы";
    }
    void failuresChangeNothing()
    {
        QFETCH(std::function<void(const QString &)>, prepare);
        QFETCH(QString, message);
        prepare(dir());
        // Taken after prepare, so the damage itself belongs to the expected state.
        const auto before = fingerprint(dir());
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(fingerprint(dir()), before);
    }

    // A pipe, a device or a folder in a database file's place is refused from
    // its directory entry: the check for Access files never opens it, so a
    // pipe nobody writes to cannot block the start or the conversion.
    void notARegularFileIsRefusedUnopened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString special = QStringLiteral("«sotr.mdb» — не обычный файл (канал, устройство или сокет), а не "
                                               "файл базы данных: программа его не открывает.");
        QTest::newRow("named pipe") << "fifo" << special;
        // Through a link the target's type counts, not the link's.
        QTest::newRow("link to a pipe") << "link to fifo" << special;
        QTest::newRow("link to /dev/zero") << "device" << special;
        QTest::newRow("folder") << "folder"
                                << "«sotr.mdb» — папка, а не файл базы данных.";
    }
    void notARegularFileIsRefusedUnopened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        const QString staff = file("sotr.mdb");
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(staff).constData(), 0600), 0);
        } else if (kind == QLatin1String("link to fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(file("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(file("pipe"), staff));
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), staff));
        } else {
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("sotr.mdb")));
        }

        QCOMPARE(AccessImport::kindOf(staff), AccessImport::FileKind::Other);
        QCOMPARE(AccessImport::accessFiles(dir()), QStringList{QStringLiteral("tovar.mdb")});
        // For the pipe, device or folder the fingerprint has no hash, only the word "unreadable"
        // and the permissions, so taking it does not block either.
        const auto before = fingerprint(dir());
        QCOMPARE(TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); }), message);
        QCOMPARE(fingerprint(dir()), before);
        // The Access reader makes the same check before its own open.
        const QString reader = TestSupport::errorOf([&] { Jet::File jet(staff); });
        // The reader names the file by its full path, convertFolder by its bare name; from the
        // dash on both messages must agree, for a folder "— папка, а не файл базы данных."
        QVERIFY2(reader.startsWith(QStringLiteral("«%1» — ").arg(QDir::toNativeSeparators(staff))), qPrintable(reader));
        QVERIFY2(reader.endsWith(message.mid(message.indexOf(u'—'))), qPrintable(reader));
    }

    // The last new file vanishes just before the renames: the first file, already
    // in place, goes back to its original and its backup name goes too.
    void aFailureWhileRenamingPutsEverythingBack()
    {
        copyJet("sotr.mdb", dir(), "sotr.mdb");
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        const auto before = fingerprint(dir());
        // Uses the progress calls as a hook into the running conversion, at a point where the new
        // files are not yet in place.
        struct Saboteur : AccessImport::Progress
        {
            QString dir;
            QString table;
            void tableStarted(const QString &, const QString &t, qint64) override { table = t; }
            void rowsDone(qint64 rows) override
            {
                // Three is the fixture's full row count, so this waits until the last row of the
                // second table is reported.
                if (table != QStringLiteral("Ассортимент") || rows != 3)
                    return;
                // Until the rename the new file has a hidden name beside the target, hence the
                // Hidden filter and the leading dot.
                for (const QString &f : QDir(dir).entryList({".tovar.mdb.*.new"}, QDir::Files | QDir::Hidden))
                    QFile::remove(QDir(dir).filePath(f));
            }
        } saboteur;
        saboteur.dir = dir();
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir(), &saboteur); });
        QVERIFY2(error.startsWith("Не удалось поставить новый файл на место «tovar.mdb»"), qPrintable(error));
        QCOMPARE(fingerprint(dir()), before);
    }

    void nothingToConvert()
    {
        const QString error = TestSupport::errorOf([&] { AccessImport::convertFolder(dir()); });
        QVERIFY2(error.contains("нет файлов «sotr.mdb» и «tovar.mdb»"), qPrintable(error));
        QVERIFY(fingerprint(dir()).isEmpty());
    }

    // A full disk, for real: a small memory file system in a namespace of the test's own.
    void fullDiskChangesNothing()
    {
        const QString tool = QDir(TestSupport::buildDir()).filePath("sdobnica-db");
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty())
            QSKIP("unshare is not installed");
        const QString mount = QDir(dir()).filePath("small");
        QDir().mkpath(mount);
        // The two originals take 264 KiB of the 300: the staff file's new copy does not fit.
        const QString script = QStringLiteral(
            "set -e; mount -t tmpfs -o size=300k none \"$1\"; cp \"$2\"/sotr.mdb \"$2\"/tovar.mdb \"$1\"/; "
            "cd \"$1\"; before=$(ls -A; sha256sum *); set +e; \"$3\" import-access \"$1\" >out.txt 2>err.txt; rc=$?; "
            "err=$(cat err.txt); rm out.txt err.txt; after=$(ls -A; sha256sum *); "
            "printf '%s\\n' \"$rc\" \"$err\"; [ \"$before\" = \"$after\" ] && echo unchanged || echo changed");
        QProcess p;
        // -r maps the user to root and -m makes a private mount namespace, so the mount needs no
        // real root rights and goes away with the process. The word sh after the script fills $0;
        // the mount point, the fixtures and the tool become $1 to $3.
        p.start(unshare, {"-rm", "sh", "-c", script, "sh", mount, TestSupport::fixture("jet"), tool});
        QVERIFY(p.waitForFinished(60000));
        // The script prints the exit code, then the error text, then unchanged or changed. Its own
        // output files lie on the small disk too, and are removed before the second listing so
        // that they do not count as a change.
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // set -e ends the script before it prints when the mount or the copying fails, so a
        // failure without output is taken to mean that the system does not allow the set-up.
        if (p.exitCode() != 0 && lines.isEmpty())
            QSKIP(
                qPrintable(QStringLiteral("no mount namespace here: ") + QString::fromUtf8(p.readAllStandardError())));
        QCOMPARE(lines.value(0), QStringLiteral("1"));
        QVERIFY2(lines.value(1).startsWith("Недостаточно места на диске для нового файла «sotr.mdb»"),
                 qPrintable(lines.join(u'\n')));
        // Taken from the end, because the error text may run over several lines.
        QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("unchanged"));
    }

    void commandShowsProgressOnlyOnATerminal_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("terminal") << true;
        QTest::newRow("pipe") << false;
    }
    void commandShowsProgressOnlyOnATerminal()
    {
        QFETCH(bool, terminal);
        copyJet("sotr.mdb", dir(), "sotr.mdb");
        copyJet("tovar.mdb", dir(), "tovar.mdb");
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        QCOMPARE(DbTool::importAccess({dir()}, o, e, terminal), 0);
        o.flush();
        QCOMPARE(err, QString());
        const QString summary = QStringLiteral("sotr.mdb, таблица «Sotr»: перенесено записей: 5.");
        if (terminal) {
            // The bar is drawn after a carriage return, over its earlier state; the final one,
            // full and closed by a line break, is what must be left on the screen.
            QVERIFY2(out.contains("\rSotr (sotr.mdb) [##############################] 5 / 5\n"), qPrintable(out));
            QVERIFY(out.contains("\rАссортимент (tovar.mdb) [##############################] 3 / 3\n"));
            QVERIFY(out.contains(summary));
        } else {
            // Piped output starts with the summary: no bar and no carriage return gets into a file
            // or another program.
            QVERIFY2(out.startsWith(summary), qPrintable(out));
            QVERIFY(!out.contains(u'\r'));
        }
    }

    // The converted folder is one to sell in: the command leaves an empty sales
    // journal beside the two files, the tool's own check passes on it, and a
    // journal already there is kept byte for byte.
    void commandMakesTheSalesJournal_data()
    {
        QTest::addColumn<bool>("journalThere");
        QTest::newRow("none yet") << false;
        QTest::newRow("already there") << true;
    }
    void commandMakesTheSalesJournal()
    {
        QFETCH(bool, journalThere);
        const QString tool = QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-db"));
        copyJet(QStringLiteral("sotr.mdb"), dir(), QStringLiteral("sotr.mdb"));
        copyJet(QStringLiteral("tovar.mdb"), dir(), QStringLiteral("tovar.mdb"));
        const QString journal = file(QStringLiteral("prodazhi.mdb"));
        QByteArray before;
        if (journalThere) {
            QProcess first;
            // A first conversion makes the journal, so that the second run meets one of the tool's
            // own making.
            first.start(tool, {QStringLiteral("import-access"), dir()});
            QVERIFY(first.waitForFinished(60000));
            QCOMPARE(first.exitCode(), 0);
            QFile f(journal);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
            QVERIFY(!before.isEmpty());
            // Access files once more, the journal of the first conversion stays.
            QVERIFY(QFile::remove(file(QStringLiteral("sotr.mdb"))));
            QVERIFY(QFile::remove(file(QStringLiteral("tovar.mdb"))));
            // With the backups still there the second conversion would be refused, and program
            // files under the two names would be left alone.
            QVERIFY(QFile::remove(file(QStringLiteral("sotr.access.mdb"))));
            QVERIFY(QFile::remove(file(QStringLiteral("tovar.access.mdb"))));
            copyJet(QStringLiteral("sotr.mdb"), dir(), QStringLiteral("sotr.mdb"));
            copyJet(QStringLiteral("tovar.mdb"), dir(), QStringLiteral("tovar.mdb"));
        }
        QProcess p;
        p.start(tool, {QStringLiteral("import-access"), dir()});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("sotr.mdb, таблица «Sotr»: перенесено записей: 5.")), qPrintable(out));
        QCOMPARE(out.contains(QStringLiteral("Создан пустой журнал продаж")), !journalThere);
        QVERIFY(QFile::exists(file(QStringLiteral("sotr.access.mdb"))));
        QVERIFY(QFile::exists(file(QStringLiteral("tovar.access.mdb"))));

        for (const QString &table : {QStringLiteral("Продажи"), QStringLiteral("Строки_продаж")}) {
            // The columns come first: programRows also returns an empty list for a table that does
            // not exist.
            QVERIFY2(!programColumns(journal, table).isEmpty(), qPrintable(table));
            QCOMPARE(programRows(journal, table).size(), 0);
        }
        QVERIFY(programColumns(journal, QStringLiteral("Продажи")).contains(QStringLiteral("Хеш")));
        if (journalThere) {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        QProcess verify;
        verify.start(tool, {QStringLiteral("journal"), QStringLiteral("verify"), dir()});
        QVERIFY(verify.waitForFinished(60000));
        const QString verdict = QString::fromUtf8(verify.readAllStandardOutput());
        // Exit code 0 with zero documents checked: an empty journal counts as a valid one.
        QVERIFY2(verify.exitCode() == 0, qPrintable(verdict + QString::fromUtf8(verify.readAllStandardError())));
        QVERIFY2(verdict.contains(QStringLiteral("проверено документов: 0")), qPrintable(verdict));
    }

    void commandExitCodes()
    {
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        // Wrong usage gives 2 and a conversion that fails gives 1, so a calling script can tell
        // them apart.
        QCOMPARE(DbTool::importAccess({dir(), "extra"}, o, e, false), 2);
        QCOMPARE(DbTool::importAccess({dir()}, o, e, false), 1); // nothing there
        e.flush();
        QVERIFY(err.contains("преобразовывать нечего"));
    }
};

SDOBNICA_PAINT_TEST_MAIN(ImportTest)
#include "test_import.moc"
