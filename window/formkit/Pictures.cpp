// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/formkit/Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace Pictures {

namespace {

// Paints the program's pictures with QPainter from fixed coordinates, on images first cleared to
// transparent. The window icon is painted anew for each size from one 64-unit drawing, while a
// button picture is painted on a 24-pixel pixmap and fitted from there. glyph() hands out an icon
// whose engine at first holds only the chosen Glyph; the first request to paint or measure it runs
// drawGlyph(), and the result is kept for later requests. Shapes painted later cover earlier ones,
// so the order of the drawing calls matters.
const QColor kInk(40, 60, 110);
const QColor kAccent(214, 120, 30);

QPixmap canvas(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap holds undefined pixels, so this must come before any painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap pointer()
{
    QPixmap pixmap = canvas(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A pointing hand: index finger to the left, three folded fingers and a
    // thumb, in a warm colour with a dark outline.
    QPainterPath hand;
    // The outline runs clockwise from the top of the fingertip and ends at the same point (3, 13),
    // so the pen line has no gap. In each quadTo the first pair is the control point that rounds
    // the corner, the second the end point.
    hand.moveTo(3, 13);
    hand.lineTo(15, 13);
    hand.quadTo(16, 9, 19, 9);
    hand.lineTo(26, 9);
    hand.quadTo(30, 9, 30, 14);
    hand.lineTo(30, 24);
    hand.quadTo(30, 28, 26, 28);
    hand.lineTo(17, 28);
    hand.quadTo(14, 28, 14, 25);
    hand.quadTo(12, 25, 12, 22);
    hand.quadTo(10, 22, 10, 19);
    hand.lineTo(3, 19);
    hand.quadTo(0, 19, 0, 16);
    hand.quadTo(0, 13, 3, 13);
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(255, 214, 150));
    p.drawPath(hand);
    p.setPen(QPen(kInk, 1.0));
    p.drawLine(QPointF(14, 19), QPointF(22, 19));
    p.drawLine(QPointF(14, 22.5), QPointF(22, 22.5));
    p.drawLine(QPointF(16, 25.5), QPointF(22, 25.5));
    // The cuff.
    p.setBrush(kAccent);
    // Drawn last to cover the back of the hand: the cuff spans x 25 to 31, the hand ends at 30.
    p.drawRoundedRect(QRectF(25, 7.5, 6, 22), 1.5, 1.5);
    return pixmap;
}

QIcon windowIcon()
{
    QIcon icon;
    // Each size is painted from the shapes, so a small icon is smoothed for its own pixels instead
    // of being shrunk from a larger one.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(windowIconImage(size)));
    return icon;
}

// The size must be above 0: otherwise the QImage is null and nothing can be painted on it.
QImage windowIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 0.5, so the 60-unit plate becomes 30 pixels wide and pen widths
    // shrink with it. The divisor has to be 64.0, as 32 / 64 in whole numbers would be 0.
    p.scale(size / 64.0, size / 64.0); // drawn on a 64-unit grid
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 110));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // Two pairs of wings.
    p.setBrush(kAccent);
    // The wings mirror each other about x = 32. The upper pair ends at 30 and starts again at 34,
    // which leaves the 4 units that the body fills.
    p.drawEllipse(QRectF(8, 12, 22, 20));
    p.drawEllipse(QRectF(34, 12, 22, 20));
    p.setBrush(QColor(250, 200, 90));
    p.drawEllipse(QRectF(13, 30, 16, 16));
    p.drawEllipse(QRectF(35, 30, 16, 16));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(30, 14, 4, 32), 2, 2);
    // A cut wave below.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Without this the white brush of the body would fill the bows of the wave.
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(8, 54);
    // Odd steps bow up and even ones down, each ending on the line y = 54. For x = 8 the control
    // point is (10, 48) and the end (12, 54); for x = 16 they are (18, 60) and (20, 54). The last
    // step, x = 56, ends at 60, still inside the plate.
    for (int x = 8; x <= 56; x += 8)
        wave.quadTo(x + 2, (x / 8) % 2 ? 48 : 60, x + 4, 54);
    p.drawPath(wave);
    return image;
}

