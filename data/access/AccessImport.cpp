#include "data/access/AccessImport.h"

#include "data/AppError.h"
#include "data/DatabaseFile.h"
#include "data/DateText.h"
#include "data/Schema.h"
#include "data/SqliteFile.h"
#include "data/access/JetFile.h"
#include "data/access/JetValues.h"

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
#include <QTime>

#include <charconv>
#include <cmath>
#include <memory>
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

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// How a column of the program's table takes its values.
enum class Role { Key, Text, Date, Money, Picture };

struct TargetColumn
{
    QString name;
    Role role;
};

struct Target
{
    QString file;
    QString table;
    QString ddl;
    QList<TargetColumn> columns;
};

const QList<Target> &targets()
{
    static const QList<Target> list = {
        {Schema::kStaffFile,
         Schema::kStaffTable,
         Schema::kStaffDdl,
         {{Schema::kKey, Role::Key},
          {Schema::kSurname, Role::Text},
          {Schema::kFirstName, Role::Text},
          {Schema::kBirthDate, Role::Date},
          {Schema::kSex, Role::Text},
          {Schema::kSalary, Role::Money},
          {Schema::kPassword, Role::Text},
          {Schema::kPhoto, Role::Picture}}},
        {Schema::kAssortmentFile,
         Schema::kAssortmentTable,
         Schema::kAssortmentDdl,
         {{Schema::kName, Role::Text},
          {Schema::kMaker, Role::Text},
          {Schema::kInStock, Role::Text},
          {Schema::kMadeOn, Role::Date},
          {Schema::kPrice, Role::Money}}},
    };
    return list;
}

