#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Direct access to a database file beside the code under test, to set up
// what the application is to find and to see what really reached the file.
// A statement that fails is a broken test and stops it at once.
namespace RawSql {

// Runs one statement on the file and returns the first column of every row.
// Parameters bind by position; an invalid QVariant binds NULL.
QVariantList query(const QString &file, const QString &sql, const QVariantList &params = {});
QVariant scalar(const QString &file, const QString &sql, const QVariantList &params = {});
void exec(const QString &file, const QString &sql, const QVariantList &params = {});

} // namespace RawSql

// One product of the assortment as the tests set it up.
struct Product
{
    QString name;
    QVariant price; // null for a product without a price
    QString maker = QStringLiteral("Сдобница");
    QString stock = QStringLiteral("Есть");
    QString madeOn = QStringLiteral("2026-12-20"); // as stored: ISO text
};

// Replaces every record of Ассортимент in the file by the products.
void writeProducts(const QString &file, const QList<Product> &products);
