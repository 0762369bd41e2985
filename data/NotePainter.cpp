/*
 * Renders the front and back of a sample banknote as QImages from a NoteDesign. PaintNoteFront and
 * PaintNoteBack each build a NoteSide, which owns the image and a QPainter scaled so that all
 * drawing uses an 800 x 400 layout, and which has already laid the tinted paper. Each side then
 * paints, in order, the guilloche frame, a rosette holding the denomination, a motif picked by
 * name, and halo text. Later steps cover earlier ones. Every colour is a tint or shade of one ink.
 * Variation comes only from the design's seed through Sequence, so the same design always gets the
 * same drawing steps.
 */
#include "NotePainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Everything is laid out on a note of 800 x 400 units and scaled to the
// requested size.
constexpr qreal kWidth = 800;
constexpr qreal kHeight = 400;
constexpr qreal kPi = 3.14159265358979323846;

// A small generator of our own so that the output never depends on the
// platform's random numbers.
class Sequence
{
public:
    // Multiplying by a large odd constant and adding another spreads neighbouring seeds such as 1,
    // 2 and 3 over very different start states. quint32 arithmetic wraps modulo 2^32.
    explicit Sequence(quint32 seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    quint32 next()
    {
        // Linear congruential step modulo 2^32. The low 8 bits are dropped because the low bits of
        // such a generator repeat with short periods.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Uses 16 bits of next(), which are bits 8 to 23 of the state. Dividing by 65535 makes both
    // ends reachable: 0 gives 0.0 and 0xFFFF gives 1.0.
    qreal unit() { return qreal(next() & 0xFFFF) / 65535.0; }

private:
    quint32 m_state;
};

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    // Moves each channel linearly from 'from' towards 'to'. For example, amount 0.25 from red 0.4
    // towards 1.0 gives 0.55. Alpha is not carried, so the result is always opaque.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

// tint(ink, 0.9) lies 90% of the way to white, so higher amounts give paler colours.
QColor tint(const QColor &ink, qreal amount) { return mix(ink, Qt::white, amount); }
QColor shade(const QColor &ink, qreal amount) { return mix(ink, Qt::black, amount); }

QColor backInk(const QColor &ink)
{
    const QColor hsv = ink.toHsv();
    // Turns the hue 25 degrees, wrapping past 360, so a hue of 350 becomes 15. The result is then
    // darkened by 10%, which sets the back apart from the front ink.
    return shade(QColor::fromHsv((hsv.hue() + 25) % 360, hsv.saturation(), hsv.value()), 0.1);
}

QFont noteFont(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Shrinks the font until text fits into maxWidth: denominations run from
// "1" to "500000000000".
QFont fitted(QFont font, const QString &text, qreal maxWidth)
{
    // Steps down 1 px at a time and stops at 8 px even if the text is still wider than maxWidth.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > maxWidth)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// Text drawn with a pale halo so it stays readable over the underprint.
void drawHaloText(QPainter &painter, const QRectF &box, int flags, const QString &text, const QFont &font,
                  const QColor &ink, const QColor &halo)
{
    painter.setFont(font);
    painter.setPen(halo);
    // Four halo copies, shifted 1.2 units left, right, up and down, form a rim. The ink copy drawn
    // after them sits on top.
    for (const QPointF offset : {QPointF(-1.2, 0), QPointF(1.2, 0), QPointF(0, -1.2), QPointF(0, 1.2)})
        painter.drawText(box.translated(offset), flags, text);
    painter.setPen(ink);
    painter.drawText(box, flags, text);
}

QString spaced(const QString &text)
{
    // "ABC" becomes "A", thin space, "B", thin space, "C". There is no space before the first or
    // after the last letter, and an empty text stays empty.
    QString result;
    for (const QChar c : text) {
        if (!result.isEmpty())
            result += QChar(0x2009); // thin space between letters, as engraved titles have
        result += c;
    }
    return result;
}

void paintPaper(QPainter &painter, const QColor &ink)
{
    const QRectF note(0, 0, kWidth, kHeight);
    // Diagonal gradient across the whole 800 x 400 layout. It is slightly darker in the middle
    // (tint 0.8) than at the corners.
    QLinearGradient paper(note.topLeft(), note.bottomRight());
    paper.setColorAt(0, tint(ink, 0.9));
    paper.setColorAt(0.5, tint(ink, 0.8));
    paper.setColorAt(1, tint(ink, 0.88));
    painter.fillRect(note, paper);

    // The fine wavy underprint that makes a plain area hard to copy.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint(ink, 0.6), 0.7));
    // Rows start at y = 3 every 7 units, which gives 57 rows down to y = 395. Each row is sampled
    // every 4 units, 200 segments, with amplitude 2.2.
    for (qreal y = 3; y < kHeight; y += 7) {
        QPainterPath line;
        // Uses the same formula as the loop below with x = 0, so the path starts exactly on its
        // own curve. The y/31 term shifts each row's phase so that neighbouring rows do not line
        // up.
        line.moveTo(0, y + 2.2 * std::sin(y / 31.0));
        for (qreal x = 4; x <= kWidth; x += 4)
            line.lineTo(x, y + 2.2 * std::sin(x / 23.0 + y / 31.0));
        painter.drawPath(line);
    }
}

// A band around the note in which sine strands, shifted in phase, wind
// along its centre line and cross each other.
void paintGuillocheFrame(QPainter &painter, const QColor &ink, qreal band, int waves, int strands)
{
    // The frame sits 8 units inside the note edge, so it spans 784 x 384.
    const QRectF outer(8, 8, kWidth - 16, kHeight - 16);
    QPainterPath ring;
    ring.addRoundedRect(outer, 18, 18);
    QPainterPath inside;
    inside.addRoundedRect(outer.adjusted(band, band, -band, -band), 10, 10);
    // Ring minus inside leaves the band of width 'band' that gets the base tint. The strands are
    // drawn over it.
    painter.fillPath(ring.subtracted(inside), tint(ink, 0.68));

    const qreal half = band / 2;
    QPainterPath centreLine;
    // Rounded rectangle running halfway across the band. The strands wind around this line.
    centreLine.addRoundedRect(outer.adjusted(half, half, -half, -half), 14, 14);
    constexpr int samples = 1200;
    QVector<QPointF> points(samples + 1);
    QVector<QPointF> normals(samples + 1);
    // Precomputes 1201 points and unit normals once, so every strand uses the same samples.
    // angleAtPercent gives degrees counter-clockwise with y up. With y pointing down, (sin a, cos
    // a) is perpendicular to the direction (cos a, -sin a).
    for (int i = 0; i <= samples; ++i) {
        const qreal t = qreal(i) / samples;
        points[i] = centreLine.pointAtPercent(t);
        const qreal angle = centreLine.angleAtPercent(t) * kPi / 180.0;
        normals[i] = QPointF(std::sin(angle), std::cos(angle));
    }

    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < strands; ++k) {
        // Spreads the strands evenly over one wave. With 6 strands they are 60 degrees apart,
        // which makes them cross each other.
        const qreal phase = 2 * kPi * k / strands;
        QPainterPath strand;
        for (int i = 0; i <= samples; ++i) {
            const qreal t = qreal(i) / samples;
            // Amplitude half - 3 keeps the strands 3 units inside the band edges. The second
            // factor varies between 0.6 and 1.0 at three times the wave rate. Front example: band
            // 26, so half is 13 and the strands swing up to 10 units either side in 56 waves
            // around the loop.
            const qreal offset = (half - 3) * std::sin(2 * kPi * waves * t + phase)
                                 * (0.8 + 0.2 * std::cos(2 * kPi * 3 * waves * t));
            const QPointF point = points[i] + normals[i] * offset;
            if (i == 0)
                strand.moveTo(point);
            else
                strand.lineTo(point);
        }
        // Odd strands are darker and even strands lighter than the ink, so crossings stay visible.
        painter.setPen(QPen(k % 2 ? shade(ink, 0.15) : tint(ink, 0.15), 0.9));
        painter.drawPath(strand);
    }
    // The outlines are drawn after the strands so they sit on top of any strand ends at the band
    // edge.
    painter.setPen(QPen(shade(ink, 0.25), 1.6));
    painter.drawPath(ring);
    painter.setPen(QPen(shade(ink, 0.25), 1.0));
    painter.drawPath(inside);
}

// Closed curves around a centre whose radius swells petals times per turn;
// several of them, turned against each other, make the rosette.
void paintRosette(QPainter &painter, const QPointF &centre, qreal radius, const QColor &ink, int petals,
                  int strands)
{
    painter.setBrush(Qt::NoBrush);
    constexpr int samples = 720;
    for (int k = 0; k < strands; ++k) {
        // Each curve is turned by 1/strands of one petal's period (2π/petals). The curves are
        // therefore spaced evenly within a single petal.
        const qreal phase = 2 * kPi * k / (strands * petals);
        QPainterPath curve;
        for (int i = 0; i <= samples; ++i) {
            const qreal angle = 2 * kPi * i / samples;
            // The radius factor ranges from 0.48 to 1.0 of radius: 0.74, plus or minus 0.2 for the
            // petals, plus or minus 0.06 for a finer ripple at three times the petal rate.
            const qreal r = radius * (0.74 + 0.2 * std::sin(petals * (angle + phase)) + 0.06 * std::cos(3 * petals * angle));
            const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * r;
            if (i == 0)
                curve.moveTo(point);
            else
                curve.lineTo(point);
        }
        painter.setPen(QPen(k % 2 ? ink : tint(ink, 0.35), 0.8));
        painter.drawPath(curve);
    }
    // The disc of 0.52 x radius is drawn after the curves. It covers their innermost dips, which
    // reach down to 0.48, and so clears a field for the denomination.
    QRadialGradient disc(centre, radius * 0.55);
    disc.setColorAt(0, tint(ink, 0.92));
    disc.setColorAt(1, tint(ink, 0.7));
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(disc);
    painter.drawEllipse(centre, radius * 0.52, radius * 0.52);
    // Resets the brush so that later outlines drawn with this painter stay unfilled.
    painter.setBrush(Qt::NoBrush);
}

// Horizontal engraving lines over whatever is in the clip.
void hatch(QPainter &painter, const QRectF &area, const QColor &ink, qreal step, qreal width)
{
    painter.setPen(QPen(ink, width));
    // Runs from the top edge to the bottom edge inclusive at 'step' intervals. Only the current
    // clip decides where the lines show.
    for (qreal y = area.top(); y <= area.bottom(); y += step)
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
}

void paintPortrait(QPainter &painter, const QRectF &frame, const QColor &ink)
{
    QPainterPath oval;
    oval.addEllipse(frame);
    // The gradient radius is 0.7 of the frame width, so the oval's edge falls in a darker tint.
    QRadialGradient light(frame.center(), frame.width() * 0.7);
    light.setColorAt(0, tint(ink, 0.92));
    light.setColorAt(1, tint(ink, 0.5));
    painter.fillPath(oval, light);

    const qreal cx = frame.center().x();
    const qreal top = frame.top();
    const qreal w = frame.width();
    const qreal h = frame.height();

    // A bust in profile, looking right: head, nose, neck and shoulders.
    QPainterPath head;
    // All bust coordinates are fractions of the frame. The portrait therefore scales with whatever
    // rectangle it is given.
    head.addEllipse(QPointF(cx, top + h * 0.36), w * 0.2, h * 0.19);
    QPainterPath nose;
    nose.moveTo(cx + w * 0.17, top + h * 0.32);
    nose.lineTo(cx + w * 0.25, top + h * 0.41);
    nose.lineTo(cx + w * 0.17, top + h * 0.43);
    nose.closeSubpath();
    // Hair over the back and the crown of the head, leaving the face free.
    QPainterPath crown;
    crown.addEllipse(QPointF(cx - w * 0.07, top + h * 0.28), w * 0.2, h * 0.14);
    QPainterPath headOutline;
    headOutline.addEllipse(QPointF(cx - w * 0.01, top + h * 0.35), w * 0.215, h * 0.205);
    // Intersecting with a slightly larger head outline trims the hair to the skull's shape. It
    // keeps the hair from spreading past the back of the head.
    const QPainterPath hair = crown.intersected(headOutline);
    QPainterPath body;
    body.moveTo(cx - w * 0.09, top + h * 0.48);
    body.lineTo(cx + w * 0.07, top + h * 0.5);
    body.lineTo(cx + w * 0.09, top + h * 0.63);
    // The shoulders run down to 1.02 of the frame height, below the oval. The oval clip applied
    // next cuts them off at its edge.
    body.cubicTo(cx + w * 0.34, top + h * 0.67, cx + w * 0.47, top + h * 0.8, cx + w * 0.5, top + h * 1.02);
    body.lineTo(cx - w * 0.5, top + h * 1.02);
    body.cubicTo(cx - w * 0.47, top + h * 0.8, cx - w * 0.34, top + h * 0.67, cx - w * 0.12, top + h * 0.62);
    body.closeSubpath();
    const QPainterPath figure = head.united(nose).united(body);

    // First clip to the oval so the figure fills only inside it. Then narrow the clip to figure
    // plus hair so the hatching covers only the bust. restore() removes both clips before the
    // rings are drawn.
    painter.save();
    painter.setClipPath(oval);
    QLinearGradient skin(frame.topLeft(), frame.bottomRight());
    skin.setColorAt(0, tint(ink, 0.25));
    skin.setColorAt(1, shade(ink, 0.35));
    painter.fillPath(figure, skin);
    painter.fillPath(hair, shade(ink, 0.45));
    painter.setClipPath(figure.united(hair), Qt::IntersectClip);
    hatch(painter, frame, tint(ink, 0.55), 3, 0.8);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shade(ink, 0.3), 2.4));
    painter.drawEllipse(frame);
    painter.setPen(QPen(ink, 0.9));
    // A second, thinner ring 6 units outside the frame.
    painter.drawEllipse(frame.adjusted(-6, -6, 6, 6));
}

QPainterPath starPath(const QPointF &centre, qreal outer, qreal inner, int points)
{
    QPainterPath star;
    // Makes 2 x points vertices, alternating outer and inner radius, starting straight up at -π/2.
    // They are π/points apart, so a 5-point star has vertices every 36 degrees.
    for (int i = 0; i < points * 2; ++i) {
        const qreal angle = -kPi / 2 + kPi * i / points;
        const qreal r = i % 2 ? inner : outer;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * r;
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

// A shield with stripes and a chevron, a star above it, in a laurel wreath.
void paintEmblem(QPainter &painter, const QRectF &area, const QColor &ink)
{
    const QPointF c = area.center();
    const qreal s = qMin(area.width(), area.height());

    painter.setPen(QPen(shade(ink, 0.4), 0.8));
    painter.setBrush(ink);
    // Draws 11 leaves per side. In screen coordinates π/2 points down, so the leaves start 0.25
    // rad from the bottom and climb in 0.2 rad steps to 2.25 rad. That leaves the top open for the
    // star.
    for (const int side : {-1, 1}) {
        for (int i = 0; i < 11; ++i) {
            // From the bottom of the wreath up one side.
            const qreal angle = kPi / 2 + side * (0.25 + i * 0.2);
            const QPointF at = c + QPointF(std::cos(angle), std::sin(angle)) * s * 0.44;
            painter.save();
            painter.translate(at);
            // Converts the angle to degrees and adds 90 so each leaf follows the wreath's curve.
            // Each side is then tilted 25 degrees outward.
            painter.rotate(angle * 180.0 / kPi + 90 + side * 25);
            painter.drawEllipse(QPointF(0, 0), s * 0.05, s * 0.018);
            painter.restore();
        }
    }

    const qreal w = s * 0.46;
    const qreal h = s * 0.56;
    // Shield top is 0.45 h above the centre, so its point reaches 0.55 h below the centre.
    const qreal top = c.y() - h * 0.45;
    QPainterPath shield;
    shield.moveTo(c.x() - w / 2, top);
    shield.lineTo(c.x() + w / 2, top);
    shield.lineTo(c.x() + w / 2, top + h * 0.5);
    shield.cubicTo(c.x() + w / 2, top + h * 0.85, c.x() + w * 0.1, top + h * 0.95, c.x(), top + h);
    shield.cubicTo(c.x() - w * 0.1, top + h * 0.95, c.x() - w / 2, top + h * 0.85, c.x() - w / 2, top + h * 0.5);
    shield.closeSubpath();

    QLinearGradient field(QPointF(c.x(), top), QPointF(c.x(), top + h));
    field.setColorAt(0, tint(ink, 0.3));
    field.setColorAt(1, shade(ink, 0.3));
    painter.fillPath(shield, field);
    painter.save();
    // The clip makes the stripes and the chevron follow the shield's curved base. restore() lifts
    // it before the outline.
    painter.setClipPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint(ink, 0.75));
    // i = 0, 2, 4, 6 paints 4 of 7 equal columns. The three columns in between keep the gradient
    // field, which gives alternating stripes.
    for (int i = 0; i < 7; i += 2)
        painter.drawRect(QRectF(c.x() - w / 2 + i * w / 7, top, w / 7, h));
    QPainterPath chevron;
    chevron.moveTo(c.x() - w / 2, top + h * 0.75);
    chevron.lineTo(c.x(), top + h * 0.35);
    chevron.lineTo(c.x() + w / 2, top + h * 0.75);
    chevron.lineTo(c.x() + w / 2, top + h * 0.95);
    chevron.lineTo(c.x(), top + h * 0.55);
    chevron.lineTo(c.x() - w / 2, top + h * 0.95);
    chevron.closeSubpath();
    painter.fillPath(chevron, shade(ink, 0.45));
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shade(ink, 0.5), 2.2));
    painter.drawPath(shield);

