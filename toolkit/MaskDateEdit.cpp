/*
 * A line edit with a fixed date mask whose value is read with its blanks kept. Each focus or mouse
 * event goes to QLineEdit first and then, if the field is blank, the cursor returns to the start.
 */
#include "toolkit/MaskDateEdit.h"

#include <QEvent>

MaskDateEdit::MaskDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QString::fromLatin1(Mask));
    clearDate();
}

QString MaskDateEdit::maskText() const
{
    return displayText();
}

void MaskDateEdit::setMaskText(const QString &text)
{
    // The mask keeps blanks where they stand and fills a short group up to the
    // next full stop: "12.3.2020" reads "12.3 .2020".
    QLineEdit::setText(text);
}

void MaskDateEdit::clearDate()
{
    QLineEdit::setText(QString());
}

bool MaskDateEdit::event(QEvent *event)
{
    // Polish comes before the first showing, when the object name is normally set; an accessible
    // name given earlier is kept.
    if (event->type() == QEvent::Polish && accessibleName().isEmpty())
        setAccessibleName(objectName().isEmpty() ? QStringLiteral("Дата") : objectName());
    return QLineEdit::event(event);
}

void MaskDateEdit::startAtFirstPositionIfBlank()
{
    // Moving the cursor would drop a selection, so an existing one is left alone.
    if (isBlank() && !hasSelectedText())
        setCursorPosition(0);
}

void MaskDateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    startAtFirstPositionIfBlank();
}

void MaskDateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    startAtFirstPositionIfBlank();
}

void MaskDateEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    startAtFirstPositionIfBlank();
}
