/*
 * Draws every icon with QPainter on a 32 by 32 unit grid and hands the icons out as cached
 * multi-size QIcons. KalvorIcon looks the name up in a static cache. On a miss, render paints a
 * transparent pixmap at 16, 24, 32 and 48 pixels and scales the painter so that draw's grid
 * coordinates fill it. draw picks the picture by comparing the name with fixed strings and builds
 * it from small shape helpers such as note, cylinder, plus, arrow and gear. Any name it does not
 * know gets a plain paper sheet.
 */
#include "app/KalvorIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// The helpers and draw share these colours, often shaded further with darker() or lighter().
const QColor Blue(0x2f, 0x6f, 0xb8);
const QColor LightBlue(0x9c, 0xc3, 0xea);
const QColor Green(0x3a, 0x9a, 0x48);
const QColor Red(0xc8, 0x3a, 0x32);
const QColor Gold(0xe0, 0xa8, 0x20);
const QColor Grey(0x6a, 0x6f, 0x78);
const QColor Paper(0xf4, 0xf1, 0xe4);
const QColor Note(0x8f, 0xc0, 0x8a);

// Everything is drawn on a 32 x 32 grid and scaled.
void note(QPainter &p, const QRectF &r, const QColor &fill)
{
    // Draws a rounded rectangle with a darker outline and an unfilled ring at its centre whose
    // radius is a quarter of the height, so a 12-high note gets a 3-unit ring. The brush is
    // cleared before the ellipse, so only the ring's outline is drawn over the fill.
    p.setPen(QPen(fill.darker(160), 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(r.center().x(), r.center().y()), r.height() * 0.25, r.height() * 0.25);
}

void plus(QPainter &p, const QPointF &c, const QColor &colour)
{
    // Draws a filled disc of radius 6.5 with no outline, then a white cross whose arms reach 3.5
    // units on each side of c. Callers place it at about (24,24) so that it covers the
    // bottom-right corner of the base picture.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 6.5, 6.5);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
    p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
}

void cylinder(QPainter &p, const QRectF &r, const QColor &fill)
{
    p.setPen(QPen(fill.darker(170), 1.2));
    p.setBrush(fill);
    // e is the height of the end ellipses, 22% of the rectangle; for the database's 26-high
    // rectangle it is 5.72 units.
    const qreal e = r.height() * 0.22;
    // The path runs down the left side, along the lower half of the bottom ellipse and up the
    // right side. The top ellipse is painted last in a lighter fill and covers the path's open
    // top.
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    // Qt angles go anticlockwise from three o'clock, so a start of 180 with a sweep of 180 traces
    // the bottom half from left to right.
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    p.drawPath(body);
    p.setBrush(fill.lighter(130));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
}

void arrow(QPainter &p, const QPointF &from, const QPointF &to, const QColor &colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // u is the unit vector along the shaft and n is its perpendicular, so each head stroke runs 5
    // units back and 4 units sideways from the tip. For (14,16) to (29,16), u is (1,0) and n is
    // (0,1), so the strokes end at (24,20) and (24,12).
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

void magnifier(QPainter &p, const QPointF &c, qreal r)
{
    // The lens is white at alpha 180, so the globe under it still shows through.
    p.setPen(QPen(Grey.darker(130), 2.5));
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Grey.darker(150), 4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.75r along each axis, about 1.06r from the centre, which is just outside
    // the rim, and ends at 1.7r. For c (19,19) and r 6 it runs from (23.5,23.5) to about
    // (29.2,29.2).
    p.drawLine(c + QPointF(r * 0.75, r * 0.75), c + QPointF(r * 1.7, r * 1.7));
}

void lines(QPainter &p, const QRectF &r, int count, const QColor &colour)
{
    p.setPen(QPen(colour, 1.6));
    for (int i = 0; i < count; ++i) {
        // Each line sits in the middle of its own 1/count band. For a 6-high rectangle with 2
        // lines, the lines are at top+1.5 and top+4.5. A count of 0 draws nothing.
        const qreal y = r.top() + (i + 0.5) * r.height() / count;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

void person(QPainter &p, const QPointF &c, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The head is a radius-5 circle 7 units above c. The body is an 18 by 12 rounded rectangle
    // that starts 1 unit above c.
    p.drawEllipse(c + QPointF(0, -7), 5, 5);
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 1, 18, 12), 6, 6);
}

void gear(QPainter &p, const QPointF &c, qreal r, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Eight teeth are drawn, one every 45 degrees. Each tooth is a 5 by 6 rectangle in a frame
    // that is translated to c and rotated, and it reaches from r-3 to r+3 from the centre. The
    // body disc drawn afterwards covers its inner half, so 3 units stick out. save and restore
    // undo each rotation before the next tooth.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawRect(QRectF(-2.5, -r - 3, 5, 6));
        p.restore();
    }
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::white);
    // The white hub is 0.4 of the body radius.
    p.drawEllipse(c, r * 0.4, r * 0.4);
}

