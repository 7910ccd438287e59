/*
 * Creates the sales journal's tables and brings older journals up to date, in SQLite files and on
 * a PostgreSQL server. A new file gets its tables in one transaction and is deleted again if a
 * step fails; an existing journal goes through addShifts(), which adds the shift column, the shift
 * table and the totals where they are missing. The server's tables are described as data, columns
 * beside creating statements, for a caller to run. The schema argument is a prefix pasted before
 * names, either empty or an attached database's name with its dot.
 */
#include "sales/JournalSchema.h"

#include "data/SqliteFile.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "sales/Journal.h"
#include "sales/JournalTotals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace JournalSchema {

namespace {
// Declared ahead because localDdl(), outside this unnamed namespace, calls it before its
// definition.
QStringList journalDdl(const QString &schema);
} // namespace

QStringList localDdl(const QString &schema)
{
    return QStringList{journalDdl(schema)} + JournalTotals::localDdl(schema);
}

namespace {

// The prefix stands before the name being created, but not after ON or REFERENCES: SQLite takes an
// index's table and a foreign key's parent from the same database and accepts no qualifier there.
// UNIQUE (Касса, Номер) stops a counter from using a number twice, while Код is unique over all
// counters in the file.
QStringList journalDdl(const QString &schema)
{
    // Amounts in whole tiyn, the commission in thousandths of a tenge, the
    // quantity as exact decimal text: nothing here is binary floating point.
    // AUTOINCREMENT: a key once used is never given again.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1Продажи (Код INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Ид TEXT NOT NULL UNIQUE, Касса TEXT NOT NULL, Номер INTEGER NOT NULL, "
                       "Вид TEXT NOT NULL CHECK (Вид IN ('продажа', 'возврат')), Время TEXT NOT NULL, "
                       "Кассир INTEGER NOT NULL, Кассир_имя TEXT NOT NULL, Сумма INTEGER NOT NULL, "
                       "Оплата TEXT NOT NULL CHECK (Оплата IN ('наличные', 'карта')), Получено INTEGER NOT NULL, "
                       "Сдача INTEGER NOT NULL, Комиссия INTEGER NOT NULL, Основание INTEGER REFERENCES Продажи (Код), "
                       "Хеш_пред TEXT NOT NULL, Хеш TEXT NOT NULL, Смена INTEGER, UNIQUE (Касса, Номер))")
            .arg(schema),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1Продажи_касса_время ON Продажи (Касса, Время)").arg(schema),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1Продажи_основание ON Продажи (Основание)").arg(schema),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1Продажи_касса_смена ON Продажи (Касса, Смена)").arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1Строки_продаж (Продажа INTEGER NOT NULL REFERENCES Продажи (Код), "
                       "Строка INTEGER NOT NULL, Наименование TEXT NOT NULL, Изготовитель TEXT NOT NULL, "
                       "Цена INTEGER NOT NULL, Количество TEXT NOT NULL, Стоимость INTEGER NOT NULL, "
                       "PRIMARY KEY (Продажа, Строка))")
            .arg(schema),
        shiftTableDdl(schema),
    };
}

} // namespace

// Shared by new files and by addShifts(), so both get the same table. The closing figures,
// Последний_номер and Хеш_Z allow NULL because an open shift's row is inserted without them; the
// columns known at opening are NOT NULL.
QString shiftTableDdl(const QString &schema)
{
    // Amounts in tiyn as in Продажи; a row without Закрыта is the open shift.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1Смены (Касса TEXT NOT NULL, Номер INTEGER NOT NULL, "
                          "Открыта TEXT NOT NULL, Закрыта TEXT, Остаток_начало INTEGER NOT NULL, Ожидается INTEGER, "
                          "Пересчитано INTEGER, Расхождение INTEGER, Остаток_конец INTEGER, "
                          "Первый_номер INTEGER NOT NULL, Последний_номер INTEGER, \"Хеш_Z\" TEXT, "
                          "PRIMARY KEY (Касса, Номер))")
        .arg(schema);
}

