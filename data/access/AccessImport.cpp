/*
 * Converts the Access databases of a folder to SQLite in two phases. convertFolder() first sorts
 * the target files by their header bytes and refuses what it cannot take; each Access file then
 * goes through readAside(), which runs the reader as a child process, follows its JSON lines and
 * checks the file it wrote. Only when every new file stands does the swap begin, a backup name and
 * then a rename for each file, with undo() taking back the finished ones after a failure. A Job
 * carries one file's paths through both phases, and AsideFiles clears the temporary files on an
 * early exit.
 */
#include "data/access/AccessImport.h"

#include "data/AppError.h"
#include "data/DatabaseFile.h"
#include "data/Schema.h"
#include "data/SqliteFile.h"
#include "data/access/AccessTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <optional>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace AccessImport {

namespace {

void syncFolder(const QString &dir)
{
#ifndef Q_OS_WIN
    // The renames themselves reach the disk only with the folder.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(dir);
#endif
}

bool folderWritable(const QString &dir)
{
    // Permission bits as well: a folder meant read-only stays so even for an
    // account that could override them.
    const QFileInfo info(dir);
    const auto p = info.permissions();
    // One write bit, whoever it is for, is enough here; isWritable() then answers for this
    // account.
    const bool anyWrite = p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    return anyWrite && info.isWritable();
}

// Set by setReaderProgram(). While it is empty, readerProgram() looks in the usual places.
QString readerOverride;

#ifdef Q_OS_WIN
const QString kReaderName = QStringLiteral("sdobnica-jetread.exe");
#else
const QString kReaderName = QStringLiteral("sdobnica-jetread");
#endif

QStringList textList(const QJsonValue &value)
{
    // A value that is not an array gives an empty list, and an element that is not a string an
    // empty line, so a result without the key still reads.
    QStringList out;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i)
        out << array.at(i).toString();
    return out;
}

// What libmdb wrote to its standard error while reading: its own English
// lines, counted by kind, so that the user is told in Russian what matters.
class LibraryNotices
{
public:
    void add(const QByteArray &chunk)
    {
        // Chunks arrive as the pipe delivers them, cut anywhere. The text after the last newline
        // waits in m_partial for the next chunk or for finish().
        m_partial += chunk;
        qsizetype end = 0;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            take(m_partial.left(end));
            m_partial.remove(0, end + 1);
        }
        if (m_partial.size() > 4096) { // one line that never ends is still one
            take(m_partial);
            m_partial.clear();
        }
    }
    void finish()
    {
        if (!m_partial.trimmed().isEmpty())
            take(m_partial);
        m_partial.clear();
    }
    // One sentence for the summary; empty when the library said nothing.
    QString note(const QString &file) const
    {
        QStringList parts;
        // Reading every page ends with one read past the last.
        const int beyondEnd = m_wholeFile ? m_beyondEnd - 1 : m_beyondEnd;
        if (m_wholeFile)
            parts << QStringLiteral(
                "карта страниц таблицы повреждена, и её записи найдены просмотром всех страниц файла");
        // After a scan of the whole file, 3 counted lines are reported as 2, a single one as 0 and
        // none as -1; the last two add nothing here.
        if (beyondEnd > 0)
            parts
                << QStringLiteral("ссылки за конец файла (%1): файл обрезан или эти ссылки повреждены").arg(beyondEnd);
        if (m_other > 0)
            parts << QStringLiteral("другие неполадки в его страницах (%1)").arg(m_other);
        if (parts.isEmpty())
            return {};
        return QStringLiteral("При чтении файла %1 найдены неполадки: %2. Все записи таблицы прочитаны и проверены; "
                              "исходный файл сохранён в резервной копии %3.")
            .arg(quoted(file), parts.join(QStringLiteral("; ")), quoted(backupName(file)));
    }

private:
    // Sorts one line by the words in it. Only the library's wording decides, so a message worded
    // differently lands in m_other.
    void take(const QByteArray &text)
    {
        if (text.trimmed().isEmpty())
            return;
        if (text.contains("is beyond EOF"))
            ++m_beyondEnd;
        else if (text.contains("brute force read"))
            m_wholeFile = true;
        else if (!text.contains("unrecognized usage map type")) // said by the line above
            ++m_other;
    }

    QByteArray m_partial;
    int m_beyondEnd = 0;
    int m_other = 0;
    bool m_wholeFile = false;
};