namespace {

QIcon drawGlyph(Glyph which)
{
    const int s = 24; // drawn large, shown small: stays sharp on high-density screens
    QPixmap pixmap = canvas(s, s);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // This pen and brush are the defaults for all glyphs; a case that needs others sets them
    // itself.
    p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kInk);
    // The upright side stands at x and the tip lies 9 * dir away, so the sign of dir gives the
    // direction and its size the length. triangle(6, 1.4) has its tip at 18.6, triangle(12, -1) at
    // 3.
    auto triangle = [&](qreal x, qreal dir) {
        const QPointF points[] = {{x, 4}, {x + dir * 9, 12}, {x, 20}};
        p.drawPolygon(points, 3);
    };
    // There is no default case: a Glyph added without a case here would give an empty, transparent
    // picture.
    switch (which) {
    case Glyph::Open:
        p.setBrush(QColor(250, 200, 90));
        p.drawRect(QRectF(3, 7, 18, 13));
        p.drawLine(QPointF(3, 7), QPointF(9, 4));
        break;
    case Glyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(kInk);
        p.drawRect(QRectF(3, 10, 18, 8));
        p.setBrush(Qt::white);
        // The lower sheet comes after the dark body because it overlaps it from y 15 to 18.
        p.drawRect(QRectF(7, 15, 10, 6));
        break;
    case Glyph::Play:
        triangle(6, 1.4);
        break;
    case Glyph::Pause:
        p.drawRect(QRectF(6, 4, 4, 16));
        p.drawRect(QRectF(14, 4, 4, 16));
        break;
    case Glyph::Stop:
        p.drawRect(QRectF(5, 5, 14, 14));
        break;
    case Glyph::Rewind:
        triangle(12, -1);
        triangle(21, -1);
        break;
    case Glyph::Forward:
        triangle(3, 1);
        triangle(12, 1);
        break;
    case Glyph::MarkStart:
        p.drawLine(QPointF(5, 3), QPointF(5, 21));
        triangle(9, 1.2);
        break;
    case Glyph::MarkEnd:
        p.drawLine(QPointF(19, 3), QPointF(19, 21));
        triangle(15, -1.2);
        break;
    case Glyph::Split:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 14, 7, 7));
        p.drawEllipse(QRectF(15, 14, 7, 7));
        p.drawLine(QPointF(8, 15), QPointF(19, 2));
        p.drawLine(QPointF(16, 15), QPointF(5, 2));
        break;
    case Glyph::External:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 7, 14, 14));
        p.drawLine(QPointF(11, 13), QPointF(21, 3));
        p.drawLine(QPointF(14, 3), QPointF(21, 3));
        p.drawLine(QPointF(21, 3), QPointF(21, 10));
        break;
    case Glyph::Web:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Glyph::Help:
    case Glyph::About: {
        p.setBrush(QColor(40, 60, 110));
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A pixel size keeps the sign inside the 20-pixel disc; a point size would change with the
        // screen's resolution.
        font.setPixelSize(16);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter,
                   which == Glyph::Help ? QStringLiteral("?") : QStringLiteral("i"));
        break;
    }
    case Glyph::Mail:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 5, 20, 14));
        p.drawLine(QPointF(2, 5), QPointF(12, 13));
        p.drawLine(QPointF(12, 13), QPointF(22, 5));
        break;
    case Glyph::Exit:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(10, 4), QPointF(4, 4));
        p.drawLine(QPointF(4, 4), QPointF(4, 20));
        p.drawLine(QPointF(4, 20), QPointF(10, 20));
        p.drawLine(QPointF(9, 12), QPointF(21, 12));
        p.drawLine(QPointF(16, 7), QPointF(21, 12));
        p.drawLine(QPointF(16, 17), QPointF(21, 12));
        break;
    }
    return QIcon(pixmap);
}

// An icon drawn when it is first shown rather than when it is made: the
// window then appears without waiting for the pictures on its buttons.
class DrawnOnDemand : public QIconEngine
{
public:
    explicit DrawnOnDemand(Glyph which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    // Asking for a size also draws the picture, since the answer comes from the finished pixmap.
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Answered without drawing; m_icon itself is null until first use and would wrongly report an
    // empty icon.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("ParvaneGlyph"); }
    // The copy takes m_icon along, so a picture already drawn is not drawn again.
    QIconEngine *clone() const override { return new DrawnOnDemand(*this); }

private:
    // Every request that needs the picture comes through here. A null m_icon means not yet drawn,
    // so drawGlyph() runs at most once unless the engine was copied before its first use.
    const QIcon &icon()
    {
        if (m_icon.isNull())
            m_icon = drawGlyph(m_which);
        return m_icon;
    }

    Glyph m_which;
    QIcon m_icon;
};

} // namespace

QIcon glyph(Glyph which)
{
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new DrawnOnDemand(which));
}

} // namespace Pictures
