/*
 * Draws the eight status icons in code and paints status cells with them. A position picks the
 * shape by position modulo 4 (Have, Wish, Trade, Sell) and the tone by whether it is 4 or more:
 * grey for not set, colour for set. Every shape is drawn on a 32-unit canvas that Draw scales to
 * the size asked for. ImageListStatus32 builds the 32 px set once and the one-argument StatusIcon
 * reads from it, while the sized overload draws afresh on each call. PaintStatusCell takes each
 * icon's place and image-list position from the GridViews rules.
 */
#include "collection/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Colours of one icon: the shape's fill, its outline, and the mark drawn on the fill.
struct Tone
{
    QColor fill;
    QColor line;
    QColor mark; // what stands on the fill
};

// Not set: one grey family for all four, so that the set ones stand out.
Tone Off()
{
    return {QColor(0xe4, 0xe6, 0xea), QColor(0x9a, 0x9f, 0xa8), QColor(0x9a, 0x9f, 0xa8)};
}

// k is 0..3 for Have..Sell; any other k gets Sell's colours.
Tone On(int k)
{
    switch (k) {
    case 0: // Have
        return {QColor(0x3a, 0x9a, 0x48), QColor(0x24, 0x6b, 0x2f), Qt::white};
    case 1: // Wish
        return {QColor(0xf2, 0xb7, 0x1f), QColor(0xb3, 0x7d, 0x0a), Qt::white};
    case 2: // Trade
        return {QColor(0x2f, 0x6f, 0xb8), QColor(0x1f, 0x4c, 0x80), Qt::white};
    default: // Sell
        return {QColor(0xc8, 0x3a, 0x32), QColor(0x8c, 0x24, 0x1f), Qt::white};
    }
}

void Have(QPainter &p, const Tone &t)
{
    p.setPen(QPen(t.line, 1.5));
    p.setBrush(t.fill);
    p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 4, 4);
    p.setPen(QPen(t.mark, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF tick[] = {{9.5, 16.5}, {14, 21.5}, {22.5, 10.5}};
    p.drawPolyline(tick, 3);
}

void Wish(QPainter &p, const Tone &t)
{
    QPainterPath star;
    const QPointF c(16, 17);
    // Ten points 36 degrees apart, alternating radius 14 and 6, starting at -90 degrees (straight
    // up), make a five-pointed star centred at (16, 17).
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 == 0 ? 14.0 : 6.0;
        const qreal a = (-90.0 + i * 36.0) * M_PI / 180.0;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(t.line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(t.fill);
    p.drawPath(star);
}

void Trade(QPainter &p, const Tone &t)
{
    p.setPen(QPen(t.line, 1.5));
    p.setBrush(t.fill);
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    // Two arrows pointing opposite ways: one thing goes, another comes.
    p.setPen(QPen(t.mark, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 12), QPointF(23, 12));
    p.drawPolyline(QPolygonF({QPointF(19, 8), QPointF(23.5, 12), QPointF(19, 16)}));
    p.drawLine(QPointF(24, 20.5), QPointF(9, 20.5));
    p.drawPolyline(QPolygonF({QPointF(13, 16.5), QPointF(8.5, 20.5), QPointF(13, 24.5)}));
}

void Sell(QPainter &p, const Tone &t)
{
    // A price tag hanging from its corner.
    QPainterPath tag;
    tag.moveTo(17, 3.5);
    tag.lineTo(28.5, 3.5);
    tag.lineTo(28.5, 15);
    tag.lineTo(14, 29.5);
    tag.lineTo(2.5, 18);
    tag.closeSubpath();
    p.setPen(QPen(t.line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(t.fill);
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.setPen(QPen(t.line, 1.2));
    p.drawEllipse(QPointF(23.5, 8.5), 2.2, 2.2);
    p.setPen(t.mark);
    QFont f;
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.drawText(QRectF(6.5, 9, 16, 16), Qt::AlignCenter, QStringLiteral("$"));
}

// Example: position 6 gives k 2, Trade in its set colours. The pixmap holds size * dpr device
// pixels and carries the ratio, so it paints at size logical pixels; scaling by size / 32 maps the
// 32-unit drawing onto it, so size 16 halves every coordinate.
QPixmap Draw(int position, int size, qreal dpr)
{
    const int k = position % 4;
    const Tone tone = position >= 4 ? On(k) : Off();
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 32.0, size / 32.0);
    switch (k) {
    case 0:
        Have(p, tone);
        break;
    case 1:
        Wish(p, tone);
        break;
    case 2:
        Trade(p, tone);
        break;
    default:
        Sell(p, tone);
        break;
    }
    return pm;
}

} // namespace

const QVector<QPixmap> &ImageListStatus32()
{
    // The lambda runs only on the first call; later calls return the same vector.
    static const QVector<QPixmap> icons = [] {
        QVector<QPixmap> v;
        for (int i = 0; i < 8; ++i)
            v.append(Draw(i, 32, 1.0));
        return v;
    }();
    return icons;
}

QPixmap StatusIcon(int position)
{
    if (position < 0 || position > 7)
        return QPixmap();
    return ImageListStatus32().at(position);
}

QPixmap StatusIcon(int position, int size, qreal devicePixelRatio)
{
    // A non-positive size or ratio returns an empty pixmap before any painting happens.
    if (position < 0 || position > 7 || size <= 0 || devicePixelRatio <= 0)
        return QPixmap();
    return Draw(position, size, devicePixelRatio);
}

void PaintStatusCell(QPainter *painter, GridView view, const QRect &cell, int captionWidth, int cardWidth,
                     const QString &statusId)
{
    // save and restore keep the clip, font and pen set here from reaching the caller's later
    // painting.
    painter->save();
    painter->setClipRect(cell, Qt::IntersectClip);
    if (view == GridView::tvListCardDetails) {
        // The label is inset 2 px on each side of the caption area, never narrower than 0, and at
        // most 34 px high so it stays beside the first icons.
        const QRect label(cell.left() + 2, cell.top(), std::max(0, captionWidth - 4), std::min(cell.height(), 34));
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, StatusCaption() + QLatin1Char(':'));
    }
    // StatusIconPosition turns icon k into k or k + 4, so each set status draws the coloured icon
    // at the same place as its grey one.
    for (int k = 0; k < 4; ++k)
        painter->drawPixmap(StatusIconPos(view, cell, captionWidth, cardWidth, k),
                            StatusIcon(StatusIconPosition(statusId, k)));
    painter->restore();
}