    // The star is centred 0.1 s above the shield top, within the wreath's open top.
    const QPainterPath star = starPath(QPointF(c.x(), top - s * 0.1), s * 0.08, s * 0.033, 5);
    painter.fillPath(star, shade(ink, 0.2));
    painter.setPen(QPen(shade(ink, 0.5), 1.0));
    painter.drawPath(star);
}

// A portico: steps, columns, entablature and pediment; the dome is there on
// every other seed.
void paintBuilding(QPainter &painter, const QRectF &area, const QColor &ink, bool withDome)
{
    const qreal width = area.width() * 0.8;
    const qreal left = area.center().x() - width / 2;
    const qreal base = area.bottom() - area.height() * 0.06;
    const qreal stepHeight = area.height() * 0.035;

    painter.setPen(QPen(shade(ink, 0.45), 1.0));
    // Three steps, each inset 2.5% of the width per side more than the one below and 12% paler,
    // are stacked upward from the base.
    for (int i = 0; i < 3; ++i) {
        const qreal inset = i * width * 0.025;
        painter.setBrush(tint(ink, 0.3 + i * 0.12));
        painter.drawRect(QRectF(left + inset, base - (i + 1) * stepHeight, width - 2 * inset, stepHeight));
    }

    // Lower columns leave room for the dome within the area.
    const qreal columnTop = base - 3 * stepHeight - area.height() * (withDome ? 0.33 : 0.42);
    const qreal columnBottom = base - 3 * stepHeight;
    constexpr int columns = 6;
    // Six columns share 90% of the width, and each takes 52% of its slot. Example: an area 200
    // wide gives width 160, pitch 24 and columns 12.48 wide, centred in their slots.
    const qreal pitch = width * 0.9 / columns;
    const qreal columnWidth = pitch * 0.52;
    for (int i = 0; i < columns; ++i) {
        const qreal x = left + width * 0.05 + pitch * i + (pitch - columnWidth) / 2;
        const QRectF column(x, columnTop, columnWidth, columnBottom - columnTop);
        QLinearGradient round(column.topLeft(), column.topRight());
        round.setColorAt(0, shade(ink, 0.3));
        round.setColorAt(0.4, tint(ink, 0.7));
        round.setColorAt(1, shade(ink, 0.2));
        painter.setBrush(round);
        painter.setPen(QPen(shade(ink, 0.45), 0.8));
        painter.drawRect(column);
        // Three fluting lines at the quarter points, stopping 4 units short of each column end.
        for (int f = 1; f < 4; ++f)
            painter.drawLine(QPointF(x + columnWidth * f / 4, columnTop + 4), QPointF(x + columnWidth * f / 4, columnBottom - 4));
    }

    const qreal beamHeight = area.height() * 0.08;
    const QRectF beam(left + width * 0.02, columnTop - beamHeight, width * 0.96, beamHeight);
    painter.setBrush(tint(ink, 0.45));
    painter.setPen(QPen(shade(ink, 0.45), 1.0));
    painter.drawRect(beam);

    QPainterPath pediment;
    // The pediment overhangs the beam by 4 units at each side and rises 16% of the area height.
    pediment.moveTo(beam.left() - 4, beam.top());
    pediment.lineTo(beam.center().x(), beam.top() - area.height() * 0.16);
    pediment.lineTo(beam.right() + 4, beam.top());
    pediment.closeSubpath();

    // The drum and dome are drawn before the pediment. The pediment, filled afterwards, then
    // covers the base of the drum.
    if (withDome) {
        // The dome stands on a drum that rises from behind the pediment.
        const qreal domeWidth = width * 0.32;
        const qreal drumTop = beam.top() - area.height() * 0.2;
        const QRectF drum(beam.center().x() - domeWidth * 0.42, drumTop, domeWidth * 0.84, beam.top() - drumTop);
        painter.setBrush(tint(ink, 0.5));
        painter.drawRect(drum);
        const QRectF dome(beam.center().x() - domeWidth / 2, drumTop - domeWidth * 0.45, domeWidth, domeWidth * 0.9);
        QPainterPath half;
        half.moveTo(dome.left(), dome.center().y());
        // Starts at 180 degrees and sweeps -180, which traces the upper half of the ellipse.
        // closeSubpath then draws the flat base.
        half.arcTo(dome, 180, -180);
        half.closeSubpath();
        painter.setBrush(tint(ink, 0.35));
        painter.drawPath(half);
        // A spire rises 12 units above the dome's top.
        painter.drawLine(QPointF(dome.center().x(), dome.top()), QPointF(dome.center().x(), dome.top() - 12));
    }
    painter.setBrush(tint(ink, 0.55));
    painter.drawPath(pediment);
}

