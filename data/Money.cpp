/*
 * Does decimal arithmetic on amounts without binary fractions. Number text becomes a Decimal, a
 * digit string with a power of ten; products are formed on those digits, and toCents() rounds
 * once, at the end, to the whole hundredths a Money holds. Sums and differences go through
 * fromCents(), which keeps the range. ExactAmount holds units and a scale instead, reduced to one
 * form by its constructor, and is built from stored text or from a Money. Doubles appear only as
 * results for callers that ask for one.
 */
#include "data/Money.h"

#include "data/AppError.h"
#include "data/NumberText.h"
#include "data/Quote.h"

#include <QByteArray>
#include <QVector>
#include <algorithm>

namespace {

// digits x 10^exponent, digits without leading zeros (empty for zero).
struct Decimal
{
    bool negative = false;
    QByteArray digits;
    qint64 exponent = 0;
};

// Far beyond any amount in range, small enough never to overflow.
constexpr qint64 kExponentLimit = 1'000'000;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// ASCII digits only, unlike QChar::isDigit(); the casts to char and the subtractions of '0' in
// parseDecimal() rely on it.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Trailing zeros stay, as the exponent accounts for them. Zero loses its sign and exponent, so
// "-0" is later written as "0".
void normalise(Decimal &d)
{
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead;
    d.digits.remove(0, lead);
    if (d.digits.isEmpty()) {
        d.negative = false;
        d.exponent = 0;
    }
}

// The exact value of number text. NumberText decides what is a number, so the
// whole application accepts the same texts; the value is read here digit by
// digit instead of through a double.
Decimal parseDecimal(const QString &text)
{
    if (!NumberText::tryParseFloat(text, nullptr))
        NumberText::parseFloat(text); // throws the conversion error

    // Not reached while both read the same grammar; refuse rather than guess.
    auto fail = [&]() -> Decimal {
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(Quote::elided(text)));
    };
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    const QStringView s = QStringView(text).mid(b, e - b);
    const QString sep = NumberText::decimalSeparator();

    Decimal d;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        d.negative = s[i++] == u'-';
    qint64 fractionDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        d.digits.append(char(s[i++].unicode()));
    // The separator is compared and skipped as a string, so it may be longer than one character.
    if (!sep.isEmpty() && s.mid(i).startsWith(sep)) {
        i += sep.size();
        while (i < s.size() && isDigit(s[i])) {
            d.digits.append(char(s[i++].unicode()));
            ++fractionDigits;
        }
    }
    if (d.digits.isEmpty())
        return fail();
    qint64 exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            negativeExponent = s[i++] == u'-';
        if (i == s.size())
            return fail();
        // Capped at each step, so an exponent of any length cannot overflow; the range checks
        // later refuse such a value unless its digits are zero or it rounds to nothing.
        for (; i < s.size() && isDigit(s[i]); ++i)
            exponent = std::min(exponent * 10 + (s[i].unicode() - u'0'), kExponentLimit);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != s.size())
        return fail();
    // Each digit after the separator lowers the exponent by one: "12,50e1" becomes digits 1250
    // with exponent 1 - 2 = -1, that is 125.
    d.exponent = exponent - fractionDigits;
    normalise(d);
    return d;
}

