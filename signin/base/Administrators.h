#pragma once

#include <QList>
#include <QString>

class Connection;

// The café's own administrators, kept as employee numbers in the table
// «Администраторы» beside Sotr (in sotr.mdb or on the server), so that every
// counter agrees on who they are.
namespace Administrators {

struct Entry
{
    qint64 key = -1;
    QString name; // surname, one space, first name, as the login lists it
};

// The listed administrators that are staff records, in number order. A
// number whose record was deleted does not count, and a file made before the
// table existed reads as an empty list: nothing is written to open it.
QList<Entry> list(Connection &connection);
QList<qint64> keys(Connection &connection);

enum class Change { Done, Unchanged };

// Makes employee № key an administrator. A local file without the table gets
// it in the same transaction; a server without it is refused (server-init
// adds it). Throws AppError, naming the number, when there is no such employee.
Change grant(Connection &connection, qint64 key);

// Takes the right away. The last administrator is refused with AppError and
// nothing changes: a café would be left with nobody to open «Персонал».
Change revoke(Connection &connection, qint64 key);

// The refusal of revoking the last one, as the staff window and the tool say it.
QString lastOneRefusal(const QString &name);

} // namespace Administrators
