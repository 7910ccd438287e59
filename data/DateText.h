#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

// Dates as the masked date boxes show them ("dd.MM.yyyy") and as the files hold
// them (ISO "yyyy-MM-dd"; "dd.MM.yyyy" written by other tools is read too).
namespace DateText {

// What an empty date box reads: two blanks, point, two blanks, point, four blanks.
inline const QString kEmptyPattern = QStringLiteral("  .  .    ");

std::optional<QDate> parseDisplay(const QString &text); // "dd.MM.yyyy", a real date
QString toDisplay(const QDate &date);                   // "dd.MM.yyyy"
QString toStored(const QDate &date);                    // "yyyy-MM-dd"
std::optional<QDate> parseStored(const QString &text);  // ISO or "dd.MM.yyyy"
// Exactly "yyyy-MM-dd" as the file holds it, a real date; nothing else. A value
// read this way writes back as the same bytes, which the optimistic check needs.
std::optional<QDate> parseExactIso(QByteArrayView stored);

} // namespace DateText