// Fills a path with a gradient from top to bottom and draws its outline.
void fillShaded(QPainter &painter, const QPainterPath &path, qreal top, qreal bottom, const QColor &upper,
                const QColor &lower, const QPen &outline)
{
    // Only y matters for a vertical gradient, so the x of both points is 0. 'top' and 'bottom' set
    // where the two colours land, not the path's own bounds.
    QLinearGradient gradient(QPointF(0, top), QPointF(0, bottom));
    gradient.setColorAt(0, upper);
    gradient.setColorAt(1, lower);
    painter.fillPath(path, gradient);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void paintSky(QPainter &painter, const QRectF &area, const QColor &ink)
{
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, tint(ink, 0.58));
    sky.setColorAt(1, tint(ink, 0.9));
    painter.fillRect(area, sky);
}

void paintWater(QPainter &painter, const QRectF &area, const QColor &ink)
{
    painter.fillRect(area, tint(ink, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shade(ink, 0.15), 0.9));
    // Wave lines every 6 units. Adding y to the phase gives each line a different offset.
    for (qreal y = area.top() + 4; y < area.bottom(); y += 6) {
        QPainterPath wave;
        wave.moveTo(area.left(), y);
        for (qreal x = area.left(); x <= area.right(); x += 3)
            wave.lineTo(x, y + 1.5 * std::sin(x / 9.0 + y));
        painter.drawPath(wave);
    }
}

