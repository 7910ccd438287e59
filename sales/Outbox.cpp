/*
 * Keeps a counter's sales and returns in a local SQLite file and delivers them to the server
 * later. recordSale() and recordReturn() check their input and hand a document to
 * Private::write(), which numbers it, chains it by hash to the one before and stores it. Цепочка
 * holds the end of that chain: remember() and refresh() set it from the server, write() moves it
 * on, so it must have been set once before anything can be recorded. deliver() sends documents in
 * Код order, each in its own server transaction through sendOne(), and deletes them here only
 * after the server's commit.
 */
#include "sales/Outbox.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Money.h"
#include "data/Quote.h"
#include "data/SqliteEngine.h"
#include "data/SqliteFile.h"
#include "sales/JournalCheck.h"
#include "sales/JournalShifts.h"
#include "sales/JournalTotals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <sqlite3.h>

using namespace JournalCheck;

// One key for the journal's sales and for delivery, so that the two never
// take one number at once.
qint64 Outbox::numbersLockKey(const QString &counter)
{
    return JournalCheck::lockKey(JournalCheck::kNumbersLock, counter);
}

namespace {

// The journal's columns, with the basis named by its Ид: the sale of a
// return may wait here too, or be on the server under a key unknown here.
QStringList outboxDdl()
{
    // Prices and sums are whole cents, the commission is in thousandths, quantities are decimal
    // text. AUTOINCREMENT gives no Код twice, even after delivery has emptied the table, and
    // UNIQUE (Касса, Номер) refuses a second waiting document with the same number. IF NOT EXISTS
    // lets the constructor run the same list over an existing file.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Продажи (Код INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Ид TEXT NOT NULL UNIQUE, Касса TEXT NOT NULL, Номер INTEGER NOT NULL, "
                       "Вид TEXT NOT NULL CHECK (Вид IN ('продажа', 'возврат')), Время TEXT NOT NULL, "
                       "Кассир INTEGER NOT NULL, Кассир_имя TEXT NOT NULL, Сумма INTEGER NOT NULL, "
                       "Оплата TEXT NOT NULL CHECK (Оплата IN ('наличные', 'карта')), Получено INTEGER NOT NULL, "
                       "Сдача INTEGER NOT NULL, Комиссия INTEGER NOT NULL, Основание_Ид TEXT, "
                       "Хеш_пред TEXT NOT NULL, Хеш TEXT NOT NULL, UNIQUE (Касса, Номер))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Строки_продаж (Продажа INTEGER NOT NULL, Строка INTEGER NOT NULL, "
                       "Наименование TEXT NOT NULL, Изготовитель TEXT NOT NULL, Цена INTEGER NOT NULL, "
                       "Количество TEXT NOT NULL, Стоимость INTEGER NOT NULL, PRIMARY KEY (Продажа, Строка))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Цепочка (Касса TEXT PRIMARY KEY, Номер INTEGER NOT NULL, "
                       "Хеш TEXT NOT NULL)"),
    };
}

[[noreturn]] void failCreate(const QString &path, const QString &why)
{
    throw AppError(QStringLiteral("Не удалось создать файл неотправленных продаж «%1»: %2")
                       .arg(QDir::toNativeSeparators(path), why));
}

// Leaves a complete file or none: the tables are made in one transaction, and after a failure the
// file is removed, so that the next start begins anew.
void createFile(const QString &path)
{
    const SqliteFile::Opened opened = SqliteFile::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!opened.db)
        failCreate(path, opened.message);
    QString why;
    // The first error is kept and turns the calls after it into no-ops. A failed CREATE is thus
    // not followed by COMMIT, and closing the connection drops the open transaction.
    auto exec = [&](const QString &sql) {
        char *err = nullptr;
        if (why.isEmpty() && sqlite3_exec(opened.db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            why = QString::fromUtf8(err ? err : sqlite3_errmsg(opened.db));
            sqlite3_free(err);
        }
    };
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(QStringLiteral("BEGIN"));
    for (const QString &ddl : outboxDdl())
        exec(ddl);
    exec(QStringLiteral("COMMIT"));
    // Closed before the removal below, since Windows does not delete a file that is open.
    sqlite3_close(opened.db);
    if (!why.isEmpty()) {
        QFile::remove(path);
        failCreate(path, why);
    }
}

void run(Statement &st)
{
    // An INSERT or DELETE does its work when stepped. A SELECT called for its effect, such as the
    // one that takes the server's lock, is read to its end here too.
    while (st.step()) {
    }
}

QString decimal(qint64 units, int scale)
{
    // Amounts go to the server as decimal text, so no floating point touches them: scale 2 for
    // cents, scale 3 for the commission's thousandths.
    return QString::fromLatin1(decimalText(units, scale));
}

