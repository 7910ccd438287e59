/*
 * Draws a label's plain text twice: first as a blurred, coloured shadow in an off-screen image,
 * then as sharp text above it. The shadow setters store a value and ask for a repaint; offset and
 * blur also renew the layout, because both size hints add the room they take. Rich text, empty
 * text and pixmaps go back to QLabel's own painting. The accessible name follows the text until
 * some other code sets a name of its own.
 */
#include "toolkit/ShadowLabel.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Box blur of the alpha channel, run twice, which is close enough to a
// Gaussian for a text shadow and cheap on label-sized images.
void blurAlpha(QImage &image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    // Radius 2 averages 5 pixels.
    const int span = 2 * radius + 1;
    for (int pass = 0; pass < 2; ++pass) {
        // A running sum makes the cost per pixel independent of the radius. With radius 2, the sum
        // at x = 0 covers -2 to 2, with the edge pixel standing in for those outside; the step to
        // x = 1 adds pixel 3 and drops pixel -2, clamped to 0. The clamping here must match that
        // of the first sum, or the sum drifts along the row.
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += alpha[std::size_t(y) * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[std::size_t(y) * w + x] = sum / span;
                sum += alpha[std::size_t(y) * w + std::min(x + radius + 1, w - 1)];
                sum -= alpha[std::size_t(y) * w + std::max(x - radius, 0)];
            }
        }
        // Columns read tmp and write alpha, so the second pass starts from the result of the
        // first.
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += tmp[std::size_t(std::clamp(y, 0, h - 1)) * w + x];
            for (int y = 0; y < h; ++y) {
                alpha[std::size_t(y) * w + x] = sum / span;
                sum += tmp[std::size_t(std::min(y + radius + 1, h - 1)) * w + x];
                sum -= tmp[std::size_t(std::max(y - radius, 0)) * w + x];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[std::size_t(y) * w + x];
            // Black has zero colour channels at any alpha, so the pixel is valid in a
            // premultiplied format.
            line[x] = qRgba(0, 0, 0, a); // coloured when drawn
        }
    }
}

} // namespace

ShadowLabel::ShadowLabel(QWidget *parent) : QLabel(parent)
{
}

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Goes through this class's setText so that the accessible name is set too.
    setText(text);
}

void ShadowLabel::setText(const QString &text)
{
    QLabel::setText(text);
    updateAccessibleName();
}

void ShadowLabel::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void ShadowLabel::setShadowOffset(const QPoint &offset)
{
    m_shadowOffset = offset;
    updateGeometry();
    update();
}

void ShadowLabel::setShadowBlur(int radius)
{
    // A negative radius counts as 0, so the size hints never fall below QLabel's.
    m_shadowBlur = std::max(0, radius);
    updateGeometry();
    update();
}

QSize ShadowLabel::sizeHint() const
{
    // The default offset (2, 2) and blur 2 add 4 pixels each way.
    return QLabel::sizeHint() +
           QSize(std::abs(m_shadowOffset.x()) + m_shadowBlur, std::abs(m_shadowOffset.y()) + m_shadowBlur);
}

QSize ShadowLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() +
           QSize(std::abs(m_shadowOffset.x()) + m_shadowBlur, std::abs(m_shadowOffset.y()) + m_shadowBlur);
}

int ShadowLabel::textFlags() const
{
    // Shadow and text share these flags, so both wrap and align alike.
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    return flags;
}

void ShadowLabel::paintEvent(QPaintEvent *event)
{
    const QString t = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(t));
    if (t.isEmpty() || !plain || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }

    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Room for the shadow on the side it falls to, so it is not clipped.
    const QRect textRect = area.adjusted(std::max(0, -m_shadowOffset.x()), std::max(0, -m_shadowOffset.y()),
                                         -std::max(0, m_shadowOffset.x()), -std::max(0, m_shadowOffset.y()));

    if (m_shadowColor.alpha() > 0) {
        const qreal dpr = devicePixelRatioF();
        // The image is in device pixels: a 100x20 label at ratio 2 gets 200x40. Its pixel ratio
        // lets the painter keep label coordinates, but blurAlpha sees raw pixels, so the radius is
        // scaled below.
        QImage shadow((size() * dpr), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        shadow.fill(Qt::transparent);
        {
            // The inner scope ends this painter before blurAlpha changes the pixels.
            QPainter p(&shadow);
            p.setFont(font());
            p.setPen(Qt::black);
            p.drawText(textRect.translated(m_shadowOffset), textFlags(), t);
        }
        blurAlpha(shadow, int(m_shadowBlur * dpr));
        // Colour the blurred alpha mask.
        {
            QPainter p(&shadow);
            // SourceIn multiplies the colour by the mask's alpha: mask 128 with shadow alpha 200
            // gives about 100.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), m_shadowColor);
        }
        painter.drawImage(QPoint(0, 0), shadow);
    }

    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(textRect, textFlags(), t);
}

void ShadowLabel::updateAccessibleName()
{
    // A name that is neither empty nor the last one set here came from elsewhere and is kept.
    if (!accessibleName().isEmpty() && accessibleName() != m_autoName)
        return;
    QString name = text();
    name.remove(QLatin1Char('&'));
    if (name.isEmpty())
        name = objectName();
    m_autoName = name;
    setAccessibleName(name);
}

bool ShadowLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        updateAccessibleName();
    return QLabel::event(event);
}