void paintBridge(QPainter &painter, const QRectF &area, const QColor &ink)
{
    paintSky(painter, area, ink);
    QPainterPath hills;
    hills.moveTo(area.left(), area.bottom());
    for (qreal x = area.left(); x <= area.right(); x += 4)
        hills.lineTo(x, area.top() + area.height() * (0.3 + 0.06 * std::sin(x / 29.0) + 0.03 * std::sin(x / 11.0)));
    hills.lineTo(area.right(), area.bottom());
    hills.closeSubpath();
    painter.fillPath(hills, tint(ink, 0.55));

    const qreal waterTop = area.top() + area.height() * 0.72;
    paintWater(painter, QRectF(area.left(), waterTop, area.width(), area.bottom() - waterTop), ink);

    const qreal deck = area.top() + area.height() * 0.4;
    const qreal deckHeight = area.height() * 0.07;
    constexpr int arches = 4;
    const qreal span = area.width() / arches;

    QPainterPath body;
    // The bridge body runs from the deck to 2 units below the water line, so it meets the water
    // without a gap.
    body.addRect(QRectF(area.left(), deck, area.width(), waterTop - deck + 2));
    for (int i = 0; i < arches; ++i) {
        const qreal pier = span * 0.14;
        // Half a pier width on each side separates the openings. The ellipse is twice as tall as
        // the gap under the deck, so its centre sits exactly at waterTop and its upper half spans
        // from the water to the underside of the deck.
        const QRectF opening(area.left() + i * span + pier / 2, deck + deckHeight, span - pier,
                             (waterTop - deck - deckHeight) * 2);
        QPainterPath arch;
        // The cutout's straight sides reach waterTop + 2, the bottom of the body. The opening is
        // therefore cleared all the way down.
        arch.moveTo(opening.left(), waterTop + 2);
        arch.lineTo(opening.left(), opening.center().y());
        arch.arcTo(opening, 180, -180);
        arch.lineTo(opening.right(), waterTop + 2);
        arch.closeSubpath();
        body = body.subtracted(arch);
    }
    fillShaded(painter, body, deck, waterTop, tint(ink, 0.25), shade(ink, 0.35), QPen(shade(ink, 0.5), 1.2));

    // Railing posts on the deck.
    painter.setPen(QPen(shade(ink, 0.4), 1.4));
    // The rail runs 14 units above the deck, with posts every 12 units.
    painter.drawLine(QPointF(area.left(), deck - 14), QPointF(area.right(), deck - 14));
    for (qreal x = area.left() + 6; x < area.right(); x += 12)
        painter.drawLine(QPointF(x, deck), QPointF(x, deck - 14));
}

