#pragma once

#include <QString>
#include <QStringView>

// What a statement text is, read before the engine sees it, and how names are
// written into the statements the dataset builds itself.
namespace StatementText {

// The table of "select * from <table>" in any spacing and case, with an
// optional trailing ';'; the name may be bare, [bracketed], "quoted" or
// `backquoted`. Empty for any other statement. Only such a statement gives
// records that can be edited, since each record keeps its row identity.
QString wholeTableOf(const QString &sql);

// "name" with every '"' doubled: safe to splice for any column or table name.
QString quoteIdentifier(const QString &name);
// [name], `name` or "na""me" -> the bare name; anything else as it is.
QString unquoteIdentifier(const QString &name);

// Names match ignoring the case of Latin letters only, as the engine's NOCASE
// does ("sotr" is "Sotr", "имя" is not "Имя").
bool sameName(QStringView a, QStringView b);

} // namespace StatementText