bool accepts(Role role, Jet::Type type)
{
    using T = Jet::Type;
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

QString identifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString timeText(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// The new file being written aside; removed unless it is kept.
class AsideDatabase
{
public:
    AsideDatabase(const QString &path, const QString &label) : m_path(path), m_label(label)
    {
        const SqliteFile::Opened opened = SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!opened.db)
            fail(opened.rc);
        m_db = opened.db;
        // A file that is thrown away on any failure needs no journal while it is filled.
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        exec("PRAGMA cache_size=-65536");
    }
    ~AsideDatabase() { close(); }

    void close() noexcept
    {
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
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc);
    }

    qint64 scalar(const QString &sql)
    {
        sqlite3_stmt *st = prepare(sql);
        const int rc = sqlite3_step(st);
        const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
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
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const QString what = QStringLiteral("нового файла %1 в папке %2")
                                 .arg(quoted(m_label), quoted(native(QFileInfo(m_path).absolutePath())));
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

struct StatementGuard
{
    sqlite3_stmt *st;
    ~StatementGuard() { sqlite3_finalize(st); }
};

void syncFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw AppError(QStringLiteral("Не удалось записать новый файл %1: %2. Ничего не изменено.")
                           .arg(quoted(native(path)), f.errorString()));
#ifdef Q_OS_WIN
    const bool ok = _commit(f.handle()) == 0;
#else
    const bool ok = ::fsync(f.handle()) == 0;
#endif
    if (!ok)
        throw AppError(QStringLiteral("Не удалось сохранить на диск новый файл %1. Ничего не изменено.")
                           .arg(quoted(native(path))));
}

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
    const bool anyWrite = p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
    return anyWrite && info.isWritable();
}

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

    TableResult run()
    {
        Jet::File file(m_source);
        const QStringList tables = file.tableNames();
        std::unique_ptr<Jet::Table> table = file.table(m_target.table);
        if (!table)
            throw AppError(QStringLiteral("В файле %1 нет таблицы %2: преобразование не выполнено.")
                               .arg(quoted(m_target.file), quoted(m_target.table)));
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
    struct Source
    {
        int column = -1; // in the Access table
        Role role = Role::Text;
        bool extra = false;
        Jet::Type type = Jet::Type::Other;
        QString name;
    };

    void mapColumns(const Jet::Table &table)
    {
        const QList<Jet::Column> &columns = table.columns();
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
            ddl.insert(ddl.lastIndexOf(u')'),
                       QStringLiteral(", %1 %2").arg(identifier(columns[i].name), storedType(columns[i].type)));
            extras << quoted(columns[i].name);
        }
        if (!extras.isEmpty())
            m_result.notes << QStringLiteral("Столбцы, которых программа не использует, сохранены в конце таблицы: %1.")
                                  .arg(extras.join(QStringLiteral(", ")));
        m_ddl = ddl;
    }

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
        m_result.inexact << QStringLiteral("%1, %2: %3.").arg(record, column, what);
    }

    static void bindText(sqlite3_stmt *st, int i, const QString &text)
    {
        const QByteArray t = text.toUtf8();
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
            std::from_chars(digits.constData(), digits.constData() + digits.size(), d);
            const qsizetype point = digits.indexOf('.');
            const int decimals = point < 0 ? 0 : int(digits.size() - point - 1);
            char buf[512];
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
            if (QByteArray(buf, r.ptr - buf) != digits)
                inexact(record, column,
                        QStringLiteral("%1 не помещается в число точно, сохранено %2")
                            .arg(v.text, JetValues::doubleText(d)));
            sqlite3_bind_double(st, i, d);
            break;
        }
        default:
            sqlite3_bind_null(st, i);
            break;
        }
    }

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
            sqlite3_bind_null(st, i);
            return;
        }
        if (withTime) {
            bindText(st, i, DateText::toStored(dt.date) + u' ' + timeText(dt.secondsOfDay));
            return;
        }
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
        StatementGuard insert{db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(identifier(m_target.table), names.join(u','), marks.join(u',')))};
        const qint64 declared = table.declaredRows();
        if (m_progress)
            m_progress->tableStarted(m_target.file, m_target.table, declared);

        const int keyColumn = table.columnIndex(Schema::kKey);
        const int nameColumn = table.columnIndex(Schema::kName);
        const int passwordColumn = table.columnIndex(Schema::kPassword);
        const bool staff = m_target.table == Schema::kStaffTable;
        qint64 rows = 0;
        std::vector<Jet::Value> values(m_sources.size());
        while (table.next()) {
            ++rows;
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
                        keyMissing = true;
                        sqlite3_bind_null(insert.st, at);
                    }
                    break;
                case Role::Text:
                    if (v.kind == Jet::Value::Kind::Text)
                        bindText(insert.st, at, v.text);
                    else
                        sqlite3_bind_null(insert.st, at);
                    if (s.column == passwordColumn && staff && v.kind == Jet::Value::Kind::Text && !v.text.isEmpty() &&
                        !v.text.startsWith(QLatin1String("pbkdf2-sha256$")))
                        ++m_result.plainPasswords;
                    break;
                case Role::Date:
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
            sqlite3_reset(insert.st);
            if (rc != SQLITE_DONE) {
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
        if (rows != declared)
            throw AppError(QStringLiteral("Файл %1 повреждён: в таблице %2 записано записей: %3, а прочитать удалось "
                                          "%4. Откройте его в Microsoft Access, выполните «Сжать и восстановить базу "
                                          "данных» и повторите преобразование.")
                               .arg(quoted(m_target.file), quoted(m_target.table))
                               .arg(declared)
                               .arg(rows));
        db.exec("COMMIT");
        // The file keeps the program's usual journal from now on.
        db.exec("PRAGMA journal_mode=DELETE");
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
        db.close();
        syncFile(m_aside);
        // The last count is reported by whoever checked the new file.
        m_result.rows = rows;
    }

    const Target &m_target;
    QString m_source;
    QString m_aside;
    Progress *m_progress;
    TableResult m_result;
    std::vector<Source> m_sources;
    QString m_ddl;
};

const Target *targetOf(const QString &file)
{
    for (const Target &t : targets())
        if (t.file == file)
            return &t;
    return nullptr;
}

QString readerOverride;

#ifdef Q_OS_WIN
const QString kReaderName = QStringLiteral("sdobnica-jetread.exe");
#else
const QString kReaderName = QStringLiteral("sdobnica-jetread");
#endif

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