// For a reader that ended without a usable answer: a crash, an unexpected exit code, no result
// line or a negative row count.
[[noreturn]] void readerFailed(const QString &file)
{
    throw AppError(QStringLiteral("Файл %1 повреждён так, что его чтение прервалось аварийно: преобразование не "
                                  "выполнено, ничего не изменено. Откройте его в Microsoft Access, выполните «Сжать и "
                                  "восстановить базу данных» и повторите преобразование.")
                       .arg(quoted(file)));
}

// The new file the reader wrote, checked here before it may take the original's place.
void checkAside(const QString &aside, const Target &target, qint64 rows)
{
    const QString failed = QStringLiteral("Проверка нового файла для %1 не прошла").arg(quoted(target.file));
    const SqliteFile::Opened opened = SqliteFile::open(aside, SQLITE_OPEN_READONLY);
    if (!opened.db)
        throw AppError(QStringLiteral("%1 (%2): ничего не изменено.").arg(failed, opened.message));
    sqlite3 *db = opened.db;
    // Gives the first column of the first row, or -1 when the statement cannot be prepared or has
    // no row. A count is never negative, so -1 tells a missing table from an empty one.
    const auto scalar = [db](const QString &sql, QString *text) -> qint64 {
        sqlite3_stmt *st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        qint64 v = -1;
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            v = sqlite3_column_int64(st, 0);
            if (text)
                *text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        // Also reached with st still null after a failed prepare, which sqlite3_finalize() accepts
        // and ignores.
        sqlite3_finalize(st);
        return v;
    };
    QString integrity;
    // A sound file answers with the single text ok. Otherwise the first row describes a problem,
    // and that row alone goes into the message.
    scalar(QStringLiteral("PRAGMA integrity_check"), &integrity);
    const qint64 written = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(identifier(target.table)), nullptr);
    // Closed before the answers are judged, so that none of the throws below leaves the new file
    // open.
    sqlite3_close_v2(db);
    if (integrity != QLatin1String("ok"))
        throw AppError(QStringLiteral("%1 (%2): ничего не изменено.")
                           .arg(failed, integrity.isEmpty() ? QStringLiteral("файл не читается") : integrity));
    if (written < 0)
        throw AppError(
            QStringLiteral("%1 (в нём нет таблицы %2): ничего не изменено.").arg(failed, quoted(target.table)));
    if (written != rows)
        throw AppError(QStringLiteral("В новом файле для %1 записей %2 вместо %3: ничего не изменено.")
                           .arg(quoted(target.file))
                           .arg(written)
                           .arg(rows));
}

