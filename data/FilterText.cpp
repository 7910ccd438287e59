/*
 * Reads and writes the quoted literal of a one-column filter, doubling inner quotes on the way out
 * and undoing that on the way in.
 */
#include "data/FilterText.h"

#include "data/StatementText.h"

#include <QRegularExpression>

namespace FilterText {

std::optional<Term> parse(const QString &expression)
{
    // A bare column name can hold no blank; [Two words] and "Two words" can.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|[^\\s='\"\\[]+)\\s*=\\s*'((?:[^']|'')*)'\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(expression);
    if (!m.hasMatch())
        return std::nullopt;
    QString literal = m.captured(2);
    literal.replace(QStringLiteral("''"), QStringLiteral("'"));
    return Term{StatementText::unquoteIdentifier(m.captured(1)), literal};
}

QString quoteLiteral(const QString &value)
{
    QString s = value;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

} // namespace FilterText
