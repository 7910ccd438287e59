/*
 * Decides whether a login is accepted and whether an employee is an administrator, from values the
 * caller passes in and without reading the staff data itself. checkInput() comes first; once it
 * accepts, the records looked up go to checkPassword(), and message() turns the result into the
 * text to show.
 */
#include "signin/base/LoginCheck.h"

#include "signin/base/PasswordHash.h"

namespace LoginCheck {

QString message(Result result)
{
    switch (result) {
    case Result::Accepted:
        return {};
    case Result::NothingGiven:
        return QStringLiteral("Выберите свои данные и введите пароль!");
    case Result::NoSelection:
        return QStringLiteral("Выберите свои данные!");
    case Result::NoPassword:
        return QStringLiteral("Введите пароль!");
    case Result::NoSuchUser:
        return QStringLiteral("Такого пользователя не существует!");
    case Result::WrongPassword:
        return QStringLiteral("Введен не верный пароль!");
    }
    return {};
}

QString shownName(const QString &surname, const QString &firstName)
{
    if (surname.isEmpty())
        return firstName;
    if (firstName.isEmpty())
        return surname;
    return surname + QLatin1Char(' ') + firstName;
}

Result checkInput(const QString &name, const QString &password)
{
    if (name.isEmpty() && password.isEmpty())
        return Result::NothingGiven;
    // Tested before the password alone, so the placeholder entry with an empty password asks for a
    // selection first.
    if (name == kPlaceholderName)
        return Result::NoSelection;
    if (password.isEmpty())
        return Result::NoPassword;
    return Result::Accepted;
}

Result checkPassword(const QList<Candidate> &candidates, qint64 selectedKey, const QString &typed)
{
    if (candidates.isEmpty())
        return Result::NoSuchUser;
    for (const Candidate &candidate : candidates) {
        // The first record with the selected key decides; later ones are not tried.
        if (candidate.key == selectedKey)
            return PasswordHash::verify(candidate.password, typed) ? Result::Accepted : Result::WrongPassword;
    }
    // The surname is there but not the selected record: it was deleted or
    // renamed since the list was built. Nobody else's password may stand in.
    return Result::NoSuchUser;
}

const QStringList &builtInAdministrators()
{
    static const QStringList names{QStringLiteral("Ravozad Dozov"), QStringLiteral("Dadad Dava")};
    return names;
}

bool isAdministrator(const QString &name, qint64 key, const QList<qint64> &listed)
{
    if (listed.isEmpty())
        return builtInAdministrators().contains(name);
    // A key of -1 stands for no selection and is refused before the search. With 3 and 7 listed,
    // key 7 passes and key 5 does not, whatever the name.
    return key >= 0 && listed.contains(key);
}

} // namespace LoginCheck
