/*
 * Makes the staff, assortment and journal files of a new folder and carries out the create command
 * that asks for them. createCommand parses the arguments and hands the folder to createDatabases,
 * which makes the files one after another and takes back the finished ones when a later one fails.
 * The staff and assortment files go through NewDatabase: its constructor begins a transaction,
 * exec, prepare and run work inside it, and finish must come last, because an object destroyed
 * without it deletes its file. Failures travel as AppError and are not caught for good here.
 */
#include "tools/dbtool/DbTool.h"

#include "data/AppError.h"
#include "data/Schema.h"
#include "data/SqliteFile.h"
#include "sales/Journal.h"
#include "sales/JournalSchema.h"
#include "signin/base/PasswordHash.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <future>
#include <vector>

#include <sqlite3.h>

namespace DbTool {

namespace {

// Shared by createDatabases and NewDatabase, so that the refusal reads the same whether the whole
// set or a single file was asked for.
QString existsError(const QString &path)
{
    return QStringLiteral("Файл «%1» уже существует: он не будет перезаписан.").arg(QDir::toNativeSeparators(path));
}

// A new database file, filled in one transaction; removed again on failure.
class NewDatabase
{
public:
    explicit NewDatabase(const QString &path) : m_path(path)
    {
        if (QFileInfo::exists(path))
            throw AppError(existsError(path));
        const SqliteFile::Opened opened =
            SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
        if (!opened.db)
            throw AppError(
                QStringLiteral("Не удалось создать файл «%1»: %2").arg(QDir::toNativeSeparators(path), opened.message));
        m_db = opened.db;
        m_created = true;
        // The journal mode is set before BEGIN because SQLite does not change it inside a
        // transaction. DELETE mode keeps the rollback journal in a file with the suffix
        // "-journal", the name the destructor removes.
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("BEGIN"));
    }

