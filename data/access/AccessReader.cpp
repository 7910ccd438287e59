/*
 * Copies one Access table into a new SQLite file and reports in JSON lines on standard output,
 * which readAside() reads at the other end of the pipe. runReader() picks the target and runs a
 * TableCopy: mapColumns() pairs the wanted columns with those found and extends the DDL, then
 * copyRows() binds each record through the bind functions, counts, checks and syncs the file.
 * m_sources links the two steps, its order being that of the INSERT's parameters and of each
 * record's values. Values that could not be kept exactly are described in m_result and travel back
 * with the result line, while an AppError becomes an error line.
 */
#include "data/access/AccessReader.h"

#include "data/AppError.h"
#include "data/DateText.h"
#include "data/Schema.h"
#include "data/SqliteFile.h"
#include "data/access/AccessImport.h"
#include "data/access/AccessTargets.h"
#include "data/access/JetFile.h"
#include "data/access/JetValues.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <charconv>
#include <cmath>
#include <memory>

#include <sqlite3.h>

#include <cstdio>

namespace AccessImport {

namespace {

// Tested for each wanted column before any record is read, so that the bind function of a role
// meets only the kinds of value it knows. Bool, Guid and Other fit no role and can come through
// only as extra columns.
bool accepts(Role role, Jet::Type type)
{
    using T = Jet::Type;
    // There is no default case, so a compiler can warn when a Role is added and not handled here.
    switch (role) {
    case Role::Key:
        return type == T::Byte || type == T::Integer || type == T::LongInteger;
    case Role::Text:
        return type == T::Text || type == T::Memo;
    case Role::Date: // a text column holding day.month.year is read by the program as well
        return type == T::DateTime || type == T::Text || type == T::Memo;
    case Role::Money:
        return type == T::Currency || type == T::Double || type == T::Single || type == T::Byte || type == T::Integer ||
               type == T::LongInteger || type == T::Numeric;
    case Role::Picture:
        return type == T::Ole || type == T::Binary;
    }
    return false;
}

// The words complete the sentence «программа хранит в нём …» in mapColumns() and therefore stand
// in the accusative.
QString expected(Role role)
{
    switch (role) {
    case Role::Key:
        return QStringLiteral("целое число");
    case Role::Text:
        return QStringLiteral("текст");
    case Role::Date:
        return QStringLiteral("дату");
    case Role::Money:
        return QStringLiteral("число");
    case Role::Picture:
        return QStringLiteral("поле объекта OLE");
    }
    return {};
}

// The declared type of an extra column, from which SQLite derives how it treats values. DATETIME
// gets numeric affinity, but a date with its time does not read as a number and so stays the text
// that bindDate() wrote.
QString storedType(Jet::Type type)
{
    using T = Jet::Type;
    switch (type) {
    case T::Bool:
    case T::Byte:
    case T::Integer:
    case T::LongInteger:
    case T::Other:
        return QStringLiteral("INTEGER");
    case T::Currency:
    case T::Single:
    case T::Double:
    case T::Numeric:
        return QStringLiteral("REAL");
    case T::DateTime:
        return QStringLiteral("DATETIME");
    case T::Text:
    case T::Memo:
    case T::Guid:
        return QStringLiteral("TEXT");
    case T::Ole:
    case T::Binary:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

QString timeText(int seconds)
{
    // Expects less than a day, because QTime::addSecs() wraps at midnight: 3661 gives 01:01:01,
    // and 86400 would give 00:00:00.
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// The new file being written aside; removed unless it is kept.
class AsideDatabase
{
public:
    AsideDatabase(const QString &path, const QString &label) : m_path(path), m_label(label)
    {
        // In a conversion the path is the empty file that reserveAside() made, which SQLite takes
        // as a new database.
        const SqliteFile::Opened opened = SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!opened.db)
            fail(opened.rc);
        m_db = opened.db;
        // A file that is thrown away on any failure needs no journal while it is filled.
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        // A negative size counts KiB, so this is a cache of 64 MiB.
        exec("PRAGMA cache_size=-65536");
    }
    // Closes the handle only. The file itself is left to whoever named it, in a conversion the
    // AsideFiles of convertFolder().
    ~AsideDatabase() { close(); }

    void close() noexcept
    {
        // May be called twice: copyRows() closes early in order to sync the file, and the
        // destructor comes afterwards.
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    void exec(const char *sql)
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    void exec(const QString &sql) { exec(sql.toUtf8().constData()); }

    // The caller has to finalize what it gets. A failed prepare throws and hands out nothing.
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        return st;
    }

    void check(int rc)
    {
        // sqlite3_step() reports success as DONE or ROW rather than OK, so all three pass.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc);
    }

    qint64 scalar(const QString &sql)
    {
        sqlite3_stmt *st = prepare(sql);
        const int rc = sqlite3_step(st);
        const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        // Comes after the finalize, so that an error thrown here leaves no statement open. Without
        // a row the answer is -1.
        check(rc);
        return v;
    }

    QString text(const QString &sql)
    {
        sqlite3_stmt *st = prepare(sql);
        const int rc = sqlite3_step(st);
        const QString v = rc == SQLITE_ROW
                              ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                              : QString();
        sqlite3_finalize(st);
        check(rc);
        return v;
    }

    qint64 lastRowId() const { return sqlite3_last_insert_rowid(m_db); }

    [[noreturn]] void fail(int rc)
    {
        // m_db is still null when the opening itself failed, and then the text can come only from
        // the result code.
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const QString what = QStringLiteral("нового файла %1 в папке %2")
                                 .arg(quoted(m_label), quoted(native(QFileInfo(m_path).absolutePath())));
        // The low byte is the primary result code, so the extended codes of a full disk land in
        // the same case.
        switch (rc & 0xff) {
        case SQLITE_FULL:
            throw AppError(QStringLiteral("Недостаточно места на диске для %1: преобразование не выполнено, ничего не "
                                          "изменено.")
                               .arg(what));
        default:
            throw AppError(QStringLiteral("Ошибка записи %1: %2. Преобразование не выполнено, ничего не изменено.")
                               .arg(what, detail));
        }
    }

private:
    QString m_path;
    QString m_label;
    sqlite3 *m_db = nullptr;
};

// Finalizes the statement on every way out of the scope, a throw included. A copy of the guard
// would finalize the same statement twice.
struct StatementGuard
{
    sqlite3_stmt *st;
    ~StatementGuard() { sqlite3_finalize(st); }
};

// One Access table copied into a new file of the program's format.
class TableCopy
{
public:
    TableCopy(const Target &target, const QString &source, const QString &aside, Progress *progress)
        : m_target(target), m_source(source), m_aside(aside), m_progress(progress)
    {
        m_result.file = target.file;
        m_result.table = target.table;
    }

    // Good for one call per object, since m_sources and m_result only ever grow.
    TableResult run()
    {
        Jet::File file(m_source);
        const QStringList tables = file.tableNames();
        std::unique_ptr<Jet::Table> table = file.table(m_target.table);
        if (!table)
            throw AppError(QStringLiteral("В файле %1 нет таблицы %2: преобразование не выполнено.")
                               .arg(quoted(m_target.file), quoted(m_target.table)));
        // Compared without regard to case, so that the wanted table in another spelling is not
        // reported as left behind.
        for (const QString &other : tables)
            if (other.compare(m_target.table, Qt::CaseInsensitive) != 0)
                m_result.notes << QStringLiteral("Таблица %1 программой не используется и не перенесена; она "
                                                 "остаётся в резервной копии %2.")
                                      .arg(quoted(other), quoted(backupName(m_target.file)));
        mapColumns(*table);
        copyRows(*table);
        return m_result;
    }

private:
    // Where one column of the new table gets its values. Entry k fills parameter k + 1 of the
    // INSERT, because SQLite counts parameters from 1.
    struct Source
    {
        int column = -1; // in the Access table
        Role role = Role::Text;
        // Not among the target's columns: bound by the kind of each value in bindExtra(), with
        // role ignored.
        bool extra = false;
        Jet::Type type = Jet::Type::Other;
        QString name;
    };

    // Puts the wanted columns first, in the target's order, and the remaining ones after them in
    // the order of the Access table. A wanted column that is missing or of an unsuitable type ends
    // the conversion before the new file is opened.
    void mapColumns(const Jet::Table &table)
    {
        const QList<Jet::Column> &columns = table.columns();
        // Marks the columns already taken for the target, so that the second loop does not copy
        // them again as extras.
        QList<bool> used(columns.size(), false);
        for (const TargetColumn &c : m_target.columns) {
            const int i = table.columnIndex(c.name);
            if (i < 0)
                throw AppError(
                    QStringLiteral("В таблице %1 файла %2 нет столбца %3, без которого программа не работает: "
                                   "преобразование не выполнено.")
                        .arg(quoted(m_target.table), quoted(m_target.file), quoted(c.name)));
            if (!accepts(c.role, columns[i].type))
                throw AppError(QStringLiteral("Столбец %1 таблицы %2 файла %3 имеет тип «%4», а программа хранит в нём "
                                              "%5: преобразование не выполнено.")
                                   .arg(quoted(c.name), quoted(m_target.table), quoted(m_target.file),
                                        columns[i].typeName, expected(c.role)));
            used[i] = true;
            m_sources.push_back({i, c.role, false, columns[i].type, c.name});
        }
        QString ddl = m_target.ddl;
        QStringList extras;
        for (int i = 0; i < columns.size(); ++i) {
            if (used[i])
                continue;
            m_sources.push_back({i, Role::Text, true, columns[i].type, columns[i].name});
            // Goes in before the last closing bracket: a list ending in B TEXT) comes to end in B
            // TEXT, C REAL), and the next extra follows C. This needs a DDL in which the last
            // bracket is the one that closes the column list.
            ddl.insert(ddl.lastIndexOf(u')'),
                       QStringLiteral(", %1 %2").arg(identifier(columns[i].name), storedType(columns[i].type)));
            extras << quoted(columns[i].name);
        }
        if (!extras.isEmpty())
            m_result.notes << QStringLiteral("Столбцы, которых программа не использует, сохранены в конце таблицы: %1.")
                                  .arg(extras.join(QStringLiteral(", ")));
        m_ddl = ddl;
    }

    // Names a record so that the user can find it: staff by their key, other tables by a running
    // number from 1 with the name where there is one. A staff record without a whole-number key
    // falls back to the running number.
    QString recordLabel(const Jet::Value &key, qint64 number, const Jet::Value &name) const
    {
        if (m_target.table == Schema::kStaffTable) {
            if (key.kind == Jet::Value::Kind::Integer)
                return QStringLiteral("№ %1").arg(key.integer);
            return QStringLiteral("запись %1").arg(number);
        }
        if (name.kind == Jet::Value::Kind::Text && !name.text.isEmpty())
            return QStringLiteral("запись %1 (%2)").arg(number).arg(quoted(name.text));
        return QStringLiteral("запись %1").arg(number);
    }

    void inexact(const QString &record, const QString &column, const QString &what)
    {
        // All three texts go in through one arg() call, so a %1 inside a record's name is not
        // taken for a placeholder.
        m_result.inexact << QStringLiteral("%1, %2: %3.").arg(record, column, what);
    }

    static void bindText(sqlite3_stmt *st, int i, const QString &text)
    {
        const QByteArray t = text.toUtf8();
        // A null pointer would bind NULL, so an empty text is bound through a literal and stays
        // empty. SQLITE_TRANSIENT makes SQLite take its own copy, as t is gone before the
        // statement runs.
        sqlite3_bind_text64(st, i, t.isEmpty() ? "" : t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }

    static void bindBytes(sqlite3_stmt *st, int i, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            sqlite3_bind_zeroblob(st, i, 0); // an empty value stays empty, not missing
        else
            sqlite3_bind_blob64(st, i, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }

    // A number for a REAL column; says so when the double does not hold it exactly.
    void bindNumber(sqlite3_stmt *st, int i, const Jet::Value &v, const QString &record, const QString &column)
    {
        using K = Jet::Value::Kind;
        switch (v.kind) {
        case K::Currency: {
            const double d = JetValues::currencyValue(v.integer);
            if (!JetValues::currencyExact(v.integer, d))
                inexact(record, column,
                        QStringLiteral("%1 не помещается в число точно, сохранено %2")
                            .arg(JetValues::currencyText(v.integer), JetValues::doubleText(d)));
            sqlite3_bind_double(st, i, d);
            break;
        }
        case K::Integer:
            sqlite3_bind_double(st, i, double(v.integer)); // Jet integers have at most 32 bits: exact
            break;
        case K::Real:
            sqlite3_bind_double(st, i, v.real);
            break;
        case K::Decimal: {
            const QByteArray digits = v.text.toLatin1();
            double d = 0;
            // Neither from_chars() nor to_chars() depends on the locale, so the separator is a
            // point on both sides. Digits that cannot be parsed leave d at 0.
            std::from_chars(digits.constData(), digits.constData() + digits.size(), d);
            const qsizetype point = digits.indexOf('.');
            const int decimals = point < 0 ? 0 : int(digits.size() - point - 1);
            char buf[512];
            // Printed back with as many decimals as the source has and compared as text. 0.10
            // returns as 0.10 and counts as exact; 12345678901234567.89 returns as
            // 12345678901234568.00 and is reported.
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
            if (QByteArray(buf, r.ptr - buf) != digits)
                inexact(record, column,
                        QStringLiteral("%1 не помещается в число точно, сохранено %2")
                            .arg(v.text, JetValues::doubleText(d)));
            sqlite3_bind_double(st, i, d);
            break;
        }
        default:
            // A missing number stays missing rather than becoming 0.
            sqlite3_bind_null(st, i);
            break;
        }
    }

    // withTime is set for extra columns, which keep the time of day. The program's own date
    // columns hold the day alone, and a time dropped from them is reported. Any value that is not
    // text is read as a date number, so callers have to deal with Null first.
    void bindDate(sqlite3_stmt *st, int i, const Jet::Value &v, bool withTime, const QString &record,
                  const QString &column)
    {
        if (v.kind == Jet::Value::Kind::Text) { // a text column: kept as it is
            bindText(st, i, v.text);
            return;
        }
        const JetValues::DateTime dt = JetValues::dateTime(v.real);
        if (!dt.date.isValid()) {
            inexact(
                record, column,
                QStringLiteral("значение %1 не является датой, сохранено пустое").arg(JetValues::doubleText(v.real)));
            // The record is kept without its date; the note above carries the number that was
            // there.
            sqlite3_bind_null(st, i);
            return;
        }
        if (withTime) {
            bindText(st, i, DateText::toStored(dt.date) + u' ' + timeText(dt.secondsOfDay));
            return;
        }
        // Midnight is how a date without a time is held, so dropping it loses nothing and needs no
        // note.
        if (dt.secondsOfDay != 0)
            inexact(record, column,
                    QStringLiteral("%1 %2 — время суток отброшено, сохранено %1")
                        .arg(DateText::toDisplay(dt.date), timeText(dt.secondsOfDay)));
        bindText(st, i, DateText::toStored(dt.date));
    }

    void bindPicture(sqlite3_stmt *st, int i, const Jet::Value &v, const QString &record, const QString &column)
    {
        if (v.kind != Jet::Value::Kind::Bytes) {
            sqlite3_bind_null(st, i);
            return;
        }
        const JetValues::Picture p = JetValues::picture(v.bytes);
        // The form decides only what is reported. p.bytes is stored in all three cases.
        switch (p.form) {
        case JetValues::Picture::Form::Raw:
            break;
        case JetValues::Picture::Form::Unwrapped:
            inexact(record, column,
                    QStringLiteral("рисунок BMP извлечён из объекта OLE «%1» (%2 байт из %3)")
                        .arg(p.oleClass)
                        .arg(p.bytes.size())
                        .arg(v.bytes.size()));
            break;
        case JetValues::Picture::Form::WrappedWithoutBitmap:
            inexact(record, column,
                    QStringLiteral("объект OLE%1 не содержит рисунка BMP; сохранён как был, программа его не покажет")
                        .arg(p.oleClass.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(p.oleClass)));
            break;
        }
        bindBytes(st, i, p.bytes);
    }

    // Goes by the kind of the value rather than by a role, so a column the program does not know
    // keeps its data in the nearest SQLite form.
    void bindExtra(sqlite3_stmt *st, int i, const Jet::Value &v, const QString &record, const QString &column)
    {
        using K = Jet::Value::Kind;
        switch (v.kind) {
        case K::Null:
            sqlite3_bind_null(st, i);
            break;
        case K::Integer:
            sqlite3_bind_int64(st, i, v.integer);
            break;
        case K::Real:
        case K::Currency:
        case K::Decimal:
            bindNumber(st, i, v, record, column);
            break;
        case K::Date:
            bindDate(st, i, v, true, record, column);
            break;
        case K::Text:
            bindText(st, i, v.text);
            break;
        case K::Bytes:
            bindBytes(st, i, v.bytes);
            break;
        }
    }

    void copyRows(Jet::Table &table)
    {
        AsideDatabase db(m_aside, m_target.file);
        // One transaction holds the tables and all the records, so SQLite does not commit after
        // every INSERT.
        db.exec("BEGIN");
        db.exec(m_ddl);
        // Access knew no administrators of the café's own; the table is there,
        // empty, for the first one to be granted.
        if (m_target.table == Schema::kStaffTable)
            db.exec(Schema::kAdministratorsDdl);
        QStringList names;
        QStringList marks;
        for (const Source &s : m_sources) {
            names << identifier(s.name);
            marks << QStringLiteral("?");
        }
        // Declared after db, so it is finalized before db is destroyed when a throw unwinds this
        // function.
        StatementGuard insert{db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(identifier(m_target.table), names.join(u','), marks.join(u',')))};
        // The number of records the Access file states for itself, compared after the loop with
        // the number actually read.
        const qint64 declared = table.declaredRows();
        if (m_progress)
            m_progress->tableStarted(m_target.file, m_target.table, declared);

        // These indexes are negative where the table has no such column. valueOf() then matches no
        // source and returns its empty value.
        const int keyColumn = table.columnIndex(Schema::kKey);
        const int nameColumn = table.columnIndex(Schema::kName);
        const int passwordColumn = table.columnIndex(Schema::kPassword);
        const bool staff = m_target.table == Schema::kStaffTable;
        qint64 rows = 0;
        std::vector<Jet::Value> values(m_sources.size());
        while (table.next()) {
            ++rows;
            // The whole record is read before anything is bound, because the label used in the
            // notes needs the key or the name, which may stand in any column.
            for (size_t k = 0; k < m_sources.size(); ++k)
                values[k] = table.value(m_sources[k].column);
            const auto valueOf = [&](int column) -> const Jet::Value & {
                static const Jet::Value none;
                for (size_t k = 0; k < m_sources.size(); ++k)
                    if (m_sources[k].column == column)
                        return values[k];
                return none;
            };
            const QString record = recordLabel(staff ? valueOf(keyColumn) : Jet::Value(), rows,
                                               staff ? Jet::Value() : valueOf(nameColumn));
            bool keyMissing = false;
            for (size_t k = 0; k < m_sources.size(); ++k) {
                const Source &s = m_sources[k];
                const Jet::Value &v = values[k];
                const int at = int(k) + 1;
                if (s.extra) {
                    bindExtra(insert.st, at, v, record, s.name);
                    continue;
                }
                switch (s.role) {
                case Role::Key:
                    if (v.kind == Jet::Value::Kind::Integer) {
                        sqlite3_bind_int64(insert.st, at, v.integer);
                    } else {
                        // The record is not refused for want of a key. SQLite numbers it during
                        // the step, so the note about its new number can be written only after
                        // that, from lastRowId().
                        keyMissing = true;
                        sqlite3_bind_null(insert.st, at);
                    }
                    break;
                case Role::Text:
                    if (v.kind == Jet::Value::Kind::Text)
                        bindText(insert.st, at, v.text);
                    else
                        sqlite3_bind_null(insert.st, at);
                    // Counted for the summary only; the text is stored as it is. An empty
                    // password, or one that already begins with the hash prefix, is not counted.
                    if (s.column == passwordColumn && staff && v.kind == Jet::Value::Kind::Text && !v.text.isEmpty() &&
                        !v.text.startsWith(QLatin1String("pbkdf2-sha256$")))
                        ++m_result.plainPasswords;
                    break;
                case Role::Date:
                    // Caught here because bindDate() would read a Null as a date number.
                    if (v.kind == Jet::Value::Kind::Null)
                        sqlite3_bind_null(insert.st, at);
                    else
                        bindDate(insert.st, at, v, false, record, s.name);
                    break;
                case Role::Money:
                    bindNumber(insert.st, at, v, record, s.name);
                    break;
                case Role::Picture:
                    bindPicture(insert.st, at, v, record, s.name);
                    break;
                }
            }
            const int rc = sqlite3_step(insert.st);
            // Makes the statement ready for the next record but leaves its parameters bound. Every
            // branch above therefore binds its own parameter, if only to NULL; one that did not
            // would repeat the value of the record before.
            sqlite3_reset(insert.st);
            if (rc != SQLITE_DONE) {
                // The mask covers extended codes too: 1555, a repeated primary key, has the low
                // byte 19, which is SQLITE_CONSTRAINT.
                if ((rc & 0xff) == SQLITE_CONSTRAINT)
                    throw AppError(QStringLiteral("В таблице %1 файла %2 номер %3 встречается больше одного раза: "
                                                  "преобразование не выполнено.")
                                       .arg(quoted(m_target.table), quoted(m_target.file), record));
                db.fail(rc);
            }
            if (keyMissing)
                inexact(record, Schema::kKey,
                        QStringLiteral("номера не было, запись получила № %1").arg(db.lastRowId()));
            if (m_progress && rows % 512 == 0)
                m_progress->rowsDone(rows);
        }
        // Reading that stops early would otherwise pass for a smaller table: 200 declared and 180
        // read is a refusal, and so is a surplus.
        if (rows != declared)
            throw AppError(QStringLiteral("Файл %1 повреждён: в таблице %2 записано записей: %3, а прочитать удалось "
                                          "%4. Откройте его в Microsoft Access, выполните «Сжать и восстановить базу "
                                          "данных» и повторите преобразование.")
                               .arg(quoted(m_target.file), quoted(m_target.table))
                               .arg(declared)
                               .arg(rows));
        // Has to come before the change of journal mode, which SQLite ignores while a transaction
        // is open.
        db.exec("COMMIT");
        // The file keeps the program's usual journal from now on.
        db.exec("PRAGMA journal_mode=DELETE");
        // Checked here while the file is still open; checkAside() asks the same two questions
        // again from the other process.
        const QString integrity = db.text(QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QLatin1String("ok"))
            throw AppError(QStringLiteral("Проверка нового файла для %1 не прошла (%2): ничего не изменено.")
                               .arg(quoted(m_target.file), integrity));
        const qint64 written = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(identifier(m_target.table)));
        if (written != rows)
            throw AppError(QStringLiteral("В новом файле для %1 записей %2 вместо %3: ничего не изменено.")
                               .arg(quoted(m_target.file))
                               .arg(written)
                               .arg(rows));
        // The INSERT is not finalized yet, so sqlite3_close_v2() puts off the real close until its
        // guard goes; plain sqlite3_close() would refuse with SQLITE_BUSY. The data was handed to
        // the system by the COMMIT, so the sync below covers it.
        db.close();
        // With synchronous=OFF SQLite has not flushed anything itself, and the file must be on the
        // disk before convertFolder() renames it over the original.
        syncFile(m_aside);
        // The last count is reported by whoever checked the new file.
        m_result.rows = rows;
    }

    // A reference, so the target has to outlive the copy.
    const Target &m_target;
    QString m_source;
    QString m_aside;
    Progress *m_progress;
    TableResult m_result;
    std::vector<Source> m_sources;
    QString m_ddl;
};

// Compact JSON contains no raw newline, as those inside strings are escaped. Each message is
// therefore exactly one line, which is how readAside() tells them apart.
QByteArray line(const QJsonObject &message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// The reader's progress, as lines on its standard output.
class StreamProgress final : public Progress
{
public:
    explicit StreamProgress(QFile &out) : m_out(out) {}
    void tableStarted(const QString &file, const QString &table, qint64 rows) override
    {
        // The key declared marks the start of a table for readAside(), while a message with rows
        // alone is a running count.
        m_out.write(line(
            {{QStringLiteral("file"), file}, {QStringLiteral("table"), table}, {QStringLiteral("declared"), rows}}));
    }
    void rowsDone(qint64 rows) override { m_out.write(line({{QStringLiteral("rows"), rows}})); }

private:
    QFile &m_out;
};

QJsonArray jsonList(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

// Returns 0 after a result line, 1 after the message of an AppError, and 2 when the output cannot
// be opened or the arguments do not fit. readAside() shows the user an error text only with code
// 1.
int runReader(const QStringList &args)
{
    QFile out;
    // Unbuffered, so progress reaches the other process at once and a crash later on loses no line
    // already written.
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 2;
    // args holds the three arguments alone, without the program's name. A file name that
    // targetOf() does not know is refused like a wrong count.
    const Target *target = args.size() == 3 ? targetOf(args[0]) : nullptr;
    if (!target) {
        out.write(line({{QStringLiteral("error"),
                         QStringLiteral("Программа чтения файлов Access запускается только самой программой.")}}));
        return 2;
    }
    StreamProgress progress(out);
    try {
        const TableResult r = TableCopy(*target, args[1], args[2], &progress).run();
        out.write(
            line({{QStringLiteral("result"), QJsonObject{{QStringLiteral("rows"), r.rows},
                                                         {QStringLiteral("inexact"), jsonList(r.inexact)},
                                                         {QStringLiteral("notes"), jsonList(r.notes)},
                                                         {QStringLiteral("plainPasswords"), r.plainPasswords}}}}));
        return 0;
    } catch (const AppError &e) {
        out.write(line({{QStringLiteral("error"), e.message()}}));
        return 1;
    }
}

} // namespace AccessImport