namespace {

[[noreturn]] void failCreate(const QString &path, const QString &why)
{
    throw AppError(
        QStringLiteral("Не удалось создать журнал продаж «%1»: %2").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

void createLocalFile(const QString &path)
{
    // Tested before the cleanup guard exists: once the guard is in place a failure removes
    // whatever is at the path, so an existing journal must be turned away first.
    if (QFileInfo::exists(path))
        throw AppError(
            QStringLiteral("Файл «%1» уже существует: он не будет перезаписан.").arg(QDir::toNativeSeparators(path)));
    const SqliteFile::Opened opened = SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = opened.db;
    const int rc = opened.rc;
    bool done = false;
    // Holds references, so it sees the later changes to db and done. It runs on each way out,
    // exceptions included, and closes before removing because Windows will not delete an open
    // file. The "-journal" file is SQLite's rollback journal, which an interrupted transaction may
    // leave behind.
    struct Cleanup
    {
        sqlite3 *&db;
        const QString &path;
        bool &done;
        ~Cleanup()
        {
            sqlite3_close(db);
            if (!done) {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-journal"));
            }
        }
    } cleanup{db, path, done};
    // Checked after the guard is set up, so that a handle delivered along with an error is closed
    // too.
    if (rc != SQLITE_OK)
        failCreate(path, opened.message);
    auto exec = [&](const QString &sql) {
        char *err = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before its buffer is freed, because failCreate() throws and
            // nothing after it would run. Freeing a null pointer does nothing in SQLite.
            const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            failCreate(path, why);
        }
    };
    // The rollback journal: the only mode in which SQLite commits the staff
    // file and this one together atomically.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // One transaction around all the statements: the tables appear together or not at all. The
    // journal mode is set before it, since SQLite cannot change to or from WAL inside a
    // transaction.
    exec(QStringLiteral("BEGIN"));
    for (const QString &ddl : localDdl(QString()))
        exec(ddl);
    exec(QStringLiteral("COMMIT"));
    // SQLite refuses to close while statements are unfinished and then leaves the handle open, so
    // its message can still be read and the guard closes it again.
    if (sqlite3_close(db) != SQLITE_OK)
        failCreate(path, QString::fromUtf8(sqlite3_errmsg(db)));
    // The handle is gone by now; null turns the guard's own close into a no-op, and done keeps the
    // finished file.
    db = nullptr;
    done = true;
}

// True means this call made the file. An existing one is left as it is, neither inspected nor
// upgraded; bringing it up to date is the work of addShifts().
bool ensureLocalFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return false;
    createLocalFile(path);
    return true;
}

namespace {

// Used both for upgrading and for serverTables(). Amounts are numeric(14,2) here where the file
// keeps whole tiyn: 1250 in a file is 12.50 on the server.
const QString kServerShiftTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"Смены\" (\"Касса\" text NOT NULL, \"Номер\" bigint NOT NULL, "
                   "\"Открыта\" text NOT NULL, \"Закрыта\" text, \"Остаток_начало\" numeric(14,2) NOT NULL, "
                   "\"Ожидается\" numeric(14,2), \"Пересчитано\" numeric(14,2), \"Расхождение\" numeric(14,2), "
                   "\"Остаток_конец\" numeric(14,2), \"Первый_номер\" bigint NOT NULL, \"Последний_номер\" bigint, "
                   "\"Хеш_Z\" text, PRIMARY KEY (\"Касса\", \"Номер\"))");
const QString kServerShiftIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"Продажи_касса_смена\" ON \"Продажи\" (\"Касса\", \"Смена\")");

// The schema prefix counts only for SQLite; on the server the column is looked for in the
// connection's current schema. The table name is bound as a value, so it carries no quotes.
bool hasColumn(Connection &db, const QString &schema, const QString &table, const QString &column)
{
    if (db.isServer()) {
        Statement st(db, QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = "
                                        "current_schema() AND table_name = ? AND column_name = ?"));
        st.bind(1, table);
        st.bind(2, column);
        return st.step() && st.columnInt64(0) > 0;
    }
    Statement st(db, QStringLiteral("SELECT count(*) FROM pragma_table_info(?, ?) WHERE name = ?"));
    st.bind(1, table);
    st.bind(2, schema.isEmpty() ? QStringLiteral("main") : schema.chopped(1));
    st.bind(3, column);
    return st.step() && st.columnInt64(0) > 0;
}

bool needsShifts(Connection &db, const QString &schema)
{
    if (!hasTable(db, schema, JournalNames::kReceipts))
        return false; // made whole, with the shifts, where it is made
    // Either part missing is enough, so a journal that has the column but lacks the table is
    // completed as well.
    return !hasColumn(db, schema, JournalNames::kReceipts, QStringLiteral("Смена")) ||
           !hasTable(db, schema, JournalNames::kShifts);
}

} // namespace

