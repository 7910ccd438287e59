/*
 * Turns journal documents and shift reports into the exact bytes their hashes are taken over, and
 * uses them to find the first place where a stored journal disagrees with itself. The append
 * functions write the hashed text field by field, and both the single-document hash and the full
 * check go through them, so the two cannot drift apart. The check walks the joined rows counter by
 * counter in number order, carrying the expected number, the previous hash and the current shift
 * from one document to the next. After the walk it looks for lines without a document and compares
 * the stored totals. Amounts travel as whole units (cents, thousandths, millionths) and become
 * decimal text only when hashed or exported. The same joined query feeds the CSV export.
 */
#include "sales/JournalCheck.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "sales/Journal.h"
#include "sales/JournalTotals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QtNumeric>

#include <openssl/evp.h>

#include <charconv>
#include <limits>

namespace JournalCheck {

namespace {

// The index is the number of decimals, 0 to 9. A scale passed to appendScaled has to stay within
// that range, because it is used as the index without a check.
constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Writes one text field of the hashed form, ended by a line feed. Backslash, line feed and
// carriage return inside the field become two characters, so a field's content cannot pass for a
// field boundary: one field holding a line feed between "a" and "b" hashes differently from the
// two fields "a" and "b".
void appendEscaped(QByteArray &out, QByteArrayView field)
{
    // Unescaped stretches are copied in one piece: from marks the first byte not yet written, and
    // the append after the loop writes the rest.
    qsizetype from = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' && c != '\n' && c != '\r')
            continue;
        out.append(field.data() + from, i - from);
        out.append(c == '\\' ? "\\\\" : c == '\n' ? "\\n" : "\\r", 2);
        from = i + 1;
    }
    out.append(field.data() + from, field.size() - from);
    out.append('\n');
}

// units / 10^scale; trimmed: without trailing zero decimals (quantities).
void appendScaled(QByteArray &out, qint64 units, int scale, bool trimmed)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude does not
    // fit the signed type.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    const quint64 pow = quint64(kPow10[scale]);
    // The sign is written on its own because the whole part may be zero: -5 at scale 2 has whole
    // part 0 and must come out as "-0.05".
    if (negative)
        out.append('-');
    char whole[24];
    const char *end = std::to_chars(whole, whole + sizeof whole, magnitude / pow).ptr;
    out.append(whole, end - whole);
    if (scale <= 0)
        return;
    char fraction[16];
    fraction[0] = '.';
    // Digits are filled from the right, so leading zeros of the fraction survive: 1205 at scale 2
    // gives whole 12 and fraction "05".
    quint64 f = magnitude % pow;
    for (int i = scale; i >= 1; --i, f /= 10)
        fraction[i] = char('0' + f % 10);
    int keep = scale;
    // Trimming makes equal quantities equal text: 1500000 at scale 6 becomes "1.5", and 2000000
    // loses its point too and becomes "2".
    if (trimmed)
        while (keep > 0 && fraction[keep] == '0')
            --keep;
    if (keep > 0)
        out.append(fraction, keep + 1);
}

// A plain integer field of the hashed text, with the line feed that ends a field. Digits and a
// minus sign need no escaping.
void appendNumber(QByteArray &out, qint64 n)
{
    char buf[24];
    const char *end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end - buf);
    out.append('\n');
}

// An amount field with its full number of decimals, so 1250 at scale 2 is hashed as "12.50"
// whichever way the engine stores it.
void appendAmount(QByteArray &out, qint64 units, int scale)
{
    appendScaled(out, units, scale, false);
    out.append('\n');
}

// SHA-256 through libcrypto, which uses the processor's own instructions
// where it has them: the check hashes every document there is, and Qt's
// portable code took most of its time. One context serves every document.
class Sha256
{
public:
    // The algorithm is fetched once here and handed to each digest, so hashing many documents does
    // not repeat the lookup.
    Sha256() : m_md(EVP_MD_fetch(nullptr, "SHA256", nullptr)), m_ctx(EVP_MD_CTX_new())
    {
        if (!m_md || !m_ctx)
            throw AppError(QStringLiteral("Библиотека libcrypto не даёт SHA-256: хеши журнала не посчитать."));
    }
    ~Sha256()
    {
        EVP_MD_CTX_free(m_ctx);
        EVP_MD_free(m_md);
    }
    // The object owns two raw libcrypto handles; a copy would free them a second time.
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // Lowercase hex of the digest of bytes, into out (its allocation kept).
    void hex(QByteArrayView bytes, QByteArray &out)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        // Initialising again resets the context, so nothing of the previous document carries over.
        // The size test guards the fixed 64 characters written below.
        if (EVP_DigestInit_ex2(m_ctx, m_md, nullptr) != 1 ||
            EVP_DigestUpdate(m_ctx, bytes.data(), size_t(bytes.size())) != 1 ||
            EVP_DigestFinal_ex(m_ctx, digest, &size) != 1 || size != 32)
            throw AppError(QStringLiteral("Библиотека libcrypto не посчитала SHA-256."));
        static constexpr char kDigits[] = "0123456789abcdef";
        out.resize(64);
        char *p = out.data();
        for (unsigned int i = 0; i < size; ++i) {
            p[2 * i] = kDigits[digest[i] >> 4];
            p[2 * i + 1] = kDigits[digest[i] & 15];
        }
    }

