#pragma once

#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The figures of an X, Z or period report, computed from the journal alone
// (never from salaries) and exact to the hundredth. The same figures feed the
// window, the charts, the A4 and 80 mm prints, the CSV and sdobnica-db.
// No widgets here.

enum class ReportKind { X, Z, Period };

// One counter's shift, as the table Смены keeps it.
struct ShiftRecord
{
    QString counter;                  // Касса
    qint64 number = 0;                // Номер, from 1 per counter
    QDateTime opened;                 // Открыта: the time of its first document
    std::optional<QDateTime> closed;  // Закрыта: the Z report's time; open while empty
    Money leftAtStart;                // Остаток_начало: cash left in the drawer by the previous Z
    std::optional<Money> expected;    // Ожидается: cash expected at the close
    std::optional<Money> counted;     // Пересчитано: cash counted at the close
    std::optional<Money> difference;  // Расхождение: counted - expected
    QString zHash;                    // Хеш_Z: the Z report's place in the hash chain
    std::optional<Money> leftForNext; // Остаток_конец: cash the Z left in the drawer for the next shift
};

struct ReportCashierRow
{
    qint64 cashier = -1;        // the employee's №
    QString name;               // Кассир_имя as recorded
    qint64 receipts = 0;        // sales only
    Money net;                  // sales - returns taken by this cashier
    qint64 commissionMills = 0; // sum of Комиссия of their documents, thousandths of a tenge
};

struct ReportProductRow
{
    QString name;     // Наименование
    QString maker;    // Изготовитель
    QString quantity; // net quantity, exact decimal text with a dot ("2.5")
    Money net;        // net amount
};

struct ReportHourRow
{
    int hour = 0; // 0..23, local time of the document
    qint64 receipts = 0;
    Money net;
};

struct ReportCounterRow
{
    QString counter;
    qint64 receipts = 0;
    qint64 returns = 0;
    Money net;
    Money cash; // net in cash
    Money card; // net by card
};

struct ReportFigures
{
    ReportKind kind = ReportKind::X;
    QString counter;                  // empty: every counter (a period over the whole chain)
    QDate from, to;                   // a period's days (inclusive); for X/Z the shift's days
    std::optional<ShiftRecord> shift; // X and Z: the shift reported
    QDateTime made;                   // when the report was made

    qint64 receipts = 0;  // count of sales
    Money receiptsAmount; // their total
    qint64 returns = 0;   // count of returns
    Money returnsAmount;  // their total as a positive amount
    Money net;            // receiptsAmount - returnsAmount
    Money average;        // receiptsAmount / receipts, rounded half away from zero; 0 without sales

    Money cashSales, cashReturns; // returns positive
    Money cardSales, cardReturns;
    Money leftAtStart;               // X/Z: the shift's; a period: 0
    Money cashExpected;              // leftAtStart + cashSales - cashReturns
    std::optional<Money> counted;    // Z only
    std::optional<Money> difference; // Z only: counted - cashExpected

    QList<ReportCashierRow> cashiers; // sorted by net, largest first
    QList<ReportProductRow> products; // every product sold, sorted by net, largest first
    QList<ReportHourRow> hours;       // always 24 rows, hour 0..23
    QList<ReportCounterRow> counters; // a period over several counters: one row each, sorted by name
};

// Where the reports window and sdobnica-db take their figures from: this
// counter's journal on the store the program works on.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual QString counter() const = 0; // this workstation's counter name
    virtual QStringList counters() = 0;  // every counter with a document, sorted
    // This counter's open shift so far; changes nothing. Without an open
    // shift: zero figures, shift empty.
    virtual ReportFigures x() = 0;
    // Closes this counter's open shift with the cash counted and the cash left
    // for the next one, records it (numbered, chained, hashed) and gives the
    // Z report. Throws AppError with a Russian message when no shift is open.
    virtual ReportFigures z(Money counted, Money leftForNext) = 0;
    // Days from..to inclusive; counter empty: every counter.
    virtual ReportFigures period(QDate from, QDate to, const QString &counter) = 0;
};
