/*
 * Converts, captions and writes the five text values of a staff record, and reads a photo file for
 * one. fields() pairs each value with its column, and both checkValues() and setValues() walk that
 * list, so the check and the write see the same texts in the same order. A caller runs the check
 * before it starts a record, then the write. readPhoto() returns the file's bytes unchanged once
 * size, format and a trial decode have passed.
 */
#include "Employee.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/TypedText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>

namespace Employee {

void checkValues(const Dataset &staff, const Values &values)
{
    for (const auto &[field, text] : fields(values))
        TypedText::convert(staff, field, caption(field), text);
}

QString caption(const QString &field)
{
    if (field == Schema::kSurname)
        return QStringLiteral("Фамилия");
    if (field == Schema::kFirstName)
        return QStringLiteral("Имя");
    if (field == Schema::kBirthDate)
        return QStringLiteral("Дата рождения");
    if (field == Schema::kSalary)
        return QStringLiteral("Зарплата");
    // Sex is the fallback: a column not tested above gets this caption too, so a new field needs
    // its own test before this line.
    return QStringLiteral("Пол");
}

void setValues(Dataset &staff, const Values &values)
{
    for (const auto &[field, text] : fields(values))
        staff.setFieldText(field, text);
}

QList<std::pair<QString, QString>> fields(const Values &values)
{
    // The salary is normalised here, not in the callers, so check, comparison and write all get
    // the same text: 1500.50 goes on as 1500,50.
    return {{Schema::kSurname, values.surname},
            {Schema::kFirstName, values.firstName},
            {Schema::kBirthDate, values.birthDate},
            {Schema::kSex, values.sex},
            {Schema::kSalary, TypedText::pointAsComma(values.salary)}};
}

bool hasCurrent(const Dataset &staff)
{
    return staff.isActive() && staff.state() != Dataset::State::Insert && staff.currentRowId() >= 0;
}

qint64 maxPhotoBytes()
{
    const int megabytes = QImageReader::allocationLimit();
    // Qt takes an allocation limit of 0 as no limit, and then 128 MB applies. The cast comes
    // before the multiplication because 2048 MB in bytes no longer fits a 32-bit int.
    return qint64(megabytes > 0 ? megabytes : 128) * 1024 * 1024;
}

QByteArray readPhoto(const QString &path)
{
    const QString shown = Quote::elided(QDir::toNativeSeparators(path));
    const qint64 limit = maxPhotoBytes();
    const QString limitText = QString::number(limit / (1024 * 1024));
    const auto tooLarge = [&] {
        return AppError(QStringLiteral("Файл «%1» слишком большой для фото (больше %2 МБ): рамка фото "
                                       "показывает рисунки BMP размером до %2 МБ. Фото не загружено.")
                            .arg(shown, limitText));
    };
    const QFileInfo info(path);
    // Checked before reading, so a huge file is never read into memory.
    if (info.exists() && info.size() > limit)
        throw tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Не удалось прочитать файл «%1»: %2. Фото не загружено.").arg(shown, file.errorString()));
    // Read one byte past the limit: the file may have grown since the check.
    const QByteArray bytes = file.read(limit + 1);
    // A failed read gives just a short or empty array, so error() is what tells it from a small
    // file.
    if (file.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("Не удалось прочитать файл «%1»: %2. Фото не загружено.").arg(shown, file.errorString()));
    if (bytes.size() > limit)
        throw tooLarge();

    // The photo box reads the stored bytes as BMP; anything it cannot show is
    // refused here rather than stored.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The size is asked for before read() decodes any pixels. Data that is not BMP leaves it
    // invalid, skips the next check and ends at the last error.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    // A picture decodes to four bytes a point; one beyond the limit never shows.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limit) {
        // The suggested side is rounded down to a hundred so that it fits: 128 MB is 33554432
        // points, whose root is about 5792, which gives 5700.
        const int side = int(std::sqrt(double(limit) / 4) / 100) * 100;
        throw AppError(QStringLiteral("Рисунок в файле «%1» слишком большой для фото (%2 × %3 точек): рамка фото "
                                      "показывает рисунки, которые занимают в памяти до %4 МБ (например, %5 × %5 "
                                      "точек). Фото не загружено.")
                           .arg(shown)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(limitText)
                           .arg(side));
    }
    if (!size.isValid() || reader.read().isNull())
        throw AppError(QStringLiteral("Файл «%1» не является рисунком BMP. Фото не загружено.").arg(shown));
    return bytes;
}

} // namespace Employee
