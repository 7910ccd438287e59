#pragma once

#include "data/FieldType.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class Connection;
class Statement;

// One query over one table on a connection of its own, with a client-side
// snapshot of the rows it read (the engine's statement is finished after the
// read, so no read transaction stays open), a current-record cursor, an
// optional one-column equality filter and a pending insert or edit.
//
// Datasets reading the same whole table of the same file share one snapshot
// while the file is unchanged (data/Snapshot.h): a reload of an unchanged file
// reads nothing, and a dataset that changes its rows changes its own copy.
//
// Every record keeps its engine identity (rowid) so that post and delete hit
// exactly the record that was read. Both are optimistic: the row in the file
// must still hold the values it was read with, else AppError and nothing is
// written. Each post and delete is one transaction.
//
// All failures throw AppError with a clear Russian message (conversion errors
// keep their fixed English texts).
class Dataset final : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using FieldType = ::FieldType;

    // connectionText: "...;Data Source=<file>;..." resolved against the current
    // working directory when the dataset opens.
    explicit Dataset(QString connectionText, QString sql = {}, QObject *parent = nullptr);
    ~Dataset() override;

    QString connectionText() const;

    // Statement. Changing it closes the dataset.
    void clearSql();
    void addSql(const QString &line);
    void setSql(const QString &text);
    QString sql() const;
    // Named parameters (":name" in the text), bound when the statement runs.
    void setParameter(const QString &name, const QVariant &value);
    void clearParameters();

    // Runs the statement and places the cursor on the first delivered record.
    // Only "select * from <table>" (any spacing and case) gives editable records;
    // any other statement is read-only and must bind its values as parameters.
    void open();
    void close();
    bool isActive() const;
    void setActive(bool active);
    void reload(); // close then open; a filter in force stays in force
    // As clearParameters(), setSql(sql) and open(), except that when the
    // dataset holds every record of the table sql reads whole, only the one
    // record whose keyField holds key is read again (one this program has just
    // changed) and the others stay as they were read. Cursor, filter and
    // signals as after open().
    void reopenWithRecord(const QString &sql, const QString &keyField, qint64 key);
    // Runs a changing statement without opening; the dataset stays closed.
    void execSql();

    // Cursor over the delivered (filtered) records. Moving away from a pending
    // insert or edit posts it when a field was set (so it may throw), else drops it.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const; // true once a move passed the last record, or when there are none
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const; // delivered records
    // Changes whenever the records held change: read anew, or one posted,
    // added or removed here. Equal values mean the same records (whatever the
    // filter or the cursor did meanwhile), so a list built from them still stands.
    quint64 revision() const;
    int recNo() const;        // 1-based among delivered records; -1 while inserting or when empty
    void setRecNo(int recNo); // moves the cursor there (clamped)
    int currentRow() const;   // 0-based delivered index of the cursor, -1 if none

    // Columns in table order (the engine identity is not a column).
    int fieldCount() const;
    QString fieldName(int index) const;
    FieldType fieldType(int index) const;
    // Names match ignoring the case of Latin letters only; -1 when absent.
    int fieldIndex(const QString &name) const;

    // Current record (the pending values while inserting or editing). A field
    // name that is not a column throws AppError.
    QString fieldText(int index) const;
    QString fieldText(const QString &name) const;
    double fieldFloat(const QString &name) const;   // null reads as 0
    QVariant fieldValue(const QString &name) const; // null is a null QVariant
    QVariant fieldValue(int index) const;
    bool fieldIsNull(const QString &name) const;

    // Any delivered record, for grids (row is 0-based among delivered records).
    QVariant value(int row, int column) const;
    QString text(int row, int column) const; // the same text fieldText would give
    // First delivered row from `fromRow` on whose text() equals `text` exactly;
    // -1 when none. Text columns are compared in place, without copies.
    int findText(int column, const QString &text, int fromRow) const;
    qint64 rowId(int row) const;

    // Text of a value as shown: numbers in the general format, dates as
    // dd.MM.yyyy, null as empty text.
    static QString displayText(const QVariant &value, FieldType type);

    // Editing.
    State state() const;
    void insert(); // new record; recNo() becomes -1
    void edit();   // current record; throws when there is none
    // Converts by the column's type: number (locale decimal separator, empty
    // text is null), date (dd.MM.yyyy, empty text is null, anything else that
    // is no date throws), text as it is.
    void setFieldText(const QString &name, const QString &text);
    void setFieldValue(const QString &name, const QVariant &value);
    // Checks that text converts for the column without touching any record.
    QVariant convertText(const QString &name, const QString &text) const;
    void clearField(const QString &name);
    void loadFromFile(const QString &name, const QString &path); // blob, byte for byte
    bool isModified() const;                                     // pending record has a set field
    void post();                                                 // on failure the record stays pending
    // Posts; on failure drops the pending record and rethrows, so nothing
    // half-done is written later by a cursor move.
    void postOrCancel();
    void cancel();
    void remove(); // current record, at once; on failure it stays in place

    // Identity of the current record: -1 when none.
    qint64 currentRowId() const;
    bool locateRowId(qint64 rowId); // moves the cursor; false when not delivered

    // Filter: "Column = 'literal'" with '' for a quote in the literal, compared
    // with the literal converted to the column's type. While filtered, only
    // matching records are delivered; setting either moves to the first one.
    // An expression that does not parse or convert throws AppError and leaves
    // the dataset unfiltered.
    void setFilter(const QString &expression);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // Quotes a value for a filter expression: 'O''Brien'.
    static QString quoteLiteral(const QString &value);

Q_SIGNALS:
    void rowsReset();             // records re-read, filtered, opened, closed, added or removed
    void rowChanged(int row);     // one delivered record's values changed
    void currentChanged(int row); // cursor moved (-1 when none)
    void stateChanged(Dataset::State state);

private:
    struct Private;
    struct FilterValue;

    void requireActive() const;
    void requireEditable() const;
    void requireEditing() const;
    int requireField(const QString &name) const;
    int requireFieldIndex(int index) const;
    void moveCursor(int row);
    void setState(State state);
    // Moving away from a pending record posts it when changed, else drops it.
    void checkBrowseMode();
    void setPending(int column, QVariant value);
    std::vector<QVariant> readRecord(qint64 rowId, QHash<int, QByteArray> *stored);
    QString sameAsReadCondition(int row) const;
    void bindAsRead(Statement &statement, int firstIndex, int row) const;
    FilterValue compileFilter() const;
    bool matches(const FilterValue &filter, int row) const;
    bool rowMatchesFilter(int row) const;
    void applyFilterView();
    void showReadRows();
    void refilter();

    std::unique_ptr<Private> d;
};
