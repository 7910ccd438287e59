#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Shared by the conversion tests: the Access fixtures, what libmdb itself
// reads from them, and a fingerprint of a folder to prove it unchanged.
namespace AccessTestSupport {

// Conversions run the reader program of the build tree.
void useBuildReader();

// tests/fixtures/jet/<name> copied to dir/<as>, writable.
void copyJet(const QString &name, const QString &dir, const QString &as);

// Every file of a folder (hidden ones too) with its bytes' hash and permissions.
QMap<QString, QString> fingerprint(const QString &dir);

// One record as libmdb's own reader gives it: its text for every column, the
// raw day count of a date column, the bytes of an OLE column.
struct LibraryRow
{
    QMap<QString, QString> text;
    QMap<QString, double> days;
    QMap<QString, double> reals; // the stored bits of a Double or Single column
    QMap<QString, QByteArray> bytes;
    QMap<QString, bool> empty; // the library's length was 0 (no value, or an empty one)
};
QList<LibraryRow> libraryRows(const QString &file, const QString &table);
// The library's own calendar for a non-negative day count ("yyyy-MM-dd").
QString libraryDate(double days);
// Bit for bit: a double compared fuzzily would hide a value not carried exactly.
bool sameDouble(double a, double b);

// The rows of a table in a program file, column name -> value.
QList<QVariantMap> programRows(const QString &file, const QString &table, const QString &order = {});
QStringList programColumns(const QString &file, const QString &table);

} // namespace AccessTestSupport
