#pragma once

#include <QString>
#include <functional>

class Dataset;

// The price list's search: from the record after the current one, the first
// whose text in `field` equals `text` exactly (case-sensitive, no trimming).
// When the end is reached without a match the cursor goes back to where it
// started and `finished` is asked; true (closed with OK) ends the search
// there, false goes on from the first record, and so on.
// Returns the record number found, or 0 when the search ended without one.
int searchNext(Dataset &dataset, const QString &field, const QString &text, const std::function<bool()> &finished);

// What the search says when it reaches the end: "Поиск завершен!" when some
// record holds the text, and that no record does otherwise.
QString searchEndText(const Dataset &dataset, const QString &field, const QString &text);

// The filter expression for a column and a typed value: Column='value' with
// single quotes doubled. An empty column gives an empty expression.
QString filterExpression(const QString &field, const QString &value);