Decimal multiply(const Decimal &a, const Decimal &b)
{
    Decimal r;
    if (a.digits.isEmpty() || b.digits.isEmpty())
        return r;
    // Long multiplication with the carries left for later. For 1,5 x 75 the digits 15 and 75 give
    // the columns 0, 7, 40, 25; the carry loop turns them into 1, 1, 2, 5, and exponent -1 makes
    // that 112.5.
    QVector<int> acc(a.digits.size() + b.digits.size(), 0);
    for (qsizetype i = a.digits.size() - 1; i >= 0; --i)
        for (qsizetype j = b.digits.size() - 1; j >= 0; --j)
            acc[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
    // Runs from the last column to the first, so each carry is in place before its column is
    // reduced. Column 0 needs no reduction: a product has at most as many digits as both factors
    // together.
    for (qsizetype k = acc.size() - 1; k > 0; --k) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    r.digits.reserve(acc.size());
    for (int digit : acc)
        r.digits.append(char('0' + digit));
    r.negative = a.negative != b.negative;
    r.exponent = a.exponent + b.exponent;
    normalise(r);
    return r;
}

// Whole hundredths, rounded half away from zero; false when beyond the range.
bool toCents(const Decimal &d, qint64 *cents)
{
    if (d.digits.isEmpty()) {
        *cents = 0;
        return true;
    }
    const qint64 shift = d.exponent + 2; // digits x 10^shift hundredths
    const qint64 length = d.digits.size();
    QByteArray whole;
    bool roundUp = false;
    if (shift >= 0) {
        // 18 digits always fit a qint64. The test comes before the zeros are appended, so a huge
        // exponent does not build a huge string.
        if (length + shift > 18)
            return false;
        whole = d.digits + QByteArray(shift, '0');
    } else {
        // Number of leading digits that are whole hundredths. For 11.255 the digits are 11255 and
        // shift is -1, so keep is 4: 1125 stays, the dropped 5 rounds up, and the result is 1126.
        // For 0.005 keep is 0 and the 5 alone gives one hundredth; for 0.0005 keep is -1 and the
        // result is 0.
        const qint64 keep = length + shift;
        if (keep > 18)
            return false;
        if (keep > 0) {
            whole = d.digits.left(keep);
            roundUp = d.digits[keep] >= '5';
        } else {
            // The first dropped digit decides: only a leading one can reach half.
            roundUp = keep == 0 && d.digits[0] >= '5';
        }
    }
    qint64 magnitude = whole.isEmpty() ? 0 : whole.toLongLong();
    if (roundUp)
        ++magnitude;
    // Tested after rounding, because rounding up can itself step over the limit. The sign is
    // applied last, which makes halves round away from zero on both sides.
    if (magnitude > Money::kMaxCents)
        return false;
    *cents = d.negative ? -magnitude : magnitude;
    return true;
}

[[noreturn]] void outOfRange(const QString &what)
{
    throw AppError(QStringLiteral("Сумма %1 вне допустимого диапазона: по модулю она не может превышать %2 тг.")
                       .arg(what, Money::maxText()));
}

// units / 10^decimals in the general format, no trailing zeros.
QString formatScaled(qint64 units, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = units < 0;
    // Negated as unsigned, since the lowest qint64 has no positive counterpart; fromCents() can
    // pass such a value here for its error message.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / scale);
    // Padding keeps the zeros after the point: -5 units at two decimals give "05" and so "-0,05".
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        out += NumberText::decimalSeparator() + fraction;
    return out;
}

} // namespace

// The range check shared by callers with ready hundredths and by the + and - operators.
Money Money::fromCents(qint64 cents)
{
    if (cents > kMaxCents || cents < -kMaxCents)
        outOfRange(formatScaled(cents, 2) + QStringLiteral(" тг."));
    return Money(cents);
}

Money Money::parse(const QString &text)
{
    qint64 cents = 0;
    if (!toCents(parseDecimal(text), &cents))
        outOfRange(Quote::guillemets(text.trimmed()));
    return Money(cents);
}

Money Money::product(const QString &quantity, const QString &price)
{
    const Decimal q = parseDecimal(quantity);
    const Decimal p = parseDecimal(price);
    qint64 cents = 0;
    // Only the product is rounded, not the factors: 0,333 x 3 is 0,999 and gives 1, where rounding
    // 0,333 first would give 0,99.
    if (!toCents(multiply(q, p), &cents))
        outOfRange(Quote::guillemets(quantity.trimmed()) + QStringLiteral(" × ") + Quote::guillemets(price.trimmed()));
    return Money(cents);
}

