#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

// A label whose plain text is drawn over a soft shadow, for captions on
// background pictures. Rich text and pictures are drawn as by QLabel.
class ShadowLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(QPoint shadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(int shadowBlur READ shadowBlur WRITE setShadowBlur)
public:
    explicit ShadowLabel(QWidget *parent = nullptr);
    explicit ShadowLabel(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text); // keeps the accessible name in step

    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    QPoint shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPoint &offset);
    int shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(int radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int textFlags() const;
    void updateAccessibleName();

    QColor m_shadowColor = QColor(0, 0, 0, 200);
    QPoint m_shadowOffset = QPoint(2, 2);
    int m_shadowBlur = 2;
    QString m_autoName;
};