    // Without finish(), closing the connection drops the open transaction. The close comes before
    // the removal because Windows does not delete a file that is still open.
    ~NewDatabase()
    {
        if (m_db)
            sqlite3_close(m_db);
        if (m_created && !m_done) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }

    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases it, and freed before fail()
            // throws, since nothing after the throw would run.
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            fail(msg);
        }
    }

    // The caller owns the statement and must finalize it; StatementGuard does that here.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return st;
    }

    // Runs a statement that returns no rows: a row would give SQLITE_ROW, which counts as a
    // failure. The reset and the cleared bindings ready it for the next record, and a parameter
    // left unbound then goes in as NULL.
    void run(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    // Commits and closes. m_done is set only after both succeed, so a failure in either leaves the
    // file to the destructor. sqlite3_close refuses while a statement is unfinalized, so a
    // StatementGuard must be gone before this call.
    void finish()
    {
        exec(QStringLiteral("COMMIT"));
        if (sqlite3_close(m_db) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_db = nullptr;
        m_done = true;
    }

    [[noreturn]] void fail(const QString &msg)
    {
        throw AppError(
            QStringLiteral("Ошибка при создании базы данных «%1»: %2").arg(QDir::toNativeSeparators(m_path), msg));
    }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_created = false;
    bool m_done = false;
};

// Finalizes a prepared statement on every way out.
struct StatementGuard
{
    sqlite3_stmt *st;
    ~StatementGuard() { sqlite3_finalize(st); }
};

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed
// because the UTF-8 bytes die when this function returns.
void bindText(sqlite3_stmt *st, int i, const QString &text)
{
    const QByteArray t = text.toUtf8();
    sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

} // namespace

// The demo passwords in their stored, hashed form. Hashing is slow on
// purpose, so the set is hashed once per process, all in parallel; every demo
// database a process creates shares those salts.
const QStringList &demoPasswordHashes()
{
    // The initializer of a local static runs once even when several threads call at the same time;
    // if a job throws, the next call tries again.
    static const QStringList hashes = [] {
        std::vector<std::future<QString>> jobs;
        jobs.reserve(size_t(demoEmployeeCount()));
        for (int i = 0; i < demoEmployeeCount(); ++i)
            jobs.push_back(std::async(std::launch::async,
                                      [key = demoEmployee(i).key] { return PasswordHash::hash(demoPassword(key)); }));
        QStringList list;
        // The results are collected in launch order, not in the order they finish, so entry i
        // belongs to demoEmployee(i). get() also rethrows what a job threw.
        for (auto &job : jobs)
            list << job.get();
        return list;
    }();
    return hashes;
}

void createStaffDatabase(const QString &path, bool demo)
{
    NewDatabase db(path);
    db.exec(Schema::kStaffDdl);
    db.exec(Schema::kAdministratorsDdl);
    if (demo) {
        // The row number is not among the columns: the engine assigns it, so inserting in table
        // order is what makes it agree with DemoEmployee::key.
        StatementGuard g{db.prepare(QStringLiteral(
            "INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль, Фото) VALUES (?,?,?,?,?,?,?)"))};
        for (int i = 0; i < demoEmployeeCount(); ++i) {
            const DemoEmployee &e = demoEmployee(i);
            bindText(g.st, 1, QString::fromUtf8(e.surname));
            bindText(g.st, 2, QString::fromUtf8(e.firstName));
            bindText(g.st, 3, QString::fromUtf8(e.birthDate));
            bindText(g.st, 4, QString::fromUtf8(e.sex));
            sqlite3_bind_double(g.st, 5, e.salary);
            bindText(g.st, 6, demoPasswordHashes()[i]);
            // Without a photo parameter 7 stays unbound, and the column becomes NULL rather than
            // an empty blob.
            if (e.photo) {
                const QByteArray photo = demoPhoto(e.key);
                sqlite3_bind_blob(g.st, 7, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
            }
            db.run(g.st);
        }
    }
    db.finish();
}

void createAssortmentDatabase(const QString &path, bool demo)
{
    NewDatabase db(path);
    db.exec(Schema::kAssortmentDdl);
    if (demo) {
        // The inner block ends the guard's life before finish() closes the database.
        StatementGuard g{db.prepare(
            QStringLiteral("INSERT INTO Ассортимент (Наименование, Изготовитель, В_наличии, Дата_изготовления, Цена) "
                           "VALUES (?,?,?,?,?)"))};
        for (int i = 0; i < demoProductCount(); ++i) {
            const DemoProduct &p = demoProduct(i);
            bindText(g.st, 1, QString::fromUtf8(p.name));
            bindText(g.st, 2, QString::fromUtf8(p.maker));
            bindText(g.st, 3, QString::fromUtf8(p.inStock));
            bindText(g.st, 4, QString::fromUtf8(p.madeOn));
            sqlite3_bind_double(g.st, 5, p.price);
            db.run(g.st);
        }
    }
    db.finish();
}

void createDatabases(const QString &dir, bool demo)
{
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (!folder.exists())
        throw AppError(QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(folder.path())));
    const QString staff = folder.filePath(Schema::kStaffFile);
    const QString assortment = folder.filePath(Schema::kAssortmentFile);
    const QString journal = folder.filePath(JournalNames::kFile);
    // All are checked first, so that a refusal leaves nothing half made.
    for (const QString &path : {staff, assortment, journal})
        if (QFileInfo::exists(path))
            throw AppError(existsError(path));
    // Each catch removes only what was finished before the failing step. If the journal fails, the
    // inner one removes the assortment and the outer one the staff file; if the assortment fails,
    // only the staff file is removed here.
    createStaffDatabase(staff, demo);
    try {
        createAssortmentDatabase(assortment, demo);
        try {
            JournalSchema::createLocalFile(journal);
        } catch (...) {
            QFile::remove(assortment);
            throw;
        }
    } catch (...) {
        QFile::remove(staff);
        throw;
    }
}

const CommandSpec &createSpec()
{
    // Built on the first call and kept, so the returned reference stays valid. The empty value
    // name marks --demo as a flag without a value, and the closing 1 allows a single DIR.
    static const CommandSpec spec{
        QStringLiteral("create"),
        QStringLiteral("[--demo] [DIR]"),
        QStringLiteral("создать sotr.mdb и tovar.mdb в папке DIR (по умолчанию текущая); --demo заполняет их "
                       "примерами"),
        {{{QStringLiteral("demo")}, {}, QStringLiteral("заполнить новые файлы примерами"), {}}},
        {{QStringLiteral("DIR"),
          QStringLiteral("существующая папка; файлы, которые там уже есть, не перезаписываются")}},
        1};
    return spec;
}

int createCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // parse() has already written the help or the refusal when it gives a code, so that code is
    // returned as it is. An AppError from createDatabases passes on to the caller.
    CommandLine line(createSpec());
    if (const auto code = line.parse(args, out, err))
        return *code;
    const QStringList dir = line.arguments();
    createDatabases(dir.isEmpty() ? QStringLiteral(".") : dir.first(), line.isSet(QStringLiteral("demo")));
    return 0;
}

} // namespace DbTool
