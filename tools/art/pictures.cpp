// Draws every picture of the application: window backgrounds, button glyphs,
// the four dish pictures and the application icon. Everything is vector
// drawing with a fixed random seed, so a rerun gives the same files.
//
// Usage: pictures <output folder> [<icon folder>]
// The icon folder receives the desktop icon drawn at 48, 128 and 256 px
// (sdobnica-<size>.png), each drawn at its size rather than scaled.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtMath>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Palette of the café.
const QColor kChocolateDark(0x2e, 0x1a, 0x12);
const QColor kChocolate(0x4a, 0x2b, 0x1c);
const QColor kMilkChocolate(0x6b, 0x3f, 0x26);
const QColor kCaramel(0xb8, 0x74, 0x3a);
const QColor kCaramelLight(0xd9, 0xa0, 0x5b);
const QColor kCream(0xfb, 0xf0, 0xdc);
const QColor kVanilla(0xf3, 0xdf, 0xb8);
const QColor kStrawberry(0xd9, 0x4f, 0x6b);
const QColor kStrawberryDark(0xa8, 0x33, 0x4d);
const QColor kPink(0xf4, 0xa6, 0xb8);
const QColor kGolden(0xe0, 0x9a, 0x3e);
const QColor kMint(0x9f, 0xd8, 0xc0);

// The colour comes in by value, so a palette constant passed here stays as it is and only the
// returned copy carries the new alpha (0 to 255).
QColor withAlpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

QImage newImage(int w, int h, bool transparent = false)
{
    // In the premultiplied format no colour channel may exceed the pixel's alpha. addGrain()
    // relies on this and has to keep it so.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so the fill is needed even when the whole area is
    // painted afterwards. The chocolate fill is opaque, and save() then finds no alpha to store;
    // glyphs and icons ask for the transparent one.
    img.fill(transparent ? Qt::transparent : kChocolate);
    return img;
}

void setup(QPainter &p)
{
    // A new painter starts with smooth edges off, so the functions that open a painter call this
    // before drawing. The shape helpers rely on it and set no hints themselves.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Fine grain so that large gradients do not band and look like paper.
void addGrain(QImage &img, int strength, quint32 seed)
{
    // The generator is seeded for each call, so the same picture and seed give the same noise.
    // Fully transparent pixels take no number, so the pattern also depends on where the picture is
    // transparent.
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        // Treating a row as QRgb values holds only for formats with 32 bits per pixel, such as the
        // one newImage() makes.
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            // With strength 3, bounded(7) gives 0 to 6 and d runs from -3 to 3. One d serves all
            // three channels, so the grain changes brightness and hardly touches the hue.
            const int d = int(rng.bounded(2 * strength + 1)) - strength;
            // The upper limit is the pixel's alpha rather than 255, because the channels are
            // premultiplied. At alpha 100, a red of 99 with d = 3 ends at 100, not 102.
            auto clamp = [a](int v) { return qBound(0, v, a); };
            line[x] = qRgba(clamp(qRed(px) + d), clamp(qGreen(px) + d), clamp(qBlue(px) + d), a);
        }
    }
}

// ---------------------------------------------------------------------------
// Pastry shapes, drawn into a box; used for patterns, scenes and the icon.