QString Money::plainDecimal(const QString &text)
{
    const Decimal d = parseDecimal(text);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const qint64 length = d.digits.size();
    // Digits written out: the significant ones, the zeros an exponent adds
    // after them, or the zeros between the point and them.
    const qint64 written = d.exponent >= 0 ? length + d.exponent : std::max(length, -d.exponent);
    // Tested before any zeros are written out, so "1e1000000" is refused without building its
    // text.
    if (written > kMaxDecimalDigits)
        throw AppError(QStringLiteral("Число %1 слишком длинное: в нём может быть не больше %2 цифр.")
                           .arg(Quote::guillemets(text.trimmed()))
                           .arg(kMaxDecimalDigits));
    QByteArray out;
    if (d.exponent >= 0) {
        out = d.digits + QByteArray(d.exponent, '0');
    } else {
        // "1,50" has digits 150 and exponent -2, so point is 1 and the result is "1.5". "0,05" has
        // the digit 5 and point -1, so one zero goes before it: "0.05".
        const qint64 point = length + d.exponent; // digits before the point
        QByteArray fraction;
        if (point > 0) {
            out = d.digits.left(point);
            fraction = d.digits.mid(point);
        } else {
            out = "0";
            fraction = QByteArray(-point, '0') + d.digits;
        }
        while (fraction.endsWith('0'))
            fraction.chop(1);
        if (!fraction.isEmpty())
            out += '.' + fraction;
    }
    if (d.negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

Money Money::operator+(Money other) const
{
    // Both are within the range, so the sum cannot overflow 64 bits.
    return fromCents(m_cents + other.m_cents);
}

// If the sum leaves the range, the exception comes before the assignment and this amount keeps its
// value; operator-=() works the same way.
Money &Money::operator+=(Money other)
{
    *this = *this + other;
    return *this;
}

Money Money::operator-(Money other) const
{
    return fromCents(m_cents - other.m_cents);
}

Money &Money::operator-=(Money other)
{
    *this = *this - other;
    return *this;
}

Money Money::operator-() const
{
    // The range is symmetric: a negated amount is always in it.
    return Money(-m_cents);
}

Money Money::dividedBy(qint64 count) const
{
    if (count <= 0)
        throw AppError(QStringLiteral("Сумму нельзя разделить на %1 частей.").arg(count));
    const qint64 magnitude = m_cents < 0 ? -m_cents : m_cents;
    // The remainder is compared with what is missing to a full part, not doubled, so a large count
    // cannot overflow. 200 hundredths over 3 give 66 and remainder 2; 2 >= 1, so the result is 67.
    // For 100 it is 33 and remainder 1; 1 < 2, so 33 stays.
    qint64 q = magnitude / count;
    // Half away from zero: a remainder of at least half a part rounds up.
    if (magnitude % count >= count - magnitude % count)
        ++q;
    // No range check is needed: with count at least 1 the quotient never exceeds the amount
    // itself.
    return Money(m_cents < 0 ? -q : q);
}

QString Money::toText() const
{
    return formatScaled(m_cents, 2);
}

double Money::toDouble() const
{
    // Every amount in range is below 2^53 and converts exactly, so the division is the only
    // rounding.
    return double(m_cents) / 100.0;
}

// A tenth of hundredths is thousandths: the same count of units, three places.
QString Money::tenthText() const
{
    return formatScaled(m_cents, 3);
}

double Money::tenthValue() const
{
    return double(m_cents) / 1000.0;
}

QString Money::maxText()
{
    return formatScaled(kMaxCents, 2);
}

ExactAmount Money::tenth() const
{
    return ExactAmount(m_cents, 3);
}

namespace {

// QVariant's toDouble() and toString() then work on a cell as on any number.
void registerConverters()
{
    // A static initialiser runs once, even with several threads; Qt takes a converter for a pair
    // of types only once.
    static const bool done = [] {
        QMetaType::registerConverter<ExactAmount, double>(&ExactAmount::toDouble);
        QMetaType::registerConverter<ExactAmount, QString>(&ExactAmount::toText);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

ExactAmount::ExactAmount(qint64 units, int scale) : m_units(units), m_scale(scale)
{
    registerConverters();
    // Dropping trailing zeros gives equal values equal fields, which the defaulted operator==
    // needs: 1250 at scale 2 and 125 at scale 1 both end as 125 at scale 1. Zero ends at scale 0.
    while (m_scale > 0 && m_units % 10 == 0) {
        m_units /= 10;
        --m_scale;
    }
}

std::optional<ExactAmount> ExactAmount::fromStored(const char *text, int bytes)
{
    int i = 0;
    bool negative = false;
    if (i < bytes && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    qint64 units = 0;
    int digits = 0, scale = 0;
    bool point = false, any = false;
    for (; i < bytes; ++i) {
        const char c = text[i];
        // A second point falls through to the digit test below and makes the text invalid.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        // Leading zeros do not count towards the 18 digits: "0.001" counts as one digit, yet its
        // scale is 3.
        if (units != 0 || c != '0')
            ++digits;
        // Checked before the multiplication, so units never outgrows a qint64.
        if (digits > 18)
            return std::nullopt;
        units = units * 10 + (c - '0');
        if (point)
            ++scale;
    }
    // Refuses text without a digit: empty, a lone sign or a lone point.
    if (!any)
        return std::nullopt;
    return ExactAmount(negative ? -units : units, scale);
}

ExactAmount ExactAmount::fromMoney(Money money)
{
    return ExactAmount(money.cents(), 2);
}

QByteArray ExactAmount::stored() const
{
    const bool negative = m_units < 0;
    QByteArray digits = QByteArray::number(negative ? quint64(0) - quint64(m_units) : quint64(m_units));
    if (m_scale > 0) {
        // Ensures a digit before the point: 5 units at scale 2 become "005", then "0.05".
        if (digits.size() <= m_scale)
            digits.prepend(QByteArray(m_scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - m_scale, '.');
    }
    if (negative)
        digits.prepend('-');
    return digits;
}

QString ExactAmount::toText() const
{
    QString text = QString::fromLatin1(stored());
    text.replace(u'.', NumberText::decimalSeparator());
    return text;
}

double ExactAmount::toDouble() const
{
    return stored().toDouble(); // C locale whatever the process's
}