// One Access file read into its new file by the reader program.
TableResult readAside(const Target &target, const QString &source, const QString &aside, Progress *progress)
{
    const QString program = readerProgram();
    if (!QFileInfo(program).isExecutable())
        throw AppError(QStringLiteral("Не найдена программа чтения файлов Access %1 (она ставится вместе с "
                                      "программой): преобразование не выполнено, ничего не изменено.")
                           .arg(quoted(native(program))));
    QProcess reader;
    reader.setProgram(program);
    // The order is the one runReader() expects: the target's file name, the file to read, the file
    // to fill.
    reader.setArguments({target.file, source, aside});
    // Standard output carries the JSON lines and standard error the library's free text. Merged,
    // the two could break up each other's lines.
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(-1))
        throw AppError(QStringLiteral("Не удалось запустить программу чтения файлов Access %1: %2. Преобразование не "
                                      "выполнено, ничего не изменено.")
                           .arg(quoted(native(program)), reader.errorString()));

    LibraryNotices notices;
    QByteArray pending;
    // The last result and the last error seen. Neither counts until the way the process ended is
    // known.
    std::optional<TableResult> done;
    std::optional<QString> error;
    // Drains both pipes and handles the whole lines received; an unfinished last line stays in
    // pending. Each kind of message is known by its key, and the rows of a result sit inside its
    // nested object, so they are not mistaken for progress.
    const auto take = [&] {
        notices.add(reader.readAllStandardError());
        pending += reader.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            // A line that is not valid JSON gives an empty object, matches none of the keys and is
            // dropped.
            const QJsonObject m = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            if (m.contains(QLatin1String("error"))) {
                error = m.value(QLatin1String("error")).toString();
            } else if (m.contains(QLatin1String("result"))) {
                const QJsonObject r = m.value(QLatin1String("result")).toObject();
                TableResult t;
                t.file = target.file;
                t.table = target.table;
                // The -1 marks a result without a row count, which the test of done->rows below
                // turns into a failure. JSON numbers are doubles here, exact for counts up to 2 to
                // the power of 53.
                t.rows = qint64(r.value(QLatin1String("rows")).toDouble(-1));
                t.inexact = textList(r.value(QLatin1String("inexact")));
                t.notes = textList(r.value(QLatin1String("notes")));
                t.plainPasswords = r.value(QLatin1String("plainPasswords")).toInt();
                done = t;
            } else if (m.contains(QLatin1String("declared"))) {
                if (progress)
                    progress->tableStarted(m.value(QLatin1String("file")).toString(),
                                           m.value(QLatin1String("table")).toString(),
                                           qint64(m.value(QLatin1String("declared")).toDouble()));
            } else if (m.contains(QLatin1String("rows"))) {
                if (progress)
                    progress->rowsDone(qint64(m.value(QLatin1String("rows")).toDouble()));
            }
        }
    };
    while (reader.state() != QProcess::NotRunning) {
        // Waits for standard output only, but for 100 ms at most, so take() also comes round for a
        // reader that writes nothing but notices.
        reader.waitForReadyRead(100);
        take();
    }
    reader.waitForFinished(-1);
    // What the reader wrote just before it ended may still be buffered, so the pipes are drained
    // once more after the exit. finish() then counts a last notice that has no newline.
    take();
    notices.finish();
    const bool clean = reader.exitStatus() == QProcess::NormalExit;
    // runReader() returns 1 exactly when it has written the message of an AppError, so only then
    // is the text passed on as the reason. Code 2, a crash, or code 0 without a result all fall
    // through to readerFailed().
    if (clean && error && reader.exitCode() == 1)
        throw AppError(*error);
    if (!clean || reader.exitCode() != 0 || !done || done->rows < 0)
        readerFailed(target.file);
    checkAside(aside, target, done->rows);
    // Added only after checkAside() has passed, because the note tells the user that all records
    // were read and checked.
    if (const QString note = notices.note(target.file); !note.isEmpty())
        done->notes << note;
    // The reader reports each 512 records, so the final count comes from here: for 1300 records
    // its last line said 1024.
    if (progress)
        progress->rowsDone(done->rows);
    return *done;
}

// A file that cannot be opened counts as different, which makes convertFolder() refuse the backup
// rather than adopt it. Two empty files are equal.
bool sameBytes(const QString &a, const QString &b)
{
    QFile x(a);
    QFile y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!x.atEnd()) {
        const QByteArray one = x.read(kChunk);
        // An empty read before the end is a read error. Without this test two failing reads would
        // compare as equal, and the loop would not advance.
        if (one.isEmpty() || one != y.read(kChunk))
            return false;
    }
    return y.atEnd();
}

// What an interrupted conversion of this program leaves behind: its new files
// written aside (and their journals), named exactly as reserveAside names them.
void removeLeftovers(const QDir &folder)
{
    for (const Target &t : targets()) {
        const QRegularExpression own(
            QStringLiteral("^\\.%1\\.[A-Za-z0-9]{6}\\.new(-journal)?$").arg(QRegularExpression::escape(t.file)));
        // The wildcard only narrows the list. The anchored pattern then asks for exactly six
        // letters or digits, as in .sotr.mdb.a1B2c3.new with or without -journal, so a similar
        // name of the user's own is kept. QDir::Hidden is needed because these names begin with a
        // dot.
        const QStringList found = folder.entryList({QStringLiteral(".%1.*.new*").arg(t.file)},
                                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QString &name : found)
            if (own.match(name).hasMatch() && QFileInfo(folder.filePath(name)).isFile())
                QFile::remove(folder.filePath(name));
    }
}

