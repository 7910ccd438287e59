#pragma once

#include <QPixmap>
#include <QToolButton>

// Flat button with a caption or a picture (or both, picture left of the
// caption). It takes no focus by itself (its window makes it reachable by
// Tab), draws no frame until the mouse is over it, and carries its caption as
// its accessible name.
class SpeedButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    // A layout names its button's picture by resource path: the icon is the
    // one decoded picture every window shares (toolkit/Pictures.h).
    Q_PROPERTY(QString pictureFile READ pictureFile WRITE setPictureFile)
public:
    explicit SpeedButton(QWidget *parent = nullptr);

    // Hides QAbstractButton::setText so that the layout and the accessible
    // name follow the caption.
    void setText(const QString &text);
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    QString pictureFile() const { return m_pictureFile; }
    // Sets the icon only, as an icon in the layout does; the size is the layout's.
    void setPictureFile(const QString &path);

protected:
    bool event(QEvent *event) override;

private:
    void updateStyle();
    void updateAccessibleName();

    QPixmap m_picture;
    QString m_pictureFile;
    QString m_autoName;
};
