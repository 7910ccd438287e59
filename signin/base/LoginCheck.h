#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The login's password check and the administrator gate, without any window
// behind them, so that each rule can be tested on its own.
namespace LoginCheck {

enum class Result {
    Accepted,
    NothingGiven, // no name and no password
    NoSelection,  // the placeholder entry counts as no selection
    NoPassword,
    NoSuchUser,
    WrongPassword,
};

// The error box text for a refusal; empty for Accepted.
QString message(Result result);

// An entry of that text counts as no selection.
inline const QString kPlaceholderName = QStringLiteral("Выберите свои данные");

// An employee as the login list names them: surname, one space, first
// name; a part that is empty is left out with its space, so that a record
// without a surname does not show a leading blank.
QString shownName(const QString &surname, const QString &firstName);

// The checks made before the file is read, in their fixed order.
Result checkInput(const QString &name, const QString &password);

// One record of the lookup by surname: the employee's key and stored password.
struct Candidate
{
    qint64 key = -1;
    QVariant password;
};

// The checks on the lookup's records: the selected employee's own record
// (found by key, so that employees sharing a surname never stand in for each
// other) must be there and its password must match.
Result checkPassword(const QList<Candidate> &candidates, qint64 selectedKey, const QString &typed);

// The administrator gate. While the café lists no administrators of its own
// (listed empty), the two built-in names are the administrators, compared
// exactly as the name list shows them (surname, one space, first name);
// once it lists any, only the listed employee numbers are.
bool isAdministrator(const QString &name, qint64 key, const QList<qint64> &listed);

// The two built-in administrator names.
const QStringList &builtInAdministrators();

} // namespace LoginCheck