bool hasTable(Connection &db, const QString &schema, const QString &table)
{
    if (db.isServer()) {
        // to_regclass() gives NULL for an unknown table instead of raising an error, which would
        // abort a transaction already under way.
        Statement st(db, QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"));
        // to_regclass() parses its argument as an identifier; the quotes keep the name's capitals
        // as written.
        st.bind(1, QString(u'"' + table + u'"'));
        return st.step() && st.columnInt64(0) > 0;
    }
    // Each attached SQLite database has its own sqlite_master, so the prefix decides which file is
    // searched.
    Statement st(db,
                 QStringLiteral("SELECT count(*) FROM %1sqlite_master WHERE type = 'table' AND name = ?").arg(schema));
    st.bind(1, table);
    return st.step() && st.columnInt64(0) > 0;
}

namespace {

bool needsTotals(Connection &db, const QString &schema)
{
    // A journal without Продажи has no documents to total, so it is not reported as needing them.
    return hasTable(db, schema, JournalNames::kReceipts) && !JournalTotals::present(db, schema);
}

} // namespace

// Upgrades a journal in place and tells whether something was changed. It may be called again at
// no cost: a journal that has everything returns false before a transaction is begun.
bool addShifts(Connection &db, const QString &schema)
{
    if (!needsShifts(db, schema) && !needsTotals(db, schema))
        return false;
    // Within a caller's transaction the work joins it, and commit or rollback stays with the
    // caller. A transaction is needed in either case: the server's advisory lock lasts until its
    // end, and the steps below must take effect together.
    const bool own = !db.inTransaction();
    if (own)
        db.begin();
    try {
        // Two counters opening an old journal at once: the second finds the
        // work done once it has the lock (the file's write lock locally).
        if (db.isServer())
            db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7305218146127731201)"));
        bool changed = false;
        // Asked again because the test at the top ran without the lock, and another counter may
        // have finished the upgrade while this one waited.
        if (needsShifts(db, schema)) {
            // The column may be there when only the table is missing, and adding it twice would be
            // an error. Existing rows get NULL in it, which is how the statements below recognise
            // documents from before shifts.
            if (!hasColumn(db, schema, JournalNames::kReceipts, QStringLiteral("Смена")))
                db.exec(QStringLiteral("ALTER TABLE %1Продажи ADD COLUMN Смена %2")
                            .arg(schema, db.isServer() ? QStringLiteral("bigint") : QStringLiteral("INTEGER")));
            if (db.isServer()) {
                db.exec(kServerShiftTable);
                db.exec(kServerShiftIndex);
            } else {
                db.exec(shiftTableDdl(schema));
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1Продажи_касса_смена ON Продажи (Касса, Смена)")
                            .arg(schema));
            }
            // What was recorded before shifts were kept is each counter's
            // first shift, still open: its Z report closes it.
            db.exec(QStringLiteral("INSERT INTO %1Смены (Касса, Номер, Открыта, Остаток_начало, Первый_номер) "
                                   "SELECT Касса, 1, MIN(Время), 0, MIN(Номер) FROM %1Продажи WHERE Смена IS NULL "
                                   "AND Касса NOT IN (SELECT Касса FROM %1Смены) GROUP BY Касса")
                        .arg(schema));
            // Must follow the INSERT, which finds its documents by the same NULL. Say К1 holds
            // numbers 5 to 57 and has no shift: it gets shift 1 with Первый_номер 5, opened at its
            // earliest Время with 0 in the drawer, and then its documents are marked with Смена 1.
            // Counters that already have a shift get no new row.
            db.exec(QStringLiteral("UPDATE %1Продажи SET Смена = 1 WHERE Смена IS NULL").arg(schema));
            changed = true;
        }
        // The totals from the documents, in the same transaction: no sale
        // comes between the fill and the first document that keeps them.
        if (JournalTotals::addTables(db, schema))
            changed = true;
        if (own)
            db.commit();
        return changed;
    } catch (...) {
        // A caller's transaction is not ended here; the rethrown exception tells the caller to do
        // it.
        if (own)
            db.rollback();
        throw;
    }
}

