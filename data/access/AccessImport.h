#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Converting a café's Microsoft Access files sotr.mdb and tovar.mdb into the
// program's own files of the same names, in place. All or nothing: the new
// files are written aside and checked, and only then do the originals become
// backups (sotr.access.mdb, tovar.access.mdb, byte for byte) and the new files
// take their names. Any failure leaves the folder as it was.
namespace AccessImport {

enum class FileKind { Missing, Access, Program, Other };
FileKind kindOf(const QString &path);

// The database files in dir that are Access files ("sotr.mdb", "tovar.mdb").
QStringList accessFiles(const QString &dir);
// The name of the backup an original gets: "sotr.mdb" -> "sotr.access.mdb".
QString backupName(const QString &fileName);

class Progress
{
public:
    virtual ~Progress() = default;
    virtual void tableStarted(const QString &file, const QString &table, qint64 rows) = 0;
    virtual void rowsDone(qint64 rows) = 0; // of the current table, so far
};

struct TableResult
{
    QString file;  // "sotr.mdb"
    QString table; // "Sotr"
    qint64 rows = 0;
    QStringList inexact; // every value not carried over exactly, one line each
    QStringList notes;   // columns and tables kept or left behind
    int plainPasswords = 0;
};

struct Result
{
    QList<TableResult> tables;
    QStringList leftAlone; // files already in the program's format
    QStringList backups;   // backup file names made
    // The Russian summary; maxValueLines > 0 shortens each table's list.
    QString summary(int maxValueLines = 0) const;
};

// Throws AppError with the Russian reason; the folder is then unchanged.
// Each Access file is read by the reader program in a process of its own:
// libmdb is C that trusts the file, and a crash there must not take the
// program, or the folder, with it.
Result convertFolder(const QString &dir, Progress *progress = nullptr);

// The reader program: beside the program, or in the package's library folder.
QString readerProgram();
// Tests run the reader of the build tree; an empty path restores the default.
void setReaderProgram(const QString &path);

} // namespace AccessImport
