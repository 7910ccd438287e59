#include "sales/Journal.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/Money.h"
#include "data/PgEngine.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/Waiter.h"
#include "sales/JournalCheck.h"
#include "sales/JournalSchema.h"
#include "sales/JournalShifts.h"
#include "sales/JournalTotals.h"
#include "sales/Outbox.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSysInfo>

#include <algorithm>

using namespace JournalCheck;

namespace {

// How long a commit without an answer is looked up for, beyond the wait for
// the answer itself, before the cashier is told that it is not yet known.
constexpr int kSettleMs = 5000;

// The session setting that names the counter whose lock the session holds.
constexpr char kHeldSetting[] = "sdobnica.counter_lock";

// Carts are small; a statement of this many lines stays far below either
// engine's limit on parameters.
constexpr int kLinesPerInsert = 200;

QString guillemets(const QString &text)
{
    return Quote::guillemets(text);
}

QString validCounter(const QString &name)
{
    if (name.isEmpty())
        throw AppError(QStringLiteral("Имя кассы не задано."));
    if (name.size() > JournalNames::kCounterMaxLength)
        throw AppError(QStringLiteral("Имя кассы %1 длиннее %2 знаков: укоротите его (настройка %3).")
                           .arg(guillemets(name))
                           .arg(JournalNames::kCounterMaxLength)
                           .arg(QLatin1String(JournalNames::kCounterKey)));
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            throw AppError(QStringLiteral("Имя кассы содержит управляющие знаки: задайте его заново (настройка %1).")
                               .arg(QLatin1String(JournalNames::kCounterKey)));
    return name;
}

qint64 unitsOf(const Statement &st, int column, int scale)
{
    if (st.columnKind(column) == CellKind::Integer)
        return st.columnInt64(column);
    int n = 0;
    const char *p = st.columnUtf8(column, &n);
    const auto units = parseDecimal(QByteArrayView(p, n), scale);
    if (!units)
        throw AppError(QStringLiteral("В журнале продаж значение поля %1 «%2» не является суммой.")
                           .arg(guillemets(st.columnName(column)), QString::fromUtf8(p, n)));
    return *units;
}

Money money(qint64 cents)
{
    return Money::fromCents(cents);
}

ExactAmount exactMills(qint64 mills)
{
    const QByteArray text = decimalText(mills, 3);
    return *ExactAmount::fromStored(text.constData(), int(text.size()));
}

const QString kHeaderColumns = QStringLiteral("Код, Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                                              "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш");

// "2026-12-21T19:40:05+05:00" as the journal writes it, read without the
// general parser (a day's list reads hundreds); anything else through it.
QDateTime timeOf(const Statement &st, int column)
{
    const QByteArray t = st.columnBytes(column);
    auto digits = [&t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (t.size() == 25 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' &&
        (t[19] == '+' || t[19] == '-') && t[22] == ':') {
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        const QTime time(digits(11, 2), digits(14, 2), digits(17, 2));
        const int oh = digits(20, 2), om = digits(23, 2);
        if (date.isValid() && time.isValid() && oh >= 0 && om >= 0)
            return QDateTime(date, time, Qt::OffsetFromUTC, (t[19] == '-' ? -1 : 1) * (oh * 3600 + om * 60));
    }
    return QDateTime::fromString(QString::fromLatin1(t), Qt::ISODate);
}

JournalReceipt readHeader(const Statement &st)
{
    JournalReceipt r;
    r.code = st.columnInt64(0);
    r.id = QUuid::fromString(QLatin1StringView(st.columnBytes(1)));
    r.counter = st.columnText(2);
    r.number = st.columnInt64(3);
    r.isReturn = st.columnText(4) == JournalNames::kKindReturn;
    r.time = timeOf(st, 5);
    r.cashier = st.columnInt64(6);
    r.cashierName = st.columnText(7);
    r.total = money(unitsOf(st, 8, 2));
    r.payment = st.columnText(9) == JournalNames::kPaidCard ? Payment::Card : Payment::Cash;
    r.received = money(unitsOf(st, 10, 2));
    r.change = money(unitsOf(st, 11, 2));
    r.commissionMills = unitsOf(st, 12, 3);
    if (st.columnKind(13) != CellKind::Null)
        r.basis = st.columnInt64(13);
    r.previousHash = st.columnText(14);
    r.hash = st.columnText(15);
    return r;
}

// A document about to be written.
struct NewDocument
{
    bool isReturn = false;
    qint64 cashier = -1;
    QString cashierName;
    Payment payment = Payment::Cash;
    qint64 total = 0, received = 0, change = 0;
    std::optional<qint64> basis;
    QByteArray basisId;
    QList<ReceiptLine> lines;
    qint64 creditTo = -1; // whose salary the commission goes to
};

} // namespace

QString JournalReceipt::numberText() const
{
    return JournalCheck::numberText(counter, number);
}

struct SalesJournal::Private
{
    std::unique_ptr<Connection> db;
    QString counter;
    bool server = false;
    bool madeEmpty = false;
    QString prefix; // the attached file's schema, locally
    qint64 nameKey = 0;
    qint64 numberKey = 0;
    std::function<QDateTime()> clock;
    // Server mode: where a sale goes while the server cannot be reached.
    std::unique_ptr<Outbox> outbox;
    bool lostBeforeCommit = false; // the last failure: the session gone, nothing sent to commit

    // A document whose commit got no answer: it may be on record or not.
    struct Unconfirmed
    {
        QUuid id;
        int process = 0; // the server's process of the session that sent the commit
        QByteArray content;
        QString what;
    };
    std::optional<Unconfirmed> unconfirmed;
    // The recorded document's Код, none when it is known not to be there,
    // nullopt while the server cannot tell.
    std::optional<std::optional<qint64>> settle(const Unconfirmed &u, const QDeadlineTimer &deadline);
    static QByteArray content(const NewDocument &doc);

    QString t(const QString &table) const { return prefix + table; }
    QVariant amount(qint64 units, int scale) const
    {
        if (server)
            return QString::fromLatin1(decimalText(units, scale));
        return QVariant(units);
    }
    AppError nameTaken() const
    {
        return AppError(QStringLiteral("Касса %1 уже работает на другом компьютере: два рабочих места с одним "
                                       "именем кассы не могут продавать одновременно. Задайте этому компьютеру "
                                       "другое имя кассы (настройка %2) или закройте программу на другом.")
                            .arg(guillemets(counter), QLatin1String(JournalNames::kCounterKey)));
    }

    void openLocal();
    void openServer();
    void lockCounter();
    JournalReceipt write(const NewDocument &doc, const QUuid &id);
    JournalReceipt record(const QString &what, const std::function<NewDocument()> &prepare);
    JournalReceipt readReceipt(qint64 code);
    JournalReceipt saleOrOffline(const QString &what, const NewDocument &doc, const SaleDraft &draft);
    // The document is on the server by now: a local file that cannot take
    // the chain's end must not make it look unrecorded. The next sale or
    // opening on the server writes it again.
    void rememberChainEnd(const JournalReceipt &r)
    {
        try {
            outbox->remember(r.number, r.hash);
        } catch (const AppError &) {
        }
    }
    bool sessionLost() const
    {
        const auto *pg = dynamic_cast<const PgEngine *>(&db->engine());
        return pg && !pg->current();
    }
};

void SalesJournal::Private::openLocal()
{
    const QFileInfo staff(QDir::current(), db->fileName());
    const QString path = staff.absoluteDir().filePath(JournalNames::kFile);
    const QFileInfo info(path);
    if (DatabaseFile::requireIfPresent(path, JournalNames::kFile)) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Не удалось открыть журнал продаж %1: %2.")
                               .arg(guillemets(JournalNames::kFile), probe.errorString()));
        const QByteArray header = probe.read(16);
        if (!header.isEmpty() && header != QByteArray("SQLite format 3\0", 16))
            throw AppError(QStringLiteral("Файл %1 в папке «%2» не является журналом продаж программы: уберите его "
                                          "из папки, и программа заведёт новый журнал.")
                               .arg(guillemets(JournalNames::kFile), QDir::toNativeSeparators(info.absolutePath())));
    } else {
        JournalSchema::createLocalFile(path);
        madeEmpty = true;
    }
    prefix = QStringLiteral("jr.");
    {
        // The path is a value, never part of the statement.
        Statement attach(*db, QStringLiteral("ATTACH DATABASE ? AS jr"));
        attach.bind(1, path);
        while (attach.step()) {
        }
    }
    // The sale and the commission commit together only in the rollback
    // journal: in WAL mode SQLite commits each attached file on its own.
    if (!db->isReadOnly()) {
        for (const QString &schema : {QStringLiteral("main"), QStringLiteral("jr")}) {
            Statement mode(*db, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(schema));
            const QString now = mode.step() ? mode.columnText(0).toLower() : QString();
            if (now != QLatin1String("delete"))
                throw AppError(
                    QStringLiteral("Файл %1 работает в режиме журнала «%2», в котором продажа и комиссия "
                                   "не записываются вместе: закройте другие программы, открывшие его, "
                                   "и запустите программу снова.")
                        .arg(guillemets(schema == QLatin1String("jr") ? JournalNames::kFile : db->fileName()), now));
        }
        db->exec(QStringLiteral("PRAGMA jr.synchronous=FULL"));
    }
    db->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    qint64 present = 0;
    {
        Statement tables(*db, QStringLiteral("SELECT count(*) FROM jr.sqlite_master WHERE type = 'table' "
                                             "AND name IN ('Продажи', 'Строки_продаж')"));
        if (tables.step())
            present = tables.columnInt64(0);
    }
    // A journal made before shifts were kept gets them first: completing
    // its other tables makes an index on Смена.
    if (!db->isReadOnly())
        JournalSchema::addShifts(*db, prefix);
    if (present < 2) {
        // A file with none or part of the tables: completed, as a new one is made.
        db->begin();
        try {
            for (const QString &ddl : JournalSchema::localDdl(prefix))
                db->exec(ddl);
            db->commit();
        } catch (...) {
            db->rollback();
            throw;
        }
    }
}