// readEntry() takes these by position, from 0 for Код to 15 for Хеш, so the order here and the
// indexes there change together.
const QString kColumns = QStringLiteral("Код, Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                                        "Получено, Сдача, Комиссия, Основание_Ид, Хеш_пред, Хеш");

// The form in which documentHash() takes a document. write() uses it first, and sendOne() again
// when the chain has moved, so both have to turn a document into the same bytes. Код is left out,
// being a key of this file only, and so is the hash, which is the result.
StoredDocument storedOf(const OutboxEntry &e)
{
    const JournalReceipt &r = e.receipt;
    StoredDocument s;
    s.id = r.id.toString(QUuid::WithoutBraces).toLatin1();
    s.counter = r.counter.toUtf8();
    s.number = r.number;
    s.kind = (r.isReturn ? JournalNames::kKindReturn : JournalNames::kKindSale).toUtf8();
    s.time = timeText(r.time).toLatin1();
    s.cashier = r.cashier;
    s.cashierName = r.cashierName.toUtf8();
    s.totalCents = r.total.cents();
    s.payment = (r.payment == Payment::Card ? JournalNames::kPaidCard : JournalNames::kPaidCash).toUtf8();
    s.receivedCents = r.received.cents();
    s.changeCents = r.change.cents();
    s.commissionMills = r.commissionMills;
    // A sale has no basis. A null QUuid would turn into a text of zeros, so it gets an empty value
    // instead.
    s.basisId = e.basisId.isNull() ? QByteArray() : e.basisId.toString(QUuid::WithoutBraces).toLatin1();
    s.previousHash = r.previousHash.toLatin1();
    for (const ReceiptLine &l : r.lines)
        s.lines.append(
            {l.line, l.name.toUtf8(), l.maker.toUtf8(), l.price.cents(), l.quantity.toLatin1(), l.cost.cents()});
    return s;
}

} // namespace

struct Outbox::Private
{
    std::unique_ptr<Connection> db;
    QString counter;
    // Empty unless setClock() was called; write() then takes the system time.
    std::function<QDateTime()> clock;

    // The end of the counter's chain: what a new document continues.
    std::optional<std::pair<qint64, QByteArray>> chainEnd() const
    {
        Statement st(*db, QStringLiteral("SELECT Номер, Хеш FROM Цепочка WHERE Касса = ?"));
        st.bind(1, counter);
        // No row is not the same as number 0: the first means that no end was ever remembered, the
        // second that the server has no documents of this counter yet.
        if (!st.step())
            return std::nullopt;
        return std::pair{st.columnInt64(0), st.columnBytes(1)};
    }
    // Counts one counter, unlike waiting(): documents of another counter in the file must not keep
    // remember() from moving this one's chain.
    qint64 waitingOf(const QString &name) const
    {
        Statement st(*db, QStringLiteral("SELECT count(*) FROM Продажи WHERE Касса = ?"));
        st.bind(1, name);
        return st.step() ? st.columnInt64(0) : 0;
    }
    void setChain(const QString &name, qint64 number, const QString &hash)
    {
        // One row per counter, made the first time and overwritten after. It runs in the caller's
        // transaction, so the end moves together with the document or not at all.
        Statement st(*db, QStringLiteral("INSERT INTO Цепочка (Касса, Номер, Хеш) VALUES (?, ?, ?) ON CONFLICT "
                                         "(Касса) DO UPDATE SET Номер = excluded.Номер, Хеш = excluded.Хеш"));
        st.bind(1, name);
        st.bind(2, number);
        st.bind(3, hash);
        run(st);
    }
    OutboxEntry readEntry(const Statement &st) const;
    QList<ReceiptLine> linesOf(qint64 code) const;
    JournalReceipt write(OutboxEntry e);
};

OutboxEntry Outbox::Private::readEntry(const Statement &st) const
{
    OutboxEntry e;
    JournalReceipt &r = e.receipt;
    r.code = st.columnInt64(0);
    r.id = QUuid::fromString(QLatin1StringView(st.columnBytes(1)));
    r.counter = st.columnText(2);
    r.number = st.columnInt64(3);
    r.isReturn = st.columnText(4) == JournalNames::kKindReturn;
    r.time = QDateTime::fromString(st.columnText(5), Qt::ISODate);
    r.cashier = st.columnInt64(6);
    r.cashierName = st.columnText(7);
    r.total = Money::fromCents(st.columnInt64(8));
    r.payment = st.columnText(9) == JournalNames::kPaidCard ? Payment::Card : Payment::Cash;
    r.received = Money::fromCents(st.columnInt64(10));
    r.change = Money::fromCents(st.columnInt64(11));
    r.commissionMills = st.columnInt64(12);
    // NULL marks a sale; the basis then stays a null QUuid, which storedOf() and sendOne() test
    // for.
    if (st.columnKind(13) != CellKind::Null)
        e.basisId = QUuid::fromString(QLatin1StringView(st.columnBytes(13)));
    r.previousHash = st.columnText(14);
    r.hash = st.columnText(15);
    // Not a column: whatever is read from this file has yet to be removed as delivered.
    r.offline = true;
    // Needs r.code from above, and runs a second statement while `st` still stands on its row.
    r.lines = linesOf(r.code);
    return e;
}

