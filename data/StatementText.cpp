/*
 * Handles statement texts and names purely as strings, without asking the database. Recognizing a
 * whole-table select yields the bare table name by way of the unquoting function.
 */
#include "data/StatementText.h"

#include <QRegularExpression>

namespace StatementText {

QString quoteIdentifier(const QString &name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString unquoteIdentifier(const QString &name)
{
    if (name.size() >= 2) {
        const QChar f = name.front(), l = name.back();
        if ((f == u'[' && l == u']') || (f == u'`' && l == u'`'))
            return name.mid(1, name.size() - 2);
        if (f == u'"' && l == u'"')
            return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return name;
}

QString wholeTableOf(const QString &sql)
{
    // The pattern is anchored at both ends, so "select * from [My table];" gives "My table", while
    // a where clause, a column list or a name like main.t gives an empty result.
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s*\\*\\s*from\\s+(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|`[^`]+`|[\\p{L}\\p{N}_№$]+)"
                       "\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? unquoteIdentifier(m.captured(1)) : QString();
}

bool sameName(QStringView a, QStringView b)
{
    // Folding ASCII letters keeps the length, so unequal sizes settle it. Otherwise 'S' (0x53)
    // plus 32 is 's' (0x73), and other letters must be identical.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace StatementText
