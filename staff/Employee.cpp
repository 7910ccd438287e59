#include "Employee.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "data/Quote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace Employee {

void checkValues(const Dataset &staff, const Values &values)
{
    staff.convertText(Schema::kSurname, values.surname);
    staff.convertText(Schema::kFirstName, values.firstName);
    staff.convertText(Schema::kBirthDate, values.birthDate);
    staff.convertText(Schema::kSex, values.sex);
    staff.convertText(Schema::kSalary, values.salary);
}

void setValues(Dataset &staff, const Values &values)
{
    staff.setFieldText(Schema::kSurname, values.surname);
    staff.setFieldText(Schema::kFirstName, values.firstName);
    staff.setFieldText(Schema::kBirthDate, values.birthDate);
    staff.setFieldText(Schema::kSex, values.sex);
    staff.setFieldText(Schema::kSalary, values.salary);
}

bool hasCurrent(const Dataset &staff)
{
    return staff.isActive() && staff.state() != Dataset::State::Insert && staff.currentRowId() >= 0;
}

QByteArray readPhoto(const QString &path)
{
    const QString shown = Quote::elided(QDir::toNativeSeparators(path));
    const QFileInfo info(path);
    // Checked before reading, so a huge file is never read into memory.
    if (info.exists() && info.size() > kMaxPhotoBytes)
        throw AppError(
            QStringLiteral("Файл «%1» слишком большой для фото (больше 16 МБ). Фото не загружено.").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Не удалось прочитать файл «%1»: %2. Фото не загружено.").arg(shown, file.errorString()));
    // Read one byte past the limit: the file may have grown since the check.
    const QByteArray bytes = file.read(kMaxPhotoBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("Не удалось прочитать файл «%1»: %2. Фото не загружено.").arg(shown, file.errorString()));
    if (bytes.size() > kMaxPhotoBytes)
        throw AppError(
            QStringLiteral("Файл «%1» слишком большой для фото (больше 16 МБ). Фото не загружено.").arg(shown));
    // The photo box reads the stored bytes as BMP; anything it cannot show is
    // refused here rather than stored.
    if (QImage::fromData(bytes, "BMP").isNull())
        throw AppError(QStringLiteral("Файл «%1» не является рисунком BMP. Фото не загружено.").arg(shown));
    return bytes;
}

} // namespace Employee