QList<ReceiptLine> Outbox::Private::linesOf(qint64 code) const
{
    // In the order in which write() hashed them, since sendOne() may have to hash the document
    // again from what is read here.
    Statement st(*db, QStringLiteral("SELECT Строка, Наименование, Изготовитель, Цена, Количество, Стоимость FROM "
                                     "Строки_продаж WHERE Продажа = ? ORDER BY Строка"));
    st.bind(1, code);
    QList<ReceiptLine> out;
    while (st.step())
        out.append({int(st.columnInt64(0)), st.columnText(1), st.columnText(2), Money::fromCents(st.columnInt64(3)),
                    st.columnText(4), Money::fromCents(st.columnInt64(5))});
    return out;
}

// Inside the caller's transaction: numbers and chains the document, writes it
// and moves the end of the chain on.
JournalReceipt Outbox::Private::write(OutboxEntry e)
{
    // Read in the same transaction that moves it on, so two documents cannot continue the same
    // end.
    const auto end = chainEnd();
    if (!end)
        throw AppError(QStringLiteral("на этой кассе ещё не известен номер последнего чека на сервере: продавать "
                                      "без связи можно, когда касса хотя бы раз поработала с сервером."));
    JournalReceipt &r = e.receipt;
    // Made once and kept for good: by this Ид sendOne() finds out whether the server already has
    // the document.
    r.id = QUuid::createUuid();
    r.counter = counter;
    // With 41 remembered, this document becomes 42 and, after setChain() below, the next one 43.
    r.number = end->first + 1;
    // Whole seconds, as the journal stores them: the hash is over the text.
    r.time = QDateTime::fromString(timeText(clock ? clock() : QDateTime::currentDateTime()), Qt::ISODate);
    // A tenth of an amount in tiyn is the same count of thousandths of a tenge.
    r.commissionMills = r.total.cents();
    r.previousHash = QString::fromLatin1(end->second);
    // Copied only now, when number, time, commission and previous hash are settled. Changing one
    // of them further down would store a document that its hash does not fit.
    const StoredDocument s = storedOf(e);
    r.hash = QString::fromLatin1(documentHash(s));
    {
        Statement st(*db,
                     QStringLiteral("INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, "
                                    "Оплата, Получено, Сдача, Комиссия, Основание_Ид, Хеш_пред, Хеш) VALUES (?, ?, "
                                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        st.bind(1, QString::fromLatin1(s.id));
        st.bind(2, counter);
        st.bind(3, s.number);
        st.bind(4, QString::fromUtf8(s.kind));
        st.bind(5, QString::fromLatin1(s.time));
        st.bind(6, s.cashier);
        st.bind(7, r.cashierName);
        st.bind(8, s.totalCents);
        st.bind(9, QString::fromUtf8(s.payment));
        st.bind(10, s.receivedCents);
        st.bind(11, s.changeCents);
        st.bind(12, s.commissionMills);
        // NULL rather than an empty text, because readEntry() tells a sale by it.
        st.bind(13, s.basisId.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(s.basisId)));
        st.bind(14, r.previousHash);
        st.bind(15, r.hash);
        run(st);
    }
    // Taken before the lines go in, as each of their inserts changes the last row id.
    r.code = db->lastInsertRowId();
    Statement line(*db, QStringLiteral("INSERT INTO Строки_продаж (Продажа, Строка, Наименование, Изготовитель, Цена, "
                                       "Количество, Стоимость) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const ReceiptLine &l : r.lines) {
        // One prepared insert serves all lines; it has to be reset before it can be bound and run
        // again.
        line.reset();
        line.bind(1, r.code);
        line.bind(2, l.line);
        line.bind(3, l.name);
        line.bind(4, l.maker);
        line.bind(5, l.price.cents());
        line.bind(6, l.quantity);
        line.bind(7, l.cost.cents());
        run(line);
    }
    // The next document continues from here. If the caller rolls back, this goes too, and the
    // number is free for the next attempt.
    setChain(counter, r.number, r.hash);
    r.offline = true;
    return r;
}

Outbox::Outbox(const QString &path, const QString &counter) : d(std::make_unique<Private>())
{
    d->counter = counter;
    // Made absolute once, so that the check, the creation and the connection mean the same file.
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(file))
        createFile(file);
    d->db = std::make_unique<Connection>(std::make_unique<SqliteEngine>(file));
    d->db->requireWritable();
    // A file of an older make, or one whose making was cut off, is completed.
    for (const QString &ddl : outboxDdl())
        d->db->exec(ddl);
}

Outbox::~Outbox() = default;

QString Outbox::pathIn(const QString &folder)
{
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(OutboxNames::kFile);
}

QString Outbox::counter() const
{
    return d->counter;
}

QString Outbox::fileName() const
{
    return d->db->fileName();
}

void Outbox::setClock(std::function<QDateTime()> clock)
{
    d->clock = std::move(clock);
}

void Outbox::remember(qint64 number, const QString &hash)
{
    // Say the server ends at 41 while 42 and 43 wait here: the local end is 43, and setting it
    // back to 41 would number the next sale 42 a second time.
    if (d->waitingOf(d->counter) > 0)
        return; // what waits is ahead of the server; delivery catches it up
    // Written after every sale on the server, so not synced to the disk:
    // the system keeps it through a crash of the program, and an end lost
    // to a power cut only makes delivery stop at the clash, naming it,
    // never lose or double a receipt. The receipts themselves are synced.
    d->db->exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // The outer try brings back FULL on every way out, as later receipts on this connection count
    // on it. The inner one rolls back first, because SQLite does not change this setting inside a
    // transaction.
    try {
        d->db->begin();
        try {
            d->setChain(d->counter, number, hash);
            d->db->commit();
        } catch (...) {
            d->db->rollback();
            throw;
        }
    } catch (...) {
        d->db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        throw;
    }
    d->db->exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

void Outbox::refresh(Connection &server)
{
    Statement st(server, QStringLiteral("SELECT Номер, Хеш FROM Продажи WHERE Касса = ? ORDER BY Номер DESC LIMIT 1"));
    st.bind(1, d->counter);
    // No row means a counter new to the server: its chain starts at 0 with zeroHash(), and its
    // first document gets number 1. sendOne() assumes the same start.
    if (st.step())
        remember(st.columnInt64(0), st.columnText(1));
    else
        remember(0, QString::fromLatin1(zeroHash()));
}

bool Outbox::knowsChain() const
{
    // False until remember() has stored an end; until then write() refuses every document.
    return d->chainEnd().has_value();
}

qint64 Outbox::waiting() const
{
    // Counts the documents of all counters in the file, as deliver() sends them all.
    Statement st(*d->db, QStringLiteral("SELECT count(*) FROM Продажи"));
    return st.step() ? st.columnInt64(0) : 0;
}

QList<OutboxEntry> Outbox::pending() const
{
    // Код order is the order of recording, and the one in which deliver() sends.
    Statement st(*d->db, QStringLiteral("SELECT %1 FROM Продажи ORDER BY Код").arg(kColumns));
    QList<OutboxEntry> out;
    while (st.step())
        out.append(d->readEntry(st));
    return out;
}

JournalReceipt Outbox::recordSale(const SaleDraft &draft)
{
    const QString what = QStringLiteral("Продажа не записана");
    auto refuse = [&](const QString &why) { return AppError(QStringLiteral("%1: %2").arg(what, why)); };
    // All checks come before the transaction, so a refused draft does not touch the file.
    if (draft.lines.isEmpty())
        throw refuse(QStringLiteral("в ней нет ни одной строки."));
    OutboxEntry e;
    JournalReceipt &r = e.receipt;
    qint64 sum = 0;
    for (const ReceiptLine &l : draft.lines) {
        ReceiptLine line = l;
        // Numbered 1, 2, 3 in the draft's order, whatever numbers the lines came with.
        // recordReturn() refers to lines by these numbers.
        line.line = int(r.lines.size()) + 1;
        const auto q = parseQuantity(l.quantity.toLatin1());
        if (!q || *q <= 0)
            throw refuse(QStringLiteral("количество «%1» в строке %2 (%3) — не число больше нуля.")
                             .arg(l.quantity)
                             .arg(line.line)
                             .arg(Quote::guillemets(l.name)));
        if (l.price.cents() < 0 || l.cost.cents() < 0)
            throw refuse(QStringLiteral("цена и стоимость в строке %1 (%2) не могут быть отрицательными.")
                             .arg(line.line)
                             .arg(Quote::guillemets(l.name)));
        // Stored as quantityText() writes the parsed value and not as it was typed, so the hash is
        // taken over that one spelling.
        line.quantity = QString::fromLatin1(quantityText(*q));
        sum += l.cost.cents();
        r.lines.append(line);
    }
    // Compared in whole cents, without tolerance: lines of 300.00 and 450.00 need a total of
    // exactly 750.00.
    if (sum != draft.total.cents())
        throw refuse(QStringLiteral("сумма чека %1 тг. не равна сумме строк %2 тг.")
                         .arg(draft.total.toText(), Money::fromCents(sum).toText()));
    r.total = draft.total;
    r.payment = draft.payment;
    if (draft.payment == Payment::Card) {
        // A card pays the exact amount, whatever the draft says was received, so the change below
        // comes to 0.
        r.received = r.total;
    } else {
        if (draft.received.cents() < sum)
            throw refuse(QStringLiteral("получено %1 тг., меньше суммы чека %2 тг.")
                             .arg(draft.received.toText(), draft.total.toText()));
        r.received = draft.received;
    }
    // Cash of 1000.00 for a receipt of 750.00 gives 250.00 back. It cannot be negative: too little
    // cash was refused above.
    r.change = Money::fromCents(r.received.cents() - sum);
    r.cashier = draft.cashier;
    r.cashierName = draft.cashierName;
    d->db->begin();
    try {
        JournalReceipt done = d->write(e);
        d->db->commit();
        return done;
    } catch (const AppError &err) {
        // Takes back the number with the rows, so the next sale gets the same one. The reason is
        // put after a prefix, which is why the texts thrown in write() start in lower case.
        d->db->rollback();
        throw AppError(QStringLiteral("%1 на этой кассе: %2").arg(what, err.message()));
    }
}

JournalReceipt Outbox::recordReturn(const QUuid &saleId, const QList<ReturnItem> &items, qint64 cashier,
                                    const QString &cashierName)
{
    const QString what = QStringLiteral("Возврат не записан");
    if (items.isEmpty())
        throw AppError(QStringLiteral("%1: не выбрано ни одной строки.").arg(what));
    // The sale and its earlier returns are read in the transaction that writes the new one, so the
    // remainder that was checked is the remainder that is used.
    d->db->begin();
    try {
        OutboxEntry sale;
        {
            Statement st(*d->db, QStringLiteral("SELECT %1 FROM Продажи WHERE Ид = ?").arg(kColumns));
            st.bind(1, saleId.toString(QUuid::WithoutBraces));
            if (!st.step())
                throw AppError(QStringLiteral("без связи с сервером принимается возврат только чека, который ждёт "
                                              "отправки на этой кассе."));
            sale = d->readEntry(st);
        }
        if (sale.receipt.isReturn)
            throw AppError(QStringLiteral("документ %1 сам является возвратом; возврат принимают только по чеку "
                                          "продажи.")
                               .arg(sale.receipt.numberText()));
        // What earlier returns (all waiting here too: the sale has not left) took back.
        QHash<int, std::pair<qint64, qint64>> left; // line -> (millionths, cents)
        QHash<int, ReceiptLine> lines;
        for (const ReceiptLine &l : sale.receipt.lines) {
            // An unreadable quantity counts as zero, which leaves nothing to return on that line.
            left.insert(l.line, {parseQuantity(l.quantity.toLatin1()).value_or(0), l.cost.cents()});
            lines.insert(l.line, l);
        }
        {
            Statement st(*d->db, QStringLiteral("SELECT l.Строка, l.Количество, l.Стоимость FROM Продажи h JOIN "
                                                "Строки_продаж l ON l.Продажа = h.Код WHERE h.Основание_Ид = ?"));
            st.bind(1, saleId.toString(QUuid::WithoutBraces));
            while (st.step()) {
                const auto it = left.find(int(st.columnInt64(0)));
                if (it == left.end())
                    continue;
                // Returns are stored with a minus, so adding them leaves the rest: 3 sold for
                // 300.00 and an earlier -1 for -100.00 give 2 and 200.00.
                it->first += parseQuantity(st.columnBytes(1)).value_or(0);
                it->second += st.columnInt64(2);
            }
        }
        OutboxEntry e;
        e.basisId = saleId;
        JournalReceipt &r = e.receipt;
        r.isReturn = true;
        r.cashier = cashier;
        r.cashierName = cashierName;
        // The money goes back the way it came; the caller has no say in it.
        r.payment = sale.receipt.payment;
        QList<ReturnItem> sorted = items;
        // Puts a line named twice side by side for the test below, and the return's lines into the
        // order of the sale.
        std::sort(sorted.begin(), sorted.end(),
                  [](const ReturnItem &a, const ReturnItem &b) { return a.line < b.line; });
        qint64 total = 0;
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const ReturnItem &item = sorted[i];
            // The loop does not lower `left` as it goes, so a repeated line would be measured
            // twice against the same remainder.
            if (i > 0 && sorted[i - 1].line == item.line)
                throw AppError(QStringLiteral("строка %1 указана дважды.").arg(item.line));
            const auto it = left.constFind(item.line);
            if (it == left.constEnd())
                throw AppError(
                    QStringLiteral("в чеке %1 нет строки %2.").arg(sale.receipt.numberText()).arg(item.line));
            const auto q = parseQuantity(item.quantity.toLatin1());
            if (!q || *q <= 0)
                throw AppError(QStringLiteral("количество «%1» для строки %2 — не число больше нуля.")
                                   .arg(item.quantity)
                                   .arg(item.line));
            const ReceiptLine &sold = lines[item.line];
            // Compared in millionths, as parseQuantity() gives them. The message shows at least 0,
            // never a negative remainder.
            if (*q > it->first)
                throw AppError(QStringLiteral("по строке %1 (%2) можно вернуть не больше %3.")
                                   .arg(item.line)
                                   .arg(Quote::guillemets(sold.name),
                                        QString::fromLatin1(quantityText(qMax<qint64>(0, it->first)))));
            // Returning all that is left takes all the money left, so no odd cent stays behind. A
            // part costs quantity times price, capped by the rest. With 3 sold at 33.33 for
            // 100.00, returning 1 gives 33.33, and the other 2 then give 66.67 instead of 66.66.
            qint64 cost = it->second;
            if (*q < it->first)
                cost = qMin(it->second, lineCost(*q, sold.price.cents()).value_or(it->second));
            // Keeps the sale's line number, name and price; by that number a later return finds
            // what this one took.
            ReceiptLine line = sold;
            line.quantity = QString::fromLatin1(quantityText(-*q));
            line.cost = Money::fromCents(-cost);
            r.lines.append(line);
            total -= cost;
        }
        r.total = Money::fromCents(total);
        // Received equals the negative total and the change is 0, so received less change is still
        // the total, as in a sale.
        r.received = r.total;
        r.change = Money::fromCents(0);
        JournalReceipt done = d->write(e);
        // The commission goes back from the sale's cashier: kept with the
        // document, as the server's journal keeps it, by the sale's Ид.
        d->db->commit();
        return done;
    } catch (const AppError &err) {
        d->db->rollback();
        throw AppError(QStringLiteral("%1: %2").arg(what, err.message()));
    }
}

Outbox::Delivery Outbox::deliver(Connection &server)
{
    Delivery out;
    // The server's commit is what counts: removing here in batches after it
    // only leaves more copies that the Ид recognises after a cut, and saves
    // a local commit per receipt. Delivery goes in Код order and stops at the
    // first failure, so what was delivered is everything up to a Код.
    qint64 deliveredUpTo = 0;
    auto removeDelivered = [&] {
        // Zero stands for nothing sent yet, as the Код of this table starts at 1.
        if (deliveredUpTo == 0)
            return;
        // Lines and headers go in one transaction, so a cut between the two deletes leaves no
        // header without its lines.
        d->db->begin();
        try {
            Statement lines(*d->db, QStringLiteral("DELETE FROM Строки_продаж WHERE Продажа <= ?"));
            lines.bind(1, deliveredUpTo);
            run(lines);
            Statement header(*d->db, QStringLiteral("DELETE FROM Продажи WHERE Код <= ?"));
            header.bind(1, deliveredUpTo);
            run(header);
            d->db->commit();
        } catch (...) {
            d->db->rollback();
            throw;
        }
        // Otherwise a failure on the first document of the next batch would run the same deletes
        // once more.
        deliveredUpTo = 0;
    };
    // Each pass reads the first hundred still waiting. Only the removal at its end brings the next
    // ones forward and lets the loop finish: 250 documents go as 100, 100 and 50, and the fourth
    // read is empty.
    for (;;) {
        QList<OutboxEntry> batch;
        {
            Statement st(*d->db, QStringLiteral("SELECT %1 FROM Продажи ORDER BY Код LIMIT 100").arg(kColumns));
            while (st.step())
                batch.append(d->readEntry(st));
        }
        if (batch.isEmpty())
            break;
        try {
            for (const OutboxEntry &e : batch) {
                // True means that an earlier run got the document to the server but not out of
                // this file. It is counted apart and removed like the others.
                ++(sendOne(server, e) ? out.alreadyThere : out.sent);
                // Moved on only after sendOne() has returned, which is after the server's commit.
                deliveredUpTo = e.receipt.code;
            }
        } catch (...) {
            // What went before the failed document is on the server and leaves the file before the
            // error goes on. The failed one and those behind it stay, in order.
            removeDelivered();
            throw;
        }
        removeDelivered();
    }
    return out;
}

// One server transaction: true when the server had the document already.
bool Outbox::sendOne(Connection &server, const OutboxEntry &e)
{
    {
        const JournalReceipt &r = e.receipt;
        const QString id = r.id.toString(QUuid::WithoutBraces);
        bool there = false;
        qint64 shift = 0;
        // Start as recorded and are replaced below if the server's chain ends elsewhere. Only
        // these copies change; the entry keeps its own.
        QString previousHash = r.previousHash;
        QString hash = r.hash;
        // A session the server ended while it was away fails at its first
        // words; until something is written, saying them once more on a new
        // session is safe. A lock another holds is not asked for twice: the
        // wait stays at its limit.
        for (int attempt = 0;; ++attempt) {
            try {
                server.begin();
                // PostgreSQL holds this lock until the transaction ends. Whoever takes numbers
                // under the same key waits, so the last number read below is still the last at the
                // insert.
                Statement lock(server, QStringLiteral("SELECT pg_advisory_xact_lock(?::bigint)"));
                lock.bind(1, numbersLockKey(r.counter));
                run(lock);
                break;
            } catch (const AppError &err) {
                // Ends the failed transaction before the second attempt begins a new one.
                server.rollback();
                if (attempt > 0 || err.message().contains(QLatin1String("занят")))
                    throw AppError(
                        QStringLiteral("Чек %1 не передан на сервер: %2").arg(r.numberText(), err.message()));
            }
        }
        try {
            {
                // Read after the lock is held: a new statement sees what
                // committed before it.
                Statement st(server, QStringLiteral("SELECT (SELECT count(*) FROM Продажи WHERE Ид = ?::uuid), "
                                                    "(SELECT Номер FROM Продажи WHERE Касса = ? ORDER BY Номер DESC "
                                                    "LIMIT 1), (SELECT Хеш FROM Продажи WHERE Касса = ? ORDER BY "
                                                    "Номер DESC LIMIT 1)"));
                st.bind(1, id);
                st.bind(2, r.counter);
                st.bind(3, r.counter);
                if (!st.step())
                    throw AppError(QStringLiteral("сервер не ответил на запрос журнала."));
                // If it is there, the number, the shift and the insert are all skipped: the
                // server's last document may well be a later one by now.
                there = st.columnInt64(0) > 0;
                // A counter without documents reads as number 0 with zeroHash(), the start that
                // refresh() remembers.
                const qint64 lastNumber = st.columnKind(1) == CellKind::Null ? 0 : st.columnInt64(1);
                const QString lastHash =
                    st.columnKind(2) == CellKind::Null ? QString::fromLatin1(zeroHash()) : st.columnText(2);
                // If the server ends at 41, only 42 may follow. A 41 would be a number already
                // taken, a 43 would leave a gap.
                if (!there && lastNumber != r.number - 1)
                    throw AppError(QStringLiteral("на сервере последний документ кассы %1 имеет номер %2, а чек %3 "
                                                  "продолжает другую цепочку: номер %3 уже занят или пропущен. Чек "
                                                  "оставлен на кассе; выясните, кто продавал под именем этой кассы.")
                                       .arg(Quote::guillemets(r.counter))
                                       .arg(lastNumber)
                                       .arg(r.numberText()));
                if (!there) {
                    // The document goes into the counter's shift open now: one
                    // closed meanwhile by a Z stays as its report printed it.
                    // It chains to what the server's chain ends with (the Z's
                    // hash after one); its number stays the one printed.
                    QByteArray chainEnd = lastHash.toLatin1();
                    shift = JournalShifts::assign(server, QString(), r.counter, r.number, timeText(r.time), &chainEnd);
                    // If both are equal, the recorded hash stands. Otherwise the document is
                    // hashed anew over the server's end, and so is the next one waiting, because
                    // it was chained to the hash that has just been replaced.
                    if (chainEnd != r.previousHash.toLatin1()) {
                        StoredDocument stored = storedOf(e);
                        stored.previousHash = chainEnd;
                        previousHash = QString::fromLatin1(chainEnd);
                        hash = QString::fromLatin1(documentHash(stored));
                    }
                }
            }
            if (!there) {
                // One group of six marks per line. The list is not empty, as neither recordSale()
                // nor recordReturn() accepts a document without lines.
                QStringList rows;
                for (qsizetype i = 0; i < r.lines.size(); ++i)
                    rows << QStringLiteral("(?::integer, ?::text, ?::text, ?::numeric, ?::numeric, ?::numeric)");
                // One statement does it all: h inserts the header, l its lines, k adds the
                // commission to the employee's pay. l and k depend on h, so they do nothing when h
                // inserts nothing. For a return, k takes the cashier of the sale, and the negative
                // commission lowers that person's pay; for a sale it takes the document's own
                // cashier. The last SELECT gives the new Код and two counts, which are checked
                // below.
                Statement st(
                    server,
                    QStringLiteral(
                        "WITH h AS (INSERT INTO Продажи (Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, "
                        "Оплата, Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш, Смена) VALUES (?::uuid, ?, ?, ?, "
                        "?, ?, ?, ?::numeric, ?, ?::numeric, ?::numeric, ?::numeric, (SELECT b.Код FROM Продажи b "
                        "WHERE b.Ид = ?::uuid), ?, ?, ?) ON CONFLICT (Ид) DO NOTHING RETURNING Код), l AS (INSERT INTO "
                        "Строки_продаж (Продажа, Строка, Наименование, Изготовитель, Цена, Количество, Стоимость) "
                        "SELECT h.Код, v.a1, v.a2, v.a3, v.a4, v.a5, v.a6 FROM h, (VALUES %1) AS v (a1, a2, a3, a4, "
                        "a5, a6)), k AS (UPDATE \"Sotr\" SET Зарплата = COALESCE(Зарплата, 0) + ?::numeric WHERE № = "
                        "COALESCE((SELECT b.Кассир FROM Продажи b WHERE b.Ид = ?::uuid), ?) AND EXISTS (SELECT 1 "
                        "FROM h) RETURNING 1) SELECT (SELECT Код FROM h), (SELECT count(*) FROM k), (SELECT count(*) "
                        "FROM Продажи b WHERE b.Ид = ?::uuid)")
                        .arg(rows.join(QStringLiteral(", "))));
                const QString basis = e.basisId.isNull() ? QString() : e.basisId.toString(QUuid::WithoutBraces);
                const QVariant basisValue = basis.isEmpty() ? QVariant() : QVariant(basis);
                // The marks are filled strictly in the order of the text: 16 for the header, 6 for
                // each line, 4 for the pay and the basis. A receipt of two lines takes 16 + 12 + 4
                // = 32 values.
                int p = 1;
                st.bind(p++, id);
                st.bind(p++, r.counter);
                st.bind(p++, r.number);
                st.bind(p++, r.isReturn ? JournalNames::kKindReturn : JournalNames::kKindSale);
                st.bind(p++, timeText(r.time));
                st.bind(p++, r.cashier);
                st.bind(p++, r.cashierName);
                st.bind(p++, decimal(r.total.cents(), 2));
                st.bind(p++, r.payment == Payment::Card ? JournalNames::kPaidCard : JournalNames::kPaidCash);
                st.bind(p++, decimal(r.received.cents(), 2));
                st.bind(p++, decimal(r.change.cents(), 2));
                // A total of 1250.00 is 125000 cents; its tenth, 125.000, is 125000 thousandths,
                // hence scale 3.
                st.bind(p++, decimal(r.commissionMills, 3));
                st.bind(p++, basisValue);
                st.bind(p++, previousHash);
                st.bind(p++, hash);
                st.bind(p++, shift);
                for (const ReceiptLine &l : r.lines) {
                    st.bind(p++, l.line);
                    st.bind(p++, l.name);
                    st.bind(p++, l.maker);
                    st.bind(p++, decimal(l.price.cents(), 2));
                    st.bind(p++, l.quantity);
                    st.bind(p++, decimal(l.cost.cents(), 2));
                }
                st.bind(p++, decimal(r.commissionMills, 3));
                st.bind(p++, basisValue);
                st.bind(p++, r.cashier);
                st.bind(p++, basisValue);
                if (!st.step())
                    throw AppError(QStringLiteral("журнал на сервере не вернул код новой записи."));
                // ON CONFLICT skips a known Ид without an error, so a missing Код is the only sign
                // that nothing was written.
                const bool inserted = st.columnKind(0) != CellKind::Null;
                const qint64 code = inserted ? st.columnInt64(0) : 0;
                const qint64 credited = st.columnInt64(1);
                const qint64 basisThere = st.columnInt64(2);
                // Reads the statement to its end before the next one uses the connection.
                run(st);
                if (!inserted)
                    throw AppError(QStringLiteral("документ %1 не записан на сервере.").arg(r.numberText()));
                // The period reports' totals take it in the same transaction.
                JournalTotals::add(server, QString(), code);
                // The insert would quietly store an unknown basis as NULL, so the count decides.
                // Normally the sale is there: it was recorded here first, has the smaller Код and
                // was sent before its return.
                if (!basis.isEmpty() && basisThere != 1)
                    throw AppError(QStringLiteral("чека продажи возврата %1 нет на сервере.").arg(r.numberText()));
                // An UPDATE that finds no employee is no error in SQL either. Throwing here takes
                // back the document, its lines and its totals together.
                if (credited != 1)
                    throw AppError(QStringLiteral("сотрудника с № %1 нет в базе персонала на сервере: комиссию чека "
                                                  "%2 начислить некому. Чек оставлен на кассе.")
                                       .arg(r.cashier)
                                       .arg(r.numberText()));
            }
            // Reached for a document that was already there too; it then only ends the transaction
            // and releases the lock.
            server.commit();
        } catch (const AppError &err) {
            // Nothing of this document stays on the server. The error ends deliver(), and the
            // document waits in the file for the next run.
            server.rollback();
            throw AppError(QStringLiteral("Чек %1 не передан на сервер: %2").arg(r.numberText(), err.message()));
        }
        return there;
    }
}
