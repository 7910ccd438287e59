#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Dataset;

// What the two employee dialogs write into a staff record, and the checks
// they share with the staff window.
namespace Employee {

// The five values a dialog writes, as typed.
struct Values
{
    QString surname;
    QString firstName;
    QString birthDate; // the date box's text, separators and blanks included
    QString sex;
    QString salary;
};

// Converts every value for its column without touching any record, so that a
// bad date or salary stops a command before a record is started. Throws
// AppError saying what to type.
void checkValues(const Dataset &staff, const Values &values);
// A staff column as the dialogs' labels name it, for their messages.
QString caption(const QString &field);
// Sets the five columns of the pending record, in the dialogs' order.
void setValues(Dataset &staff, const Values &values);
// The five values with their columns, in that order; a salary typed with a
// full stop reads as the comma it means.
QList<std::pair<QString, QString>> fields(const Values &values);

// The staff dataset has a current employee to work on (not an empty list, not
// a record being inserted).
bool hasCurrent(const Dataset &staff);

inline const QString kNoEmployee =
    QStringLiteral("Сотрудник не выбран: в списке нет ни одного сотрудника. Ничего не изменено.");

// The photo box (the staff grid shows no photo column) decodes the stored BMP
// into an image in memory, and Qt refuses to decode one larger than its image
// allocation limit (128 MB unless changed): such a photo could never be shown.
// That limit bounds the picture in memory and, since an uncompressed BMP is
// never larger than its decoded picture, the file too.
qint64 maxPhotoBytes();

// Reads a chosen photo file; throws AppError with a clear message when it is
// larger than maxPhotoBytes(), holds a picture the photo box cannot show,
// cannot be read, or is not a readable BMP picture.
QByteArray readPhoto(const QString &path);

} // namespace Employee