void drawCupcake(QPainter &p, const QRectF &r, const QColor &frosting, const QColor &wrapper, bool flat = false)
{
    // The sizes below are fractions of the box, so one drawing serves a 26 px cupcake and a large
    // icon. The closing restore() gives the caller back its pen, brush and clip.
    p.save();
    const qreal w = r.width(), h = r.height();
    // Wrapper: a trapezoid with pleats.
    QPainterPath cup;
    // The wrapper starts at 52% of the height, while the lowest swirl covers about 41.5% to 58.5%.
    // The frosting is painted later and so hides the straight upper edge.
    const qreal top = r.top() + h * 0.52, bottom = r.bottom();
    cup.moveTo(r.left() + w * 0.14, top);
    cup.lineTo(r.right() - w * 0.14, top);
    cup.lineTo(r.right() - w * 0.26, bottom);
    // The control point lies 3% of the height below the box, which makes the base sag by half of
    // that, 1.5%, in the middle.
    cup.quadTo(r.center().x(), bottom + h * 0.03, r.left() + w * 0.26, bottom);
    cup.closeSubpath();
    if (flat) {
        p.fillPath(cup, wrapper);
    } else {
        QLinearGradient g(r.left(), 0, r.right(), 0);
        g.setColorAt(0, wrapper.darker(135));
        g.setColorAt(0.45, wrapper.lighter(115));
        g.setColorAt(1, wrapper.darker(150));
        p.fillPath(cup, g);
        // The clip cuts off pen width and line ends that would stick out of the wrapper.
        p.setClipPath(cup);
        // The lower limit of 1 keeps the pleats visible on small cupcakes: at w = 26 the computed
        // width would be only 0.47.
        p.setPen(QPen(withAlpha(wrapper.darker(170), 150), qMax(1.0, w * 0.018)));
        // Six pleats divide the wrapper into seven strips. The upper ends spread over 72% of the
        // width and the lower ends over 48%, the same as the trapezoid, so the pleats lean
        // gradually from one side to the other.
        for (int i = 1; i < 7; ++i) {
            const qreal t = i / 7.0;
            p.drawLine(QPointF(r.left() + w * (0.14 + 0.72 * t), top),
                       QPointF(r.left() + w * (0.26 + 0.48 * t), bottom));
        }
        // This turns clipping off altogether, so that the frosting can reach beyond the wrapper.
        p.setClipping(false);
    }
    // Frosting: three stacked swirls and a cherry.
    auto swirl = [&](qreal cy, qreal rw, qreal rh) {
        // The rectangle is centred on cy, and corner radii of half the height turn it into a pill
        // with round ends.
        QRectF e(r.center().x() - rw / 2, cy - rh / 2, rw, rh);
        if (flat) {
            p.setPen(Qt::NoPen);
            p.setBrush(frosting);
        } else {
            QRadialGradient rg(e.center() - QPointF(rw * 0.18, rh * 0.25), rw * 0.7);
            rg.setColorAt(0, frosting.lighter(125));
            rg.setColorAt(0.7, frosting);
            rg.setColorAt(1, frosting.darker(125));
            p.setPen(QPen(frosting.darker(130), qMax(0.6, w * 0.01)));
            p.setBrush(rg);
        }
        p.drawRoundedRect(e, rh / 2, rh / 2);
    };
    // The order from bottom to top matters, as each swirl covers the upper edge of the one before.
    // They span about 0.415 to 0.585, 0.30 to 0.46 and 0.195 to 0.345 of the height.
    swirl(r.top() + h * 0.50, w * 0.86, h * 0.17);
    swirl(r.top() + h * 0.38, w * 0.68, h * 0.16);
    swirl(r.top() + h * 0.27, w * 0.46, h * 0.15);
    // Both sides of the cherry use w, so it stays round in a box that is not square.
    const QRectF cherry(r.center().x() - w * 0.09, r.top() + h * 0.06, w * 0.18, w * 0.18);
    if (flat) {
        // No pen is set here because the flat branch of swirl() has already switched it off.
        p.setBrush(frosting);
        p.drawEllipse(cherry);
    } else {
        QRadialGradient cg(cherry.center() - QPointF(cherry.width() * 0.2, cherry.height() * 0.2),
                           cherry.width() * 0.6);
        cg.setColorAt(0, QColor(0xff, 0x8a, 0x8a));
        cg.setColorAt(1, QColor(0xb0, 0x10, 0x28));
        p.setPen(Qt::NoPen);
        p.setBrush(cg);
        p.drawEllipse(cherry);
        p.setPen(QPen(QColor(0x5a, 0x3a, 0x10), qMax(1.0, w * 0.02), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath stem;
        stem.moveTo(cherry.center().x() + w * 0.02, cherry.top() + w * 0.02);
        // The stem ends 2% of the height above the box, so a caller needs a little room over r.
        stem.quadTo(cherry.center().x() + w * 0.04, r.top(), cherry.center().x() + w * 0.12, r.top() - h * 0.02);
        p.drawPath(stem);
    }
    p.restore();
}

// Draws a ring slightly flattened to 92% of its width. The full version stacks dough, icing and
// sprinkles. The flat one fills only the ring and returns early, so the seed has no effect there.
void drawDonut(QPainter &p, const QPointF &c, qreal rad, const QColor &icing, quint32 seed, bool flat = false)
{
    p.save();
    QPainterPath ring;
    ring.addEllipse(c, rad, rad * 0.92);
    QPainterPath hole;
    hole.addEllipse(c, rad * 0.33, rad * 0.30);
    // The hole is cut out of the path instead of being painted over, so whatever lies behind the
    // donut shows through it.
    ring = ring.subtracted(hole);
    if (flat) {
        // Silhouette: ring with a wavy icing line.
        p.fillPath(ring, icing);
        p.restore();
        return;
    }
    QRadialGradient dough(c - QPointF(rad * 0.3, rad * 0.3), rad * 1.3);
    dough.setColorAt(0, kCaramelLight.lighter(110));
    dough.setColorAt(1, kCaramel.darker(120));
    p.fillPath(ring, dough);
    // Icing with a wavy outer edge.
    QPainterPath ice;
    // Fourteen waves with eight points each make 112 steps. The loop also includes i = 112, which
    // lands on the starting point again.
    const int n = 14;
    for (int i = 0; i <= n * 8; ++i) {
        const qreal a = 2 * M_PI * i / (n * 8);
        // Since n is a whole number, the sine finishes full waves in one turn and the outline
        // meets without a step. The radius swings between 0.74 and 0.86 of rad, leaving dough
        // visible outside.
        const qreal rr = rad * (0.80 + 0.06 * qSin(a * n));
        const QPointF pt(c.x() + rr * qCos(a), c.y() + rr * 0.92 * qSin(a));
        i == 0 ? ice.moveTo(pt) : ice.lineTo(pt);
    }
    ice.closeSubpath();
    // The icing's hole is larger than the one in the dough (0.40 against 0.33 of rad), so a rim of
    // dough also shows on the inside.
    QPainterPath hole2;
    hole2.addEllipse(c, rad * 0.40, rad * 0.37);
    ice = ice.subtracted(hole2);
    QRadialGradient ig(c - QPointF(rad * 0.35, rad * 0.4), rad * 1.2);
    ig.setColorAt(0, icing.lighter(130));
    ig.setColorAt(1, icing.darker(115));
    p.fillPath(ice, ig);
    // Sprinkles.
    QRandomGenerator rng(seed);
    const QColor sprinkles[] = {kCream, kMint, QColor(0xff, 0xd6, 0x5c), QColor(0x7e, 0xc8, 0xf0), kChocolate};
    // Sprinkles are centred as far out as 0.77 of rad, while the icing dips to 0.74 between its
    // waves. The clip trims what would lie on bare dough.
    p.setClipPath(ice);
    for (int i = 0; i < 26; ++i) {
        // The generator gives angle, distance and tilt in this order. Another draw, or a different
        // order, would move the sprinkles that follow.
        const qreal a = rng.bounded(2 * M_PI);
        const qreal rr = rad * (0.45 + rng.bounded(0.32));
        const QPointF pt(c.x() + rr * qCos(a), c.y() + rr * 0.92 * qSin(a));
        // Half a turn is enough, because a sprinkle looks the same after turning by 180 degrees.
        const qreal ang = rng.bounded(M_PI);
        const qreal len = rad * 0.08;
        p.setPen(QPen(sprinkles[i % 5], qMax(1.0, rad * 0.05), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pt - QPointF(len * qCos(ang), len * qSin(ang)), pt + QPointF(len * qCos(ang), len * qSin(ang)));
    }
    p.setClipping(false);
    p.restore();
}

// One segment of a croissant: the crescent is built of these along an arc,
// biggest in the middle, thin curled horns at the ends.
struct CroissantSegment
{
    QPointF centre;
    // rx and ry are half-axes, before the turn. The angle is in degrees, as QPainter and
    // QTransform expect it for rotate().
    qreal rx, ry, angle;
};

// Both croissant versions take their geometry from here, so the flat silhouette and the shaded
// picture keep the same outline.
QList<CroissantSegment> croissantSegments(const QPointF &c, qreal size)
{
    QList<CroissantSegment> segs;
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        // For the seven segments, i = 0 gives -1, i = 3 gives 0 and i = 6 gives 1.
        const qreal t = (i - (n - 1) / 2.0) / ((n - 1) / 2.0); // -1..1
        const qreal a = t * 1.15;
        // The middle segment lies 0.13 of size above c (0.32 - 0.45). At the ends, where the angle
        // is 1.15 radians, the centres are about 0.14 below c and 0.46 to either side, so the
        // horns point down.
        const QPointF pt(c.x() + size * 0.5 * qSin(a), c.y() + size * 0.32 - size * 0.45 * qCos(a));
        // k is 1 in the middle and 0 at the ends. The half-axes therefore shrink from 0.21 and
        // 0.24 of size to 0.07 each.
        const qreal k = 1 - qAbs(t);
        segs.append({pt, size * (0.07 + 0.14 * k), size * (0.07 + 0.17 * k), qRadiansToDegrees(a)});
    }
    return segs;
}

// Merges the segments into one outline. A translucent colour then covers the whole shape evenly,
// where separate ellipses would show darker overlaps.
QPainterPath croissantPath(const QPointF &c, qreal size)
{
    QPainterPath path;
    for (const CroissantSegment &s : croissantSegments(c, size)) {
        QPainterPath e;
        e.addEllipse(QPointF(0, 0), s.rx, s.ry);
        QTransform t;
        // Moving first and turning second makes the ellipse turn about its own centre. The other
        // order would swing the centre around the origin.
        t.translate(s.centre.x(), s.centre.y());
        t.rotate(s.angle);
        path = path.united(t.map(e));
    }
    return path;
}

// The colour counts only in flat mode, and a flat call has to name one, since the default is an
// invalid QColor. The shaded version has its own fixed browns.
void drawCroissant(QPainter &p, const QPointF &c, qreal size, bool flat, const QColor &flatColor = {})
{
    p.save();
    if (flat) {
        p.fillPath(croissantPath(c, size), flatColor);
        p.restore();
        return;
    }
    QList<CroissantSegment> segs = croissantSegments(c, size);
    // Draw from the horns inwards so that the middle lies on top.
    std::sort(segs.begin(), segs.end(), [&](const CroissantSegment &a, const CroissantSegment &b) {
        // Sorts by distance from the centre line, farthest first. Mirrored segments may tie, which
        // does no harm: they lie on opposite sides and do not touch.
        return qAbs(a.centre.x() - c.x()) > qAbs(b.centre.x() - c.x());
    });
    for (const CroissantSegment &s : segs) {
        p.save();
        p.translate(s.centre);
        p.rotate(s.angle);
        // The gradient is given in the segment's own coordinates after the move and turn, so the
        // light side follows the curve of the crescent.
        QLinearGradient g(0, -s.ry, 0, s.ry);
        g.setColorAt(0, QColor(0xf7, 0xcf, 0x84));
        g.setColorAt(0.45, kGolden);
        g.setColorAt(1, QColor(0x8a, 0x4a, 0x1c));
        p.setPen(QPen(QColor(0x7a, 0x40, 0x18, 170), qMax(0.8, size * 0.018)));
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), s.rx, s.ry);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 245, 220, 80));
        p.drawEllipse(QPointF(-s.rx * 0.25, -s.ry * 0.45), s.rx * 0.4, s.ry * 0.28);
        p.restore();
    }
    p.restore();
}

// Pattern of faint pastry silhouettes on a staggered grid.
void drawPastryPattern(QPainter &p, const QRectF &area, const QColor &color, qreal cell, quint32 seed)
{
    // One generator supplies the shift, size and tilt of the shapes, so a different cell size or
    // area changes the whole pattern.
    QRandomGenerator rng(seed);
    p.save();
    // The steps add up as they did when the pictures were drawn, so a rerun
    // gives the same files.
    int row = 0;
    // The grid starts outside the area and runs up to a cell past it on the far sides. Shapes cut
    // by the border therefore appear there too, and no bare margin is left.
    qreal y = area.top() - cell / 2;
    while (y < area.bottom() + cell) {
        int col = 0;
        // Odd rows move right by half a cell, which gives the stagger.
        qreal x = area.left() - cell + (row % 2) * cell / 2;
        while (x < area.right() + cell) {
            const QPointF c(x + rng.bounded(cell * 0.15), y + rng.bounded(cell * 0.15));
            // A shape measures 30% to 36% of the cell; for a cell of 64 that is about 19 to 23 px.
            const qreal s = cell * (0.30 + rng.bounded(0.06));
            p.save();
            p.translate(c);
            // The tilt lies between -25 and 25 degrees.
            p.rotate(rng.bounded(50.0) - 25);
            // Row 0 begins with kinds 0, 1, 2, 3 and row 1 with 3, 0, 1, 2. The factor 3 moves the
            // sequence by one place per row, so the same shapes do not line up in columns.
            switch ((row * 3 + col) % 4) {
            case 0:
                drawCupcake(p, QRectF(-s * 0.5, -s * 0.6, s, s * 1.1), color, color, true);
                break;
            case 1:
                drawDonut(p, QPointF(0, 0), s * 0.5, color, 0, true);
                // The seed is 0 because a flat donut has no sprinkles.
                break;
            case 2:
                drawCroissant(p, QPointF(0, -s * 0.1), s * 0.75, true, color);
                break;
            default: {
                // Coffee bean with its groove.
                QPainterPath bean;
                bean.addEllipse(QPointF(0, 0), s * 0.22, s * 0.32);
                QPainterPathStroker groove;
                // The curved line becomes an outline with this width and is cut out of the bean,
                // so the groove shows the background.
                groove.setWidth(qMax(0.8, s * 0.06));
                QPainterPath line;
                line.moveTo(0, -s * 0.28);
                line.cubicTo(s * 0.1, -s * 0.1, -s * 0.1, s * 0.1, 0, s * 0.28);
                p.fillPath(bean.subtracted(groove.createStroke(line)), color);
                break;
            }
            }
            p.restore();
            x += cell;
            ++col;
        }
        // Rows 0.87 of a cell apart, together with the half-cell shift, put neighbouring shapes
        // about one cell from each other in each direction.
        y += cell * 0.87;
        ++row;
    }
    p.restore();
}