void SalesJournal::Private::openServer()
{
    for (const QString &table : {JournalNames::kReceipts, JournalNames::kLines})
        if (db->table(table).name.isEmpty())
            throw AppError(
                QStringLiteral("На сервере «%1» нет таблиц журнала продаж (%2, %3): выполните "
                               "sdobnica-db server-init.")
                    .arg(db->fileName(), guillemets(JournalNames::kReceipts), guillemets(JournalNames::kLines)));
    JournalSchema::addShifts(*db, QString());
    nameKey = lockKey("sdobnica counter", counter);
    numberKey = lockKey(kNumbersLock, counter);
    Statement take(*db, QStringLiteral("SELECT pg_try_advisory_lock(?::bigint), set_config('%1', ?, false)")
                            .arg(QLatin1String(kHeldSetting)));
    take.bind(1, nameKey);
    take.bind(2, QString::number(nameKey));
    if (!take.step() || take.columnInt64(0) == 0)
        throw nameTaken();
}

// Within the transaction: one writer per counter at a time, and the
// counter's name still ours (a lost session took its lock with it; the new
// one takes it again, unless another workstation has it by now).
void SalesJournal::Private::lockCounter()
{
    if (!server)
        return; // BEGIN IMMEDIATE holds the journal file for the whole transaction
    // The session marks the name it holds in a setting of its own: a new
    // session has none, so the common case asks nothing of pg_locks, whose
    // view and scan of the lock table cost a sale more than its inserts.
    {
        Statement st(*db, QStringLiteral("SELECT pg_advisory_xact_lock(?::bigint), current_setting('%1', true)")
                              .arg(QLatin1String(kHeldSetting)));
        st.bind(1, numberKey);
        int n = 0;
        if (st.step()) {
            const char *p = st.columnUtf8(1, &n);
            if (p && QByteArrayView(p, n) == QByteArray::number(nameKey))
                return;
        }
    }
    // No mark: a lost session, or a transaction that set it and rolled back.
    const quint64 key = quint64(nameKey);
    bool held = false;
    {
        Statement st(*db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                                         "pg_backend_pid() AND granted AND objsubid = 1 AND classid = ?::oid AND "
                                         "objid = ?::oid)"));
        st.bind(1, QString::number(key >> 32));
        st.bind(2, QString::number(key & 0xffffffffu));
        held = st.step() && st.columnInt64(0) != 0;
    }
    Statement take(*db, QStringLiteral("SELECT %1, set_config('%2', ?, false)")
                            .arg(held ? QStringLiteral("true") : QStringLiteral("pg_try_advisory_lock(?::bigint)"),
                                 QLatin1String(kHeldSetting)));
    int p = 1;
    if (!held)
        take.bind(p++, nameKey);
    take.bind(p, QString::number(nameKey));
    if (!take.step() || take.columnInt64(0) == 0)
        throw nameTaken();
}

