/*
 * Keeps a flat tool button's style and accessible name in step with its caption and picture.
 * Setting a caption or pixmap renews both at once, while a picture path changes only the icon. The
 * polish event, which comes before the button is first shown, renews both again from whatever has
 * been set by then.
 */
#include "toolkit/SpeedButton.h"

#include "toolkit/Pictures.h"

#include <QEvent>
#include <QIcon>

SpeedButton::SpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    updateStyle();
}

void SpeedButton::setText(const QString &text)
{
    QToolButton::setText(text);
    updateStyle();
    updateAccessibleName();
}

void SpeedButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A null picture clears the icon but leaves the icon size as it was.
    setIcon(picture.isNull() ? QIcon() : QIcon(picture));
    if (!picture.isNull())
        setIconSize(picture.deviceIndependentSize().toSize());
    updateStyle();
    updateAccessibleName();
}

void SpeedButton::setPictureFile(const QString &path)
{
    m_pictureFile = path;
    setIcon(path.isEmpty() ? QIcon() : Pictures::icon(path));
}

void SpeedButton::updateStyle()
{
    // With neither caption nor icon the style is text only.
    const bool hasText = !text().isEmpty();
    const bool hasPicture = !icon().isNull();
    if (hasText && hasPicture)
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    else if (hasPicture)
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void SpeedButton::updateAccessibleName()
{
    // A name the form set itself is left alone.
    if (!accessibleName().isEmpty() && accessibleName() != m_autoName)
        return;
    // The first non-empty one wins: caption without ampersands, tool tip, object name, then a
    // fixed word.
    QString name = text();
    name.remove(QLatin1Char('&'));
    if (name.isEmpty())
        name = toolTip();
    if (name.isEmpty())
        name = objectName();
    if (name.isEmpty())
        name = QStringLiteral("Кнопка");
    m_autoName = name;
    setAccessibleName(name);
}

bool SpeedButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // By now the form has set the object name, tool tip and caption.
        updateStyle();
        updateAccessibleName();
        break;
    // The tip can serve as the name when there is no caption.
    case QEvent::ToolTipChange:
        updateAccessibleName();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}
