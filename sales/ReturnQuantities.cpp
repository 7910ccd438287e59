/*
 * Works on quantities as strings of decimal digits, so that no rounding can enter a comparison.
 * Text goes through parse, which brings it to one trimmed form, and joined writes that form back
 * with a dot for the journal or the locale's separator for display. check takes the receipt lines
 * in order, passes the typed text through stored and compares the result with what is left. It
 * stops at the first refusal.
 */
#include "sales/ReturnQuantities.h"

#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/TypedText.h"

namespace ReturnQuantities {

namespace {

// Carries no sign, so callers deal with a minus before parse. compareDecimals and isZero depend on
// the trimmed form that parse leaves here.
struct Decimal
{
    QString whole;    // no leading zeros; "0" for none
    QString fraction; // no trailing zeros
};

// Digits with at most one separator ('.' or ','), nothing else.
std::optional<Decimal> parse(const QString &text)
{
    Decimal d;
    bool separator = false;
    bool digit = false;
    for (const QChar c : text) {
        // Only ASCII digits pass, so comparing the strings by character code also orders them by
        // value.
        if (c >= u'0' && c <= u'9') {
            (separator ? d.fraction : d.whole).append(c);
            digit = true;
        } else if ((c == u'.' || c == u',') && !separator) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    // Empty text and a lone separator stop here, while "5." and ".5" pass and become 5 and 0.5.
    if (!digit)
        return std::nullopt;
    qsizetype lead = 0;
    while (lead < d.whole.size() && d.whole[lead] == u'0')
        ++lead;
    d.whole = d.whole.mid(lead);
    if (d.whole.isEmpty())
        d.whole = QStringLiteral("0");
    qsizetype end = d.fraction.size();
    while (end > 0 && d.fraction[end - 1] == u'0')
        --end;
    d.fraction.truncate(end);
    return d;
}

QString joined(const Decimal &d, QChar separator)
{
    return d.fraction.isEmpty() ? d.whole : d.whole + separator + d.fraction;
}

int compareDecimals(const Decimal &a, const Decimal &b)
{
    // With no leading zeros, the longer whole part is the larger number: 10 beats 9, though as
    // text it sorts first.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int w = a.whole.compare(b.whole); w != 0)
        return w < 0 ? -1 : 1;
    // Zeros on the right line the digits up by place: .5 against .25 is compared as 50 against 25.
    const qsizetype n = std::max(a.fraction.size(), b.fraction.size());
    const QString fa = a.fraction.leftJustified(n, u'0');
    const QString fb = b.fraction.leftJustified(n, u'0');
    const int f = fa.compare(fb);
    return f < 0 ? -1 : (f > 0 ? 1 : 0);
}

bool isZero(const Decimal &d)
{
    return d.whole == u"0" && d.fraction.isEmpty();
}

} // namespace

QString shown(const QString &stored)
{
    // A return's lines hold their quantities negative.
    const bool negative = stored.startsWith(u'-');
    const std::optional<Decimal> d = parse(negative ? stored.mid(1) : stored);
    if (!d)
        return stored;
    const QString separator = NumberText::decimalSeparator();
    const QString text = joined(*d, separator.isEmpty() ? QChar(u',') : separator.front());
    // Zero loses its minus, so "-0.0" is shown as "0".
    return negative && !isZero(*d) ? u'-' + text : text;
}

std::optional<QString> stored(const QString &typed)
{
    const QString text = TypedText::trimBlanks(typed);
    if (text.isEmpty())
        return QStringLiteral("0");
    const std::optional<Decimal> d = parse(text);
    if (!d)
        return std::nullopt;
    return joined(*d, u'.');
}

int compare(const QString &a, const QString &b)
{
    const std::optional<Decimal> da = parse(a);
    const std::optional<Decimal> db = parse(b);
    if (!da || !db)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    return compareDecimals(*da, *db);
}

Checked check(const QList<ReceiptLine> &left, const QStringList &typed)
{
    Checked result;
    for (qsizetype i = 0; i < left.size(); ++i) {
        const ReceiptLine &line = left[i];
        const QString text = i < typed.size() ? typed[i] : QString();
        const QString name = Quote::guillemets(line.name);
        // Tested before stored, which would refuse the sign too, but as text that is no number.
        if (TypedText::trimBlanks(text).startsWith(u'-')) {
            result.error = QStringLiteral("Количество в строке %1 не может быть меньше нуля: %2.")
                               .arg(name, Quote::guillemets(TypedText::trimBlanks(text)));
            // Lines accepted earlier are dropped, so an error never comes with a partial list.
            result.items.clear();
            return result;
        }
        const std::optional<QString> quantity = stored(text);
        if (!quantity) {
            result.error = QStringLiteral("Количество в строке %1 — не число: %2. Введите число, например 1 или %3.")
                               .arg(name, Quote::guillemets(TypedText::trimBlanks(text)),
                                    QStringLiteral("0") + NumberText::decimalSeparator() + QStringLiteral("5"));
            result.items.clear();
            return result;
        }
        // The optional holds a value here: stored returned digits with at most one dot, which
        // parse accepts.
        const Decimal wanted = *parse(*quantity);
        if (isZero(wanted))
            continue;
        // Returning exactly what is left passes; 2.5 against 2 gives 1 and is refused.
        if (compare(*quantity, line.quantity) > 0) {
            result.error = QStringLiteral("В строке %1 можно вернуть не больше %2 шт., а указано %3.")
                               .arg(name, shown(line.quantity), shown(*quantity));
            result.items.clear();
            return result;
        }
        result.items.append(ReturnItem{line.line, *quantity});
    }
    if (result.items.isEmpty())
        result.error = QStringLiteral("Укажите количество хотя бы в одной строке: нечего возвращать.");
    return result;
}

} // namespace ReturnQuantities
