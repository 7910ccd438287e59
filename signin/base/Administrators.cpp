/*
 * Keeps the café's list of administrators in one table and answers who is on it. Reading goes
 * through a join with Sotr, so a number counts only while its staff record exists; keys() is that
 * same list without the names. Granting and revoking make their checks and their write inside one
 * transaction, and both report Unchanged when the table already says what was asked.
 */
#include "signin/base/Administrators.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "signin/base/LoginCheck.h"

namespace Administrators {

namespace {

bool hasTable(Connection &connection)
{
    return !connection.table(Schema::kAdministratorsTable).name.isEmpty();
}

// Names quoted, so that one text runs on both engines.
const QString kListSql = QStringLiteral("SELECT a.\"№\", s.\"Фамилия\", s.\"Имя\" FROM \"Администраторы\" a "
                                        "JOIN \"Sotr\" s ON s.\"№\" = a.\"№\" ORDER BY a.\"№\"");

// found tells a missing record from one whose two names are both empty, since the returned text is
// empty in either case.
QString employeeName(Connection &connection, qint64 key, bool *found)
{
    Statement st(connection, QStringLiteral("SELECT \"Фамилия\", \"Имя\" FROM \"Sotr\" WHERE \"№\" = ?"));
    st.bind(1, key);
    *found = st.step();
    if (!*found)
        return {};
    return LoginCheck::shownName(st.columnValue(0).toString(), st.columnValue(1).toString());
}

// Looks at the table alone, without the join that list() makes, so a number whose staff record is
// gone still counts as listed and revoke() can delete it.
bool isListed(Connection &connection, qint64 key)
{
    Statement st(connection, QStringLiteral("SELECT 1 FROM \"Администраторы\" WHERE \"№\" = ?"));
    st.bind(1, key);
    return st.step();
}

QString noEmployee(Connection &connection, qint64 key)
{
    return QStringLiteral("Сотрудника с № %1 нет в %2.").arg(key).arg(Quote::guillemets(connection.fileName()));
}

// Runs change in one write transaction: rolled back on any failure.
template <typename F> Change inTransaction(Connection &connection, F change)
{
    // Both calls stand outside the try: if either throws, this function has no transaction of its
    // own to roll back.
    connection.requireWritable();
    connection.begin();
    try {
        // Unchanged is rolled back as well, so change may return it only when it has written
        // nothing that must be kept. An exception from inside reaches the caller after the
        // rollback.
        const Change result = change();
        if (result == Change::Done)
            connection.commit();
        else
            connection.rollback();
        return result;
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace

QList<Entry> list(Connection &connection)
{
    QList<Entry> entries;
    if (!hasTable(connection))
        return entries;
    Statement st(connection, kListSql);
    while (st.step())
        entries.append(
            {st.columnInt64(0), LoginCheck::shownName(st.columnValue(1).toString(), st.columnValue(2).toString())});
    return entries;
}

QList<qint64> keys(Connection &connection)
{
    QList<qint64> result;
    for (const Entry &e : list(connection))
        result.append(e.key);
    return result;
}

QString lastOneRefusal(const QString &name)
{
    return QStringLiteral("%1 — последний администратор: права нельзя снять, иначе раздел «Персонал» станет "
                          "некому открыть. Сначала назначьте администратором другого сотрудника.")
        .arg(Quote::guillemets(name));
}

Change grant(Connection &connection, qint64 key)
{
    if (connection.isServer() && !hasTable(connection))
        throw AppError(QStringLiteral("На сервере %1 нет таблицы «%2»: выполните sdobnica-db server-init.")
                           .arg(Quote::guillemets(connection.fileName()), Schema::kAdministratorsTable));
    return inTransaction(connection, [&] {
        bool found = false;
        employeeName(connection, key, &found);
        if (!found)
            throw AppError(noEmployee(connection, key));
        // A file made before the table existed gets it with its first administrator.
        if (!hasTable(connection))
            connection.exec(Schema::kAdministratorsDdl);
        if (isListed(connection, key))
            return Change::Unchanged;
        Statement insert(connection, QStringLiteral("INSERT INTO \"Администраторы\" (\"№\") VALUES (?)"));
        insert.bind(1, key);
        insert.step();
        return Change::Done;
    });
}

Change revoke(Connection &connection, qint64 key)
{
    // Without the table nobody is listed, so this returns before a writable connection is
    // required.
    if (!hasTable(connection))
        return Change::Unchanged;
    return inTransaction(connection, [&] {
        // Two counters revoking at once must not both see the other one left.
        if (connection.isServer())
            connection.exec(QStringLiteral("LOCK TABLE \"Администраторы\" IN SHARE ROW EXCLUSIVE MODE"));
        if (!isListed(connection, key))
            return Change::Unchanged;
        // With rows 3 and 7 where only 3 still has a staff record, list() returns one entry:
        // revoking 7 leaves counted false and deletes the stray row, while revoking 3 finds it the
        // only entry and throws, which rolls back.
        const QList<Entry> all = list(connection);
        bool counted = false;
        for (const Entry &e : all)
            counted = counted || e.key == key;
        // A number whose record is gone was never counted as an administrator.
        if (counted && all.size() == 1)
            throw AppError(lastOneRefusal(all.first().name));
        Statement remove(connection, QStringLiteral("DELETE FROM \"Администраторы\" WHERE \"№\" = ?"));
        remove.bind(1, key);
        remove.step();
        return Change::Done;
    });
}

} // namespace Administrators
