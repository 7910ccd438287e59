/*
 * Turns the sales journal into the figures of shift and period reports. The documents to cover are
 * described as a Scope, and fill adds them up into one ReportFigures; z closes the shift first and
 * then reports it by the same path as x and shift. Sums are carried as whole units, cents for
 * money and thousandths for commission, so adding them never goes through a double. The object
 * owns its connection. Shift reports default to the object's own counter, while a period covers
 * all counters unless one is named.
 */
#include "reports/JournalReports.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/SqliteEngine.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"
#include "sales/JournalSchema.h"
#include "sales/JournalShifts.h"
#include "sales/JournalTotals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>

using JournalCheck::StoredShift;

namespace {

// A sum as the engine gives it: whole units in the files, an exact decimal
// on the server, nothing for no rows.
qint64 unitsOf(const Statement &st, int column, int scale)
{
    // An integer is taken as already being in units of the scale; other kinds are read as decimal
    // text. With scale 2, the integer 1250 and the text "12.50" both mean 1250 cents.
    switch (st.columnKind(column)) {
    case CellKind::Null:
        return 0;
    case CellKind::Integer:
        return st.columnInt64(column);
    default:
        break;
    }
    const QByteArray text = st.columnBytes(column);
    const auto units = JournalCheck::parseDecimal(text, scale);
    // Text that does not parse stops the report; counting it as 0 would give a total that looks
    // right but is short.
    if (!units)
        throw AppError(QStringLiteral("В журнале продаж сумма «%1» не является точной суммой: отчёт не составлен.")
                           .arg(QString::fromUtf8(text)));
    return *units;
}

Money cents(qint64 c)
{
    return Money::fromCents(c);
}

QDateTime timeOf(const QByteArray &text)
{
    // Text that is not an ISO time gives an invalid QDateTime, not an error.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

ShiftRecord recordOf(const StoredShift &s)
{
    ShiftRecord r;
    r.counter = QString::fromUtf8(s.counter);
    r.number = s.number;
    r.opened = timeOf(s.opened);
    r.leftAtStart = cents(s.leftAtStartCents);
    // For an open shift these fields stay unset, so code that reads them, as ofShift does with
    // closed, must ask isClosed first.
    if (s.isClosed()) {
        r.closed = timeOf(s.closed);
        r.expected = cents(s.expectedCents);
        r.counted = cents(s.countedCents);
        r.difference = cents(s.differenceCents);
        r.leftForNext = cents(s.leftForNextCents);
        r.zHash = QString::fromLatin1(s.zHash);
    }
    return r;
}

// Which documents a report covers: a condition on Продажи h and its values,
// or, with totals, on the rows of Итоги_часы and Итоги_товары h.
struct Scope
{
    // Each question mark here takes the value at the same place in values, so the two must grow
    // together.
    QString where;
    QVariantList values;
    bool totals = false;
};

} // namespace

struct JournalReports::Private
{
    std::unique_ptr<Connection> db;
    QString counter;
    // When empty, the system time is used. It dates X and period reports and is also the closing
    // time that z passes on.
    std::function<QDateTime()> clock;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    void bind(Statement &st, const Scope &scope) const
    {
        // Statement parameters count from 1, the list from 0.
        for (qsizetype i = 0; i < scope.values.size(); ++i)
            st.bind(int(i) + 1, scope.values[i]);
    }
    void fill(ReportFigures &f, const Scope &scope, bool perCounter);
    bool hasTotals() const;
    ReportFigures ofShift(const StoredShift &s);
};

// Expects a fresh f, because rows are appended and sums added to what is there. leftAtStart must
// already be set, since the expected cash is calculated from it. Without perCounter the counters
// list stays empty.
void JournalReports::Private::fill(ReportFigures &f, const Scope &scope, bool perCounter)
{
    // One pass over the documents gives the summary, the counters', the
    // cashiers' and the hours' rows: grouped by all five at once.
    {
        // The totals' rows are finer (by day too): summed again to the
        // same groups, they give what the documents give.
        Statement st(*db, scope.totals ? QStringLiteral("SELECT h.Касса, h.Вид, h.Оплата, h.Кассир, h.Час, "
                                                        "CAST(SUM(h.Документы) AS BIGINT), SUM(h.Сумма), "
                                                        "SUM(h.Комиссия), MIN(h.Кассир_имя) FROM %2 h WHERE %1 "
                                                        "GROUP BY h.Касса, h.Вид, h.Оплата, h.Кассир, h.Час")
                                             .arg(scope.where, JournalTotals::kHours)
                                       : QStringLiteral("SELECT h.Касса, h.Вид, h.Оплата, h.Кассир, substr(h.Время, "
                                                        "12, 2), count(*), SUM(h.Сумма), SUM(h.Комиссия), "
                                                        "MIN(h.Кассир_имя) FROM Продажи h WHERE %1 GROUP BY h.Касса, "
                                                        "h.Вид, h.Оплата, h.Кассир, substr(h.Время, 12, 2)")
                                             .arg(scope.where));
        // Both statements give the same nine columns in the same order, and the loop reads them by
        // position, so a change to one must be made in the other. In the stored time
        // yyyy-MM-ddTHH:mm the hour's two digits start at character 12.
        bind(st, scope);
        QMap<QString, ReportCounterRow> counters;
        QMap<qint64, ReportCashierRow> cashiers;
        // All 24 rows are made in advance, so the index is the hour and an hour without sales
        // still appears with zeros.
        for (int h = 0; h < 24; ++h)
            f.hours.append({h, 0, Money()});
        while (st.step()) {
            const QString counter = st.columnText(0);
            const bool isReturn = st.columnText(1) == JournalNames::kKindReturn;
            const bool card = st.columnText(2) == JournalNames::kPaidCard;
            const qint64 cashier = st.columnInt64(3);
            bool hourOk = false;
            // A group whose hour is not a number from 0 to 23 is left out of the hour rows but
            // still counts in every other figure, so the hours can add up to less than the net.
            const int hour = st.columnText(4).toInt(&hourOk);
            const qint64 n = st.columnInt64(5);
            const Money sum = cents(unitsOf(st, 6, 2)); // negative for returns
            // Scale 3: commission is kept in thousandths, one digit finer than the money sums.
            const qint64 commission = unitsOf(st, 7, 3);
            const QString name = st.columnText(8);

            ReportCounterRow &row = counters[counter];
            row.counter = counter;
            row.net += sum;
            (card ? row.card : row.cash) += sum;
            ReportCashierRow &who = cashiers[cashier];
            // One cashier can come in several groups with different names. The first in text order
            // wins, so the choice does not depend on row order. This test must run before cashier
            // is set, as a negative value marks a row that has no name yet.
            if (who.cashier < 0 || name < who.name)
                who.name = name;
            who.cashier = cashier;
            who.net += sum;
            who.commissionMills += commission;
            if (hourOk && hour >= 0 && hour < 24)
                f.hours[hour].net += sum;
            // Net figures above took the signed sum. Here a return stored as -5.00 is subtracted,
            // so the return amounts grow by +5.00 and read as positive. Returns do not raise the
            // receipt counts of the cashier or the hour.
            if (isReturn) {
                f.returns += n;
                f.returnsAmount -= sum;
                row.returns += n;
                (card ? f.cardReturns : f.cashReturns) -= sum;
            } else {
                f.receipts += n;
                f.receiptsAmount += sum;
                row.receipts += n;
                who.receipts += n;
                if (hourOk && hour >= 0 && hour < 24)
                    f.hours[hour].receipts += n;
                (card ? f.cardSales : f.cashSales) += sum;
            }
        }
        if (perCounter)
            f.counters = counters.values(); // QMap: sorted by name
        f.cashiers = cashiers.values();
        // Largest net first. The cashier code settles ties, because std::sort does not keep equal
        // rows in their earlier order.
        std::sort(f.cashiers.begin(), f.cashiers.end(), [](const ReportCashierRow &a, const ReportCashierRow &b) {
            if (a.net.cents() != b.net.cents())
                return a.net.cents() > b.net.cents();
            return a.cashier < b.cashier;
        });
    }
    // returnsAmount is positive, hence the minus: receipts of 100.00 and returns of 15.00 give
    // 85.00.
    f.net = f.receiptsAmount - f.returnsAmount;
    // The average is per receipt before returns; with no receipts it is zero and nothing is
    // divided.
    f.average = f.receipts > 0 ? f.receiptsAmount.dividedBy(f.receipts) : Money();
    // Card payments never reach the drawer: 50.00 left at the start, 200.00 of cash sales and
    // 20.00 of cash returns give 230.00, whatever was paid by card.
    f.cashExpected = f.leftAtStart + f.cashSales - f.cashReturns;

    if (scope.totals) {
        // Quantities in millionths in the file, numeric on the server.
        Statement st(*db, QStringLiteral("SELECT h.Наименование, h.Изготовитель, SUM(h.Количество), SUM(h.Стоимость) "
                                         "FROM %2 h WHERE %1 GROUP BY h.Наименование, h.Изготовитель")
                              .arg(scope.where, JournalTotals::kProducts));
        bind(st, scope);
        while (st.step())
            f.products.append(
                {st.columnText(0), st.columnText(1),
                 QString::fromLatin1(JournalCheck::quantityText(unitsOf(st, 2, JournalCheck::kQuantityScale))),
                 cents(unitsOf(st, 3, 2))});
    } else {
        // Quantities are exact decimal text in the files, which SUM would
        // take through a double: each distinct quantity is counted instead
        // and multiplied exactly here.
        Statement st(*db, QStringLiteral("SELECT l.Наименование, l.Изготовитель, l.Количество, count(*), "
                                         "SUM(l.Стоимость) FROM Продажи h JOIN Строки_продаж l ON l.Продажа = h.Код "
                                         "WHERE %1 GROUP BY l.Наименование, l.Изготовитель, l.Количество")
                              .arg(scope.where));
        bind(st, scope);
        struct Sum
        {
            qint64 millionths = 0;
            Money net;
        };
        // Keyed by name and maker, so the same name from two makers stays two products. QHash has
        // no fixed order, so order keeps the keys as they first appeared.
        QHash<std::pair<QString, QString>, Sum> products;
        QList<std::pair<QString, QString>> order;
        while (st.step()) {
            const std::pair<QString, QString> key{st.columnText(0), st.columnText(1)};
            const QByteArray q = st.columnBytes(2);
            const auto quantity = JournalCheck::parseQuantity(q);
            // As with sums, one unreadable quantity stops the whole report, and the message names
            // the product.
            if (!quantity)
                throw AppError(QStringLiteral("В журнале продаж количество «%1» товара %2 не является числом: отчёт "
                                              "не составлен.")
                                   .arg(QString::fromUtf8(q), Quote::guillemets(key.first)));
            qint64 part = 0;
            auto it = products.find(key);
            if (it == products.end()) {
                it = products.insert(key, {});
                order.append(key);
            }
            // Three lines of 0.5 and two of 1.25 add 1500000 and 2500000 millionths, which makes
            // 4. The addition runs only if the product fitted in 64 bits; an overflow in either
            // ends the report instead of wrapping round.
            if (qMulOverflow(*quantity, st.columnInt64(3), &part) ||
                qAddOverflow(it->millionths, part, &it->millionths))
                throw AppError(
                    QStringLiteral("Количество товара %1 за отчёт слишком велико.").arg(Quote::guillemets(key.first)));
            it->net += cents(unitsOf(st, 4, 2));
        }
        for (const auto &key : order) {
            const Sum &s = products[key];
            f.products.append(
                {key.first, key.second, QString::fromLatin1(JournalCheck::quantityText(s.millionths)), s.net});
        }
    }
    // Rows are unique by name and maker, so these three keys settle the order completely,
    // whichever branch above filled the list.
    std::sort(f.products.begin(), f.products.end(), [](const ReportProductRow &a, const ReportProductRow &b) {
        if (a.net.cents() != b.net.cents())
            return a.net.cents() > b.net.cents();
        if (a.name != b.name)
            return a.name < b.name;
        return a.maker < b.maker;
    });
}

bool JournalReports::Private::hasTotals() const
{
    return JournalTotals::present(*db, QString());
}

ReportFigures JournalReports::Private::ofShift(const StoredShift &s)
{
    ReportFigures f;
    f.kind = s.isClosed() ? ReportKind::Z : ReportKind::X;
    f.counter = QString::fromUtf8(s.counter);
    f.shift = recordOf(s);
    // A closed shift is dated by its close, so asking for it again later gives the same time; an
    // open one is dated now.
    f.made = s.isClosed() ? *f.shift->closed : now();
    f.from = f.shift->opened.date();
    f.to = f.made.date();
    f.leftAtStart = cents(s.leftAtStartCents);
    // Totals stay off, so this reads the documents themselves. A shift is identified by counter
    // and number together, and with a single counter no per-counter rows are needed.
    fill(f, {QStringLiteral("h.Касса = ? AND h.Смена = ?"), {f.counter, s.number}}, false);
    // Must follow fill, which has just set cashExpected from the documents; for a closed shift the
    // recorded value replaces it.
    if (s.isClosed()) {
        // What the Z recorded and hashed.
        f.cashExpected = cents(s.expectedCents);
        f.counted = cents(s.countedCents);
        f.difference = cents(s.differenceCents);
    }
    return f;
}

JournalReports::JournalReports(std::unique_ptr<Connection> journal, const QString &counter)
    : d(std::make_unique<Private>())
{
    d->db = std::move(journal);
    d->counter = counter;
    // Both tables are checked at once, so a wrong database fails here with its file name and not
    // later inside a query.
    for (const QString &table : {JournalNames::kReceipts, JournalNames::kLines})
        if (d->db->table(table).name.isEmpty())
            throw AppError(QStringLiteral("В базе «%1» нет таблиц журнала продаж: отчёт составить не из чего.")
                               .arg(QDir::toNativeSeparators(d->db->fileName())));
    // Adding the shift tables writes to the database, so a read-only journal is used as it is.
    if (!d->db->isReadOnly())
        JournalSchema::addShifts(*d->db, QString());
}

JournalReports::~JournalReports() = default;

QString JournalReports::counter() const
{
    return d->counter;
}

QStringList JournalReports::counters()
{
    // Every counter with a document has a row of totals, a much shorter read.
    Statement st(*d->db, QStringLiteral("SELECT DISTINCT Касса FROM %1")
                             .arg(d->hasTotals() ? JournalTotals::kHours : JournalNames::kReceipts));
    QStringList out;
    while (st.step())
        out << st.columnText(0);
    // DISTINCT promises no order; sorting here makes it the same for either source table.
    std::sort(out.begin(), out.end());
    return out;
}

void JournalReports::setClock(std::function<QDateTime()> clock)
{
    d->clock = std::move(clock);
}

ReportFigures JournalReports::x()
{
    // Only the newest shift matters: if it is still open, its figures so far are the report, and
    // nothing is closed or written by asking.
    const auto newest = JournalShifts::latest(*d->db, QString(), d->counter);
    if (newest && !newest->isClosed())
        return d->ofShift(*newest);
    ReportFigures f;
    f.kind = ReportKind::X;
    f.counter = d->counter;
    f.made = d->now();
    f.from = f.to = f.made.date();
    // What the last Z left is in the drawer until the next sale opens a shift.
    if (newest)
        f.leftAtStart = f.cashExpected = cents(newest->leftForNextCents);
    // fill does not run on this path, so the 24 hour rows it would have made are added here.
    for (int h = 0; h < 24; ++h)
        f.hours.append({h, 0, Money()});
    return f;
}

ReportFigures JournalReports::z(Money counted, Money leftForNext)
{
    // The shift is closed before anything is reported, and the figures come from the record that
    // close returns. If closing throws, there is no report.
    const StoredShift closed =
        JournalShifts::close(*d->db, QString(), d->counter, counted.cents(), leftForNext.cents(), d->now());
    return d->ofShift(closed);
}

ReportFigures JournalReports::shift(qint64 number, const QString &counter)
{
    // Empty means this object's own counter, unlike in period, where empty means all of them.
    const QString who = counter.isEmpty() ? d->counter : counter;
    const auto s = JournalShifts::find(*d->db, QString(), who, number);
    if (!s)
        throw AppError(QStringLiteral("У кассы %1 нет смены № %2.").arg(Quote::guillemets(who)).arg(number));
    return d->ofShift(*s);
}

ReportFigures JournalReports::period(QDate from, QDate to, const QString &counter)
{
    // Equal dates are allowed and cover that one day.
    if (!from.isValid() || !to.isValid() || from > to)
        throw AppError(
            QStringLiteral("Начальная дата отчёта %1 позже конечной %2.")
                .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))));
    ReportFigures f;
    f.kind = ReportKind::Period;
    f.counter = counter;
    f.from = from;
    f.to = to;
    f.made = d->now();
    // The stored time begins with the local day, so text order is day order;
    // a totals row's day is that beginning, compared alike. A journal
    // opened read-only before it had totals is summed from its documents.
    Scope scope{QStringLiteral("h.Время >= ? AND h.Время < ?"),
                {from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)}};
    // Only the column changes; the two values serve both. The end is the day after to and is
    // excluded: for the 1st to the 3rd the bound is the 4th, so a sale at 23:59 on the 3rd still
    // counts.
    if (d->hasTotals()) {
        scope.where = QStringLiteral("h.День >= ? AND h.День < ?");
        scope.totals = true;
    }
    // Condition and value are added together, last in both, to keep the parameters aligned.
    if (!counter.isEmpty()) {
        scope.where += QStringLiteral(" AND h.Касса = ?");
        scope.values << counter;
    }
    d->fill(f, scope, true);
    return f;
}

std::unique_ptr<ReportSource> openReports(const QString &counter)
{
    auto staff = std::make_unique<Connection>(Schema::kStaffConnection);
    // On a server the journal is read through the staff connection itself, which passes to the
    // report object.
    if (staff->isServer())
        return std::make_unique<JournalReports>(std::move(staff), counter);
    // Locally the journal is a separate file beside the staff database; a relative name is
    // resolved against the current directory.
    const QString path = QFileInfo(QDir::current(), staff->fileName()).absoluteDir().filePath(JournalNames::kFile);
    // The path has been taken, so the staff connection is released before the journal is touched.
    staff.reset();
    // Runs before the engine below opens the same path.
    JournalSchema::ensureLocalFile(path);
    return std::make_unique<JournalReports>(std::make_unique<Connection>(std::make_unique<SqliteEngine>(path)),
                                            counter);
}
