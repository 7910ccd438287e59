/*
 * Implements a number box whose only state is the text of its line edit. Stepping parses that
 * text, adds the steps and writes the result back, and validation judges the same text as it is
 * typed.
 */
#include "SpinEdit.h"

#include <QLineEdit>
#include <limits>

SpinEdit::SpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void SpinEdit::setValue(int value)
{
    setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    bool ok = false;
    const qint64 current = text().trimmed().toLongLong(&ok);
    // The sum is 64-bit, so a step up from 2147483647 meets the range check instead of
    // overflowing. Empty or unreadable text counts as 0.
    const qint64 next = (ok ? current : 0) + steps;
    if (next > std::numeric_limits<int>::max() || next < std::numeric_limits<int>::min())
        return;
    setValue(int(next));
    selectAll();
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    if (t.isEmpty())
        return QValidator::Acceptable;
    // A lone sign may still become a number.
    if (t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    t.toInt(&ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

void SpinEdit::fixup(QString &) const
{
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}
