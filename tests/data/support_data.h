#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Direct access to a database file beside the code under test, to see what
// really reached the file.
namespace DataTestSupport {

// Runs one statement on the file and returns the first column of every row.
QVariantList query(const QString &file, const QString &sql, const QVariantList &params = {});
QVariant scalar(const QString &file, const QString &sql, const QVariantList &params = {});
void exec(const QString &file, const QString &sql, const QVariantList &params = {});
QByteArray fileBytes(const QString &path);

} // namespace DataTestSupport