private:
    EVP_MD *m_md;
    EVP_MD_CTX *m_ctx;
};

} // namespace

// Stands in for the previous hash where a counter's chain begins; it is as long as a real SHA-256
// in hex.
QByteArray zeroHash()
{
    return QByteArray(64, '0');
}

// Keeps trailing zeros, unlike quantityText: 1250 at scale 2 gives "12.50".
QByteArray decimalText(qint64 units, int scale)
{
    QByteArray out;
    appendScaled(out, units, scale, false);
    return out;
}

// Reads decimal text into whole units of 10^-scale without going through floating point. At scale
// 2, "12.5" becomes 1250, "1.230" is accepted as 123, and "1.234" is refused because rounding
// would hide a difference. An optional sign is allowed; text without a digit, a second point, any
// other character or an overflow gives nullopt.
std::optional<qint64> parseDecimal(QByteArrayView text, int scale)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    quint64 units = 0;
    bool any = false;
    int decimals = -1; // -1: no point seen
    // The largest value that can still be multiplied by ten without wrapping quint64. A result
    // slightly above the qint64 maximum can still arise from the last digit, and the test after
    // the padding loop catches it.
    constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max()) / 10;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        // Places beyond the scale are not counted into units, so zeros there change nothing.
        if (decimals >= 0 && decimals >= scale) {
            if (c != '0') // a significant digit beyond the scale
                return std::nullopt;
            continue;
        }
        if (units > kLimit)
            return std::nullopt;
        units = units * 10 + quint64(c - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (!any)
        return std::nullopt;
    // Pads the missing decimals: "12.5" at scale 2 arrives as 125 with one decimal seen, and one
    // more multiplication gives 1250.
    for (int d = qMax(decimals, 0); d < scale; ++d) {
        if (units > kLimit)
            return std::nullopt;
        units *= 10;
    }
    if (units > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // The magnitude was limited to the qint64 maximum, so negating it cannot overflow; the
    // smallest qint64 itself is therefore refused.
    return negative ? -qint64(units) : qint64(units);
}

// Stricter than parseDecimal, which accepts a plus sign and a point at either end. "1.5" gives
// 1500000, while ".5", "5." and "+5" are refused. A value of exactly one million still passes, in
// either sign.
std::optional<qint64> parseQuantity(QByteArrayView text)
{
    // Digits and at most one point, nothing else: no exponent, no blanks.
    if (text.isEmpty() || text == "-" || text.endsWith('.') || text.startsWith('.') || text.startsWith("-."))
        return std::nullopt;
    if (text.startsWith('+'))
        return std::nullopt;
    const auto q = parseDecimal(text, kQuantityScale);
    // A million pieces or kilograms in one line is a typing error, not a sale.
    if (!q || *q > 1'000'000LL * kPow10[kQuantityScale] || *q < -1'000'000LL * kPow10[kQuantityScale])
        return std::nullopt;
    return q;
}

// The inverse of parseQuantity in its shortest form: "2.0" read and written again becomes "2". The
// hashed text uses this form too, so it depends on the quantity's value and not on how it was
// typed.
QByteArray quantityText(qint64 millionths)
{
    QByteArray out;
    appendScaled(out, millionths, kQuantityScale, true);
    return out;
}

// Multiplies a quantity by a price and rounds half a cent away from zero; nullopt means the result
// does not fit. For 1.5 pieces at 199 cents, q is 1500000: qh * p gives 199, ql * pl is 99500000,
// which is 99 and a half and rounds to 100, so the cost is 299. With the quantity negative it is
// -299.
std::optional<qint64> lineCost(qint64 quantityMillionths, qint64 priceCents)
{
    // Exact without a 128-bit type (not every compiler has one): with
    // q = qh * 10^6 + ql and p = ph * 10^6 + pl, q * p / 10^6 is
    // qh * p + ql * ph + ql * pl / 10^6, and only the last part is rounded.
    const bool negative = (quantityMillionths < 0) != (priceCents < 0);
    // Working on magnitudes and putting the sign back at the end makes a return cost exactly the
    // negative of the same sale.
    const quint64 q = quantityMillionths < 0 ? quint64(0) - quint64(quantityMillionths) : quint64(quantityMillionths);
    const quint64 p = priceCents < 0 ? quint64(0) - quint64(priceCents) : quint64(priceCents);
    constexpr quint64 kScale = quint64(kPow10[kQuantityScale]);
    const quint64 qh = q / kScale, ql = q % kScale, ph = p / kScale, pl = p % kScale;
    quint64 a = 0, b = 0, cents = 0;
    if (qMulOverflow(qh, p, &a) || qMulOverflow(ql, ph, &b) || qAddOverflow(a, b, &cents))
        return std::nullopt;
    // Below 10^12, so this product needs no overflow test, unlike the two above.
    const quint64 low = ql * pl; // both below 10^6
    if (qAddOverflow(cents, low / kScale + ((low % kScale) * 2 >= kScale ? 1 : 0), &cents) ||
        cents > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(cents) : qint64(cents);
}

// Pads to six digits for reading, as in "К1-000042". Longer numbers are written in full, not cut.
QString numberText(const QString &counter, qint64 number)
{
    return counter + u'-' + QString::number(number).rightJustified(6, u'0');
}

// Local time followed by its offset from UTC, such as "+05:30" for 19800 seconds. The sign is
// taken from the offset itself because an offset of less than an hour has zero whole hours and
// would lose it. This text is hashed as stored, so its form must stay stable.
QString timeText(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QString::number(minutes / 60).rightJustified(2, u'0') + u':' +
           QString::number(minutes % 60).rightJustified(2, u'0');
}

// Writes the first part of a document's hashed text. The order of fields, their decimals and the
// closing line feeds are the format itself: changing any of them makes the hashes already recorded
// fail the check. The previous hash comes first, which ties the document to its place in the
// chain. A return refers to its sale by Ид, not by the numeric Код.
void appendHeader(QByteArray &out, QByteArrayView previousHash, const HeaderView &h)
{
    out.append(previousHash.data(), previousHash.size());
    out.append('\n');
    appendEscaped(out, h.id);
    appendEscaped(out, h.counter);
    appendNumber(out, h.number);
    appendEscaped(out, h.kind);
    appendEscaped(out, h.time);
    appendNumber(out, h.cashier);
    appendEscaped(out, h.cashierName);
    appendAmount(out, h.totalCents, 2);
    appendEscaped(out, h.payment);
    appendAmount(out, h.receivedCents, 2);
    appendAmount(out, h.changeCents, 2);
    appendAmount(out, h.commissionMills, 3);
    appendEscaped(out, h.basisId);
}

// Adds one line after the header, so callers append lines in the order of their numbers; another
// order gives another hash. The quantity is written trimmed, the two amounts with both decimals.
void appendLine(QByteArray &out, const LineView &l)
{
    appendNumber(out, l.line);
    appendEscaped(out, l.name);
    appendEscaped(out, l.maker);
    appendAmount(out, l.priceCents, 2);
    appendScaled(out, l.quantityMillionths, kQuantityScale, true);
    out.append('\n');
    appendAmount(out, l.costCents, 2);
}

// Builds the hashed text from a document held in memory, through the same two functions verify
// feeds straight from the rows.
void appendHashInput(QByteArray &out, const StoredDocument &d)
{
    HeaderView h;
    h.id = d.id;
    h.counter = d.counter;
    h.number = d.number;
    h.kind = d.kind;
    h.time = d.time;
    h.cashier = d.cashier;
    h.cashierName = d.cashierName;
    h.totalCents = d.totalCents;
    h.payment = d.payment;
    h.receivedCents = d.receivedCents;
    h.changeCents = d.changeCents;
    h.commissionMills = d.commissionMills;
    h.basisId = d.basisId;
    appendHeader(out, d.previousHash, h);
    for (const StoredLine &l : d.lines)
        appendLine(out, {l.line, l.name, l.maker, l.priceCents, parseQuantity(l.quantity).value_or(0), l.costCents});
}

// Hashes a single document with a context made for this call. verify keeps one Sha256 for the
// whole walk instead.
QByteArray documentHash(const StoredDocument &d)
{
    QByteArray input;
    input.reserve(512);
    appendHashInput(input, d);
    QByteArray hash;
    Sha256().hex(input, hash);
    return hash;
}

// The hashed text of a shift's closing report. previousHash is the hash of the shift's last
// document, so the report is bound to all that precedes it. The "Z" stands where a document has
// its Ид, which keeps the two kinds of text apart. The stored zHash is not part of the input.
void appendZHashInput(QByteArray &out, QByteArrayView previousHash, const StoredShift &z)
{
    out.append(previousHash.data(), previousHash.size());
    out.append('\n');
    appendEscaped(out, "Z");
    appendEscaped(out, z.counter);
    appendNumber(out, z.number);
    appendEscaped(out, z.opened);
    appendEscaped(out, z.closed);
    appendAmount(out, z.leftAtStartCents, 2);
    appendAmount(out, z.expectedCents, 2);
    appendAmount(out, z.countedCents, 2);
    appendAmount(out, z.differenceCents, 2);
    appendAmount(out, z.leftForNextCents, 2);
    appendNumber(out, z.first);
    appendNumber(out, z.last);
}

QByteArray zHash(QByteArrayView previousHash, const StoredShift &shift)
{
    QByteArray input;
    appendZHashInput(input, previousHash, shift);
    QByteArray hash;
    Sha256().hex(input, hash);
    return hash;
}

// Derives a number from the purpose and the counter name alone, so separate processes arrive at
// the same key; Qt's qHash would not do, being seeded per process. The line feed keeps the two
// texts apart.
qint64 lockKey(const char *purpose, const QString &counter)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(QByteArray(purpose) + '\n' + counter.toUtf8()), QCryptographicHash::Sha256);
    qint64 key = 0;
    // Takes the first eight digest bytes, most significant first. The shift is done unsigned, and
    // the result may be negative.
    for (int i = 0; i < 8; ++i)
        key = qint64(quint64(key) << 8 | quint8(digest[i]));
    return key;
}