void chart(QPainter &p, const QString &kind)
{
    // The axes are drawn for every kind, so a kind that matches no branch gives bare axes.
    p.setPen(QPen(Grey, 1.5));
    p.drawLine(QPointF(4, 4), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(29, 28));
    if (kind == QLatin1String("bar")) {
        const qreal w[] = {18, 12, 23};
        const QColor c[] = {Blue, Green, Gold};
        for (int i = 0; i < 3; ++i) {
            // Three horizontal bars, 7.5 units apart, each 5.5 high.
            p.fillRect(QRectF(5, 6 + i * 7.5, w[i], 5.5), c[i]);
        }
    } else if (kind == QLatin1String("column") || kind == QLatin1String("stats")) {
        // The column and stats kinds share four columns. Each column ends at y 27, just above the
        // x axis at 28, and is 4.6 wide with a gap of 1 unit.
        const qreal h[] = {12, 20, 8, 16};
        const QColor c[] = {Blue, Green, Gold, Red};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(7 + i * 5.6, 27 - h[i], 4.6, h[i]), c[i]);
    } else if (kind == QLatin1String("line")) {
        p.setPen(QPen(Blue, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF pts[] = {{6, 22}, {12, 14}, {18, 18}, {24, 8}, {29, 11}};
        p.drawPolyline(pts, 5);
    }
}

void draw(QPainter &p, const QString &name)
{
    // Antialiasing keeps the fractional grid coordinates smooth once they are scaled.
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("home")) {
        p.setPen(QPen(Red.darker(130), 1.2));
        p.setBrush(Red);
        const QPointF roof[] = {{3, 15}, {16, 3}, {29, 15}};
        p.drawPolygon(roof, 3);
        p.setBrush(Paper);
        p.setPen(QPen(Grey, 1.2));
        p.drawRect(QRectF(7, 15, 18, 13));
        p.setBrush(Blue);
        p.drawRect(QRectF(13.5, 19, 5, 9));
    } else if (name == QLatin1String("collection") || name == QLatin1String("modules")) {
        note(p, QRectF(5, 5, 22, 11), Note.darker(115));
        note(p, QRectF(3, 10, 24, 12), Note);
        note(p, QRectF(6, 16, 24, 12), QColor(0xb8, 0xd8, 0xf0));
    } else if (name == QLatin1String("statistics")) {
        chart(p, QStringLiteral("stats"));
    } else if (name.startsWith(QLatin1String("chart-"))) {
        if (name == QLatin1String("chart-pie")) {
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Blue);
            // drawPie takes angles in sixteenths of a degree. The slices of 150, 80 and 130
            // degrees start at 90, 240 and 320, which adds up to 360, so together they fill the
            // circle.
            p.drawPie(QRectF(3, 3, 26, 26), 90 * 16, 150 * 16);
            p.setBrush(Green);
            p.drawPie(QRectF(3, 3, 26, 26), 240 * 16, 80 * 16);
            p.setBrush(Gold);
            p.drawPie(QRectF(3, 3, 26, 26), 320 * 16, 130 * 16);
        } else {
            // mid(6) removes the six characters of "chart-", so "chart-bar" passes "bar" to chart.
            // The pie has been handled above.
            chart(p, name.mid(6));
        }
    } else if (name == QLatin1String("help") || name == QLatin1String("about")) {
        p.setPen(Qt::NoPen);
        // help and about share one disc and differ only in colour, blue or green, and in the
        // glyph, ? or i.
        p.setBrush(name == QLatin1String("help") ? Blue : Green);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(19);
        p.setFont(f);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, name == QLatin1String("help") ? QStringLiteral("?") : QStringLiteral("i"));
    } else if (name == QLatin1String("support")) {
        // Draws a thick red ring.
        p.setPen(QPen(Red, 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::FlatCap));
        // Each white arc is 400 sixteenths of a degree, that is 25 degrees, centred on a diagonal
        // because it starts 200 sixteenths before it. The four arcs cut the ring into four
        // segments.
        for (int a : {45, 135, 225, 315})
            p.drawArc(QRectF(6, 6, 20, 20), a * 16 - 200, 400);
        p.setPen(QPen(Grey, 1));
        p.drawEllipse(QRectF(3.5, 3.5, 25, 25));
    } else if (name == QLatin1String("homepage") || name == QLatin1String("add-web") || name == QLatin1String("search")) {
        // homepage uses the full 26-unit globe. add-web and search use a 22-unit globe in the
        // top-left, which leaves room for the overlay at the bottom right.
        const QRectF globe = name == QLatin1String("homepage") ? QRectF(3, 3, 26, 26) : QRectF(2, 2, 22, 22);
        p.setPen(QPen(Blue.darker(130), 1.3));
        p.setBrush(LightBlue);
        p.drawEllipse(globe);
        p.setBrush(Qt::NoBrush);
        // Narrowing the ellipse by 30% of the width on each side gives the meridian; for a 26
        // globe it is 10.4 wide. The line after it is the equator.
        p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
        p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
        if (name == QLatin1String("add-web"))
            plus(p, QPointF(24, 24), Green);
        if (name == QLatin1String("search"))
            magnifier(p, QPointF(19, 19), 6);
    } else if (name == QLatin1String("contact")) {
        p.setPen(QPen(Grey, 1.3));
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 8, 26, 17));
        // The V from the top corners to the middle forms the envelope's flap.
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
    } else if (name == QLatin1String("exit")) {
        p.setPen(QPen(Grey, 1.3));
        p.setBrush(QColor(0xb0, 0x80, 0x50));
        p.drawRect(QRectF(4, 3, 14, 26));
        // A door with an arrow leaving it to the right.
        arrow(p, QPointF(14, 16), QPointF(29, 16), Red);
    } else if (name == QLatin1String("settings") || name == QLatin1String("customize") || name == QLatin1String("defaults")) {
        // settings, customize and defaults share the gear; only defaults is green.
        gear(p, QPointF(16, 16), 9, name == QLatin1String("defaults") ? Green : Grey);
    } else if (name == QLatin1String("country")) {
        // A flagpole, then three 5-high stripes from y 4 to 19. Their outline is drawn last, over
        // the stripes.
        p.setPen(QPen(Grey.darker(140), 2));
        p.drawLine(QPointF(6, 3), QPointF(6, 29));
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(7, 4, 20, 5), Qt::white);
        p.fillRect(QRectF(7, 9, 20, 5), Blue);
        p.fillRect(QRectF(7, 14, 20, 5), Red);
        p.setPen(QPen(Grey, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7, 4, 20, 15));
    } else if (name == QLatin1String("keywords")) {
        p.setPen(QPen(Gold.darker(150), 1.3));
        p.setBrush(Gold);
        const QPointF tag[] = {{4, 16}, {13, 6}, {28, 6}, {28, 26}, {13, 26}};
        p.drawPolygon(tag, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 16), 2.5, 2.5);
    } else if (name == QLatin1String("status")) {
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 10)}));
    } else if (name == QLatin1String("quantities")) {
        // Three notes stepped 2 right and 6 up each time. The first two are darkened by 110 and
        // 118. The last, top one is plain Note, and because it is drawn last it lies on top.
        for (int i = 0; i < 3; ++i)
            note(p, QRectF(4 + i * 2, 18 - i * 6, 22, 10), i == 2 ? Note : Note.darker(110 + 8 * i));
    } else if (name == QLatin1String("people")) {
        person(p, QPointF(11, 16), Grey);
        person(p, QPointF(21, 18), Blue);
    } else if (name == QLatin1String("database") || name == QLatin1String("open") || name == QLatin1String("create")) {
        // The database cylinder is shared by three names; create adds a plus and open adds an
        // arrow.
        cylinder(p, QRectF(5, 3, 20, 26), Gold);
        if (name == QLatin1String("create"))
            plus(p, QPointF(24, 24), Green);
        if (name == QLatin1String("open"))
            arrow(p, QPointF(14, 16), QPointF(29, 16), Blue);
    } else if (name == QLatin1String("backup") || name == QLatin1String("restore")) {
        // The cylinder is narrower here, which leaves x 25 free for a vertical arrow: green and
        // pointing down for backup, blue and pointing up for restore.
        cylinder(p, QRectF(3, 8, 18, 21), Gold);
        if (name == QLatin1String("backup"))
            arrow(p, QPointF(25, 3), QPointF(25, 22), Green);
        else
            arrow(p, QPointF(25, 22), QPointF(25, 3), Blue);
    } else if (name == QLatin1String("add")) {
        note(p, QRectF(2, 6, 24, 13), Note);
        plus(p, QPointF(23, 23), Green);
    } else if (name == QLatin1String("edit")) {
        note(p, QRectF(2, 6, 24, 13), Note);
        p.setPen(QPen(Gold.darker(140), 1));
        p.setBrush(Gold);
        // The pencil is a five-point polygon that lies diagonally across the note's lower right
        // corner.
        const QPointF pencil[] = {{14, 28}, {15, 23}, {27, 11}, {30, 14}, {18, 26}};
        p.drawPolygon(pencil, 5);
    } else if (name == QLatin1String("save")) {
        // A diskette: body, shutter and label.
        p.setPen(QPen(Blue.darker(140), 1.2));
        p.setBrush(Blue);
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Grey.lighter(160));
        // The grey shutter, with a dark slot drawn inside it.
        p.drawRect(QRectF(9, 4, 13, 8));
        p.setBrush(Blue.darker(140));
        p.drawRect(QRectF(17, 5.5, 3, 5));
        p.setBrush(Qt::white);
        // The white label, with two grey lines written on it.
        p.drawRect(QRectF(8, 16, 16, 10));
        lines(p, QRectF(10, 18, 12, 6), 2, Grey);
    } else if (name == QLatin1String("delete") || name == QLatin1String("clear-filter") || name == QLatin1String("clear")) {
        // The three names draw different bases: a note for delete, a form for clear and a small
        // funnel for clear-filter. All three then get the same red cross in the bottom-right
        // quarter.
        if (name == QLatin1String("delete")) {
            note(p, QRectF(2, 6, 24, 13), Note);
        } else if (name == QLatin1String("clear")) {
            // A form whose fields are emptied.
            p.setPen(QPen(Grey, 1.2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 3, 20, 25));
            lines(p, QRectF(6, 6, 14, 10), 3, Blue);
        } else {
            p.setPen(QPen(Grey, 1.2));
            p.setBrush(LightBlue);
            // The funnel is smaller than the one for filter, so the cross does not hide it.
            p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(25, 4), QPointF(17, 15), QPointF(17, 25), QPointF(11, 28), QPointF(11, 15)}));
        }
        p.setPen(QPen(Red, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 17), QPointF(28, 27));
        p.drawLine(QPointF(28, 17), QPointF(18, 27));
    } else if (name == QLatin1String("print") || name == QLatin1String("report")) {
        // Paper feeding in at the top, the printer body and an output sheet, drawn in that order
        // so that the body covers the upper sheet's bottom edge.
        p.setPen(QPen(Grey.darker(130), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(Grey.lighter(150));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        // report adds three lines of text on the output sheet.
        if (name == QLatin1String("report"))
            lines(p, QRectF(11, 21, 10, 7), 3, Blue);
    } else if (name == QLatin1String("filter")) {
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(LightBlue);
        // The full-size funnel.
        p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(29, 4), QPointF(19, 16), QPointF(19, 27), QPointF(13, 29), QPointF(13, 16)}));
    } else if (name == QLatin1String("sort")) {
        // An upward arrow beside the letters A and Z.
        arrow(p, QPointF(9, 28), QPointF(9, 4), Blue);
        p.setPen(Grey);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(11);
        p.setFont(f);
        p.drawText(QRectF(15, 2, 15, 14), Qt::AlignCenter, QStringLiteral("A"));
        p.drawText(QRectF(15, 16, 15, 14), Qt::AlignCenter, QStringLiteral("Z"));
    } else if (name == QLatin1String("view-detail")) {
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 26, 24));
        lines(p, QRectF(5, 6, 22, 20), 5, Blue);
    } else if (name == QLatin1String("view-image")) {
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 4, 26, 24));
        // Three rows, 7.5 units apart, each with a thumbnail and one line of text.
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRectF(5, 6 + i * 7.5, 8, 5.5), Note);
            lines(p, QRectF(15, 6 + i * 7.5, 12, 5), 1, Blue);
        }
    } else if (name == QLatin1String("card-detail") || name == QLatin1String("card-image")) {
        // Two cards, 14 units apart. card-image puts a picture above three lines; card-detail
        // fills the card with six lines.
        for (int i = 0; i < 2; ++i) {
            const QRectF card(3 + i * 14, 4, 12, 24);
            p.setPen(QPen(Grey, 1.1));
            p.setBrush(Qt::white);
            p.drawRect(card);
            if (name == QLatin1String("card-image")) {
                p.fillRect(QRectF(card.left() + 2, card.top() + 2, 8, 8), Note);
                lines(p, QRectF(card.left() + 2, card.top() + 12, 8, 10), 3, Blue);
            } else {
                lines(p, QRectF(card.left() + 2, card.top() + 2, 8, 20), 6, Blue);
            }
        }
    } else if (name == QLatin1String("picture-size")) {
        // A small note and a large note, showing the two sizes.
        note(p, QRectF(2, 2, 16, 9), Note);
        note(p, QRectF(8, 13, 22, 16), Note);
    } else if (name == QLatin1String("export")) {
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 18, 24));
        lines(p, QRectF(6, 6, 12, 12), 4, Blue);
        // The arrow leaves the document to the right and runs past its edge.
        arrow(p, QPointF(14, 22), QPointF(30, 22), Green);
    } else if (name == QLatin1String("colnect")) {
        p.setPen(Qt::NoPen);
        // A rounded orange square with an open white ring. The ring's 270-degree arc starts at 45
        // degrees.
        p.setBrush(QColor(0xe8, 0x6a, 0x1a));
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8, 8, 16, 16), 45 * 16, 270 * 16);
    } else if (name == QLatin1String("cancel")) {
        // A plain red X, with no base picture.
        p.setPen(QPen(Red, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    } else if (name == QLatin1String("first") || name == QLatin1String("prior") || name == QLatin1String("next")
               || name == QLatin1String("last")) {
        // Triangles pointing the way, with a bar at the end for first and last.
        const bool back = name == QLatin1String("first") || name == QLatin1String("prior");
        const bool end = name == QLatin1String("first") || name == QLatin1String("last");
        // One right-pointing triangle serves all four names. For first and prior the painter is
        // mirrored about x 16, by translating 32 and scaling x by -1. The bar at x 23 to 26.5
        // therefore lands at 5.5 to 9 for first. restore ends the mirroring.
        p.save();
        if (back) {
            p.translate(32, 0);
            p.scale(-1, 1);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawPolygon(QPolygonF({QPointF(9, 7), QPointF(23, 16), QPointF(9, 25)}));
        if (end)
            p.fillRect(QRectF(23, 7, 3.5, 18), Blue);
        p.restore();
    } else if (name == QLatin1String("picture")) {
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // Green hills with a gold sun above them, inside a white frame.
        p.drawPolygon(QPolygonF({QPointF(5, 24), QPointF(13, 13), QPointF(19, 20), QPointF(22, 17), QPointF(27, 24)}));
        p.setBrush(Gold);
        p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
    } else {
        // Any name that matches no branch gets this plain paper sheet.
        p.setPen(QPen(Grey, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(5, 3, 22, 26));
    }
}

QPixmap render(const QString &name, int size)
{
    QPixmap pixmap(size, size);
    // The fill gives the pixmap a transparent background before drawing. The scale maps the
    // 32-unit grid onto the pixmap: 0.5 for 16 pixels and 1.5 for 48.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(size / 32.0, size / 32.0);
    draw(p, name);
    return pixmap;
}

} // namespace

QIcon KalvorIcon(const QString &name)
{
    // Each name is rendered once per run, and later calls return the cached QIcon. An unknown name
    // is cached too, as the fallback sheet.
    static QHash<QString, QIcon> cache;
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    // Each size is a separate pixmap drawn at that size, so QIcon can pick the closest one and
    // does not have to rescale a bitmap.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(render(name, size));
    cache.insert(name, icon);
    return icon;
}