struct Job
{
    // Not owned: the address of an entry that targets() yields.
    const Target *target;
    QString path;
    QString backup;
    // Empty until reserveAside() has made the file; ~AsideFiles skips a job in that state.
    QString aside;
    bool ownBackup = false; // the backup an interrupted run made, identical to the original
};

// Removes the files written aside unless the conversion went through.
struct AsideFiles
{
    // Not owned. convertFolder() declares the list before this guard, so the list is still there
    // when the destructor runs.
    QList<Job> *jobs;
    bool keep = false;
    ~AsideFiles()
    {
        if (keep)
            return;
        for (const Job &job : *jobs)
            if (!job.aside.isEmpty()) {
                // For a job whose new file has already been moved into place this name no longer
                // exists, and the call does nothing.
                QFile::remove(job.aside);
                QFile::remove(job.aside + QStringLiteral("-journal"));
            }
    }
};

// QTemporaryFile puts six characters in place of XXXXXX and creates the file, which stays behind
// empty and holds the name until the reader fills it. It lies in the database folder itself, so
// that the later rename stays within one file system.
QString reserveAside(const QDir &folder, const QString &file)
{
    QTemporaryFile reserve(folder.filePath(QStringLiteral(".%1.XXXXXX.new").arg(file)));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        throw AppError(QStringLiteral("Не удалось создать новый файл в папке %1: %2. Ничего не изменено.")
                           .arg(quoted(native(folder.absolutePath())), reserve.errorString()));
    return reserve.fileName();
}

// The original under its backup name as well: a second name for the same
// bytes where the file system has them, else a checked copy.
bool keepAs(const QString &original, const QString &backup)
{
    // An existing backup is not replaced; the caller takes false as a failure and changes nothing.
    if (QFileInfo::exists(backup))
        return false;
#ifdef Q_OS_WIN
    if (CreateHardLinkW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(backup).utf16()),
                        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(original).utf16()), nullptr))
        return true;
