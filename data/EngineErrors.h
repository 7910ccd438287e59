#pragma once

#include "data/AppError.h"

#include <QString>

// The user reads every engine failure as a Russian sentence naming the
// database and, where the engine says which, the table or column; the
// engine's own text follows only as a detail where it adds something.
namespace EngineErrors {

enum class Failure {
    MissingTable,
    MissingColumn,
    Duplicate, // unique or primary key
    Required,  // not null
    Check,
    Reference, // foreign key
    TypeMismatch,
    Busy,
    ReadOnly,
    ServerReadOnly, // the server refuses changes to this login
    Full,
    Damaged,
    NotADatabase,
    Io,
    CantOpen,
    BadStatement, // syntax and other faults of the statement text
    TooBig,
    ConnectionLost,
    Timeout,
    Other,
};

struct Details
{
    QString table;
    QString column;
    QString constraint;
    QString engineText;
};

// database: the file name or the server description, shown in «».
QString message(Failure failure, const QString &database, const Details &details = {});
inline AppError error(Failure failure, const QString &database, const Details &details = {})
{
    return AppError(message(failure, database, details));
}

// SQLite reports names inside its text: "no such column: Пароль",
// "UNIQUE constraint failed: Sotr.№". Fills table and column from it.
Details parseSqliteText(const QString &engineText);

} // namespace EngineErrors