// Chocolate glaze that drips down from the top edge of a rectangle.
void drawDrip(QPainter &p, const QRectF &r, qreal depth, const QColor &color, quint32 seed)
{
    // The outline runs along the top to the right and then back to the left in random waves along
    // the lower edge. The height of r is not used: depth alone sets how far the glaze reaches.
    QRandomGenerator rng(seed);
    // Collects one highlight position per drop while the outline is built, to be painted after the
    // glaze.
    QList<QPointF> bulbs;
    QPainterPath path;
    // The outline begins 2 px outside the rectangle, so its smoothed border does not show at the
    // picture's edge.
    path.moveTo(r.left() - 2, r.top() - 2);
    path.lineTo(r.right() + 2, r.top() - 2);
    qreal x = r.right() + 2;
    path.lineTo(x, r.top() + depth * 0.45);
    while (x > r.left() - 2) {
        // A wave is 18 to 44 px wide. The minimum also guarantees that x keeps falling and the
        // loop ends.
        const qreal wave = 18 + rng.bounded(26.0);
        // Two of the three possible values give a drop, the third only a shallow bulge.
        const bool drop = rng.bounded(3) != 0;
        const qreal base = r.top() + depth * (0.38 + rng.bounded(0.18));
        if (drop) {
            // Only a drop takes this extra number, so one changed wave shifts all those to its
            // left. With a depth of 22, len lies between 17.6 and 37.4 px.
            const qreal len = depth * (0.8 + rng.bounded(0.9));
            // Drops grow with their wave up to 12 px: a wave of 18 gives 8.1, while a wave of 30
            // would give 13.5 and is held at 12.
            const qreal dw = qMin(wave * 0.45, 12.0);
            const qreal mid = x - wave / 2;
            bulbs.append(QPointF(mid - dw * 0.15, base + len * 0.75));
            path.quadTo(mid + dw * 1.1, base, mid + dw / 2, base + len * 0.6);
            path.cubicTo(mid + dw / 2, base + len + dw * 0.6, mid - dw / 2, base + len + dw * 0.6, mid - dw / 2,
                         base + len * 0.6);
            // Both branches finish at (x - wave, base), exactly where the next wave starts, so the
            // edge has no gaps.
            path.quadTo(mid - dw * 1.1, base, x - wave, base);
        } else {
            path.quadTo(x - wave / 2, base + depth * 0.3, x - wave, base);
        }
        x -= wave;
    }
    path.lineTo(r.left() - 2, r.top() - 2);
    path.closeSubpath();

    p.save();
    // Soft shadow below the glaze.
    p.translate(0, 3);
    p.fillPath(path, QColor(0, 0, 0, 60));
    // The shift for the shadow has to be undone before the glaze itself is painted from the same
    // path.
    p.translate(0, -3);
    // The gradient reaches 2.2 depths down, about as far as the longest drops hang, so the
    // chocolate grows lighter towards their tips.
    QLinearGradient g(0, r.top(), 0, r.top() + depth * 2.2);
    g.setColorAt(0, color.darker(125));
    g.setColorAt(0.6, color);
    g.setColorAt(1, color.lighter(120));
    p.fillPath(path, g);
    // Glossy highlight along the glaze.
    p.setClipPath(path);
    // The line lies at 0.22 of the depth, above the smallest base of 0.38, so it runs unbroken
    // across drops and bulges.
    p.setPen(QPen(QColor(255, 255, 255, 45), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left(), r.top() + depth * 0.22), QPointF(r.right(), r.top() + depth * 0.22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 55));
    for (const QPointF &b : bulbs)
        p.drawEllipse(b, 1.6, 3.2);
    p.restore();
}

// Cream frosting waves along the bottom edge.
void drawCreamWave(QPainter &p, const QRectF &r, qreal height, const QColor &color)
{
    QPainterPath path;
    path.moveTo(r.left() - 2, r.bottom() + 2);
    // Aims at bumps about 46 px wide but makes at least three: a width of 793 gives 17, while a
    // width of 100 would give only 2.
    const int bumps = qMax(3, int(r.width() / 46));
    // The extra 4 px are the overhang of 2 px on either side, so the last bump ends exactly at
    // r.right() + 2.
    const qreal step = (r.width() + 4) / bumps;
    path.lineTo(r.left() - 2, r.bottom() - height * 0.6);
    for (int i = 0; i < bumps; ++i) {
        const qreal x0 = r.left() - 2 + i * step;
        // The control points lie at 1.1 of the height, but the curve itself peaks at about 0.975,
        // or 13.7 px for a height of 14.
        path.cubicTo(x0 + step * 0.2, r.bottom() - height * 1.1, x0 + step * 0.8, r.bottom() - height * 1.1, x0 + step,
                     r.bottom() - height * 0.6);
    }
    path.lineTo(r.right() + 2, r.bottom() + 2);
    path.closeSubpath();
    QLinearGradient g(0, r.bottom() - height, 0, r.bottom());
    g.setColorAt(0, color);
    g.setColorAt(1, color.darker(115));
    p.fillPath(path, g);
}

struct BackgroundStyle
{
    // The defaults describe the dark chocolate look. main() changes only what sets a window apart,
    // so a new default here alters several pictures at once.
    QColor top = kMilkChocolate;
    QColor bottom = kChocolateDark;
    QColor glow = kCaramel;
    // An alpha of 16 out of 255 keeps the pattern barely visible behind the controls.
    QColor pattern = QColor(0xfb, 0xf0, 0xdc, 16);
    qreal patternCell = 64;
    bool drip = true;
    qreal dripDepth = 22;
    bool creamWave = true;
    qreal waveHeight = 14;
    // background() derives separate seeds for bokeh, pattern, glaze and grain from this one. Seed
    // 1 gives 7922, 1, 12 and 102, so the layers do not repeat each other's random numbers.
    quint32 seed = 1;
};