#else
    if (::link(QFile::encodeName(original).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
#endif
    if (!QFile::copy(original, backup))
        return false;
    // After the swap this copy is the only one of the original's bytes, so it has to reach the
    // disk first. A hard link needs no such step, as it writes no data of its own.
    try {
        syncFile(backup);
    } catch (const AppError &) {
        QFile::remove(backup);
        return false;
    }
    return true;
}

// Puts from in the place of to in one step, replacing it.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    // POSIX rename() does nothing, yet reports success, when both names are links to one file.
    // Callers therefore use it only where the two names hold different files.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

FileKind kindOf(const QString &path)
{
    // Only a regular file is opened to be looked at: a pipe would block here.
    switch (DatabaseFile::entryOf(path)) {
    case DatabaseFile::Entry::Missing:
        return FileKind::Missing;
    case DatabaseFile::Entry::Folder:
    case DatabaseFile::Entry::Special:
        return FileKind::Other;
    case DatabaseFile::Entry::Regular:
        break;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray header = f.read(32);
    // The Access tag stands at offset 4, and both of its spellings are 15 characters long.
    // SQLite's header starts at offset 0, and its 16 bytes include the closing zero, hence the
    // explicit length below. A shorter or empty file matches neither and is Other.
    const QByteArray tag = header.mid(4, 15);
    if (tag == "Standard Jet DB" || tag == "Standard ACE DB")
        return FileKind::Access;
    if (header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileKind::Program;
    return FileKind::Other;
}

QStringList accessFiles(const QString &dir)
{
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    QStringList files;
    for (const Target &t : targets())
        if (kindOf(folder.filePath(t.file)) == FileKind::Access)
            files << t.file;
    return files;
}

QString backupName(const QString &fileName)
{
    const QFileInfo info(fileName);
    // completeBaseName() runs to the last dot, so a.b.mdb would become a.b.access.mdb.
    return info.completeBaseName() + QStringLiteral(".access.") + info.suffix();
}

// A throw before the swap loop costs only the files written aside, which ~AsideFiles removes.
// Inside that loop originals have already moved, so each failure has to clean up its own job and
// call undo() before it throws. A new step that can fail belongs ahead of the loop.
Result convertFolder(const QString &dir, Progress *progress)
{
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (!folder.exists())
        throw AppError(QStringLiteral("Папка %1 не найдена.").arg(quoted(native(folder.path()))));

    Result result;
    QList<Job> jobs;
    for (const Target &t : targets()) {
        const QString path = folder.filePath(t.file);
        // A folder, pipe or device in a database file's place is refused as
        // the program refuses it.
        DatabaseFile::requireIfPresent(path, t.file);
        switch (kindOf(path)) {
        case FileKind::Missing:
            break;
        case FileKind::Program:
            // A run stopped between two swaps leaves one file converted and the other not. The
            // converted one is only reported, and the rest of the work goes on.
            result.leftAlone << t.file;
            break;
        case FileKind::Other:
            throw AppError(QStringLiteral("Файл %1 — не база данных Microsoft Access и не база данных программы: "
                                          "преобразование не выполнено.")
                               .arg(quoted(t.file)));
        case FileKind::Access:
            jobs.push_back({&t, path, folder.filePath(backupName(t.file)), {}});
            break;
        }
    }
    // With converted files present this is a success that only clears leftovers, and only where
    // the folder can be written. With neither file present it is an error; a single missing file
    // is not.
    if (jobs.isEmpty()) {
        if (!result.leftAlone.isEmpty() && folderWritable(folder.absolutePath()))
            removeLeftovers(folder);
        if (result.leftAlone.isEmpty())
            throw AppError(QStringLiteral("В папке %1 нет файлов %2 и %3: преобразовывать нечего.")
                               .arg(quoted(native(folder.absolutePath())), quoted(Schema::kStaffFile),
                                    quoted(Schema::kAssortmentFile)));
        return result;
    }
    // Every refusal comes before anything is written. A backup byte for byte
    // the file beside it is what a run interrupted between the backup and the
    // rename leaves: the conversion is taken up again.
    for (Job &job : jobs) {
        // exists() follows a link and is false for one that leads nowhere, so isSymLink() is asked
        // as well. A link under the backup's name is refused below, whatever it points to.
        if (!QFileInfo::exists(job.backup) && !QFileInfo(job.backup).isSymLink())
            continue;
        if (DatabaseFile::entryOf(job.backup) == DatabaseFile::Entry::Regular && !QFileInfo(job.backup).isSymLink() &&
            sameBytes(job.backup, job.path)) {
            job.ownBackup = true;
            continue;
        }
        throw AppError(QStringLiteral("Резервная копия %1 уже есть в папке %2: преобразование не выполнено, "
                                      "ничего не изменено. Перенесите или переименуйте её и повторите.")
                           .arg(quoted(backupName(job.target->file)), quoted(native(folder.absolutePath()))));
    }
    if (!folderWritable(folder.absolutePath()))
        throw AppError(QStringLiteral("Папка %1 доступна только для чтения: преобразование не выполнено, ничего не "
                                      "изменено.")
                           .arg(quoted(native(folder.absolutePath()))));

    removeLeftovers(folder);
    AsideFiles aside{&jobs};
    for (Job &job : jobs) {
        // Stored in the job before the reader starts, so that a throw from readAside() still finds
        // the file to remove.
        job.aside = reserveAside(folder, job.target->file);
        result.tables << readAside(*job.target, job.path, job.aside, progress);
        // The new file is readable and writable by whoever could the original.
        QFile::setPermissions(job.aside, QFile::permissions(job.path));
    }

    // Both new files are whole and checked. Each original first gains its
    // backup name, then the new file replaces it in one step: at every moment
    // the folder holds a whole sotr.mdb and tovar.mdb, old or new.
    QList<const Job *> done;
    // Takes back the finished jobs, newest first. The job that failed is not in done, so its
    // branch below tidies up after it separately.
    const auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (!(*it)->ownBackup) {
                replaceFile((*it)->backup, (*it)->path); // the original back, its backup name gone
                continue;
            }
            // The backup was there before: it stays, the original comes back beside it.
            try {
                // Used only to find a free name: the placeholder goes at once, because keepAs()
                // refuses a name that exists. keepAs() then puts the original's bytes under that
                // name, and replaceFile() moves them over the new file, leaving the backup
                // untouched.
                const QString back = reserveAside(folder, (*it)->target->file);
                QFile::remove(back);
                if (!keepAs((*it)->backup, back) || !replaceFile(back, (*it)->path))
                    QFile::remove(back);
            } catch (const AppError &) {
                // The original's bytes are still there under the backup's name.
            }
        }
    };
    for (const Job &job : jobs) {
        if (!job.ownBackup && !keepAs(job.path, job.backup)) {
            undo();
            throw AppError(QStringLiteral("Не удалось сохранить %1 как %2: преобразование не выполнено, ничего не "
                                          "изменено.")
                               .arg(quoted(job.target->file), quoted(backupName(job.target->file))));
        }
        if (!replaceFile(job.aside, job.path)) {
            // The original is still in place, so only its second name goes. Renaming the backup
            // over it would achieve nothing where both are links to one file.
            if (!job.ownBackup)
                QFile::remove(job.backup);
            undo();
            throw AppError(QStringLiteral("Не удалось поставить новый файл на место %1 (файл открыт другой "
                                          "программой?): преобразование не выполнено, ничего не изменено.")
                               .arg(quoted(job.target->file)));
        }
        // Entered only after both steps have succeeded, so undo() does not touch a job whose
        // original never left its place. The pointers lead into jobs, which must not grow from
        // here on.
        done << &job;
        result.backups << backupName(job.target->file);
    }
    // Each new file now bears its final name, so nothing written aside is left to remove.
    aside.keep = true;
    // A folder that cannot be synced is not reported, since the conversion has already taken
    // place.
    syncFolder(folder.absolutePath());
    return result;
}

QString readerProgram()
{
    // The override comes first, then a reader beside the program, then the installed one. When
    // neither is there the path beside the program is returned, and readAside() names it in its
    // error.
    if (!readerOverride.isEmpty())
        return readerOverride;
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString beside = QDir(programDir).filePath(kReaderName);
#ifdef SDOBNICA_READER_INSTALL_DIR
    // Installed, it lives in the package's library folder, relative to the program.
    const QString installed = QDir::cleanPath(
        programDir + QLatin1Char('/') + QStringLiteral(SDOBNICA_READER_INSTALL_DIR) + QLatin1Char('/') + kReaderName);
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
#endif
    return beside;
}

void setReaderProgram(const QString &path)
{
    readerOverride = path;
}

QString Result::summary(int maxValueLines) const
{
    QStringList lines;
    for (const TableResult &t : tables) {
        lines << QStringLiteral("%1, таблица %2: перенесено записей: %3.").arg(t.file, quoted(t.table)).arg(t.rows);
        if (t.inexact.isEmpty()) {
            lines << QStringLiteral("  Все значения перенесены точно.");
        } else {
            lines << QStringLiteral("  Перенесено не точно (%1):").arg(t.inexact.size());
            // With a limit of 5 and 12 inexact values, 5 are listed and a closing line counts the
            // other 7. A limit of 0 or less lists them all.
            const qsizetype shown =
                maxValueLines > 0 ? std::min<qsizetype>(maxValueLines, t.inexact.size()) : t.inexact.size();
            for (qsizetype i = 0; i < shown; ++i)
                lines << QStringLiteral("    ") + t.inexact[i];
            if (shown < t.inexact.size())
                lines << QStringLiteral("    … и ещё %1 (полный список выводит команда sdobnica-db import-access).")
                             .arg(t.inexact.size() - shown);
        }
        for (const QString &note : t.notes)
            lines << QStringLiteral("  ") + note;
        if (t.plainPasswords > 0)
            lines << QStringLiteral("  Пароли сотрудников (%1) перенесены открытым текстом, как хранились; вход в "
                                    "программу их принимает. Администратор задаёт новый пароль в окне «Персонал» "
                                    "кнопкой «Задать пароль»: он сохраняется в защищённом виде (хешем). Первого "
                                    "администратора назначает команда «sdobnica-db admin --grant N».")
                         .arg(t.plainPasswords);
    }
    for (const QString &file : leftAlone)
        lines << QStringLiteral("%1 уже в формате программы: оставлен без изменений.").arg(file);
    if (!backups.isEmpty())
        lines << QStringLiteral("Исходные файлы сохранены без изменений: %1.").arg(backups.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

} // namespace AccessImport
