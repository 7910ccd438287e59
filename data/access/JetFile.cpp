#include "data/access/JetFile.h"

#include "data/AppError.h"
#include "data/DatabaseFile.h"
#include "data/access/JetValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <cstring>

namespace Jet {

namespace {

constexpr int kOffsetMask = 0x1fff;
constexpr int kDeletedRow = 0x4000;
constexpr int kLongValueHeader = 12; // memo and OLE: length and flags, page and row, 4 more

// Jet keeps at most 28 digits; the library's conversion has room for 40 and
// would read past its buffers on more.
constexpr int kMaxNumericPrecision = 28;

QString fileLabel(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

Type typeOf(int code)
{
    switch (code) {
    case MDB_BOOL:
        return Type::Bool;
    case MDB_BYTE:
        return Type::Byte;
    case MDB_INT:
        return Type::Integer;
    case MDB_LONGINT:
        return Type::LongInteger;
    case MDB_MONEY:
        return Type::Currency;
    case MDB_FLOAT:
        return Type::Single;
    case MDB_DOUBLE:
        return Type::Double;
    case MDB_DATETIME:
        return Type::DateTime;
    case MDB_BINARY:
        return Type::Binary;
    case MDB_TEXT:
        return Type::Text;
    case MDB_OLE:
        return Type::Ole;
    case MDB_MEMO:
        return Type::Memo;
    case MDB_REPID:
        return Type::Guid;
    case MDB_NUMERIC:
        return Type::Numeric;
    default:
        return Type::Other;
    }
}

QString typeName(Type type)
{
    switch (type) {
    case Type::Bool:
        return QStringLiteral("логический");
    case Type::Byte:
    case Type::Integer:
    case Type::LongInteger:
        return QStringLiteral("целое число");
    case Type::Currency:
        return QStringLiteral("денежный");
    case Type::Single:
    case Type::Double:
    case Type::Numeric:
        return QStringLiteral("число");
    case Type::DateTime:
        return QStringLiteral("дата/время");
    case Type::Binary:
        return QStringLiteral("двоичный");
    case Type::Text:
        return QStringLiteral("текст");
    case Type::Ole:
        return QStringLiteral("поле объекта OLE");
    case Type::Memo:
        return QStringLiteral("поле MEMO");
    case Type::Guid:
        return QStringLiteral("код репликации");
    case Type::Other:
        break;
    }
    return QStringLiteral("неизвестный тип");
}

// Sets an environment variable the library reads at open, and restores it.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

// Names come out of the library in UTF-8 whatever the environment says; a
// Jet 3 file's names are decoded by jet3CodePage (the library's own default
// is Western European).
MdbHandle *openHandle(const QString &path, int jet3CodePage = 0)
{
    ScopedVariable target("MDBICONV", "UTF-8");
    std::unique_ptr<ScopedVariable> jet3;
    if (jet3CodePage)
        jet3 =
            std::make_unique<ScopedVariable>("MDB_JET3_CHARSET", QByteArray("CP") + QByteArray::number(jet3CodePage));
    return mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
}

// The library follows a table's usage map to its data pages without a check
// of its own: a map it could not find is a null pointer, and a map of the
// first kind shorter than its header is read far past its end. (A map of
// another kind, or one naming pages beyond the file, makes the library read
// every page instead, which it does soundly.)
bool usageMapSound(const MdbTableDef *table)
{
    const unsigned char *map = table->usage_map;
    const size_t size = table->map_sz;
    if (!map || size < 1)
        return false;
    return map[0] != 0 || size >= 5; // the first page's number, then one bit per page
}

// The catalogue is itself a table, MSysObjects, whose definition is always
// on page 2: mdb_read_catalog follows its usage map with no chance to look
// at it first, so it is looked at here.
bool catalogueSound(MdbHandle *mdb, quint64 pages)
{
    if (pages <= 2)
        return false;
    MdbCatalogEntry catalogue{};
    catalogue.mdb = mdb;
    catalogue.object_type = MDB_TABLE;
    catalogue.table_pg = 2;
    std::strcpy(catalogue.object_name, "MSysObjects");
    MdbTableDef *table = mdb_read_table(&catalogue);
    if (!table)
        return false;
    const bool sound = usageMapSound(table);
    mdb_free_tabledef(table);
    return sound;
}

bool columnsSound(const MdbTableDef *table)
{
    if (!table->columns || table->columns->len != table->num_cols)
        return false;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto *col = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
        if (col->col_type == MDB_NUMERIC &&
            (col->col_prec < 1 || col->col_prec > kMaxNumericPrecision || col->col_scale > col->col_prec))
            return false;
    }
    return true;
}

} // namespace

struct File::Handle
{
    MdbHandle *mdb = nullptr;
    quint64 pages = 0; // whole pages the file holds
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

File::File(const QString &path) : m_path(path), m_handle(std::make_unique<Handle>())
{
    DatabaseFile::require(path, QDir::toNativeSeparators(path));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось открыть файл %1: %2.").arg(fileLabel(path), probe.errorString()));
    probe.close();
    m_handle->mdb = openHandle(path);
    if (!m_handle->mdb)
        throw AppError(QStringLiteral("Файл %1 не удалось прочитать как базу данных Microsoft Access: "
                                      "он повреждён.")
                           .arg(fileLabel(path)));
    if (isJet3()) {
        // Only now is the file's code page known: open again with it.
        const int page = JetValues::effectiveCodePage(m_handle->mdb->f->code_page);
        mdb_close(m_handle->mdb);
        m_handle->mdb = openHandle(path, page);
        if (!m_handle->mdb)
            throw AppError(QStringLiteral("Файл %1 не удалось прочитать как базу данных Microsoft Access: "
                                          "он повреждён.")
                               .arg(fileLabel(path)));
    }
    m_handle->pages = quint64(QFileInfo(path).size()) / quint64(m_handle->mdb->fmt->pg_size);
    if (!catalogueSound(m_handle->mdb, m_handle->pages) || !mdb_read_catalog(m_handle->mdb, MDB_TABLE))
        throw AppError(
            QStringLiteral("Файл %1 повреждён: не удалось прочитать список его таблиц.").arg(fileLabel(path)));
}

File::~File() = default;

bool File::isJet3() const
{
    return m_handle->mdb->f->jet_version == MDB_VER_JET3;
}

int File::codePage() const
{
    return JetValues::effectiveCodePage(m_handle->mdb->f->code_page);
}

QStringList File::tableNames() const
{
    QStringList names;
    MdbHandle *mdb = m_handle->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

std::unique_ptr<Table> File::table(const QString &name)
{
    MdbHandle *mdb = m_handle->mdb;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        if (QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A definition page outside the file or of another kind is refused
        // before the library is asked to read it.
        if (entry->table_pg == 0 || entry->table_pg >= m_handle->pages)
            throw AppError(QStringLiteral("Файл %1 повреждён: не удалось прочитать описание таблицы «%2».")
                               .arg(fileLabel(m_path), name));
        MdbTableDef *table = mdb_read_table(entry);
        if (!table || !usageMapSound(table) || !mdb_read_columns(table) || !columnsSound(table)) {
            if (table)
                mdb_free_tabledef(table);
            throw AppError(QStringLiteral("Файл %1 повреждён: не удалось прочитать описание таблицы «%2».")
                               .arg(fileLabel(m_path), name));
        }
        return std::unique_ptr<Table>(new Table(*this, mdb, table));
    }
    return nullptr;
}

// Table

Table::Table(File &file, void *mdb, void *table) : m_file(file), m_mdb(mdb), m_table(table)
{
    auto *t = static_cast<MdbTableDef *>(table);
    m_name = QString::fromUtf8(t->name);
    for (unsigned i = 0; i < t->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(t->columns, i));
        Column c;
        c.name = QString::fromUtf8(col->name);
        c.type = typeOf(col->col_type);
        c.typeName = typeName(c.type);
        m_columns << c;
    }
    m_fields.resize(t->num_cols);
    m_crack.resize(sizeof(MdbField) * std::max(1u, t->num_cols));
    m_jet3 = file.isJet3();
    m_codePage = file.codePage();
    mdb_rewind_table(t);
}

Table::~Table()
{
    mdb_free_tabledef(static_cast<MdbTableDef *>(m_table));
}

int Table::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 Table::declaredRows() const
{
    return static_cast<MdbTableDef *>(m_table)->num_rows;
}

void Table::damaged(const QString &what) const
{
    throw AppError(QStringLiteral("Файл %1 повреждён: %2. Откройте его в Microsoft Access, выполните «Сжать и "
                                  "восстановить базу данных» и повторите преобразование.")
                       .arg(fileLabel(m_file.path()), what));
}

bool Table::next()
{
    auto *mdb = static_cast<MdbHandle *>(m_mdb);
    auto *table = static_cast<MdbTableDef *>(m_table);
    if (table->num_cols == 0)
        return false;
    for (;;) {
        if (!m_onPage) {
            if (!mdb_read_next_dpg(table))
                return false;
            m_onPage = true;
            m_row = 0;
            m_rowsOnPage = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        }
        if (m_row >= m_rowsOnPage) {
            m_onPage = false;
            continue;
        }
        const int row = m_row++;
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, row, &start, &size) == -1 || size == 0)
            continue; // an unused slot, as the library's own reader skips it
        if (start & kDeletedRow)
            continue;
        start &= kOffsetMask;
        ++m_recordNumber;
        // The library takes the record's place on the page on trust; its size
        // is the distance to the previous record, "negative" when damaged.
        const auto pageSize = size_t(mdb->fmt->pg_size);
        if (size > pageSize || size_t(start) > pageSize - size)
            damaged(
                QStringLiteral("запись %1 таблицы «%2» выходит за границы страницы").arg(m_recordNumber).arg(m_name));
        auto *fields = reinterpret_cast<MdbField *>(m_crack.data());
        const int n = mdb_crack_row(table, start, size, fields);
        if (n < int(table->num_cols))
            damaged(QStringLiteral("запись %1 таблицы «%2» не читается").arg(m_recordNumber).arg(m_name));
        // The library fills one field per column of the table, whatever the
        // record says its own count is.
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const MdbField &f = fields[i];
            if (f.colnum < 0 || f.colnum >= int(m_fields.size()))
                continue;
            Field &out = m_fields[f.colnum];
            out.null = f.is_null;
            out.start = f.start;
            out.size = f.siz;
            if (!out.null && (f.start < 0 || f.siz < 0 || f.start + f.siz > mdb->fmt->pg_size))
                damaged(QStringLiteral("запись %1 таблицы «%2» выходит за границы страницы")
                            .arg(m_recordNumber)
                            .arg(m_name));
        }
        return true;
    }
}

