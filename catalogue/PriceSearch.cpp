/*
 * Searches a dataset for an exact text and builds the end message and the filter expression.
 * searchNext moves the cursor and asks its callback after each pass without a match; searchEndText
 * leaves the cursor alone, so that callback can use it for its message.
 */
#include "PriceSearch.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "toolkit/DatasetLink.h"

int searchNext(Dataset &dataset, const QString &field, const QString &text, const std::function<bool()> &finished)
{
    const int column = dataset.fieldIndex(field);
    if (column < 0)
        throw AppError(QStringLiteral("В таблице нет столбца %1.").arg(Quote::guillemets(field)));
    const int start = dataset.recNo(); // 1-based; -1 when there is no current record
    // Records count from 1 and rows from 0, so starting at row `start` already skips the current
    // record: at record 3, row 3 is record 4. Later passes start at row 0 and include the current
    // record.
    for (int from = start > 0 ? start : 0;; from = 0) {
        {
            // The grid follows only the record found; "Поиск завершен!" is
            // shown over a grid that has caught up.
            const ControlsDisabled still(&dataset);
            const int row = dataset.findText(column, text, from);
            if (row >= 0) {
                dataset.setRecNo(row + 1);
                return row + 1;
            }
            if (dataset.recordCount() > 0 && start > 0)
                dataset.setRecNo(start);
        }
        if (finished())
            return 0;
    }
}

QString searchEndText(const Dataset &dataset, const QString &field, const QString &text)
{
    const int column = dataset.fieldIndex(field);
    if (column >= 0 && dataset.findText(column, text, 0) >= 0)
        return QStringLiteral("Поиск завершен!");
    return QStringLiteral("Поиск завершен: в столбце %1 нет значения %2.")
        .arg(Quote::guillemets(field), Quote::guillemets(text));
}

QString filterExpression(const QString &field, const QString &value)
{
    if (field.isEmpty())
        return {};
    // Only the value is quoted; the field name goes in as it is.
    return field + QLatin1Char('=') + Dataset::quoteLiteral(value);
}