QStringList textList(const QJsonValue &value)
{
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
        sqlite3_finalize(st);
        return v;
    };
    QString integrity;
    scalar(QStringLiteral("PRAGMA integrity_check"), &integrity);
    const qint64 written = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(identifier(target.table)), nullptr);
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
    reader.setArguments({target.file, source, aside});
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(-1))
        throw AppError(QStringLiteral("Не удалось запустить программу чтения файлов Access %1: %2. Преобразование не "
                                      "выполнено, ничего не изменено.")
                           .arg(quoted(native(program)), reader.errorString()));

    LibraryNotices notices;
    QByteArray pending;
    std::optional<TableResult> done;
    std::optional<QString> error;
    const auto take = [&] {
        notices.add(reader.readAllStandardError());
        pending += reader.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QJsonObject m = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            if (m.contains(QLatin1String("error"))) {
                error = m.value(QLatin1String("error")).toString();
            } else if (m.contains(QLatin1String("result"))) {
                const QJsonObject r = m.value(QLatin1String("result")).toObject();
                TableResult t;
                t.file = target.file;
                t.table = target.table;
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
        reader.waitForReadyRead(100);
        take();
    }
    reader.waitForFinished(-1);
    take();
    notices.finish();
    const bool clean = reader.exitStatus() == QProcess::NormalExit;
    if (clean && error && reader.exitCode() == 1)
        throw AppError(*error);
    if (!clean || reader.exitCode() != 0 || !done || done->rows < 0)
        readerFailed(target.file);
    checkAside(aside, target, done->rows);
    if (const QString note = notices.note(target.file); !note.isEmpty())
        done->notes << note;
    if (progress)
        progress->rowsDone(done->rows);
    return *done;
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile x(a);
    QFile y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!x.atEnd()) {
        const QByteArray one = x.read(kChunk);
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
        const QStringList found = folder.entryList({QStringLiteral(".%1.*.new*").arg(t.file)},
                                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QString &name : found)
            if (own.match(name).hasMatch() && QFileInfo(folder.filePath(name)).isFile())
                QFile::remove(folder.filePath(name));
    }
}

struct Job
{
    const Target *target;
    QString path;
    QString backup;
    QString aside;
    bool ownBackup = false; // the backup an interrupted run made, identical to the original
};

// Removes the files written aside unless the conversion went through.
struct AsideFiles
{
    QList<Job> *jobs;
    bool keep = false;
    ~AsideFiles()
    {
        if (keep)
            return;
        for (const Job &job : *jobs)
            if (!job.aside.isEmpty()) {
                QFile::remove(job.aside);
                QFile::remove(job.aside + QStringLiteral("-journal"));
            }
    }
};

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
    return info.completeBaseName() + QStringLiteral(".access.") + info.suffix();
}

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
        job.aside = reserveAside(folder, job.target->file);
        result.tables << readAside(*job.target, job.path, job.aside, progress);
        // The new file is readable and writable by whoever could the original.
        QFile::setPermissions(job.aside, QFile::permissions(job.path));
    }

    // Both new files are whole and checked. Each original first gains its
    // backup name, then the new file replaces it in one step: at every moment
    // the folder holds a whole sotr.mdb and tovar.mdb, old or new.
    QList<const Job *> done;
    const auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (!(*it)->ownBackup) {
                replaceFile((*it)->backup, (*it)->path); // the original back, its backup name gone
                continue;
            }
            // The backup was there before: it stays, the original comes back beside it.
            try {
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
            if (!job.ownBackup)
                QFile::remove(job.backup);
            undo();
            throw AppError(QStringLiteral("Не удалось поставить новый файл на место %1 (файл открыт другой "
                                          "программой?): преобразование не выполнено, ничего не изменено.")
                               .arg(quoted(job.target->file)));
        }
        done << &job;
        result.backups << backupName(job.target->file);
    }
    aside.keep = true;
    syncFolder(folder.absolutePath());
    return result;
}

QString readerProgram()
{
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

int runReader(const QStringList &args)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 2;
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

QString Result::summary(int maxValueLines) const
{
    QStringList lines;
    for (const TableResult &t : tables) {
        lines << QStringLiteral("%1, таблица %2: перенесено записей: %3.").arg(t.file, quoted(t.table)).arg(t.rows);
        if (t.inexact.isEmpty()) {
            lines << QStringLiteral("  Все значения перенесены точно.");
        } else {
            lines << QStringLiteral("  Перенесено не точно (%1):").arg(t.inexact.size());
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