QString Table::text(const char *data, qsizetype size) const
{
    return m_jet3 ? JetValues::codePageText(data, size, m_codePage) : JetValues::jet4Text(data, size);
}

namespace {

// A record of another page, as the library finds it, but only where it lies
// within that page: the library passes on the slot's flags and a size
// computed from damaged offsets as they are.
bool findRow(MdbHandle *mdb, qint32 pageRow, void **buf, int *start, size_t *size)
{
    if (mdb_find_pg_row(mdb, pageRow, buf, start, size) != 0)
        return false;
    if (*start & (kDeletedRow | 0x8000))
        return false;
    const auto pageSize = size_t(mdb->fmt->pg_size);
    return *size <= pageSize && size_t(*start) <= pageSize - *size;
}

} // namespace

// Memo and OLE values: a 12-byte header in the record, the bytes either
// inline after it, in one record of a long-value page, or in a chain of them.
QByteArray Table::longValue(int start, int size, int column) const
{
    auto *mdb = static_cast<MdbHandle *>(m_mdb);
    const auto valueDamaged = [&] {
        damaged(QStringLiteral("значение столбца «%1» записи %2 таблицы «%3» не читается полностью")
                    .arg(m_columns[column].name)
                    .arg(m_recordNumber)
                    .arg(m_name));
    };
    if (size < kLongValueHeader)
        valueDamaged();
    const auto *head = mdb->pg_buf + start;
    const quint32 flags = quint32(mdb_get_int32(const_cast<unsigned char *>(head), 0));
    const quint32 length = flags & 0x3fffffffu;
    if (flags & 0x80000000u) {
        if (quint32(size - kLongValueHeader) != length)
            valueDamaged();
        return QByteArray(reinterpret_cast<const char *>(head + kLongValueHeader), length);
    }
    qint32 pageRow = qint32(mdb_get_int32(const_cast<unsigned char *>(head), 4));
    QByteArray out;
    if (flags & 0x40000000u) {
        void *buf = nullptr;
        int rowStart = 0;
        size_t rowSize = 0;
        if (!findRow(mdb, pageRow, &buf, &rowStart, &rowSize) || rowSize < length)
            valueDamaged();
        return QByteArray(static_cast<const char *>(buf) + rowStart, length);
    }
    if (flags & 0xc0000000u)
        valueDamaged();
    out.reserve(length);
    // Each record of the chain starts with the next one's page and row.
    for (int pages = 0; quint32(out.size()) < length; ++pages) {
        void *buf = nullptr;
        int rowStart = 0;
        size_t rowSize = 0;
        if (pageRow == 0 || pages > 1'000'000 || !findRow(mdb, pageRow, &buf, &rowStart, &rowSize) || rowSize < 4)
            valueDamaged();
        const char *row = static_cast<const char *>(buf) + rowStart;
        pageRow = qint32(mdb_get_int32(const_cast<char *>(row), 0));
        out.append(row + 4, qsizetype(rowSize - 4));
    }
    if (quint32(out.size()) != length)
        valueDamaged();
    return out;
}