// A table's column list repeats what its CREATE statement says, so a column or type changed in one
// must be changed in the other. Order matters: Строки_продаж refers to Продажи and comes after it.
// The first two tables are created without IF NOT EXISTS, so running their statements where they
// already exist is an error. Код is GENERATED ALWAYS, which makes PostgreSQL refuse a plain INSERT
// that supplies its own value.
const QList<ServerTable> &serverTables()
{
    // Время is text in the files' form, so that a receipt hashes alike on both.
    static const QList<ServerTable> tables{
        {JournalNames::kReceipts,
         {{QStringLiteral("Код"), QStringLiteral("bigint")},
          {QStringLiteral("Ид"), QStringLiteral("uuid")},
          {QStringLiteral("Касса"), QStringLiteral("text")},
          {QStringLiteral("Номер"), QStringLiteral("bigint")},
          {QStringLiteral("Вид"), QStringLiteral("text")},
          {QStringLiteral("Время"), QStringLiteral("text")},
          {QStringLiteral("Кассир"), QStringLiteral("integer")},
          {QStringLiteral("Кассир_имя"), QStringLiteral("text")},
          {QStringLiteral("Сумма"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Оплата"), QStringLiteral("text")},
          {QStringLiteral("Получено"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Сдача"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Комиссия"), QStringLiteral("numeric(14,3)")},
          {QStringLiteral("Основание"), QStringLiteral("bigint")},
          {QStringLiteral("Хеш_пред"), QStringLiteral("text")},
          {QStringLiteral("Хеш"), QStringLiteral("text")},
          {QStringLiteral("Смена"), QStringLiteral("bigint")}},
         {QStringLiteral("CREATE TABLE \"Продажи\" (\"Код\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                         "\"Ид\" uuid NOT NULL UNIQUE, \"Касса\" text NOT NULL, \"Номер\" bigint NOT NULL, "
                         "\"Вид\" text NOT NULL CHECK (\"Вид\" IN ('продажа', 'возврат')), \"Время\" text NOT NULL, "
                         "\"Кассир\" integer NOT NULL, \"Кассир_имя\" text NOT NULL, \"Сумма\" numeric(14,2) NOT NULL, "
                         "\"Оплата\" text NOT NULL CHECK (\"Оплата\" IN ('наличные', 'карта')), "
                         "\"Получено\" numeric(14,2) NOT NULL, \"Сдача\" numeric(14,2) NOT NULL, "
                         "\"Комиссия\" numeric(14,3) NOT NULL, \"Основание\" bigint REFERENCES \"Продажи\" (\"Код\"), "
                         "\"Хеш_пред\" text NOT NULL, \"Хеш\" text NOT NULL, \"Смена\" bigint, "
                         "UNIQUE (\"Касса\", \"Номер\"))"),
          QStringLiteral("CREATE INDEX \"Продажи_касса_время\" ON \"Продажи\" (\"Касса\", \"Время\")"),
          QStringLiteral("CREATE INDEX \"Продажи_основание\" ON \"Продажи\" (\"Основание\")"), kServerShiftIndex}},
        {JournalNames::kLines,
         {{QStringLiteral("Продажа"), QStringLiteral("bigint")},
          {QStringLiteral("Строка"), QStringLiteral("integer")},
          {QStringLiteral("Наименование"), QStringLiteral("text")},
          {QStringLiteral("Изготовитель"), QStringLiteral("text")},
          {QStringLiteral("Цена"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Количество"), QStringLiteral("numeric")},
          {QStringLiteral("Стоимость"), QStringLiteral("numeric(14,2)")}},
         {QStringLiteral(
             "CREATE TABLE \"Строки_продаж\" (\"Продажа\" bigint NOT NULL REFERENCES \"Продажи\" (\"Код\"), "
             "\"Строка\" integer NOT NULL, \"Наименование\" text NOT NULL, \"Изготовитель\" text NOT NULL, "
             "\"Цена\" numeric(14,2) NOT NULL, \"Количество\" numeric NOT NULL, "
             "\"Стоимость\" numeric(14,2) NOT NULL, PRIMARY KEY (\"Продажа\", \"Строка\"))")}},
        {JournalNames::kShifts,
         {{QStringLiteral("Касса"), QStringLiteral("text")},
          {QStringLiteral("Номер"), QStringLiteral("bigint")},
          {QStringLiteral("Открыта"), QStringLiteral("text")},
          {QStringLiteral("Закрыта"), QStringLiteral("text")},
          {QStringLiteral("Остаток_начало"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Ожидается"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Пересчитано"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Расхождение"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Остаток_конец"), QStringLiteral("numeric(14,2)")},
          {QStringLiteral("Первый_номер"), QStringLiteral("bigint")},
          {QStringLiteral("Последний_номер"), QStringLiteral("bigint")},
          {QStringLiteral("Хеш_Z"), QStringLiteral("text")}},
         {kServerShiftTable}},
    };
    // The totals' tables come last, as in localDdl(). Both lists are static and built on the first
    // call, so the returned reference stays valid between calls.
    static const QList<ServerTable> withTotals = tables + JournalTotals::serverTables();
    return withTotals;
}

} // namespace JournalSchema