// Accepts year-month-day with hyphens or day.month.year with points, blanks around it ignored. The
// length test demands leading zeros, and a day that does not exist in the calendar gives nullopt.
std::optional<QDate> parseDay(const QString &text)
{
    const QString t = text.trimmed();
    QDate date;
    if (t.size() == 10 && t[4] == u'-' && t[7] == u'-')
        date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    else if (t.size() == 10 && t[2] == u'.' && t[5] == u'.')
        date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {

// An amount as either engine holds it: whole units in the files, an exact
// decimal on the server. Anything else is a value someone put there by hand.
std::optional<qint64> unitsOf(const Statement &st, int column, int scale)
{
    // An integer cell already counts whole units, so the scale does not touch it: 1250 in a file
    // equals the decimal 12.50 on the server at scale 2. Null, text and floating point cells give
    // nullopt.
    switch (st.columnKind(column)) {
    case CellKind::Integer:
        return st.columnInt64(column);
    case CellKind::Decimal: {
        int n = 0;
        const char *p = st.columnUtf8(column, &n);
        return parseDecimal(QByteArrayView(p, n), scale);
    }
    default:
        return std::nullopt;
    }
}

// Reads the cell only when it is stored as an integer, so a text or null put in its place is
// noticed and not silently converted.
std::optional<qint64> integerOf(const Statement &st, int column)
{
    if (st.columnKind(column) != CellKind::Integer)
        return std::nullopt;
    return st.columnInt64(column);
}

// Header columns, then the basis's Ид, then the line's columns.
const QString kDocumentColumns =
    QStringLiteral("h.Код, h.Ид, h.Касса, h.Номер, h.Вид, h.Время, h.Кассир, h.Кассир_имя, h.Сумма, h.Оплата, "
                   "h.Получено, h.Сдача, h.Комиссия, h.Основание, b.Ид, h.Хеш_пред, h.Хеш, l.Строка, "
                   "l.Наименование, l.Изготовитель, l.Цена, l.Количество, l.Стоимость, b.Касса, b.Номер");
// Positions in kDocumentColumns, so the two must be changed together. cShift comes last because
// verify appends that column through the more argument of documentQuery.
enum Col {
    cCode,
    cId,
    cCounter,
    cNumber,
    cKind,
    cTime,
    cCashier,
    cCashierName,
    cTotal,
    cPayment,
    cReceived,
    cChange,
    cCommission,
    cBasis,
    cBasisId,
    cPreviousHash,
    cHash,
    cLine,
    cName,
    cMaker,
    cPrice,
    cQuantity,
    cCost,
    cBasisCounter,
    cBasisNumber,
    cShift // only in the check
};

// The left joins keep a document without lines as one row with null line columns, and a sale as a
// row with null basis columns. The order given must keep the rows of one document together, since
// verify recognises a new document by a change of Код. where carries its own WHERE, and more
// starts with a comma.
QString documentQuery(const QString &where, const QString &order, const QString &more = QString())
{
    return QStringLiteral("SELECT %1%4 FROM Продажи h LEFT JOIN Продажи b ON b.Код = h.Основание "
                          "LEFT JOIN Строки_продаж l ON l.Продажа = h.Код %2 ORDER BY %3")
        .arg(kDocumentColumns, where, order, more);
}

// Every counter's shifts in number order, as stored.
QHash<QByteArray, QList<StoredShift>> readShifts(Connection &db, bool *damaged)
{
    QHash<QByteArray, QList<StoredShift>> out;
    Statement st(db, QStringLiteral("SELECT Касса, Номер, Открыта, Закрыта, Остаток_начало, Ожидается, Пересчитано, "
                                    "Расхождение, Остаток_конец, Первый_номер, Последний_номер, \"Хеш_Z\" FROM Смены "
                                    "ORDER BY Касса, Номер"));
    while (st.step()) {
        StoredShift s;
        s.counter = st.columnBytes(0);
        // An unreadable number becomes 0, which cannot match the shift numbers verify counts from
        // 1.
        s.number = integerOf(st, 1).value_or(0);
        s.opened = st.columnBytes(2);
        s.closed = st.columnBytes(3);
        // A null amount keeps the field's initial value and is not damage; an amount of a wrong
        // kind sets the flag.
        auto cents = [&](int column, qint64 *to) {
            if (st.columnKind(column) == CellKind::Null)
                return;
            const auto v = unitsOf(st, column, 2);
            if (!v)
                *damaged = true;
            *to = v.value_or(0);
        };
        cents(4, &s.leftAtStartCents);
        cents(5, &s.expectedCents);
        cents(6, &s.countedCents);
        cents(7, &s.differenceCents);
        cents(8, &s.leftForNextCents);
        s.first = integerOf(st, 9).value_or(0);
        // Null and damage are kept apart: null gives 0, while a value that is no integer gives -1,
        // which no document number can equal.
        s.last = st.columnKind(10) == CellKind::Null ? 0 : integerOf(st, 10).value_or(-1);
        s.zHash = st.columnBytes(11);
        out[s.counter].append(s);
    }
    return out;
}

// Borrows the row's memory without copying, so whatever must outlast the row goes through copyTo.
// Null gives an empty view.
QByteArrayView viewOf(const Statement &st, int column)
{
    int n = 0;
    const char *p = st.columnUtf8(column, &n);
    return p ? QByteArrayView(p, n) : QByteArrayView();
}

// The rows of a query in its order. On the server they come through a
// cursor in large batches: read row by row, each row is a result of its
// own, and that took most of the check's time there.
class OrderedRows
{
public:
    OrderedRows(Connection &db, const QString &query, int batch) : m_db(db), m_batch(qMax(1, batch))
    {
        // In the files the query is stepped directly, and m_cursor stays false, which step uses to
        // tell the two modes apart.
        if (!db.isServer()) {
            m_st.emplace(db, query);
            return;
        }
        // A cursor lives in a transaction; REPEATABLE READ makes the batches
        // one picture of the journal while sales go on.
        m_ownTransaction = !db.inTransaction();
        // The isolation level can only be set before the transaction's first query, hence directly
        // after begin. Inside a caller's transaction, that transaction's own level applies.
        if (m_ownTransaction) {
            db.begin();
            db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        }
        db.exec(QStringLiteral("DECLARE journal_check NO SCROLL CURSOR FOR ") + query);
        m_cursor = true;
        // The one statement fetches batch after batch: running it again moves the cursor on.
        m_st.emplace(db, QStringLiteral("FETCH FORWARD %1 FROM journal_check").arg(m_batch));
    }
    ~OrderedRows()
    {
        // The statement on the cursor is released before the cursor or its transaction ends.
        m_st.reset();
        if (m_ownTransaction) {
            m_db.rollback(); // nothing was written
        } else if (m_cursor) {
            // A destructor must not throw, and closing fails when the caller's transaction has
            // already been aborted by an error.
            try {
                m_db.exec(QStringLiteral("CLOSE journal_check"));
            } catch (...) {
            }
        }
    }
    OrderedRows(const OrderedRows &) = delete;
    OrderedRows &operator=(const OrderedRows &) = delete;

    // With batches of 100, 250 rows arrive as 100, 100 and 50, and the short batch ends the walk
    // without another fetch. With 200 rows the second batch is full, so a third fetch is needed to
    // learn that nothing is left.
    bool step()
    {
        if (m_st->step()) {
            ++m_inBatch;
            return true;
        }
        // A batch shorter than asked for was the last.
        if (!m_cursor || m_inBatch < m_batch)
            return false;
        m_inBatch = 0;
        m_st->reset();
        if (!m_st->step())
            return false;
        ++m_inBatch;
        return true;
    }
    // The Statement is created once and reused for each batch, so a reference taken before the
    // first step stays good for the whole walk.
    const Statement &row() const { return *m_st; }

private:
    Connection &m_db;
    int m_batch;
    std::optional<Statement> m_st;
    bool m_ownTransaction = false;
    bool m_cursor = false;
    int m_inBatch = 0;
};

void copyTo(QByteArray &to, QByteArrayView from)
{
    to.resize(0); // keeps the allocation for the next document
    to.append(from.data(), from.size());
}

} // namespace

// Stops at the first disagreement and reports it in the result; checked counts the documents that
// passed before it. Rows are gathered into a document, and finish judges that document when the
// next one starts or the rows end.
VerifyResult verify(Connection &db, int serverBatchRows)
{
    VerifyResult result;
    // A journal from before shifts were kept is checked without them.
    const bool withShifts = !db.table(JournalNames::kShifts).name.isEmpty();
    OrderedRows rows(db,
                     documentQuery(QString(), QStringLiteral("h.Касса, h.Номер, h.Код, l.Строка"),
                                   withShifts ? QStringLiteral(", h.Смена") : QString()),
                     serverBatchRows);
    const Statement &st = rows.row();
    // Read inside the check's snapshot on the server.
    bool shiftsDamaged = false;
    const auto shifts = withShifts ? readShifts(db, &shiftsDamaged) : QHash<QByteArray, QList<StoredShift>>();
    // Points into shifts, which is not changed after it is read. shiftIndex is the shift the next
    // document should belong to, and docsInShift counts the documents already seen in it.
    const QList<StoredShift> *counterShifts = nullptr;
    qsizetype shiftIndex = 0;
    qint64 docsInShift = 0;
    std::optional<qint64> docShift;
    QSet<QByteArray> countersSeen;
    // The document being read from the joined rows, its hashed text built
    // as they come; buffers reused from one document to the next.
    QByteArray input, storedHash, storedPrevious, docCounter;
    input.reserve(4096);
    qint64 code = 0, number = 0;
    bool have = false, damaged = false;
    Sha256 sha;
    QByteArray computed;

    QByteArray counter;
    bool anyCounter = false;
    // Each counter has its own chain, starting at number 1 with the zero hash; finish sets both
    // back when the counter changes.
    qint64 expected = 1;
    QByteArray previous = zeroHash();

    auto fail = [&](qint64 n, const QString &reason) {
        result.ok = false;
        result.document = numberText(QString::fromUtf8(docCounter), n);
        result.reason = reason;
    };
    auto failShift = [&](const QByteArray &shiftCounter, qint64 n, const QString &reason) {
        result.ok = false;
        result.document = QStringLiteral("%1, смена № %2").arg(QString::fromUtf8(shiftCounter)).arg(n);
        result.reason = reason;
    };
    // The counter just walked: every one of its shifts reached, the newest
    // one either closed by its Z or open with documents.
    auto finishShifts = [&]() -> bool {
        if (!counterShifts)
            return true;
        // An open shift with documents counts as walked, so next steps over it. What remains is an
        // error: a closed shift whose documents began but whose last one never came (last is 42,
        // the journal ends at 40), or a shift with no documents at all.
        qsizetype next = shiftIndex; // the first shift not walked to its end
        if (next < counterShifts->size() && !(*counterShifts)[next].isClosed() && docsInShift > 0)
            ++next;
        if (next < counterShifts->size()) {
            const StoredShift &z = (*counterShifts)[next];
            failShift(z.counter, z.number,
                      next == shiftIndex && z.isClosed() && docsInShift > 0
                          ? QStringLiteral("Z-отчёт изменён: его последнего документа %1 в журнале нет")
                                .arg(numberText(QString::fromUtf8(z.counter), z.last))
                          : QStringLiteral("в смене нет ни одного документа кассы: запись смены добавлена или её "
                                           "документы удалены"));
            return false;
        }
        return true;
    };
    // Checks the document read so far; false once something failed.
    auto finish = [&]() -> bool {
        // The shifts of the counter just left must be judged before the state is reset, because
        // finishShifts reads its shiftIndex and docsInShift.
        if (!anyCounter || docCounter != counter) {
            if (withShifts && !finishShifts())
                return false;
            copyTo(counter, docCounter);
            anyCounter = true;
            expected = 1;
            previous = zeroHash();
            countersSeen.insert(counter);
            const auto it = shifts.constFind(counter);
            counterShifts = it == shifts.constEnd() ? nullptr : &*it;
            shiftIndex = 0;
            docsInShift = 0;
        }
        // With documents 1, 2 and 5, expected is 3 when 5 arrives, so 3 is reported as missing, up
        // to 4.
        if (number > expected) {
            fail(expected, number == expected + 1
                               ? QStringLiteral("документа с этим номером нет: номер пропущен")
                               : QStringLiteral("документов с этим номером и до %1 нет: номера пропущены")
                                     .arg(numberText(QString::fromUtf8(docCounter), number - 1)));
            return false;
        }
        // A second document numbered 2 arrives when 3 is expected. A number that could not be read
        // was set to 0 and ends here too.
        if (number < expected) {
            fail(number, QStringLiteral("номер повторяется или не по порядку"));
            return false;
        }
        // Compared before the content is hashed, so a document removed or moved is reported as a
        // break in the chain and not as an altered record.
        if (storedPrevious != previous) {
            fail(number, QStringLiteral("не на своём месте в цепочке: его «Хеш_пред» не равен «Хеш» предыдущего "
                                        "документа этой кассы"));
            return false;
        }
        // Unreadable values were hashed as 0, so the hash alone could still match where 0 had been
        // recorded. The flag closes that gap.
        if (damaged) {
            fail(number, QStringLiteral("в записи значения, которых программа не пишет: запись изменена"));
            return false;
        }
        sha.hex(input, computed);
        if (computed != storedHash) {
            fail(number, QStringLiteral("запись или её строки изменены: «Хеш» не совпадает с содержимым"));
            return false;
        }
        if (withShifts) {
            // The shift the rows of Смены place this document in.
            const StoredShift *z =
                counterShifts && shiftIndex < counterShifts->size() ? &(*counterShifts)[shiftIndex] : nullptr;
            if (!z) {
                fail(number, QStringLiteral("документ не входит ни в одну смену: в таблице «Смены» нет его смены"));
                return false;
            }
            // Shifts are numbered from 1 without gaps. With shifts 1, 2 and 4, index 2 holds
            // number 4 and shift 3 is reported.
            if (z->number != shiftIndex + 1) {
                failShift(z->counter, shiftIndex + 1, QStringLiteral("записи этой смены нет: номер смены пропущен"));
                return false;
            }
            // Tested at the shift's first document only; together with the unbroken numbering,
            // this joins each shift to the end of the one before.
            if (docsInShift == 0 && z->first != number) {
                failShift(z->counter, z->number,
                          QStringLiteral("смена начинается не с документа %1, следующего за Z-отчётом предыдущей")
                              .arg(numberText(QString::fromUtf8(docCounter), number)));
                return false;
            }
            // A document without a shift number differs from any number, so it fails here as well.
            if (docShift != z->number) {
                fail(number, QStringLiteral("документ перенесён в другую смену: в нём смена № %1, а по записям смен "
                                            "он в смене № %2")
                                 .arg(docShift ? QString::number(*docShift) : QStringLiteral("—"))
                                 .arg(z->number));
                return false;
            }
            // The shift's last document: the report's hash is recomputed over this document's
            // hash, which has just been verified. The chain then continues from the report, so
            // this branch returns before the ordinary step that would store the document's own
            // hash as previous.
            if (z->isClosed() && z->last == number) {
                if (shiftsDamaged || z->zHash != zHash(storedHash, *z)) {
                    failShift(z->counter, z->number,
                              QStringLiteral("Z-отчёт изменён: его «Хеш_Z» не совпадает с его суммами и "
                                             "последним документом смены"));
                    return false;
                }
                ++result.checked;
                ++expected;
                copyTo(previous, z->zHash); // the next document chains to the Z
                ++shiftIndex;
                docsInShift = 0;
                return true;
            }
            // Numbers arrive one by one, so a valid last would have been met exactly. A smaller
            // one lies before the shift's first document, or was unreadable and became -1.
            if (z->isClosed() && z->last < number) {
                failShift(z->counter, z->number,
                          QStringLiteral("Z-отчёт изменён: его последний документ %1 не тот, за которым идёт "
                                         "следующая смена")
                              .arg(numberText(QString::fromUtf8(docCounter), z->last)));
                return false;
            }
            ++docsInShift;
        }
        ++result.checked;
        ++expected;
        copyTo(previous, storedHash);
        return true;
    };

    while (rows.step()) {
        const qint64 rowCode = st.columnInt64(cCode);
        if (!have || rowCode != code) {
            // Must run before the variables below are overwritten, since finish reads the number,
            // hashes and counter of the document just completed.
            if (have && !finish())
                return result;
            have = true;
            code = rowCode;
            const auto n = integerOf(st, cNumber);
            const auto cashier = integerOf(st, cCashier);
            const auto total = unitsOf(st, cTotal, 2);
            const auto received = unitsOf(st, cReceived, 2);
            const auto change = unitsOf(st, cChange, 2);
            const auto commission = unitsOf(st, cCommission, 3);
            const bool hasBasis = st.columnKind(cBasis) != CellKind::Null;
            // A return whose sale is no longer in the journal has a Код in Основание but no joined
            // Ид, and counts as damaged.
            damaged = !n || !cashier || !total || !received || !change || !commission ||
                      (hasBasis && st.columnKind(cBasisId) == CellKind::Null);
            number = n.value_or(0);
            docShift = withShifts && st.columnKind(cShift) != CellKind::Null ? integerOf(st, cShift) : std::nullopt;
            copyTo(docCounter, viewOf(st, cCounter));
            copyTo(storedHash, viewOf(st, cHash));
            copyTo(storedPrevious, viewOf(st, cPreviousHash));
            HeaderView h;
            h.id = viewOf(st, cId);
            h.counter = docCounter;
            h.number = number;
            h.kind = viewOf(st, cKind);
            h.time = viewOf(st, cTime);
            h.cashier = cashier.value_or(0);
            h.cashierName = viewOf(st, cCashierName);
            h.totalCents = total.value_or(0);
            h.payment = viewOf(st, cPayment);
            h.receivedCents = received.value_or(0);
            h.changeCents = change.value_or(0);
            h.commissionMills = commission.value_or(0);
            h.basisId = viewOf(st, cBasisId);
            // The header is written once, at the document's first row; the rows that follow add
            // their lines to the same buffer.
            input.resize(0);
            appendHeader(input, storedPrevious, h);
        }
        // A document without lines: its single row has nothing to add.
        if (st.columnKind(cLine) == CellKind::Null)
            continue;
        const auto line = integerOf(st, cLine);
        const auto price = unitsOf(st, cPrice, 2);
        const auto cost = unitsOf(st, cCost, 2);
        const auto q = parseQuantity(viewOf(st, cQuantity));
        // Set but not cleared here, so one bad line marks the whole document, whatever follows it.
        if (!line || !price || !cost || !q)
            damaged = true;
        appendLine(input, {line.value_or(0), viewOf(st, cName), viewOf(st, cMaker), price.value_or(0), q.value_or(0),
                           cost.value_or(0)});
    }
    // The last document has no next row to trigger its check.
    if (have && !finish())
        return result;
    if (withShifts) {
        if (!finishShifts())
            return result;
        // The walk goes over documents, so a counter that has shifts but no document was not
        // visited and is caught here.
        for (auto it = shifts.constBegin(); it != shifts.constEnd(); ++it)
            if (!countersSeen.contains(it.key()) && !it->isEmpty()) {
                failShift(it.key(), it->first().number,
                          QStringLiteral("у кассы нет ни одного документа: запись смены добавлена или документы "
                                         "удалены"));
                return result;
            }
    }

    // Lines whose document is gone.
    Statement orphans(db, QStringLiteral("SELECT l.Продажа FROM Строки_продаж l LEFT JOIN Продажи h "
                                         "ON h.Код = l.Продажа WHERE h.Код IS NULL ORDER BY l.Продажа LIMIT 1"));
    // The main query starts from the documents and cannot show such lines. One example is enough
    // to fail the check.
    if (orphans.step()) {
        result.ok = false;
        result.document = QStringLiteral("код %1").arg(orphans.columnInt64(0));
        result.reason = QStringLiteral("в журнале есть строки документа, которого в журнале нет: документ удалён");
        return result;
    }
    // The totals the period reports read, against the documents just checked
    // (in the same snapshot on the server).
    if (const auto wrong = JournalTotals::check(db)) {
        const QDate day = QDate::fromString(wrong->day, Qt::ISODate);
        result.ok = false;
        result.document = wrong->table;
        result.reason =
            QStringLiteral("итоги кассы «%1» за %2 не совпадают с документами журнала: строка итогов "
                           "изменена, добавлена или удалена")
                .arg(wrong->counter, day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : wrong->day);
    }
    return result;
}

namespace {

// Numbers are passed without the text flag or bypass this function, so the minus of a return stays
// a minus. The apostrophe goes in before quoting and so lands inside the quotes. A field with a
// separator, a quote or a line break is quoted with its quotes doubled.
QByteArray csvField(QByteArray value, bool text)
{
    // A text that a spreadsheet would take for a formula stays text.
    if (text && !value.isEmpty() && QByteArrayView("=+-@\t\r").contains(value.front()))
        value.prepend('\'');
    if (value.contains(';') || value.contains('"') || value.contains('\n') || value.contains('\r')) {
        value.replace('"', "\"\"");
        return '"' + value + '"';
    }
    return value;
}

// The fields are separated by semicolons, so a decimal comma needs no quoting.
QByteArray commaDecimal(QByteArray text)
{
    text.replace('.', ',');
    return text;
}

} // namespace

// Writes one row for each receipt line and repeats the document's data on it: a receipt of three
// lines shows its total three times. Both days are included, and a missing one leaves that side
// open. Gives the number of rows without the heading.
qint64 exportCsv(Connection &db, const QString &file, std::optional<QDate> from, std::optional<QDate> to)
{
    QStringList conditions;
    if (from)
        conditions << QStringLiteral("h.Время >= ?");
    if (to)
        conditions << QStringLiteral("h.Время < ?");
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    Statement st(db, documentQuery(where, QStringLiteral("h.Время, h.Касса, h.Номер, h.Код, l.Строка")));
    // The placeholders are bound by position, in the order the conditions were added above.
    int p = 1;
    // The stored time begins with the local day, so text order is day order.
    if (from)
        st.bind(p++, from->toString(Qt::ISODate));
    // The stored time is longer than a bare day and sorts after it, so "not later than the last
    // day" would lose that whole day. The bound is therefore the following day, itself excluded.
    if (to)
        st.bind(p++, to->addDays(1).toString(Qt::ISODate));

    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                           .arg(QDir::toNativeSeparators(file), out.errorString()));
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the Cyrillic
    // text.
    QByteArray buffer("\xEF\xBB\xBF");
    // Twenty columns; a row built below must add as many fields, empty ones included, or its
    // values shift under the wrong headings.
    buffer += "Чек;Касса;Номер;Вид;Дата;Время;Кассир;Кассир_имя;Сумма;Оплата;Получено;Сдача;Комиссия;Основание;"
              "Строка;Наименование;Изготовитель;Цена;Количество;Стоимость\r\n";
    qint64 lines = 0;
    while (st.step()) {
        const QByteArray counter = st.columnBytes(cCounter);
        const qint64 number = st.columnInt64(cNumber);
        const QByteArray time = st.columnBytes(cTime);
        const QDate day = QDate::fromString(QString::fromLatin1(time.left(10)), Qt::ISODate);
        auto amount = [&](int column, int scale) {
            // An amount that cannot be read leaves the cell empty instead of showing a false zero.
            const auto units = unitsOf(st, column, scale);
            return units ? commaDecimal(decimalText(*units, scale)) : QByteArray();
        };
        QList<QByteArray> f;
        // The day is the first ten characters of the stored time and the clock the eight after the
        // T; the UTC offset is not exported.
        f << csvField(numberText(QString::fromUtf8(counter), number).toUtf8(), true) << csvField(counter, true)
          << QByteArray::number(number) << csvField(st.columnBytes(cKind), true)
          << (day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() : QByteArray())
          << csvField(time.mid(11, 8), true) << QByteArray::number(st.columnInt64(cCashier))
          << csvField(st.columnBytes(cCashierName), true) << amount(cTotal, 2)
          << csvField(st.columnBytes(cPayment), true) << amount(cReceived, 2) << amount(cChange, 2)
          << amount(cCommission, 3);
        if (st.columnKind(cBasisNumber) != CellKind::Null)
            f << csvField(
                numberText(QString::fromUtf8(st.columnBytes(cBasisCounter)), st.columnInt64(cBasisNumber)).toUtf8(),
                true);
        else
            f << QByteArray();
        if (st.columnKind(cLine) != CellKind::Null) {
            // A quantity that does not parse is exported as stored, so the reader sees what the
            // journal holds.
            const auto q = parseQuantity(st.columnBytes(cQuantity));
            f << QByteArray::number(st.columnInt64(cLine)) << csvField(st.columnBytes(cName), true)
              << csvField(st.columnBytes(cMaker), true) << amount(cPrice, 2)
              << (q ? commaDecimal(quantityText(*q)) : csvField(st.columnBytes(cQuantity), true)) << amount(cCost, 2);
        } else {
            f << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        }
        buffer += f.join(';');
        buffer += "\r\n";
        ++lines;
        // The buffer is written out after about a megabyte, which bounds memory on a long period.
        if (buffer.size() > (1 << 20)) {
            // QSaveFile remembers a write error, so after leaving the loop the commit fails and
            // the exception below is thrown; a cut-off file does not replace the target.
            if (out.write(buffer) != buffer.size())
                break;
            buffer.clear();
        }
    }
    out.write(buffer);
    if (!out.commit())
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                           .arg(QDir::toNativeSeparators(file), out.errorString()));
    return lines;
}

} // namespace JournalCheck
