/*
 * Checks and converts what a user typed, and words the refusals. Quantities are judged here from
 * their digits alone, while other fields are converted by the dataset, whose errors for numbers
 * and dates are replaced by a rule naming the field's caption. Examples and patterns use the
 * decimal separator from NumberText, so the advice matches what is accepted.
 */
#include "data/TypedText.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/FieldType.h"
#include "data/NumberText.h"

#include <QRegularExpression>

#include <algorithm>

namespace TypedText {

// Drops everything up to U+0020 at both ends, so tabs, line breaks and control characters go too,
// but a no-break space stays. Text of blanks alone becomes empty.
QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

namespace {

QString example(const QString &whole)
{
    return whole + NumberText::decimalSeparator() + u'5';
}

} // namespace

QString quantityRule()
{
    return QStringLiteral("Количество — число больше 0 и меньше 1000, не более трёх знаков после запятой, "
                          "например 2 или %1.")
        .arg(example(QStringLiteral("1")));
}

// An empty result means the quantity is accepted; otherwise it is the rule to show.
QString quantityRefusal(const QString &typed)
{
    const QString text = trimBlanks(typed);
    // Plain digits only: no sign, no exponent, no thousands separator.
    const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:") +
                                     QRegularExpression::escape(NumberText::decimalSeparator()) +
                                     QStringLiteral("([0-9]{1,3}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return quantityRule();
    QString whole = match.captured(1);
    // Leading zeros must not count towards the three-digit limit: "007" becomes "7", while the
    // last digit stays, so "000" becomes "0".
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    const QString fraction = match.captured(2);
    if (whole.size() > 3)
        return quantityRule();
    // With no fraction all_of is true, so "0" is refused just like "0" with a fraction of "000".
    const bool zero =
        whole == u"0" && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == u'0'; });
    return zero ? quantityRule() : QString();
}

QString pointAsComma(const QString &typed)
{
    const QString sep = NumberText::decimalSeparator();
    // With a comma as separator "1.5" becomes "1,5", but "1.234.5" and "1.234,5" stay as typed,
    // since their points cannot be a lone decimal mark.
    if (sep == u"." || typed.count(u'.') != 1 || typed.contains(sep))
        return typed;
    QString out = typed;
    out.replace(u'.', sep);
    return out;
}

QString numberRule(const QString &caption)
{
    return QStringLiteral("%1 — число, например 1050 или %2.").arg(caption, example(QStringLiteral("1050")));
}

QString dateRule(const QString &caption)
{
    return QStringLiteral("%1 — дата в виде ДД.ММ.ГГГГ, например 05.06.1995.").arg(caption);
}

QVariant convert(const Dataset &dataset, const QString &field, const QString &caption, const QString &text)
{
    const int column = dataset.fieldIndex(field);
    // An unknown field counts as text, so the dataset's own error passes through unchanged below.
    const FieldType type = column >= 0 ? dataset.fieldType(column) : FieldType::Text;
    try {
        return dataset.convertText(field, text);
    } catch (const AppError &) {
        if (type == FieldType::Integer || type == FieldType::Float)
            throw AppError(numberRule(caption));
        if (type == FieldType::Date)
            throw AppError(dateRule(caption));
        throw;
    }
}

} // namespace TypedText