void paintLandscape(QPainter &painter, const QRectF &area, const QColor &ink, Sequence &sequence)
{
    paintSky(painter, area, ink);

    const QPointF sun(area.left() + area.width() * 0.78, area.top() + area.height() * 0.24);
    painter.setPen(QPen(tint(ink, 0.25), 1.0));
    // 36 rays, 10 degrees apart, run from 26 to 48 units out. The disc of radius 20 drawn next
    // leaves a gap between the sun and its rays.
    for (int i = 0; i < 36; ++i) {
        const qreal angle = 2 * kPi * i / 36;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(sun + direction * 26, sun + direction * 48);
    }
    painter.setBrush(tint(ink, 0.3));
    // The disc keeps the ray pen, so it also gets an outline.
    painter.drawEllipse(sun, 20, 20);

    const qreal horizon = area.top() + area.height() * 0.62;
    QPainterPath mountains;
    mountains.moveTo(area.left(), horizon);
    QVector<QPointF> peaks;
    constexpr int count = 4;
    for (int i = 0; i < count; ++i) {
        // Each peak gets a 25%-wide slot with up to 6% horizontal jitter, and a height between 15%
        // and 35% of the area. That takes two draws from the shared sequence per peak, eight in
        // all.
        const qreal x = area.left() + area.width() * (0.12 + i * 0.25 + 0.06 * sequence.unit());
        const qreal y = area.top() + area.height() * (0.15 + 0.2 * sequence.unit());
        peaks.append(QPointF(x, y));
        // Shoulders 10% of the width either side of each peak, at 15% and 18% above the horizon,
        // join neighbouring peaks into one ridge.
        mountains.lineTo(QPointF(x - area.width() * 0.1, horizon - area.height() * 0.15));
        mountains.lineTo(QPointF(x, y));
        mountains.lineTo(QPointF(x + area.width() * 0.1, horizon - area.height() * 0.18));
    }
    mountains.lineTo(area.right(), horizon);
    mountains.closeSubpath();
    fillShaded(painter, mountains, area.top(), horizon, shade(ink, 0.1), shade(ink, 0.45), QPen(tint(ink, 0.2), 0.9));

    painter.setPen(Qt::NoPen);
    painter.setBrush(tint(ink, 0.92));
    for (const QPointF &peak : peaks) {
        // The snow cap's depth is 22% of the peak's height above the horizon, so taller peaks get
        // larger caps.
        const qreal depth = (horizon - peak.y()) * 0.22;
        QPainterPath snow;
        snow.moveTo(peak);
        snow.lineTo(peak + QPointF(depth * 0.55, depth));
        snow.lineTo(peak + QPointF(0, depth * 0.7));
        snow.lineTo(peak + QPointF(-depth * 0.55, depth));
        snow.closeSubpath();
        painter.drawPath(snow);
    }

    paintWater(painter, QRectF(area.left(), horizon, area.width(), area.bottom() - horizon), ink);

    QPainterPath hill;
    hill.moveTo(area.left(), area.bottom());
    for (qreal x = area.left(); x <= area.right(); x += 4)
        hill.lineTo(x, area.bottom() - area.height() * (0.08 + 0.05 * std::sin(x / 37.0)));
    hill.lineTo(area.right(), area.bottom());
    hill.closeSubpath();
    // The dark foreground hill is painted last, over the bottom of the water.
    painter.fillPath(hill, shade(ink, 0.5));
}