JournalReceipt SalesJournal::Private::write(const NewDocument &doc, const QUuid &id)
{
    qint64 previousNumber = 0;
    QByteArray previousHash = zeroHash();
    {
        Statement last(*db, QStringLiteral("SELECT Номер, Хеш FROM %1 WHERE Касса = ? ORDER BY Номер DESC LIMIT 1")
                                .arg(t(JournalNames::kReceipts)));
        last.bind(1, counter);
        if (last.step()) {
            previousNumber = last.columnInt64(0);
            previousHash = last.columnBytes(1);
        }
    }
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();

    StoredDocument s;
    s.id = id.toString(QUuid::WithoutBraces).toLatin1();
    s.counter = counter.toUtf8();
    s.number = previousNumber + 1;
    s.kind = (doc.isReturn ? JournalNames::kKindReturn : JournalNames::kKindSale).toUtf8();
    s.time = timeText(now).toLatin1();
    s.cashier = doc.cashier;
    s.cashierName = doc.cashierName.toUtf8();
    s.totalCents = doc.total;
    s.payment = (doc.payment == Payment::Card ? JournalNames::kPaidCard : JournalNames::kPaidCash).toUtf8();
    s.receivedCents = doc.received;
    s.changeCents = doc.change;
    // A tenth of an amount in tiyn is the same count of thousandths of a tenge.
    s.commissionMills = doc.total;
    s.basisId = doc.basisId;
    // The shift is drawn under the same lock as the number; after a Z the
    // document chains to the Z's hash.
    const qint64 shift =
        JournalShifts::assign(*db, prefix, counter, s.number, QString::fromLatin1(s.time), &previousHash);
    s.previousHash = previousHash;
    for (const ReceiptLine &l : doc.lines)
        s.lines.append(
            {l.line, l.name.toUtf8(), l.maker.toUtf8(), l.price.cents(), l.quantity.toLatin1(), l.cost.cents()});
    const QByteArray hash = documentHash(s);

    JournalReceipt r;
    const QString headerColumns = QStringLiteral("Ид, Касса, Номер, Вид, Время, Кассир, Кассир_имя, Сумма, Оплата, "
                                                 "Получено, Сдача, Комиссия, Основание, Хеш_пред, Хеш, Смена");
    auto bindHeader = [&](Statement &st) {
        st.bind(1, QString::fromLatin1(s.id));
        st.bind(2, counter);
        st.bind(3, s.number);
        st.bind(4, QString::fromUtf8(s.kind));
        st.bind(5, QString::fromLatin1(s.time));
        st.bind(6, s.cashier);
        st.bind(7, doc.cashierName);
        st.bind(8, amount(s.totalCents, 2));
        st.bind(9, QString::fromUtf8(s.payment));
        st.bind(10, amount(s.receivedCents, 2));
        st.bind(11, amount(s.changeCents, 2));
        st.bind(12, amount(s.commissionMills, 3));
        st.bind(13, doc.basis ? QVariant(*doc.basis) : QVariant());
        st.bind(14, QString::fromLatin1(previousHash));
        st.bind(15, QString::fromLatin1(hash));
        st.bind(16, shift);
    };
    auto bindLine = [&](Statement &st, int &p, const ReceiptLine &l) {
        st.bind(p++, l.line);
        st.bind(p++, l.name);
        st.bind(p++, l.maker);
        st.bind(p++, amount(l.price.cents(), 2));
        st.bind(p++, l.quantity);
        st.bind(p++, amount(l.cost.cents(), 2));
    };
    const QString creditSql = QStringLiteral("UPDATE \"Sotr\" SET Зарплата = COALESCE(Зарплата, 0) + ? WHERE № = ?");
    const auto noStaff = [&] {
        return AppError(
            QStringLiteral("Сотрудника с № %1 нет в базе персонала: комиссию начислить некому.").arg(doc.creditTo));
    };
    if (server && doc.lines.size() <= kLinesPerInsert) {
        // Each statement is a round trip to the server: header, lines and
        // credit go as one.
        QStringList rows;
        for (qsizetype i = 0; i < doc.lines.size(); ++i)
            rows << QStringLiteral("(?::integer, ?::text, ?::text, ?::numeric, ?::numeric, ?::numeric)");
        Statement st(*db,
                     QStringLiteral("WITH h AS (INSERT INTO Продажи (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?, ?) RETURNING Код), l AS (INSERT INTO Строки_продаж (Продажа, Строка, "
                                    "Наименование, Изготовитель, Цена, Количество, Стоимость) SELECT h.Код, "
                                    "v.a1, v.a2, v.a3, v.a4, v.a5, v.a6 FROM h, (VALUES %2) AS v (a1, a2, a3, a4, "
                                    "a5, a6)), k AS (%3 RETURNING 1) SELECT (SELECT Код FROM h), "
                                    "(SELECT count(*) FROM k)")
                         .arg(headerColumns, rows.join(QStringLiteral(", ")), creditSql));
        bindHeader(st);
        int p = 17;
        for (const ReceiptLine &l : doc.lines)
            bindLine(st, p, l);
        st.bind(p++, QVariant::fromValue(exactMills(s.commissionMills)));
        st.bind(p++, doc.creditTo);
        if (!st.step())
            throw AppError(QStringLiteral("Журнал продаж не вернул код новой записи."));
        r.code = st.columnInt64(0);
        const qint64 credited = st.columnInt64(1);
        while (st.step()) {
        }
        if (credited != 1)
            throw noStaff();
    } else {
        {
            Statement insert(*db,
                             QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                            "?, ?) RETURNING Код")
                                 .arg(t(JournalNames::kReceipts), headerColumns));
            bindHeader(insert);
            if (!insert.step())
                throw AppError(QStringLiteral("Журнал продаж не вернул код новой записи."));
            r.code = insert.columnInt64(0);
            while (insert.step()) {
            }
        }
        for (qsizetype from = 0; from < doc.lines.size(); from += kLinesPerInsert) {
            const qsizetype n = qMin<qsizetype>(kLinesPerInsert, doc.lines.size() - from);
            QStringList rows;
            for (qsizetype i = 0; i < n; ++i)
                rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
            Statement lines(*db, QStringLiteral("INSERT INTO %1 (Продажа, Строка, Наименование, Изготовитель, Цена, "
                                                "Количество, Стоимость) VALUES %2")
                                     .arg(t(JournalNames::kLines), rows.join(QStringLiteral(", "))));
            int p = 1;
            for (qsizetype i = from; i < from + n; ++i) {
                lines.bind(p++, r.code);
                bindLine(lines, p, doc.lines[i]);
            }
            while (lines.step()) {
            }
        }
        // A salary without a value counts from zero, so that no credit is lost.
        Statement credit(*db, creditSql);
        credit.bind(1, QVariant::fromValue(exactMills(s.commissionMills)));
        credit.bind(2, doc.creditTo);
        while (credit.step()) {
        }
        if (db->changes() != 1)
            throw noStaff();
    }
    JournalTotals::add(*db, prefix, r.code);

    r.id = id;
    r.counter = counter;
    r.number = s.number;
    r.isReturn = doc.isReturn;
    r.time = QDateTime::fromString(QString::fromLatin1(s.time), Qt::ISODate);
    r.cashier = doc.cashier;
    r.cashierName = doc.cashierName;
    r.total = money(doc.total);
    r.payment = doc.payment;
    r.received = money(doc.received);
    r.change = money(doc.change);
    r.commissionMills = s.commissionMills;
    r.basis = doc.basis;
    r.previousHash = QString::fromLatin1(previousHash);
    r.hash = QString::fromLatin1(hash);
    r.lines = doc.lines;
    return r;
}