// Common café background. `visible` is the part of the picture the window
// shows (the pictures are larger than their windows and placed with offsets).
QImage background(int w, int h, const QRectF &visible, const BackgroundStyle &s,
                  const std::function<void(QPainter &)> &extra = {})
{
    // The layers go on from back to front: gradient, glow, bokeh, pattern, the caller's extra
    // drawing, cream wave, glaze, vignette and grain. What extra draws can thus be covered by the
    // glaze and is darkened by the vignette.
    QImage img = newImage(w, h);
    QPainter p(&img);
    setup(p);
    // The gradient spans only the visible part. Above and below it Qt continues with the end
    // colours, so the hidden margins are filled as well.
    QLinearGradient base(0, visible.top(), 0, visible.bottom());
    base.setColorAt(0, s.top);
    base.setColorAt(1, s.bottom);
    p.fillRect(img.rect(), base);
    // Warm caramel glow from the upper left, like light through a café window.
    QRadialGradient glow(visible.left() + visible.width() * 0.3, visible.top() + visible.height() * 0.35,
                         qMax(visible.width(), visible.height()) * 0.75);
    glow.setColorAt(0, withAlpha(s.glow, 120));
    // Fading to the same colour with alpha 0, rather than to plain transparent black, keeps the
    // edge of the glow from turning grey.
    glow.setColorAt(1, withAlpha(s.glow, 0));
    p.fillRect(img.rect(), glow);
    // Soft bokeh.
    QRandomGenerator rng(s.seed * 7919u + 3);
    // The number of light spots follows the visible area: 224 x 132 gives 2 + 4 = 6 and 789 x 451
    // gives 25 + 4 = 29.
    for (int i = 0; i < int(visible.width() * visible.height() / 14000) + 4; ++i) {
        const QPointF c(visible.left() + rng.bounded(visible.width()), visible.top() + rng.bounded(visible.height()));
        const qreal r = 10 + rng.bounded(38.0);
        QRadialGradient b(c, r);
        b.setColorAt(0, QColor(255, 236, 200, 22));
        b.setColorAt(0.8, QColor(255, 236, 200, 12));
        b.setColorAt(1, QColor(255, 236, 200, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(b);
        p.drawEllipse(c, r, r);
    }
    drawPastryPattern(p, img.rect(), s.pattern, s.patternCell, s.seed);
    // A std::function left at its default is empty and tests as false; calling it would throw.
    if (extra)
        extra(p);
    // The wave sits on the lower edge of the visible part, not of the picture, where the window
    // would cut it off.
    if (s.creamWave)
        drawCreamWave(p, QRectF(0, 0, w, visible.bottom()), s.waveHeight, withAlpha(kVanilla, 120));
    // The glaze hangs from the top of the visible part for the same reason, but across the full
    // picture width.
    if (s.drip)
        drawDrip(p, QRectF(0, visible.top(), w, h), s.dripDepth, kChocolate, s.seed + 11);
    // Vignette.
    QRadialGradient vig(visible.center(),
                        qSqrt(visible.width() * visible.width() + visible.height() * visible.height()) / 1.6);
    // Up to 55% of the radius nothing is darkened. A window corner lies at 0.5 * 1.6 = 80% of the
    // radius, which gives an alpha of about 61 out of 110.
    vig.setColorAt(0.55, QColor(0, 0, 0, 0));
    vig.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(img.rect(), vig);
    // The painter has to finish before addGrain() writes to the pixels of the same image directly.
    p.end();
    addGrain(img, 3, s.seed + 101);
    return img;
}

// A translucent card behind a group of controls, so the controls sit calm.
void drawCard(QPainter &p, const QRectF &r, int alpha = 70)
{
    p.save();
    p.setPen(QPen(QColor(0xfb, 0xf0, 0xdc, 40), 1.2));
    p.setBrush(QColor(0x1e, 0x10, 0x0a, alpha));
    p.drawRoundedRect(r, 14, 14);
    p.setPen(QPen(QColor(0xfb, 0xf0, 0xdc, 22), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The dashed line runs 5 px inside the card, with a smaller corner radius to match.
    p.drawRoundedRect(r.adjusted(5, 5, -5, -5), 10, 10);
    p.restore();
}

// Little decorative pastry scene in full colour with a shadow under it.
void drawPastryTrio(QPainter &p, const QPointF &c, qreal scale)
{
    p.save();
    // The shadows are painted before the pastries, so each lies beneath all three.
    auto shadow = [&](const QPointF &pt, qreal rw) {
        QRadialGradient g(pt, rw);
        g.setColorAt(0, QColor(0, 0, 0, 90));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(pt, rw, rw * 0.25);
    };
    shadow(c + QPointF(-58 * scale, 27 * scale), 44 * scale);
    shadow(c + QPointF(0, 40 * scale), 40 * scale);
    shadow(c + QPointF(60 * scale, 36 * scale), 46 * scale);
    drawCroissant(p, c + QPointF(-60 * scale, 10 * scale), 66 * scale, false);
    drawDonut(p, c + QPointF(62 * scale, 16 * scale), 34 * scale, kPink, 5);
    // The cupcake comes last and stands in front of its neighbours. Its box ends 40 units below c,
    // the height at which its shadow is centred.
    drawCupcake(p, QRectF(c.x() - 34 * scale, c.y() - 44 * scale, 68 * scale, 84 * scale), kCream, kStrawberry);
    p.restore();
}

// Sprinkles scattered over a frosting band.
void drawSprinkles(QPainter &p, const QRectF &r, int count, qreal scale)
{
    // The seed is fixed, and positions scale with the rectangle, so the icon shows the same
    // arrangement at different sizes.
    QRandomGenerator rng(77);
    const QColor colours[] = {kCream, kMint, QColor(0xff, 0xd6, 0x5c), QColor(0x7e, 0xc8, 0xf0), kStrawberry};
    p.save();
    for (int i = 0; i < count; ++i) {
        const QPointF c(r.left() + rng.bounded(r.width()), r.top() + rng.bounded(r.height()));
        // Keep to an ellipse so that none sits outside the swirls.
        const qreal dx = (c.x() - r.center().x()) / (r.width() / 2), dy = (c.y() - r.center().y()) / (r.height() / 2);
        // A point outside the ellipse is dropped without a replacement, so fewer than count
        // sprinkles appear. An ellipse fills about 79% of its box, which leaves roughly 17 of 22
        // on average.
        if (dx * dx + dy * dy > 1)
            continue;
        // len is half a sprinkle's length, since the line runs that far to both sides of c.
        const qreal a = rng.bounded(M_PI), len = 5 * scale;
        p.setPen(QPen(colours[i % 5], 3.2 * scale, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c - QPointF(len * qCos(a), len * qSin(a)), c + QPointF(len * qCos(a), len * qSin(a)));
    }
    p.restore();
}

// Faint dotted routes between location pins, for the map window.
void drawRoutes(QPainter &p, const QRectF &r, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<QPointF> pins;
    // Nine pins stand at even distances with up to 15 px of random shift. At a width of 760 they
    // are 85 px apart, so they stay in order from left to right. The 40 px margins call for a
    // rectangle larger than 80 px both ways.
    for (int i = 0; i < 9; ++i)
        pins.append(QPointF(r.left() + 40 + i * (r.width() - 80) / 8 + rng.bounded(30.0) - 15,
                            r.top() + 40 + rng.bounded(r.height() - 80)));
    p.save();
    p.setPen(QPen(QColor(0xfb, 0xf0, 0xdc, 34), 2, Qt::DotLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < pins.size(); ++i) {
        const QPointF a = pins[i - 1], b = pins[i];
        QPainterPath path(a);
        // Both control points lie halfway between the two heights, straight above or below their
        // own pin. The route therefore leaves and arrives vertically and bends into an S.
        path.cubicTo(QPointF(a.x(), (a.y() + b.y()) / 2), QPointF(b.x(), (a.y() + b.y()) / 2), b);
        p.drawPath(path);
    }
    for (const QPointF &c : pins) {
        QPainterPath pin;
        pin.moveTo(c);
        // The pin's tip stands exactly on c and its head rises 22 px above, so the routes end at
        // the tips.
        pin.cubicTo(c + QPointF(-9, -10), c + QPointF(-9, -22), c + QPointF(0, -22));
        pin.cubicTo(c + QPointF(9, -22), c + QPointF(9, -10), c);
        QPainterPath hole;
        hole.addEllipse(c + QPointF(0, -15), 3, 3);
        p.fillPath(pin.subtracted(hole), QColor(0xd9, 0x4f, 0x6b, 60));
    }
    p.restore();
}

// ---------------------------------------------------------------------------
// Button glyphs.

void drawBadge(QPainter &p, const QRectF &r, const QColor &color)
{
    p.save();
    // Shadow.
    QRadialGradient sh(r.center() + QPointF(0, r.height() * 0.03), r.width() * 0.5);
    // The shadow is full up to 80% of its radius, but the body painted over it hides most of that.
    // Only the fading rim remains visible.
    sh.setColorAt(0.8, QColor(0, 0, 0, 90));
    sh.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(r.center() + QPointF(0, r.height() * 0.03), r.width() * 0.5, r.height() * 0.5);
    // The body is inset more at the bottom than at the top, leaving room for the shadow. For a 30
    // px square it measures 26.4 px both ways and stays a circle.
    const QRectF body = r.adjusted(r.width() * 0.06, r.height() * 0.04, -r.width() * 0.06, -r.height() * 0.08);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(0.55, color);
    g.setColorAt(1, color.darker(140));
    p.setPen(QPen(color.darker(170), qMax(1.0, r.width() * 0.035)));
    p.setBrush(g);
    p.drawEllipse(body);
    // Cream rim and a glossy top.
    p.setPen(QPen(withAlpha(kCream, 150), qMax(1.0, r.width() * 0.03)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(body.adjusted(r.width() * 0.06, r.width() * 0.06, -r.width() * 0.06, -r.width() * 0.06));
    // The gloss fades out at half the body's height, which is also where its ellipse ends, so it
    // has no lower edge.
    QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(body.left() + body.width() * 0.18, body.top() + body.height() * 0.05, body.width() * 0.64,
                         body.height() * 0.45));
    p.restore();
}

QImage backGlyph(int w, int h)
{
    QImage img = newImage(w, h, true);
    QPainter p(&img);
    setup(p);
    const qreal d = qMin(w, h);
    // The badge is the largest centred square: at 33 x 30 it is 30 px wide with 1.5 px free on
    // either side. The rest of the picture stays transparent.
    const QRectF r((w - d) / 2.0, (h - d) / 2.0, d, d);
    drawBadge(p, r, kStrawberry);
    const QPointF c = r.center() - QPointF(0, d * 0.02);
    const qreal a = d * 0.17;
    // The first cross is the shadow, 1 px lower and with a slightly wider pen, so it shows around
    // the cream one.
    p.setPen(QPen(QColor(0, 0, 0, 70), d * 0.13, Qt::SolidLine, Qt::RoundCap));
    p.translate(0, 1);
    p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
    p.drawLine(c + QPointF(a, -a), c + QPointF(-a, a));
    p.translate(0, -1);
    p.setPen(QPen(kCream, d * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
    p.drawLine(c + QPointF(a, -a), c + QPointF(-a, a));
    return img;
}

QImage exitGlyph(int w, int h)
{
    QImage img = newImage(w, h, true);
    QPainter p(&img);
    setup(p);
    const qreal d = qMin(w, h);
    const QRectF r((w - d) / 2.0, (h - d) / 2.0, d, d);
    drawBadge(p, r, kCaramel.darker(115));
    const QPointF c = r.center() + QPointF(0, d * 0.02);
    const qreal rad = d * 0.21;
    // The first pass draws the sign as a dark shadow 1 px lower, the second in cream on top.
    for (int pass = 0; pass < 2; ++pass) {
        p.setPen(QPen(pass == 0 ? QColor(0, 0, 0, 80) : kCream, d * 0.085, Qt::SolidLine, Qt::RoundCap));
        const QPointF off = pass == 0 ? QPointF(0, 1) : QPointF(0, 0);
        // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. From 125
        // degrees the arc turns by 290 to 415, which is 55, and leaves a gap of 70 degrees at the
        // top for the upright stroke.
        p.drawArc(QRectF(c + off - QPointF(rad, rad), QSizeF(2 * rad, 2 * rad)), 125 * 16, 290 * 16);
        p.drawLine(c + off + QPointF(0, -rad * 1.25), c + off + QPointF(0, -rad * 0.2));
    }
    return img;
}

// Draws the triangle when play is true and the two bars otherwise, on the same badge, so the two
// pictures can replace one another.
QImage mediaGlyph(int w, int h, bool play)
{
    QImage img = newImage(w, h, true);
    QPainter p(&img);
    setup(p);
    const qreal d = qMin(w, h);
    const QRectF r((w - d) / 2.0, (h - d) / 2.0, d, d);
    drawBadge(p, r, kCaramel);
    const QPointF c = r.center() - QPointF(0, d * 0.01);
    for (int pass = 0; pass < 2; ++pass) {
        const QColor col = pass == 0 ? QColor(0, 0, 0, 80) : kCream;
        const QPointF off = pass == 0 ? QPointF(0, 1.2) : QPointF(0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        if (play) {
            const qreal s = d * 0.2;
            QPainterPath tri;
            tri.moveTo(c + off + QPointF(-s * 0.7, -s));
            tri.lineTo(c + off + QPointF(s * 1.1, 0));
            tri.lineTo(c + off + QPointF(-s * 0.7, s));
            tri.closeSubpath();
            // The pen in the fill colour with round joins softens the corners and makes the
            // triangle slightly larger than its path.
            p.setPen(QPen(col, d * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tri);
        } else {
            const qreal bw = d * 0.11, bh = d * 0.36;
            // The bars run from -1.5 to -0.5 and from 0.5 to 1.5 bar widths around the centre, so
            // the gap is as wide as one bar.
            p.drawRoundedRect(QRectF(c.x() - bw * 1.5, c.y() - bh / 2, bw, bh).translated(off), bw * 0.35, bw * 0.35);
            p.drawRoundedRect(QRectF(c.x() + bw * 0.5, c.y() - bh / 2, bw, bh).translated(off), bw * 0.35, bw * 0.35);
        }
    }
    return img;
}

// ---------------------------------------------------------------------------
// Dish pictures: a plate on a tablecloth.

void drawTable(QPainter &p, const QRectF &r, const QColor &cloth, quint32 seed)
{
    // Wooden table at the back, checked cloth in front.
    QLinearGradient wood(r.topLeft(), r.bottomLeft());
    wood.setColorAt(0, kMilkChocolate.darker(120));
    wood.setColorAt(1, kMilkChocolate);
    p.fillRect(r, wood);
    QRandomGenerator rng(seed);
    p.setPen(QPen(QColor(0, 0, 0, 35), 1));
    for (int i = 0; i < 18; ++i) {
        // Grain lines start anywhere in the upper 40%, while the cloth begins at 32%. Those that
        // fall too low are covered by the cloth painted next.
        const qreal y = r.top() + rng.bounded(r.height() * 0.4);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y + rng.bounded(4.0) - 2));
    }
    const qreal clothTop = r.top() + r.height() * 0.32;
    const QRectF c(r.left(), clothTop, r.width(), r.bottom() - clothTop);
    p.fillRect(c, kCream);
    p.save();
    p.setClipRect(c);
    // Nine cells fill the width, but twelve stripes are drawn in each direction and the clip drops
    // the surplus. Where translucent stripes cross, the colour doubles and makes the checks.
    const qreal cell = r.width() / 9.0;
    for (int i = 0; i < 12; ++i) {
        p.fillRect(QRectF(r.left() + i * cell, c.top(), cell / 2, c.height()), withAlpha(cloth, 90));
        p.fillRect(QRectF(r.left(), c.top() + i * cell * 0.6, r.width(), cell * 0.3), withAlpha(cloth, 90));
    }
    p.restore();
    // Light from the top left.
    QRadialGradient light(r.left() + r.width() * 0.3, r.top(), r.width());
    // This layer lightens the upper left and darkens towards the far corner. It is drawn before
    // plate and food, so these are not tinted.
    light.setColorAt(0, QColor(255, 240, 210, 60));
    light.setColorAt(1, QColor(0, 0, 0, 60));
    p.fillRect(r, light);
}

// rw and rh are half-axes. The order is shadow, rim, coloured ring and hollow, each over the one
// before.
void drawPlate(QPainter &p, const QPointF &c, qreal rw, qreal rh)
{
    QRadialGradient sh(c + QPointF(0, rh * 0.25), rw * 1.05);
    sh.setColorAt(0.6, QColor(0, 0, 0, 70));
    sh.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(c + QPointF(0, rh * 0.22), rw * 1.05, rh * 1.05);
    QLinearGradient g(c.x(), c.y() - rh, c.x(), c.y() + rh);
    g.setColorAt(0, QColor(0xff, 0xff, 0xfa));
    g.setColorAt(1, QColor(0xd8, 0xd2, 0xc8));
    p.setPen(QPen(QColor(0xc0, 0xb6, 0xa8), 1));
    p.setBrush(g);
    p.drawEllipse(c, rw, rh);
    p.setPen(QPen(kStrawberry.lighter(120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, rw * 0.9, rh * 0.88);
    // This gradient runs opposite to the rim's, dark above and light below, which makes the middle
    // look sunken.
    QLinearGradient in(c.x(), c.y() - rh, c.x(), c.y() + rh);
    in.setColorAt(0, QColor(0xe8, 0xe2, 0xd8));
    in.setColorAt(1, QColor(0xff, 0xff, 0xfc));
    p.setPen(Qt::NoPen);
    p.setBrush(in);
    p.drawEllipse(c, rw * 0.72, rh * 0.70);
}

QImage dishCake(int w, int h)
{
    QImage img = newImage(w, h);
    QPainter p(&img);
    setup(p);
    drawTable(p, img.rect(), kStrawberry, 21);
    const QPointF c(w / 2.0, h * 0.70);
    drawPlate(p, c, w * 0.46, h * 0.22);
    // Layered cake: biscuit layers with cream, chocolate top with drips.
    const qreal cw = w * 0.56, ch = h * 0.36;
    const qreal left = c.x() - cw / 2, bottom = c.y() + h * 0.04, top = bottom - ch;
    const qreal ell = h * 0.09;
    QPainterPath side;
    side.moveTo(left, top);
    side.lineTo(left, bottom);
    // The arc starts at 180 degrees, the lower left corner, and turns through the bottom to the
    // right one. This gives the cake its rounded front.
    side.arcTo(QRectF(left, bottom - ell, cw, 2 * ell), 180, 180);
    side.lineTo(left + cw, top);
    side.closeSubpath();
    QLinearGradient sg(left, 0, left + cw, 0);
    sg.setColorAt(0, kCaramel.darker(115));
    sg.setColorAt(0.4, kCaramelLight);
    sg.setColorAt(1, kCaramel.darker(140));
    p.fillPath(side, sg);
    p.save();
    p.setClipPath(side);
    for (int i = 1; i <= 3; ++i) {
        const qreal y = top + ch * i / 4.0;
        QPainterPath cream;
        cream.addRect(QRectF(left, y - 2.5, cw, 5));
        QLinearGradient cg(left, 0, left + cw, 0);
        cg.setColorAt(0, kVanilla.darker(110));
        cg.setColorAt(0.4, kCream);
        cg.setColorAt(1, kVanilla.darker(125));
        // The bands are moved down by 0.6 of ell, because the rounded front hangs lower than the
        // sides. The clip cuts them to the outline.
        p.fillRect(QRectF(left, y - 2.5 + ell * 0.6, cw, 5), cg);
    }
    p.restore();
    // Chocolate top and drips.
    QPainterPath choc;
    // The chocolate is 1 px wider than the cake on either side, so no biscuit shows at its edge.
    choc.addEllipse(QRectF(left - 1, top - ell, cw + 2, 2 * ell));
    QRandomGenerator rng(5);
    for (int i = 0; i < 9; ++i) {
        const qreal x = left + 4 + i * (cw - 8) / 8.0;
        const qreal len = ch * (0.15 + rng.bounded(0.35));
        // Finds the front rim of the top ellipse at x. In the middle it lies a full ell below top,
        // 13.5 px at a height of 150, and about 5 px for the outermost drips. qMax() keeps
        // rounding from giving the root a negative value.
        const qreal yb = top + ell * qSqrt(qMax(0.0, 1 - qPow((x - c.x()) / (cw / 2), 2)));
        QPainterPath d;
        d.addRoundedRect(QRectF(x - 3.5, top, 7, yb - top + len), 3.5, 3.5);
        // Ellipse and drips become one path, so a single gradient covers them without seams.
        choc = choc.united(d);
    }
    QLinearGradient chg(left, 0, left + cw, 0);
    chg.setColorAt(0, kChocolate);
    chg.setColorAt(0.35, kMilkChocolate.lighter(115));
    chg.setColorAt(1, kChocolateDark);
    p.fillPath(choc, chg);
    // Coconut flakes.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        // The square root spreads the flakes evenly over the surface; a plain random radius would
        // crowd them in the centre. The generator continues after the drips, so a different number
        // of drips also moves the flakes.
        const qreal a = rng.bounded(2 * M_PI), rr = qSqrt(rng.bounded(1.0));
        const QPointF pt(c.x() + rr * cw * 0.46 * qCos(a), top + rr * ell * 0.85 * qSin(a));
        p.setBrush(QColor(255, 255, 250, 200 + int(rng.bounded(55))));
        p.drawEllipse(pt, 1.6, 0.9);
    }
    // Gloss on top.
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QRectF(left + cw * 0.15, top - ell * 0.7, cw * 0.35, ell * 0.6));
    p.end();
    addGrain(img, 2, 31);
    return img;
}

// rw and rh are the bun's half-axes. The seed affects only the sugar, so buns with different seeds
// share the same shape and shading.
void drawBun(QPainter &p, const QPointF &c, qreal rw, qreal rh, quint32 seed)
{
    QRadialGradient sh(c + QPointF(0, rh * 0.7), rw * 1.1);
    sh.setColorAt(0.5, QColor(0, 0, 0, 80));
    sh.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(c + QPointF(0, rh * 0.6), rw * 1.1, rh * 0.5);
    QRadialGradient g(c - QPointF(rw * 0.3, rh * 0.45), rw * 1.4);
    g.setColorAt(0, QColor(0xf6, 0xc9, 0x7a));
    g.setColorAt(0.45, kGolden);
    g.setColorAt(1, QColor(0x8a, 0x4a, 0x1c));
    p.setBrush(g);
    p.drawEllipse(c, rw, rh);
    // Egg-wash shine and a sprinkle of sugar.
    p.setBrush(QColor(255, 250, 230, 70));
    p.drawEllipse(QRectF(c.x() - rw * 0.55, c.y() - rh * 0.75, rw * 0.6, rh * 0.4));
    QRandomGenerator rng(seed);
    p.setBrush(QColor(255, 255, 245, 230));
    for (int i = 0; i < 14; ++i) {
        // The factor 0.7 and the upward shift below keep the sugar on the upper part of the bun,
        // clear of its edge.
        const qreal a = rng.bounded(2 * M_PI), rr = qSqrt(rng.bounded(1.0)) * 0.7;
        p.drawEllipse(QPointF(c.x() + rr * rw * qCos(a), c.y() - rh * 0.15 + rr * rh * 0.6 * qSin(a)), 1.2, 0.9);
    }
}

QImage dishBuns(int w, int h)
{
    QImage img = newImage(w, h);
    QPainter p(&img);
    setup(p);
    drawTable(p, img.rect(), kCaramel, 22);
    const QPointF c(w / 2.0, h * 0.66);
    drawPlate(p, c, w * 0.45, h * 0.27);
    const qreal rw = w * 0.11, rh = h * 0.13;
    // Offsets from the plate's centre, as fractions of the picture. At 246 x 156 the first bun
    // lies 44 px left and 15 px above. The back row comes first, so the front buns are painted
    // over it.
    const QPointF spots[] = {{-0.18, -0.08}, {0.0, -0.11}, {0.18, -0.08}, {-0.10, 0.06}, {0.10, 0.06}};
    quint32 seed = 40;
    for (const QPointF &s : spots)
        drawBun(p, QPointF(c.x() + s.x() * w, c.y() + s.y() * h * 1.2), rw, rh, seed++);
    // A sprig of cardamom pods beside the plate.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QLinearGradient g(0, 0, 0, 8);
        p.setBrush(QColor(0x8d, 0xa8, 0x5a));
        p.save();
        p.translate(w * 0.08 + i * 9, h * 0.9 - i * 3);
        p.rotate(-30 + i * 25);
        p.drawEllipse(QRectF(-3, -6, 6, 12));
        p.restore();
    }
    p.end();
    addGrain(img, 2, 32);
    return img;
}

void drawRaisinCookie(QPainter &p, const QPointF &c, qreal rw, qreal rh, quint32 seed)
{
    QRandomGenerator rng(seed);
    // Side (thickness) then top.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(1, rh * 0.5), rw * 1.02, rh);
    p.setBrush(kCaramel.darker(125));
    // The same ellipse in a darker shade, 30% of rh lower, remains visible below the top and gives
    // the biscuit its thickness.
    p.drawEllipse(c + QPointF(0, rh * 0.3), rw, rh);
    QRadialGradient g(c - QPointF(rw * 0.3, rh * 0.3), rw * 1.3);
    g.setColorAt(0, QColor(0xf0, 0xc2, 0x7e));
    g.setColorAt(1, kCaramel);
    p.setBrush(g);
    p.drawEllipse(c, rw, rh);
    // Cinnamon swirl.
    p.setPen(QPen(QColor(0x8a, 0x4a, 0x24, 120), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath spiral;
    for (int i = 0; i <= 60; ++i) {
        // The angle runs through two full turns while the radius grows from 0 to 80% of the
        // biscuit. Sixty steps make 12 degrees each, fine enough to look curved.
        const qreal t = i / 60.0, a = t * 4 * M_PI;
        const QPointF pt(c.x() + t * rw * 0.8 * qCos(a), c.y() + t * rh * 0.8 * qSin(a));
        i == 0 ? spiral.moveTo(pt) : spiral.lineTo(pt);
    }
    p.drawPath(spiral);
    // Raisins.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        // Raisins lie between 0.2 and 0.75 of the radius, so none reaches over the edge.
        const qreal a = rng.bounded(2 * M_PI), rr = 0.2 + rng.bounded(0.55);
        const QPointF pt(c.x() + rr * rw * qCos(a), c.y() + rr * rh * qSin(a));
        p.setBrush(QColor(0x3a, 0x14, 0x20));
        p.drawEllipse(pt, rw * 0.11, rh * 0.13);
        p.setBrush(QColor(0x9a, 0x50, 0x60, 160));
        p.drawEllipse(pt - QPointF(rw * 0.03, rh * 0.04), rw * 0.04, rh * 0.04);
    }
    // Egg-white gloss.
    p.setBrush(QColor(255, 255, 240, 55));
    p.drawEllipse(QRectF(c.x() - rw * 0.6, c.y() - rh * 0.7, rw * 0.7, rh * 0.5));
}

QImage dishRaisin(int w, int h)
{
    QImage img = newImage(w, h);
    QPainter p(&img);
    setup(p);
    drawTable(p, img.rect(), kMint.darker(130), 23);
    const QPointF c(w / 2.0, h * 0.66);
    drawPlate(p, c, w * 0.45, h * 0.27);
    const qreal rw = w * 0.085, rh = h * 0.085;
    // Offsets in fractions of the picture, with the back row before the front one. The vertical
    // part is stretched by 1.3 below.
    const QPointF spots[] = {{-0.22, -0.02}, {-0.08, -0.10}, {0.08, -0.10}, {0.22, -0.02},
                             {-0.14, 0.10},  {0.02, 0.07},   {0.16, 0.11}};
    quint32 seed = 60;
    for (const QPointF &s : spots)
        drawRaisinCookie(p, QPointF(c.x() + s.x() * w, c.y() + s.y() * h * 1.3), rw, rh, seed++);
    // Cinnamon sticks at the side.
    for (int i = 0; i < 2; ++i) {
        p.save();
        p.translate(w * 0.86 + i * 6, h * 0.86);
        // Each stick is turned about its own centre, the second by 8 degrees less, so the two do
        // not lie parallel.
        p.rotate(-62 + i * 8);
        QLinearGradient g(0, -4, 0, 4);
        g.setColorAt(0, QColor(0xb0, 0x62, 0x30));
        g.setColorAt(1, QColor(0x6a, 0x32, 0x14));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(-22, -3.5, 44, 7), 3, 3);
        p.restore();
    }
    p.end();
    addGrain(img, 2, 33);
    return img;
}

// Unlike most helpers, this one does not save the painter. It leaves the pen off, its last brush
// set and clipping off, and it takes back its own shift by hand.
void drawJamCookie(QPainter &p, const QPointF &c, qreal rad, bool flower, quint32 seed)
{
    // Scalloped sandwich biscuit, sugared, with a jam window in the middle.
    auto shape = [&](qreal r) {
        QPainterPath path;
        const int n = flower ? 8 : 12;
        for (int i = 0; i <= n * 10; ++i) {
            const qreal a = 2 * M_PI * i / (n * 10);
            // The absolute cosine gives exactly n scallops per turn, with a radius between 0.9 and
            // 1.0 of r. Ten points draw each: 80 steps for the flower, 120 for the round biscuit.
            const qreal rr = r * (0.9 + 0.1 * qAbs(qCos(a * n / 2)));
            const QPointF pt(c.x() + rr * qCos(a), c.y() + rr * 0.78 * qSin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        return path;
    };
    p.setPen(Qt::NoPen);
    // Shadow and lower biscuit are drawn further down. The opposite shift must follow, or the top
    // and the later drawing would move as well.
    p.translate(0, rad * 0.22);
    p.fillPath(shape(rad * 1.02), QColor(0, 0, 0, 60));
    p.fillPath(shape(rad), kCaramel.darker(115));
    p.translate(0, -rad * 0.22);
    QPainterPath top = shape(rad);
    QPainterPath window;
    // The window is cut out of the top biscuit, and the jam ellipse of the same size fills it
    // exactly.
    window.addEllipse(c, rad * 0.32, rad * 0.26);
    QRadialGradient g(c - QPointF(rad * 0.3, rad * 0.3), rad * 1.3);
    g.setColorAt(0, QColor(0xf7, 0xd5, 0x98));
    g.setColorAt(1, kCaramelLight.darker(110));
    p.fillPath(top.subtracted(window), g);
    QRadialGradient jam(c - QPointF(rad * 0.08, rad * 0.08), rad * 0.4);
    jam.setColorAt(0, QColor(0xf0, 0x50, 0x60));
    jam.setColorAt(1, QColor(0x90, 0x10, 0x28));
    p.setBrush(jam);
    p.drawEllipse(c, rad * 0.32, rad * 0.26);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(c - QPointF(rad * 0.1, rad * 0.09), rad * 0.08, rad * 0.05);
    // Sugar crystals.
    QRandomGenerator rng(seed);
    // Crystals that would fall on the jam or outside the biscuit are clipped away, so fewer than
    // 45 can appear.
    p.setClipPath(top.subtracted(window));
    for (int i = 0; i < 45; ++i) {
        const qreal a = rng.bounded(2 * M_PI), rr = rng.bounded(1.0) * rad;
        p.setBrush(QColor(255, 255, 255, 150 + int(rng.bounded(100))));
        p.drawEllipse(QPointF(c.x() + rr * qCos(a), c.y() + rr * 0.78 * qSin(a)), 0.9, 0.9);
    }
    p.setClipping(false);
}

QImage dishJam(int w, int h)
{
    QImage img = newImage(w, h);
    QPainter p(&img);
    setup(p);
    drawTable(p, img.rect(), kStrawberryDark, 24);
    const QPointF c(w / 2.0, h * 0.66);
    drawPlate(p, c, w * 0.46, h * 0.28);
    const qreal rad = w * 0.12;
    drawJamCookie(p, QPointF(c.x() - w * 0.2, c.y() - h * 0.02), rad, false, 70);
    drawJamCookie(p, QPointF(c.x() + w * 0.2, c.y() - h * 0.02), rad, false, 71);
    // The two flower biscuits come after the round ones, and the front one last, so it lies over
    // the others where they meet.
    drawJamCookie(p, QPointF(c.x(), c.y() - h * 0.10), rad, true, 72);
    drawJamCookie(p, QPointF(c.x(), c.y() + h * 0.10), rad, true, 73);
    // A little jar of jam at the back.
    const QRectF jar(w * 0.80, h * 0.12, w * 0.15, h * 0.30);
    QLinearGradient jg(jar.topLeft(), jar.topRight());
    jg.setColorAt(0, QColor(0x90, 0x10, 0x28));
    jg.setColorAt(0.4, QColor(0xe0, 0x40, 0x55));
    jg.setColorAt(1, QColor(0x70, 0x08, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(jg);
    p.drawRoundedRect(jar.adjusted(0, jar.height() * 0.2, 0, 0), 5, 5);
    p.setBrush(kCream);
    // The lid is 2 px wider than the glass on either side and overlaps its upper edge, which hides
    // the join.
    p.drawRoundedRect(QRectF(jar.left() - 2, jar.top() + jar.height() * 0.08, jar.width() + 4, jar.height() * 0.16), 3,
                      3);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRect(QRectF(jar.left() + jar.width() * 0.18, jar.top() + jar.height() * 0.32, jar.width() * 0.12,
                      jar.height() * 0.55));
    p.end();
    addGrain(img, 2, 34);
    return img;
}

// ---------------------------------------------------------------------------
// Application icon: a bun-shaped cupcake on a round strawberry plate.

QImage appIcon(int size)
{
    QImage img = newImage(size, size, true);
    QPainter p(&img);
    setup(p);
    // The outline's pen is centred on this circle and reaches 1.75% of the size beyond it. The 4%
    // margin therefore keeps it inside the picture, with about 1 px to spare at 48 px.
    const QRectF disc(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QRadialGradient dg(disc.center() - QPointF(size * 0.15, size * 0.2), size * 0.6);
    dg.setColorAt(0, kCream);
    dg.setColorAt(0.85, kVanilla);
    dg.setColorAt(1, kCaramelLight);
    p.setPen(QPen(kStrawberry, size * 0.035));
    p.setBrush(dg);
    p.drawEllipse(disc);
    p.setPen(QPen(withAlpha(kStrawberry, 110), size * 0.012, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(size * 0.05, size * 0.05, -size * 0.05, -size * 0.05));
    QRadialGradient sh(QPointF(size * 0.5, size * 0.82), size * 0.3);
    sh.setColorAt(0, QColor(0, 0, 0, 80));
    sh.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(QPointF(size * 0.5, size * 0.82), size * 0.3, size * 0.06);
    drawCupcake(p, QRectF(size * 0.22, size * 0.16, size * 0.56, size * 0.66), kPink, kCaramel);
    // The rectangle is as wide as the lowest swirl of the cupcake above (0.86 * 0.56 = 0.48 of the
    // size), so the two boxes have to change together.
    drawSprinkles(p, QRectF(size * 0.26, size * 0.28, size * 0.48, size * 0.2), 22, size / 256.0);
    return img;
}

// ---------------------------------------------------------------------------

bool save(const QImage &img, const QString &dir, const QString &name)
{
    const QString path = dir + u'/' + name;
    // Drop text chunks and gamma so that the files stay small and reproducible.
    bool opaque = true;
    // Both loops stop at the first pixel that is not fully opaque, so only opaque pictures are
    // read to the end.
    for (int y = 0; y < img.height() && opaque; ++y)
        for (int x = 0; x < img.width() && opaque; ++x)
            opaque = qAlpha(img.pixel(x, y)) == 255;
    // Opaque pictures are stored without an alpha channel; the others keep theirs.
    QImage out = img.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // 3780 dots per metre are 96 dpi. Setting it here keeps the resolution in the file independent
    // of the machine's default.
    out.setDotsPerMeterX(3780);
    out.setDotsPerMeterY(3780);
    // For PNG this value steers only the compression, not the picture's quality: a low number
    // means a smaller file and a slower save.
    if (!out.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), img.width(), img.height());
    return true;
}

// Visible part of a picture of size (w, h) placed at (-dx, -dy) in a window.
QRectF shown(qreal dx, qreal dy, qreal ww, qreal wh)
{
    return QRectF(dx, dy, ww, wh);
}

// Calls with a plain string literal pick this overload. Names are read as Latin-1, which is enough
// for the ASCII names used here.
bool save(const QImage &img, const QString &dir, const char *name)
{
    return save(img, dir, QString::fromLatin1(name));
}

} // namespace

int main(int argc, char **argv)
{
    // This must come before the application object, which picks its platform plugin when
    // constructed. With the offscreen one the tool also runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QGuiApplication has by now removed the options it handles itself, so argc counts only what
    // remains.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [<icon folder>]\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too and accepts an existing one. If it fails, the saves below
    // report it.
    QDir().mkpath(dir);
    // Collects the results with &=, which still calls save() after a failure. One picture that
    // cannot be written thus does not stop the rest.
    bool ok = true;

    // Login: light caramel so that the captions and fields read well.
    {
        BackgroundStyle s;
        s.top = kVanilla;
        s.bottom = kCaramelLight;
        s.glow = kCream;
        s.pattern = QColor(0x8a, 0x4a, 0x24, 26);
        s.patternCell = 40;
        s.drip = false;
        s.creamWave = false;
        s.seed = 2;
        // Picture and window have the same size here, so the whole picture is visible and the
        // coordinates are the window's own.
        QImage img = background(224, 132, QRectF(0, 0, 224, 132), s, [](QPainter &p) {
            // A strawberry ribbon along the top edge.
            QLinearGradient g(0, 0, 0, 8);
            g.setColorAt(0, kStrawberryDark);
            g.setColorAt(1, kStrawberry);
            p.fillRect(QRectF(0, 0, 224, 6), g);
            p.setPen(QPen(withAlpha(kCream, 180), 1, Qt::DotLine));
            p.drawLine(QPointF(0, 7.5), QPointF(224, 7.5));
            // A little cupcake between the two buttons.
            drawCupcake(p, QRectF(99, 92, 26, 32), kPink, kStrawberry);
        });
        ok &= save(img, dir, "login.png");
    }
    // Main menu: two calm cards for the two sections and a pastry scene below.
    {
        BackgroundStyle s;
        s.seed = 3;
        s.dripDepth = 26;
        const QPointF o(4, 31); // window origin in the picture
        // The lambda draws in picture coordinates, so window positions are moved by o: the card at
        // (30, 130) in the window starts at (34, 161). The offset must match the one passed to
        // shown().
        QImage img = background(793, 485, shown(4, 31, 789, 451), s, [o](QPainter &p) {
            drawCard(p, QRectF(o.x() + 30, o.y() + 130, 310, 196));
            drawCard(p, QRectF(o.x() + 455, o.y() + 130, 280, 196));
            drawPastryTrio(p, QPointF(o.x() + 392, o.y() + 386), 0.8);
            // Warm light behind the brand name.
            QRadialGradient halo(QPointF(o.x() + 395, o.y() + 30), 190);
            halo.setColorAt(0, QColor(255, 214, 140, 70));
            halo.setColorAt(1, QColor(255, 214, 140, 0));
            // The halo is painted after the cards and lightly tints their upper parts. Beyond its
            // radius of 190 px the gradient stays transparent, so filling the whole picture is
            // harmless.
            p.fillRect(QRectF(0, 0, 793, 485), halo);
        });
        ok &= save(img, dir, "menu.png");
    }
    // Sales counter: the window shows rows 122..527 of the picture.
    {
        BackgroundStyle s;
        s.seed = 4;
        QImage img = background(920, 546, shown(1, 122, 814, 405), s);
        ok &= save(img, dir, "sales.png");
    }
    {
        BackgroundStyle s;
        s.seed = 5;
        s.top = kMilkChocolate.lighter(108);
        ok &= save(background(520, 460, shown(6, 10, 507, 440), s), dir, "pricelist.png");
    }
    {
        BackgroundStyle s;
        s.seed = 6;
        s.glow = kStrawberryDark;
        ok &= save(background(560, 480, shown(7, 5, 545, 469), s), dir, "products.png");
    }
    // Recipes: the buttons sit on the left, the recipe panels on the right.
    {
        BackgroundStyle s;
        s.seed = 7;
        s.glow = kCaramelLight;
        // Positions here are given in the picture, not in the window, which begins at (10, 6).
        QImage img = background(760, 430, shown(10, 6, 740, 417), s, [](QPainter &p) {
            drawCard(p, QRectF(13, 110, 246, 178), 60);
            drawPastryTrio(p, QPointF(138, 360), 0.5);
        });
        ok &= save(img, dir, "recipes.png");
    }
    {
        BackgroundStyle s;
        s.seed = 8;
        s.glow = QColor(0xc8, 0x96, 0x5a);
        s.top = QColor(0x5a, 0x38, 0x24);
        s.bottom = QColor(0x26, 0x17, 0x10);
        ok &= save(background(730, 410, shown(7, 6, 716, 397), s), dir, "staff.png");
    }
    {
        BackgroundStyle s;
        s.seed = 9;
        QImage img = background(771, 481, shown(11, 1, 760, 467), s,
                                [](QPainter &p) { drawRoutes(p, QRectF(11, 40, 760, 428), 91); });
        ok &= save(img, dir, "map.png");
    }
    // Switch-user dialog: only 322x109 at (10, 48) is seen.
    {
        BackgroundStyle s;
        s.seed = 10;
        s.patternCell = 44;
        s.drip = false;
        s.creamWave = false;
        // The ribbon is filled from the top of the picture, but the window begins at row 48, so
        // only its last 5 px are seen. The gradient starts at 48 for that reason.
        QImage img = background(371, 233, shown(10, 48, 322, 109), s, [](QPainter &p) {
            QLinearGradient g(0, 48, 0, 54);
            g.setColorAt(0, kStrawberryDark);
            g.setColorAt(1, kStrawberry);
            p.fillRect(QRectF(0, 0, 371, 53), g);
            p.setPen(QPen(withAlpha(kCream, 160), 1, Qt::DotLine));
            p.drawLine(QPointF(0, 54.5), QPointF(371, 54.5));
        });
        ok &= save(img, dir, "switch.png");
    }
    ok &= save(backGlyph(33, 30), dir, "back.png");
    ok &= save(exitGlyph(41, 44), dir, "exit.png");
    ok &= save(mediaGlyph(58, 57, false), dir, "pause.png");
    ok &= save(mediaGlyph(58, 57, true), dir, "play.png");
    ok &= save(dishCake(193, 150), dir, "dish1.png");
    ok &= save(dishBuns(246, 156), dir, "dish2.png");
    ok &= save(dishRaisin(247, 156), dir, "dish3.png");
    ok &= save(dishJam(215, 153), dir, "dish4.png");
    ok &= save(appIcon(256), dir, "app.png");
    if (argc > 2) {
        const QString icons = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(icons);
        // Each size is drawn anew, since the line widths in appIcon() follow the size.
        for (int size : {48, 128, 256})
            ok &= save(appIcon(size), icons, QStringLiteral("sdobnica-%1.png").arg(size));
    }
    // Returns 1 if at least one file could not be written; wrong usage has already ended with 2.
    return ok ? 0 : 1;
}