void paintSignature(QPainter &painter, const QPointF &at, const QColor &ink, Sequence &sequence)
{
    QPainterPath scribble;
    scribble.moveTo(at);
    QPointF current = at;
    for (int i = 0; i < 6; ++i) {
        // Each of the 6 strokes advances 16 to 26 units right and up to 6 up or down. Each stroke
        // uses four draws from the sequence, so the signature depends on how many draws came
        // before it.
        const QPointF next = current + QPointF(16 + 10 * sequence.unit(), -6 + 12 * sequence.unit());
        scribble.cubicTo(current + QPointF(4, -22 * sequence.unit()), next + QPointF(-6, 18 * sequence.unit()), next);
        current = next;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shade(ink, 0.55), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(scribble);
    painter.setPen(QPen(shade(ink, 0.3), 0.8));
    // The signature line runs from 4 units left of the start to 130 units right. The label below
    // is centred under it.
    painter.drawLine(at + QPointF(-4, 14), at + QPointF(130, 14));
    painter.setFont(noteFont(QStringLiteral("DejaVu Sans"), 9, false));
    painter.drawText(QRectF(at.x() - 4, at.y() + 16, 134, 14), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("GOVERNOR"));
}

void paintMotif(QPainter &painter, const QString &motif, const QRectF &area, const QColor &ink, Sequence &sequence,
                quint32 seed)
{
    // Matches exact lower-case names. Any other text, including an empty one, gives the emblem.
    // For "building" the dome appears when the seed passed in is even.
    if (motif == QLatin1String("portrait"))
        paintPortrait(painter, area, ink);
    else if (motif == QLatin1String("building"))
        paintBuilding(painter, area, ink, seed % 2 == 0);
    else if (motif == QLatin1String("bridge"))
        paintBridge(painter, area, ink);
    else if (motif == QLatin1String("landscape"))
        paintLandscape(painter, area, ink, sequence);
    else
        paintEmblem(painter, area, ink);
}

// What both sides share: the paper, the inks, and text that fits its box.
class NoteSide
{
public:
    // The image has the requested pixel size, but the painter is scaled so callers always draw in
    // 800 x 400 units. Example: a size of 200 x 100 gives a scale of 0.25. Sizes that are not 2:1
    // stretch the picture. m_image is declared before painter, so it is built first and destroyed
    // after the painter is gone.
    NoteSide(const QSize &size, const QColor &ink)
        : m_image(size, QImage::Format_RGB32), ink(ink), dark(shade(ink, 0.55)), halo(tint(ink, 0.88))
    {
        m_image.fill(Qt::white);
        painter.begin(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(size.width() / kWidth, size.height() / kHeight);
        paintPaper(painter, ink);
    }

    // The rosette with the denomination in its centre.
    void rosette(const QString &value, const QPointF &centre, qreal radius, int petals, int strands, int pixelSize)
    {
        paintRosette(painter, centre, radius, ink, petals, strands);
        // The box is 1.74 radius wide and one radius tall, centred on the rosette. The text may be
        // 0.92 radius wide, which is 84.64 for the front's radius of 92.
        const QRectF box(centre.x() - radius * 0.87, centre.y() - radius * 0.5, radius * 1.74, radius);
        text(box, Qt::AlignCenter, value, pixelSize, radius * 0.92);
    }

    // Serif bold unless a font is given; shrunk until it fits maxWidth.
    void text(const QRectF &box, int flags, const QString &value, int pixelSize, qreal maxWidth,
              const QColor &colour = QColor(), const QFont &font = QFont())
    {
        // A font equal to a default QFont means none was given. In that case the bold serif at
        // pixelSize is used.
        const QFont base = font == QFont() ? noteFont(QStringLiteral("DejaVu Serif"), pixelSize, true) : font;
        // An invalid colour, the default, selects the dark shade of the ink.
        drawHaloText(painter, box, flags, value, fitted(base, value, maxWidth), colour.isValid() ? colour : dark, halo);
    }

    // Ends painting so the image is complete before it is returned. Call it once, after all
    // drawing on this side.
    QImage finish()
    {
        painter.end();
        return m_image;
    }

private:
    QImage m_image;

public:
    // The painter and inks are public so the Paint functions can pass them to the free drawing
    // helpers.
    QPainter painter;
    const QColor ink;
    const QColor dark;
    const QColor halo;
};

} // namespace

QString NoteSerialNumber(const NoteDesign &design)
{
    // A sequence of its own, seeded apart from the drawing sequences. The serial therefore does
    // not shift with the motif or signature.
    Sequence sequence(design.seed ^ 0x5EED);
    QString serial;
    serial += QChar(u'A' + sequence.next() % 26);
    serial += QChar(u'A' + sequence.next() % 26);
    serial += QLatin1Char(' ');
    // Two letters A to Z from mod 26, then mod 10^7 padded to seven digits. For example, 4213
    // becomes "0004213".
    serial += QString::number(sequence.next() % 10000000).rightJustified(7, QLatin1Char('0'));
    return serial;
}

QImage PaintNoteFront(const NoteDesign &design, const QSize &size)
{
    NoteSide side(size, design.colour);
    QPainter &painter = side.painter;
    Sequence sequence(design.seed);
    const QString &value = design.denomination;

    paintGuillocheFrame(painter, side.ink, 26, 56, 6);
    // The rosette gets 9 to 12 petals from seed % 4, in 7 strands, with the denomination starting
    // at 64 px.
    side.rosette(value, QPointF(612, 200), 92, 9 + int(design.seed % 4), 7, 64);
    // The motif shares 'sequence' with the signature drawn later. A motif that draws from it, such
    // as the landscape, changes the signature.
    paintMotif(painter, design.frontMotif, QRectF(70, 74, 200, 250), side.ink, sequence, design.seed);

    side.text(QRectF(290, 42, 460, 46), Qt::AlignCenter, design.country.toUpper(), 34, 440);
    // The denomination appears in the top-left and bottom-right corners, each with its own width
    // limit.
    side.text(QRectF(44, 36, 200, 42), Qt::AlignLeft | Qt::AlignVCenter, value, 36, 170);
    side.text(QRectF(556, 322, 200, 42), Qt::AlignRight | Qt::AlignVCenter, value, 36, 190);
    // The spaced title uses the main ink instead of the dark shade.
    side.text(QRectF(290, 300, 300, 34), Qt::AlignCenter, spaced(design.title.toUpper()), 24, 290, side.ink);
    side.text(QRectF(290, 334, 300, 20), Qt::AlignCenter, design.series, 12, 290, side.dark,
              noteFont(QStringLiteral("DejaVu Sans"), 12, false));

    paintSignature(painter, QPointF(318, 236), side.ink, sequence);

    const QString serial = NoteSerialNumber(design);
    const QFont serialFont = noteFont(QStringLiteral("DejaVu Sans Mono"), 17, true);
    const QColor serialInk(150, 20, 25);
    // The serial is printed twice in red-brown monospace, upper middle and lower left. Passing the
    // font skips the default serif.
    side.text(QRectF(300, 96, 200, 26), Qt::AlignLeft | Qt::AlignVCenter, serial, 17, 200, serialInk, serialFont);
    side.text(QRectF(50, 334, 220, 26), Qt::AlignLeft | Qt::AlignVCenter, serial, 17, 220, serialInk, serialFont);
    return side.finish();
}

QImage PaintNoteBack(const NoteDesign &design, const QSize &size)
{
    // The back is painted with the hue-shifted, darker ink.
    NoteSide side(size, backInk(design.colour));
    QPainter &painter = side.painter;
    // A different seed mix from the front, so the back's motif variation does not repeat the
    // front's.
    Sequence sequence(design.seed * 7 + 3);
    const QString &value = design.denomination;

    paintGuillocheFrame(painter, side.ink, 30, 44, 5);
    // The back rosette sits on the left with 7 to 9 petals from seed % 3.
    side.rosette(value, QPointF(120, 200), 78, 7 + int(design.seed % 3), 6, 56);

    const QRectF panel(222, 62, 400, 250);
    QPainterPath frame;
    frame.addRoundedRect(panel, 16, 16);
    // The clip confines the panel fill and the motif to the rounded panel. restore() lifts it
    // before the two frame outlines are drawn over the edge.
    painter.save();
    painter.setClipPath(frame);
    painter.fillRect(panel, tint(side.ink, 0.8));
    // seed + 1 flips the dome rule, so a building on the back gets its dome when the design's seed
    // is odd.
    paintMotif(painter, design.backMotif, panel.adjusted(10, 10, -10, -10), side.ink, sequence, design.seed + 1);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shade(side.ink, 0.35), 2.4));
    painter.drawPath(frame);
    painter.setPen(QPen(side.ink, 0.9));
    painter.drawRoundedRect(panel.adjusted(-6, -6, 6, 6), 20, 20);

    side.text(QRectF(640, 70, 120, 240), Qt::AlignCenter, value, 60, 116);
    side.text(QRectF(200, 320, 444, 36), Qt::AlignCenter, spaced(design.country.toUpper()), 26, 440);
    side.text(QRectF(222, 36, 400, 24), Qt::AlignCenter, design.title.toUpper(), 17, 396, side.ink);
    return side.finish();
}