QByteArray SalesJournal::Private::content(const NewDocument &doc)
{
    QStringList parts{QString::number(doc.isReturn), QString::number(doc.cashier),  QString::number(int(doc.payment)),
                      QString::number(doc.total),    QString::number(doc.received), QString::fromLatin1(doc.basisId)};
    for (const ReceiptLine &l : doc.lines)
        parts << QString::number(l.line) << l.name << l.maker << QString::number(l.price.cents()) << l.quantity
              << QString::number(l.cost.cents());
    return QCryptographicHash::hash(parts.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256);
}

std::optional<std::optional<qint64>> SalesJournal::Private::settle(const Unconfirmed &u, const QDeadlineTimer &deadline)
{
    static const std::atomic<bool> never{false};
    for (;;) {
        try {
            // While the session that sent the commit is still at work on the
            // server, its commit may yet come: only once it has ended does
            // the Ид say the last word.
            bool ended = true;
            if (u.process > 0) {
                Statement alive(*db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"));
                alive.bind(1, u.process);
                ended = alive.step() && alive.columnInt64(0) == 0;
            }
            if (ended) {
                Statement st(*db,
                             QStringLiteral("SELECT Код FROM %1 WHERE Ид = ?::uuid").arg(t(JournalNames::kReceipts)));
                st.bind(1, u.id.toString(QUuid::WithoutBraces));
                if (st.step())
                    return std::optional<qint64>(st.columnInt64(0));
                return std::optional<qint64>();
            }
        } catch (const AppError &) {
            // Not answering yet: asked again until the limit.
        }
        if (deadline.hasExpired() || Waiter::current().isEnding())
            return std::nullopt;
        Waiter::current().waitFlag(never, int(qBound(qint64(0), deadline.remainingTime(), qint64(200))));
    }
}

JournalReceipt SalesJournal::Private::record(const QString &what, const std::function<NewDocument()> &prepare)
{
    // Said afresh by each failure: an earlier one never sends this document
    // to the outbox.
    lostBeforeCommit = false;
    // Never "не записан" here: it may well be.
    const auto unknownText = [](const QString &failed) {
        const QString subject =
            failed.startsWith(QLatin1String("Возврат")) ? QStringLiteral("Возврат") : QStringLiteral("Продажа");
        return QStringLiteral("%1: сервер базы данных не ответил, и пока неизвестно, записан ли документ. Он отмечен "
                              "как неподтверждённый: повторите действие, когда сервер ответит, — программа сначала "
                              "проверит, записан ли он, и не запишет его второй раз.")
            .arg(subject);
    };
    // The earlier document without an answer is looked up before anything
    // else: never recorded blindly a second time.
    std::optional<qint64> earlier;
    if (unconfirmed) {
        const auto outcome = settle(*unconfirmed, QDeadlineTimer(PgEngine::replyLimitMs()));
        if (!outcome)
            throw OutcomeUnknown(unknownText(unconfirmed->what));
        earlier = *outcome;
    }
    const QUuid id = QUuid::createUuid();
    bool committing = false;
    int process = 0;
    QByteArray sent;
    try {
        // A session the server ended while idle fails at its first words.
        // Until something is written, saying them once more on a new
        // session is safe: a lock or a read has no effect to repeat. A lock
        // another holds is not asked for twice: the wait stays at its limit.
        for (int attempt = 0;; ++attempt) {
            try {
                db->begin();
                lockCounter();
                break;
            } catch (const AppError &e) {
                db->rollback();
                if (!server || attempt > 0 || e.message().contains(QLatin1String("занят")))
                    throw;
            }
        }
        const NewDocument doc = prepare();
        sent = content(doc);
        if (earlier && unconfirmed && sent == unconfirmed->content) {
            // The same document, on record after all: it is not made again.
            db->rollback();
            unconfirmed.reset();
            JournalReceipt r = readReceipt(*earlier);
            r.confirmedLate = true;
            return r;
        }
        if (earlier) {
            db->rollback();
            const qint64 code = *earlier;
            unconfirmed.reset();
            throw AppError(QStringLiteral("Документ, о записи которого сервер не ответил, записан (№ %1). Этот "
                                          "документ ещё не записан: повторите действие.")
                               .arg(readReceipt(code).numberText()));
        }
        unconfirmed.reset();
        JournalReceipt r = write(doc, id);
        if (auto *pg = dynamic_cast<PgEngine *>(&db->engine()))
            process = pg->sessionProcess();
        committing = true;
        db->commit();
        return r;
    } catch (const OutcomeUnknown &) {
        db->rollback();
        // Nothing is on the server unless its commit went out.
        lostBeforeCommit = server && !committing && sessionLost();
        if (!committing || !server)
            throw;
        // The commit went out and no answer came back: the Ид tells, once the
        // server answers again, whether it took it.
        const Unconfirmed u{id, process, sent, what};
        const auto outcome = settle(u, QDeadlineTimer(kSettleMs));
        if (!outcome) {
            unconfirmed = u;
            throw OutcomeUnknown(unknownText(what));
        }
        if (*outcome) {
            JournalReceipt r = readReceipt(**outcome);
            r.confirmedLate = true;
            return r;
        }
        throw AppError(QStringLiteral("%1: связь с сервером прервалась во время записи; сервер ответил, что документ "
                                      "не записан, комиссия не начислена.")
                           .arg(what));
    } catch (const AppError &e) {
        db->rollback();
        if (earlier)
            throw;
        lostBeforeCommit = server && !committing && sessionLost();
        throw AppError(QStringLiteral("%1: %2 Ничего не записано, комиссия не начислена.").arg(what, e.message()));
    }
}

// A transaction that never reached its commit left nothing on the server:
// the sale is kept on the counter instead. One whose commit was under way is
// not, since the server may have it.
JournalReceipt SalesJournal::Private::saleOrOffline(const QString &what, const NewDocument &doc, const SaleDraft &draft)
{
    // What waits goes first: the server's numbers continue its chain.
    if (outbox->waiting() > 0) {
        try {
            outbox->deliver(*db);
        } catch (const AppError &) {
            return outbox->recordSale(draft);
        }
    }
    try {
        JournalReceipt r = record(what, [&] { return doc; });
        rememberChainEnd(r);
        return r;
    } catch (const AppError &) {
        if (!lostBeforeCommit)
            throw;
        return outbox->recordSale(draft);
    }
}

JournalReceipt SalesJournal::Private::readReceipt(qint64 code)
{
    JournalReceipt r;
    {
        Statement st(*db,
                     QStringLiteral("SELECT %1 FROM %2 WHERE Код = ?").arg(kHeaderColumns, t(JournalNames::kReceipts)));
        st.bind(1, code);
        if (!st.step())
            throw AppError(QStringLiteral("В журнале продаж нет документа с кодом %1.").arg(code));
        r = readHeader(st);
    }
    Statement lines(*db, QStringLiteral("SELECT Строка, Наименование, Изготовитель, Цена, Количество, Стоимость "
                                        "FROM %1 WHERE Продажа = ? ORDER BY Строка")
                             .arg(t(JournalNames::kLines)));
    lines.bind(1, code);
    while (lines.step()) {
        ReceiptLine l;
        l.line = int(lines.columnInt64(0));
        l.name = lines.columnText(1);
        l.maker = lines.columnText(2);
        l.price = money(unitsOf(lines, 3, 2));
        const auto q = parseQuantity(lines.columnBytes(4));
        l.quantity = q ? QString::fromLatin1(quantityText(*q)) : lines.columnText(4);
        l.cost = money(unitsOf(lines, 5, 2));
        r.lines.append(l);
    }
    return r;
}

SalesJournal::SalesJournal(const QString &counter)
    : SalesJournal(std::make_unique<Connection>(Schema::kStaffConnection), counter)
{
    if (d->server)
        setOutbox(std::make_unique<Outbox>(Outbox::pathIn(), d->counter));
}

void SalesJournal::setOutbox(std::unique_ptr<Outbox> outbox)
{
    d->outbox = std::move(outbox);
    if (!d->outbox)
        return;
    d->outbox->setClock(d->clock);
    d->outbox->refresh(*d->db);
}

Outbox *SalesJournal::outbox() const
{
    return d->outbox.get();
}

SalesJournal::SalesJournal(std::unique_ptr<Connection> connection, const QString &counter)
    : d(std::make_unique<Private>())
{
    d->counter = validCounter(counter);
    d->db = std::move(connection);
    d->server = d->db->isServer();
    if (d->server)
        d->openServer();
    else
        d->openLocal();
}

SalesJournal::~SalesJournal()
{
    if (d->server && d->db) {
        // The session goes back to the pool: the name must not stay taken with it.
        try {
            Statement release(*d->db, QStringLiteral("SELECT pg_advisory_unlock(?::bigint)"));
            release.bind(1, d->nameKey);
            while (release.step()) {
            }
        } catch (const AppError &) {
            // A session already lost holds nothing any more.
        }
    }
}

bool SalesJournal::hasUnconfirmed() const
{
    return d->unconfirmed.has_value();
}

QString SalesJournal::counter() const
{
    return d->counter;
}

bool SalesJournal::madeEmptyFile() const
{
    return d->madeEmpty;
}

void SalesJournal::setClock(std::function<QDateTime()> clock)
{
    d->clock = std::move(clock);
    if (d->outbox)
        d->outbox->setClock(d->clock);
}

JournalReceipt SalesJournal::recordSale(const SaleDraft &draft)
{
    const QString what = QStringLiteral("Продажа не записана");
    // Everything the draft says is checked before anything is written.
    auto refuse = [&](const QString &why) { return AppError(QStringLiteral("%1: %2").arg(what, why)); };
    if (draft.lines.isEmpty())
        throw refuse(QStringLiteral("в ней нет ни одной строки."));
    NewDocument doc;
    doc.cashier = draft.cashier;
    doc.cashierName = draft.cashierName;
    doc.creditTo = draft.cashier;
    doc.payment = draft.payment;
    qint64 sum = 0;
    int number = 0;
    for (const ReceiptLine &l : draft.lines) {
        ReceiptLine line = l;
        line.line = ++number; // numbered in the order given
        const auto q = parseQuantity(l.quantity.toLatin1());
        if (!q || *q <= 0)
            throw refuse(QStringLiteral("количество «%1» в строке %2 (%3) — не число больше нуля.")
                             .arg(l.quantity)
                             .arg(number)
                             .arg(guillemets(l.name)));
        if (l.price.cents() < 0 || l.cost.cents() < 0)
            throw refuse(QStringLiteral("цена и стоимость в строке %1 (%2) не могут быть отрицательными.")
                             .arg(number)
                             .arg(guillemets(l.name)));
        line.quantity = QString::fromLatin1(quantityText(*q));
        sum += l.cost.cents();
        doc.lines.append(line);
    }
    if (sum != draft.total.cents())
        throw refuse(QStringLiteral("сумма чека %1 тг. не равна сумме строк %2 тг.")
                         .arg(draft.total.toText(), money(sum).toText()));
    doc.total = draft.total.cents();
    if (draft.payment == Payment::Card) {
        doc.received = doc.total;
        doc.change = 0;
    } else {
        if (draft.received.cents() < doc.total)
            throw refuse(QStringLiteral("получено %1 тг., меньше суммы чека %2 тг.")
                             .arg(draft.received.toText(), draft.total.toText()));
        doc.received = draft.received.cents();
        doc.change = doc.received - doc.total;
    }
    if (d->outbox)
        return d->saleOrOffline(what, doc, draft);
    return d->record(what, [&] { return doc; });
}

namespace {

struct Remaining
{
    ReceiptLine line;    // as sold
    qint64 quantity = 0; // millionths left to return
    qint64 cost = 0;     // cents left to return
};

} // namespace

QList<ReceiptLine> SalesJournal::returnable(qint64 originalCode)
{
    const JournalReceipt sale = d->readReceipt(originalCode);
    QList<ReceiptLine> out;
    if (sale.isReturn)
        return out;
    QHash<int, std::pair<qint64, qint64>> returned; // line -> (millionths, cents), both negative
    Statement st(*d->db, QStringLiteral("SELECT l.Строка, l.Количество, l.Стоимость FROM %1 h JOIN %2 l "
                                        "ON l.Продажа = h.Код WHERE h.Основание = ?")
                             .arg(d->t(JournalNames::kReceipts), d->t(JournalNames::kLines)));
    st.bind(1, originalCode);
    while (st.step()) {
        auto &r = returned[int(st.columnInt64(0))];
        r.first += parseQuantity(st.columnBytes(1)).value_or(0);
        r.second += unitsOf(st, 2, 2);
    }
    for (const ReceiptLine &l : sale.lines) {
        const auto it = returned.constFind(l.line);
        const qint64 q = parseQuantity(l.quantity.toLatin1()).value_or(0) + (it == returned.constEnd() ? 0 : it->first);
        const qint64 c = l.cost.cents() + (it == returned.constEnd() ? 0 : it->second);
        if (q <= 0)
            continue;
        ReceiptLine left = l;
        left.quantity = QString::fromLatin1(quantityText(q));
        left.cost = money(c);
        out.append(left);
    }
    return out;
}

JournalReceipt SalesJournal::recordReturn(qint64 originalCode, const QList<ReturnItem> &items, qint64 cashier,
                                          const QString &cashierName)
{
    const QString what = QStringLiteral("Возврат не записан");
    if (items.isEmpty())
        throw AppError(QStringLiteral("%1: не выбрано ни одной строки.").arg(what));
    if (d->outbox && d->outbox->waiting() > 0) {
        // The return's number comes after those of the receipts that wait.
        try {
            d->outbox->deliver(*d->db);
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("%1: сначала на сервер должны уйти чеки, записанные без связи. %2")
                               .arg(what, e.message()));
        }
    }
    JournalReceipt r = d->record(what, [&]() -> NewDocument {
        // Read inside the transaction: two returns of one sale at once
        // cannot both take back what is left.
        if (d->server) {
            Statement lock(
                *d->db,
                QStringLiteral("SELECT Код FROM %1 WHERE Код = ? FOR UPDATE").arg(d->t(JournalNames::kReceipts)));
            lock.bind(1, originalCode);
            while (lock.step()) {
            }
        }
        const JournalReceipt sale = d->readReceipt(originalCode);
        if (sale.isReturn)
            throw AppError(QStringLiteral("документ %1 сам является возвратом; возврат принимают только по чеку "
                                          "продажи.")
                               .arg(sale.numberText()));
        QHash<int, Remaining> left;
        for (const ReceiptLine &l : sale.lines)
            left.insert(l.line, {l, parseQuantity(l.quantity.toLatin1()).value_or(0), l.cost.cents()});
        {
            Statement st(*d->db, QStringLiteral("SELECT l.Строка, l.Количество, l.Стоимость FROM %1 h JOIN %2 l "
                                                "ON l.Продажа = h.Код WHERE h.Основание = ?")
                                     .arg(d->t(JournalNames::kReceipts), d->t(JournalNames::kLines)));
            st.bind(1, originalCode);
            while (st.step()) {
                const auto it = left.find(int(st.columnInt64(0)));
                if (it == left.end())
                    continue;
                it->quantity += parseQuantity(st.columnBytes(1)).value_or(0);
                it->cost += unitsOf(st, 2, 2);
            }
        }
        NewDocument doc;
        doc.isReturn = true;
        doc.cashier = cashier;
        doc.cashierName = cashierName;
        doc.creditTo = sale.cashier;
        doc.payment = sale.payment;
        doc.basis = sale.code;
        doc.basisId = sale.id.toString(QUuid::WithoutBraces).toLatin1();
        QList<ReturnItem> sorted = items;
        std::sort(sorted.begin(), sorted.end(),
                  [](const ReturnItem &a, const ReturnItem &b) { return a.line < b.line; });
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const ReturnItem &item = sorted[i];
            if (i > 0 && sorted[i - 1].line == item.line)
                throw AppError(QStringLiteral("строка %1 указана дважды.").arg(item.line));
            const auto it = left.constFind(item.line);
            if (it == left.constEnd())
                throw AppError(QStringLiteral("в чеке %1 нет строки %2.").arg(sale.numberText()).arg(item.line));
            const auto q = parseQuantity(item.quantity.toLatin1());
            if (!q || *q <= 0)
                throw AppError(QStringLiteral("количество «%1» для строки %2 — не число больше нуля.")
                                   .arg(item.quantity)
                                   .arg(item.line));
            const Remaining &r = *it;
            if (*q > r.quantity) {
                const qint64 sold = parseQuantity(r.line.quantity.toLatin1()).value_or(0);
                throw AppError(QStringLiteral("по строке %1 (%2) можно вернуть не больше %3: продано %4, уже "
                                              "возвращено %5.")
                                   .arg(item.line)
                                   .arg(guillemets(r.line.name),
                                        QString::fromLatin1(quantityText(qMax<qint64>(0, r.quantity))),
                                        QString::fromLatin1(quantityText(sold)),
                                        QString::fromLatin1(quantityText(sold - r.quantity))));
            }
            // All that is left takes back exactly what is left of the cost, so
            // that rounding never returns more than was paid.
            qint64 cost = r.cost;
            if (*q < r.quantity)
                cost = qMin(r.cost, lineCost(*q, r.line.price.cents()).value_or(r.cost));
            ReceiptLine line = r.line; // the sale's Строка, name, maker and price
            line.quantity = QString::fromLatin1(quantityText(-*q));
            line.cost = money(-cost);
            doc.lines.append(line);
            doc.total -= cost;
        }
        // Paid out as the sale was paid: the amount given back, no change.
        doc.received = doc.total;
        doc.change = 0;
        return doc;
    });
    if (d->outbox)
        d->rememberChainEnd(r);
    return r;
}

