#pragma once

#include "data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class Outbox;

// The sales journal: every receipt and return with its lines, numbered per
// counter and chained by hash, recorded together with the cashier's
// commission in one transaction. Locally the journal is a third file,
// prodazhi.mdb, attached to the staff file's connection; on the server its
// two tables sit beside "Sotr". No widgets here.
namespace JournalNames {
inline const QString kFile = QStringLiteral("prodazhi.mdb");
inline const QString kReceipts = QStringLiteral("Продажи");
inline const QString kLines = QStringLiteral("Строки_продаж");
inline const QString kShifts = QStringLiteral("Смены");
inline const QString kKindSale = QStringLiteral("продажа");
inline const QString kKindReturn = QStringLiteral("возврат");
inline const QString kPaidCash = QStringLiteral("наличные");
inline const QString kPaidCard = QStringLiteral("карта");
} // namespace JournalNames

enum class Payment { Cash, Card };

struct ReceiptLine
{
    int line = 0;     // Строка, from 1
    QString name;     // Наименование
    QString maker;    // Изготовитель
    Money price;      // Цена
    QString quantity; // Количество, exact decimal text with a dot: "2", "1.5"
    Money cost;       // Стоимость; negative on a return
};

// One document of the journal, as recorded.
struct JournalReceipt
{
    qint64 code = 0; // Код
    QUuid id;        // Ид
    QString counter; // Касса
    qint64 number = 0;
    bool isReturn = false; // Вид
    QDateTime time;        // local time with its UTC offset
    qint64 cashier = -1;   // Кассир: the employee's №
    QString cashierName;   // Кассир_имя
    Money total;           // Сумма; negative on a return
    Payment payment = Payment::Cash;
    Money received; // Получено
    Money change;   // Сдача
    // Комиссия: a tenth of the total, exact to the thousandth, in thousandths
    // of a tenge; negative on a return (taken from the original cashier).
    qint64 commissionMills = 0;
    std::optional<qint64> basis; // Основание: the Код of the sale a return refers to
    QString previousHash;        // Хеш_пред
    QString hash;                // Хеш
    QList<ReceiptLine> lines;
    // Recorded although the server's answer to its commit was lost: found by
    // its Ид once the server answered again.
    bool confirmedLate = false;
    // Kept on this counter while the server could not be reached; sent later.
    bool offline = false;

    // "К1-000042"
    QString numberText() const;
};

// What the counter hands over at the payment.
struct SaleDraft
{
    QList<ReceiptLine> lines; // Строка, name, maker, price, quantity, cost
    Money total;
    Payment payment = Payment::Cash;
    Money received; // for a card: the total
    qint64 cashier = -1;
    QString cashierName;
};

// A return: which lines of the original, and how much of each.
struct ReturnItem
{
    int line = 0;     // the original's Строка
    QString quantity; // exact decimal text, more than 0
};

class SalesJournal final
{
public:
    // Opens the journal of the store the program works on: locally the staff
    // file with prodazhi.mdb attached (made empty when missing; madeEmptyFile()
    // says so once), else the server of the settings. counter is this
    // workstation's name (counter/name). Throws AppError with a clear message.
    explicit SalesJournal(const QString &counter);
    // An explicit connection (tests, sdobnica-db).
    SalesJournal(std::unique_ptr<Connection> connection, const QString &counter);
    ~SalesJournal();
    SalesJournal(const SalesJournal &) = delete;
    SalesJournal &operator=(const SalesJournal &) = delete;

    QString counter() const;
    bool madeEmptyFile() const;

    // Records the sale with its lines and credits its commission to the
    // cashier's record, all in one transaction; gives the recorded document
    // (number, time, hashes filled in). On any failure nothing is recorded and
    // nothing credited, and AppError says why.
    JournalReceipt recordSale(const SaleDraft &draft);

    // Records a return of lines of the sale `originalCode`, paid out as the
    // sale was paid, never more of a line than was sold less earlier returns;
    // the original cashier's commission is reduced by a tenth of the returned
    // amount in the same transaction. cashier is who takes the return.
    JournalReceipt recordReturn(qint64 originalCode, const QList<ReturnItem> &items, qint64 cashier,
                                const QString &cashierName);

    // A document whose commit got no answer is not yet known to be on record.
    bool hasUnconfirmed() const;

    // What is left to return of each line of a sale: its lines with the
    // quantity and cost still returnable.
    QList<ReceiptLine> returnable(qint64 originalCode);

    // Headers (no lines) of one day's documents of a counter, newest first.
    QList<JournalReceipt> receipts(const QString &counter, QDate day);
    // One document with its lines; throws when there is none.
    JournalReceipt receipt(qint64 code);
    // Every counter that has a document in the journal, sorted.
    QStringList counters();

    // Where the time of a new document comes from; the system clock unless
    // set (tests and benchmarks record on chosen days).
    void setClock(std::function<QDateTime()> clock);

    // Server mode: a sale the server cannot take before anything was sent
    // goes to this outbox (offline set in its receipt), and what waits there
    // is delivered before the next sale on the server. The program's own
    // journal keeps outbox.db in the working folder.
    void setOutbox(std::unique_ptr<Outbox> outbox);
    Outbox *outbox() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// This workstation's name in the journal: the setting counter/name, else the
// host name, at most 16 characters either way. A blank setting counts as
// none; a longer one, or one with control characters, is refused with
// AppError rather than cut (two cut names could meet); a longer host name is
// cut, and a machine without one is «Касса».
QString counterName();

namespace JournalNames {
inline constexpr char kCounterKey[] = "counter/name";
inline constexpr int kCounterMaxLength = 16;
} // namespace JournalNames
