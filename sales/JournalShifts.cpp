/*
 * Keeps the rows of Смены: assign opens a shift when a document needs one, close ends it, and
 * latest and find read rows back. The counter's newest row decides what happens: while it is open,
 * assign returns it and close may end it; once it is closed, assign starts the next number and
 * close refuses. A new shift takes its opening cash from the row before it and hands that row's Z
 * hash to the caller, so a counter's shifts form a chain. Amounts are whole tiyn in memory on both
 * engines, converted by centsOf and amount. close runs its own transaction, while assign works
 * inside the caller's.
 */
#include "sales/JournalShifts.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Quote.h"
#include "sales/Journal.h"

namespace JournalShifts {

using JournalCheck::StoredShift;

namespace {

// Whole tiyn in the files, an exact decimal on the server.
qint64 centsOf(const Statement &st, int column)
{
    // Null counts as zero, which covers SUM over no rows and closing amounts not yet filled in.
    if (st.columnKind(column) == CellKind::Null)
        return 0;
    if (st.columnKind(column) == CellKind::Integer)
        return st.columnInt64(column);
    // Decimal text is scaled by two places, so 12.50 becomes 1250. Text that cannot be read throws
    // instead of passing as zero.
    const auto units = JournalCheck::parseDecimal(st.columnBytes(column), 2);
    if (!units)
        throw AppError(QStringLiteral("В таблице «Смены» значение поля %1 «%2» не является суммой.")
                           .arg(Quote::guillemets(st.columnName(column)), QString::fromUtf8(st.columnBytes(column))));
    return *units;
}

// The reverse of centsOf, for binding: 1250 goes to the server as the text 12.50 and into a file
// as the integer 1250.
QVariant amount(const Connection &db, qint64 cents)
{
    if (db.isServer())
        return QString::fromLatin1(JournalCheck::decimalText(cents, 2));
    return QVariant(cents);
}

// readShift takes these by position, so this order and its indexes 0 to 11 must change together.
// Хеш_Z is quoted because PostgreSQL folds an unquoted Latin Z to lower case.
const QString kColumns =
    QStringLiteral("Касса, Номер, Открыта, Закрыта, Остаток_начало, Ожидается, Пересчитано, Расхождение, "
                   "Остаток_конец, Первый_номер, Последний_номер, \"Хеш_Z\"");

StoredShift readShift(const Statement &st)
{
    StoredShift s;
    s.counter = st.columnBytes(0);
    s.number = st.columnInt64(1);
    s.opened = st.columnBytes(2);
    s.closed = st.columnBytes(3);
    s.leftAtStartCents = centsOf(st, 4);
    s.expectedCents = centsOf(st, 5);
    s.countedCents = centsOf(st, 6);
    s.differenceCents = centsOf(st, 7);
    s.leftForNextCents = centsOf(st, 8);
    s.first = st.columnInt64(9);
    // assign leaves this column out when it opens a shift, so an open one reads as 0 here.
    s.last = st.columnKind(10) == CellKind::Null ? 0 : st.columnInt64(10);
    s.zHash = st.columnBytes(11);
    return s;
}

} // namespace

// Newest means the highest Номер, not the latest time; assign numbers a counter's shifts upwards
// by one.
std::optional<StoredShift> latest(Connection &db, const QString &schema, const QString &counter)
{
    Statement st(
        db, QStringLiteral("SELECT %1 FROM %2Смены WHERE Касса = ? ORDER BY Номер DESC LIMIT 1").arg(kColumns, schema));
    st.bind(1, counter);
    if (!st.step())
        return std::nullopt;
    return readShift(st);
}

std::optional<StoredShift> find(Connection &db, const QString &schema, const QString &counter, qint64 number)
{
    Statement st(db, QStringLiteral("SELECT %1 FROM %2Смены WHERE Касса = ? AND Номер = ?").arg(kColumns, schema));
    st.bind(1, counter);
    st.bind(2, number);
    if (!st.step())
        return std::nullopt;
    return readShift(st);
}

// Writes nothing when the newest shift is open. previousHash is set only when a closed shift
// precedes the new one; otherwise the caller's value stays, so it must be set beforehand.
qint64 assign(Connection &db, const QString &schema, const QString &counter, qint64 number, const QString &time,
              QByteArray *previousHash)
{
    const auto newest = latest(db, schema, counter);
    if (newest && !newest->isClosed())
        return newest->number;
    StoredShift s;
    // After a closed shift 7 that left 500000 tiyn, shift 8 opens with 500000; a counter without
    // shifts starts at number 1 with 0.
    s.number = newest ? newest->number + 1 : 1;
    s.leftAtStartCents = newest ? newest->leftForNextCents : 0;
    if (newest)
        *previousHash = newest->zHash;
    // Закрыта is left out and stays NULL, the condition close's UPDATE looks for.
    Statement st(db, QStringLiteral("INSERT INTO %1Смены (Касса, Номер, Открыта, Остаток_начало, Первый_номер) "
                                    "VALUES (?, ?, ?, ?, ?)")
                         .arg(schema));
    st.bind(1, counter);
    st.bind(2, s.number);
    st.bind(3, time);
    st.bind(4, amount(db, s.leftAtStartCents));
    st.bind(5, number);
    while (st.step()) {
    }
    return s.number;
}

StoredShift close(Connection &db, const QString &schema, const QString &counter, qint64 countedCents, qint64 leftCents,
                  const QDateTime &now)
{
    // The messages thrown in this method start with this text, which is how the catch block tells
    // them from errors raised by the calls it makes.
    const QString what = QStringLiteral("Z-отчёт не снят");
    if (countedCents < 0 || leftCents < 0)
        throw AppError(
            QStringLiteral("%1: пересчитанная сумма и остаток в кассе не могут быть отрицательными.").arg(what));
    if (leftCents > countedCents)
        throw AppError(QStringLiteral("%1: в кассе нельзя оставить %2 тг., больше пересчитанных %3 тг.")
                           .arg(what, Money::fromCents(leftCents).toText(), Money::fromCents(countedCents).toText()));
    db.begin();
    try {
        if (db.isServer()) {
            // Held until the transaction ends, so that no document of this counter is numbered
            // between reading the last one and closing the shift.
            Statement lock(db, QStringLiteral("SELECT pg_advisory_xact_lock(?::bigint)"));
            lock.bind(1, JournalCheck::lockKey(JournalCheck::kNumbersLock, counter));
            while (lock.step()) {
            }
        }
        auto open = latest(db, schema, counter);
        if (!open)
            throw AppError(QStringLiteral("%1: у кассы %2 ещё нет ни одного документа, закрывать нечего.")
                               .arg(what, Quote::guillemets(counter)));
        if (open->isClosed())
            throw AppError(QStringLiteral("%1: смена № %2 кассы %3 уже закрыта, а новая откроется с первым "
                                          "документом после неё.")
                               .arg(what)
                               .arg(open->number)
                               .arg(Quote::guillemets(counter)));
        QByteArray lastHash;
        {
            Statement st(db, QStringLiteral("SELECT Номер, Хеш FROM %1Продажи WHERE Касса = ? ORDER BY Номер DESC "
                                            "LIMIT 1")
                                 .arg(schema));
            st.bind(1, counter);
            if (!st.step())
                throw AppError(QStringLiteral("%1: в смене № %2 нет документов.").arg(what).arg(open->number));
            // The query does not filter by shift: the newest shift is open, so the counter's
            // highest document number belongs to it.
            open->last = st.columnInt64(0);
            lastHash = st.columnBytes(1);
        }
        qint64 cash = 0;
        {
            // Returns are negative: the sum is cash sales less cash returns.
            Statement st(db, QStringLiteral("SELECT SUM(Сумма) FROM %1Продажи WHERE Касса = ? AND Смена = ? AND "
                                            "Оплата = ?")
                                 .arg(schema));
            st.bind(1, counter);
            st.bind(2, open->number);
            st.bind(3, JournalNames::kPaidCash);
            if (st.step())
                cash = centsOf(st, 0);
        }
        StoredShift &s = *open;
        s.closed = JournalCheck::timeText(now).toLatin1();
        // With 500000 at the start and 1230000 in cash, 1730000 is expected; a count of 1725000
        // then gives a difference of -5000, so a shortage is negative.
        s.expectedCents = (Money::fromCents(s.leftAtStartCents) + Money::fromCents(cash)).cents();
        s.countedCents = countedCents;
        s.differenceCents = (Money::fromCents(countedCents) - Money::fromCents(s.expectedCents)).cents();
        s.leftForNextCents = leftCents;
        // Must follow the assignments above: the hash is given the whole shift, and a field set
        // later would not reach it.
        s.zHash = JournalCheck::zHash(lastHash, s);
        // Закрыта IS NULL makes the update miss a shift that was closed meanwhile; the changed row
        // count is then not 1, and the earlier closing keeps its figures.
        Statement st(db, QStringLiteral("UPDATE %1Смены SET Закрыта = ?, Ожидается = ?, Пересчитано = ?, "
                                        "Расхождение = ?, Остаток_конец = ?, Последний_номер = ?, \"Хеш_Z\" = ? "
                                        "WHERE Касса = ? AND Номер = ? AND Закрыта IS NULL")
                             .arg(schema));
        st.bind(1, QString::fromLatin1(s.closed));
        st.bind(2, amount(db, s.expectedCents));
        st.bind(3, amount(db, s.countedCents));
        st.bind(4, amount(db, s.differenceCents));
        st.bind(5, amount(db, s.leftForNextCents));
        st.bind(6, s.last);
        st.bind(7, QString::fromLatin1(s.zHash));
        st.bind(8, counter);
        st.bind(9, s.number);
        while (st.step()) {
        }
        if (db.changes() != 1)
            throw AppError(QStringLiteral("%1: смена № %2 закрыта в это же время на другом рабочем месте.")
                               .arg(what)
                               .arg(s.number));
        db.commit();
        return s;
    } catch (const AppError &e) {
        db.rollback();
        // Other errors get the prefix and the note that the shift is still open, which holds
        // because the rollback has already run.
        if (e.message().startsWith(what))
            throw;
        throw AppError(QStringLiteral("%1: %2 Смена осталась открытой.").arg(what, e.message()));
    }
}

} // namespace JournalShifts