QList<JournalReceipt> SalesJournal::receipts(const QString &counter, QDate day)
{
    Statement st(*d->db, QStringLiteral("SELECT %1 FROM %2 WHERE Касса = ? AND Время >= ? AND Время < ? "
                                        "ORDER BY Время DESC, Код DESC")
                             .arg(kHeaderColumns, d->t(JournalNames::kReceipts)));
    st.bind(1, counter);
    st.bind(2, day.toString(Qt::ISODate));
    st.bind(3, day.addDays(1).toString(Qt::ISODate));
    QList<JournalReceipt> out;
    while (st.step())
        out.append(readHeader(st));
    return out;
}

JournalReceipt SalesJournal::receipt(qint64 code)
{
    return d->readReceipt(code);
}

QStringList SalesJournal::counters()
{
    Statement st(*d->db,
                 QStringLiteral("SELECT DISTINCT Касса FROM %1 ORDER BY Касса").arg(d->t(JournalNames::kReceipts)));
    QStringList out;
    while (st.step())
        out << st.columnText(0);
    std::sort(out.begin(), out.end());
    return out;
}

QString counterName()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                       QStringLiteral("sdobnica"));
    const QString configured = settings.value(QLatin1String(JournalNames::kCounterKey)).toString().trimmed();
    if (!configured.isEmpty()) {
        if (configured.size() > JournalNames::kCounterMaxLength)
            throw AppError(QStringLiteral("Имя кассы %1 в файле настроек «%2» (ключ %3) длиннее %4 знаков: "
                                          "укоротите его.")
                               .arg(guillemets(configured), QDir::toNativeSeparators(settings.fileName()),
                                    QLatin1String(JournalNames::kCounterKey))
                               .arg(JournalNames::kCounterMaxLength));
        return validCounter(configured);
    }
    QString host = QSysInfo::machineHostName().trimmed();
    // The first label of a full domain name is the machine's own.
    host = host.section(u'.', 0, 0);
    if (host.isEmpty())
        return QStringLiteral("Касса");
    return host.left(JournalNames::kCounterMaxLength);
}
