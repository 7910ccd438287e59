#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Reading a Microsoft Access (Jet 3, Jet 4) file through libmdb. The library
// finds the tables, columns, data pages and records; the values are decoded
// here from its raw bytes (data/access/JetValues.h), because its own text
// formatting loses dates before 1900 and cannot tell an empty text from a
// missing one.
namespace Jet {

enum class Type {
    Bool,
    Byte,
    Integer,
    LongInteger,
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Guid,
    Numeric,
    Other
};

struct Column
{
    QString name;
    Type type = Type::Other;
    QString typeName; // as Access names it, for messages
};

struct Value
{
    enum class Kind { Null, Integer, Real, Currency, Date, Text, Bytes, Decimal };
    Kind kind = Kind::Null;
    qint64 integer = 0; // Integer; Currency: ten-thousandths
    double real = 0;    // Real; Date: days since 1899-12-30
    QString text;       // Text; Decimal: its exact digits
    QByteArray bytes;   // Bytes
};

class Table;

class File final
{
public:
    // Throws AppError naming the file when it cannot be read as an Access file.
    explicit File(const QString &path);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    QString path() const { return m_path; }
    bool isJet3() const;
    int codePage() const; // the code page Jet 3 texts are decoded with
    QStringList tableNames() const;
    // The user table of that name (matched without regard to case); nullptr when there is none.
    std::unique_ptr<Table> table(const QString &name);

private:
    QString m_path;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

class Table final
{
public:
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    QString name() const { return m_name; }
    const QList<Column> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // without regard to case; -1 when absent
    // The record count the table's definition holds.
    qint64 declaredRows() const;

    // Moves to the next record; false after the last. Throws AppError when a
    // record cannot be read.
    bool next();
    // The current record's value of a column. Throws AppError for a damaged value.
    Value value(int column) const;

private:
    friend class File;
    Table(File &file, void *mdb, void *table);
    [[noreturn]] void damaged(const QString &what) const;
    QByteArray longValue(int start, int size, int column) const;
    QString text(const char *data, qsizetype size) const;

    File &m_file;
    void *m_mdb;
    void *m_table;
    QString m_name;
    QList<Column> m_columns;
    struct Field
    {
        int start = 0;
        int size = 0;
        bool null = true;
    };
    std::vector<Field> m_fields; // by column, for the current record
    std::vector<char> m_crack;   // the library's field array
    int m_rowsOnPage = 0;
    int m_row = 0;
    bool m_onPage = false;
    bool m_jet3 = false;
    int m_codePage = 1251;
    qint64 m_recordNumber = 0;
};

} // namespace Jet
