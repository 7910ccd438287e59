#pragma once

#include <QString>
#include <optional>

// The one filter form the datasets take: an equality of one column with one
// quoted literal, "Column = 'literal'", a quote inside the literal doubled.
namespace FilterText {

struct Term
{
    QString column;  // unquoted: [Name] and "Name" give Name
    QString literal; // with '' turned back into '
};

// Blanks around the parts are allowed; anything else (no quotes, a lone quote
// inside the literal, a second condition) does not parse.
std::optional<Term> parse(const QString &expression);

// 'O''Brien' for O'Brien: a value that comes from the user cannot leave the literal.
QString quoteLiteral(const QString &value);

} // namespace FilterText