Value Table::value(int column) const
{
    auto *mdb = static_cast<MdbHandle *>(m_mdb);
    auto *table = static_cast<MdbTableDef *>(m_table);
    const Field &f = m_fields[column];
    const Column &c = m_columns[column];
    Value v;
    if (c.type == Type::Bool) { // kept in the null mask: a set bit is Yes
        v.kind = Value::Kind::Integer;
        v.integer = f.null ? 0 : 1;
        return v;
    }
    if (f.null)
        return v;
    unsigned char *buf = mdb->pg_buf;
    const char *data = reinterpret_cast<const char *>(buf + f.start);
    const auto needs = [&](int bytes) {
        if (f.size < bytes)
            damaged(QStringLiteral("значение столбца «%1» записи %2 таблицы «%3» короче своего типа")
                        .arg(c.name)
                        .arg(m_recordNumber)
                        .arg(m_name));
    };
    switch (c.type) {
    case Type::Byte:
        needs(1);
        v.kind = Value::Kind::Integer;
        v.integer = mdb_get_byte(buf, f.start);
        break;
    case Type::Integer:
        needs(2);
        v.kind = Value::Kind::Integer;
        v.integer = qint16(mdb_get_int16(buf, f.start));
        break;
    case Type::LongInteger:
    case Type::Other:
        needs(4);
        v.kind = Value::Kind::Integer;
        v.integer = qint32(mdb_get_int32(buf, f.start));
        break;
    case Type::Currency: {
        needs(8);
        qint64 scaled = 0;
        std::memcpy(&scaled, data, 8); // little-endian, as the file
        v.kind = Value::Kind::Currency;
        v.integer = qFromLittleEndian(scaled);
        break;
    }
    case Type::Single:
        needs(4);
        v.kind = Value::Kind::Real;
        v.real = double(mdb_get_single(buf, f.start));
        break;
    case Type::Double:
        needs(8);
        v.kind = Value::Kind::Real;
        v.real = mdb_get_double(buf, f.start);
        break;
    case Type::DateTime:
        needs(8);
        v.kind = Value::Kind::Date;
        v.real = mdb_get_double(buf, f.start);
        break;
    case Type::Text:
        v.kind = Value::Kind::Text;
        v.text = text(data, f.size);
        break;
    case Type::Memo: {
        const QByteArray bytes = longValue(f.start, f.size, column);
        v.kind = Value::Kind::Text;
        v.text = text(bytes.constData(), bytes.size());
        break;
    }
    case Type::Ole:
        v.kind = Value::Kind::Bytes;
        v.bytes = longValue(f.start, f.size, column);
        break;
    case Type::Binary:
        v.kind = Value::Kind::Bytes;
        v.bytes = QByteArray(data, f.size);
        break;
    case Type::Guid: {
        needs(16);
        char *s = mdb_uuid_to_string(buf, f.start);
        v.kind = Value::Kind::Text;
        v.text = QString::fromLatin1(s);
        g_free(s);
        break;
    }
    case Type::Numeric: {
        needs(17);
        MdbColumn *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, column));
        char *s = mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec);
        v.kind = Value::Kind::Decimal;
        v.text = QString::fromLatin1(s);
        g_free(s);
        break;
    }
    case Type::Bool:
        break;
    }
    return v;
}

} // namespace Jet
