/*
 * Pure geometry for the picture view's selection. GripAt turns a pointer position in view space
 * into a grip. Dragged and Drawn turn drags measured in picture pixels into a selection kept
 * inside bounds. FitScale, Placed and ZoomedAt produce the Mapping between picture and view.
 * ZoomedAt ends in Placed, so a zoom result is clamped and centred by the same rule as any other
 * placement.
 */
#include "editing/SelectionGeometry.h"

#include <QtGlobal>

namespace SelectionGeometry {

Grip GripAt(const QRectF &shown, const QPointF &point, double handle)
{
    if (shown.isEmpty())
        return Grip::None;
    // Half the handle on each side: with handle 8, a point within 4 pixels of an edge or a middle
    // line counts as on it.
    const double h = handle / 2;
    const auto near = [h](double a, double b) { return qAbs(a - b) <= h; };
    const bool left = near(point.x(), shown.left());
    const bool right = near(point.x(), shown.right());
    const bool top = near(point.y(), shown.top());
    const bool bottom = near(point.y(), shown.bottom());
    // Example for the corner order below: take a 6×6 rectangle at 0,0 with handle 8. The point
    // (3,0) lies within 4 of both left and top, so it is TopLeft, not Top.
    const bool midX = near(point.x(), shown.center().x());
    const bool midY = near(point.y(), shown.center().y());
    // Corners first: on a small selection the handles overlap.
    if (top && left)
        return Grip::TopLeft;
    if (top && right)
        return Grip::TopRight;
    if (bottom && left)
        return Grip::BottomLeft;
    if (bottom && right)
        return Grip::BottomRight;
    if (left && midY)
        return Grip::Left;
    if (right && midY)
        return Grip::Right;
    if (top && midX)
        return Grip::Top;
    if (bottom && midX)
        return Grip::Bottom;
    return shown.contains(point) ? Grip::Move : Grip::None;
}

QRect Dragged(const QRect &start, Grip grip, const QPoint &delta, const QRect &bounds)
{
    QRect r = start.normalized();
    // None, or empty bounds, returns the start only normalized, so a rectangle given right to left
    // comes back with positive size.
    if (grip == Grip::None || bounds.isEmpty())
        return r;
    if (grip == Grip::Move) {
        // A selection bigger than bounds first shrinks to fit and is then clamped. In bounds 0,0
        // 100×100, a 20×20 rectangle at x 90 moved by +5 lands at x 80, because its left edge can
        // go no further than 100 - 20.
        const int width = qMin(r.width(), bounds.width());
        const int height = qMin(r.height(), bounds.height());
        const int x = qBound(bounds.left(), r.left() + delta.x(), bounds.left() + bounds.width() - width);
        const int y = qBound(bounds.top(), r.top() + delta.y(), bounds.top() + bounds.height() - height);
        return QRect(x, y, width, height);
    }
    // Edges as positions between pixels: left/top at the first pixel,
    // right/bottom after the last.
    int left = r.left();
    int top = r.top();
    int right = r.left() + r.width();
    int bottom = r.top() + r.height();
    const int minX = bounds.left();
    const int maxX = bounds.left() + bounds.width();
    const int minY = bounds.top();
    const int maxY = bounds.top() + bounds.height();
    const bool moveLeft = grip == Grip::Left || grip == Grip::TopLeft || grip == Grip::BottomLeft;
    const bool moveRight = grip == Grip::Right || grip == Grip::TopRight || grip == Grip::BottomRight;
    const bool moveTop = grip == Grip::Top || grip == Grip::TopLeft || grip == Grip::TopRight;
    const bool moveBottom = grip == Grip::Bottom || grip == Grip::BottomLeft || grip == Grip::BottomRight;
    // Each moved edge is clamped against the opposite edge, and left and top are settled before
    // right and bottom, so width and height stay at least 1. Example: a rectangle from 10 to 30
    // dragged on Left by +50 stops at left 29, width 1.
    if (moveLeft)
        left = qBound(minX, left + delta.x(), right - 1);
    if (moveRight)
        right = qBound(left + 1, right + delta.x(), maxX);
    if (moveTop)
        top = qBound(minY, top + delta.y(), bottom - 1);
    if (moveBottom)
        bottom = qBound(top + 1, bottom + delta.y(), maxY);
    return QRect(left, top, right - left, bottom - top);
}

QRect Drawn(const QPoint &anchor, const QPoint &point, const QRect &bounds)
{
    // The clamp allows bounds.left() + width, one past the last pixel, to match the right and
    // bottom edges in Dragged. Example: bounds 0,0 100×100, anchor (50,50) and point (-10,70) give
    // (0,50) with size 50×20. An anchor equal to the point gives an empty rectangle.
    const auto clampX = [&bounds](int x) { return qBound(bounds.left(), x, bounds.left() + bounds.width()); };
    const auto clampY = [&bounds](int y) { return qBound(bounds.top(), y, bounds.top() + bounds.height()); };
    const int x1 = clampX(anchor.x());
    const int x2 = clampX(point.x());
    const int y1 = clampY(anchor.y());
    const int y2 = clampY(point.y());
    return QRect(qMin(x1, x2), qMin(y1, y2), qAbs(x2 - x1), qAbs(y2 - y1));
}

double FitScale(const QSize &picture, const QSize &view)
{
    if (picture.isEmpty() || view.isEmpty())
        return 1.0;
    // The tighter axis wins, then the result is capped at 1 and floored at MinZoom. A 4000×3000
    // picture in an 800×600 view gives 0.2; a 100×100 picture gives 1, not 6.
    const double s = qMin(double(view.width()) / picture.width(), double(view.height()) / picture.height());
    return qBound(MinZoom, qMin(s, 1.0), 1.0);
}

Mapping Placed(const QSize &picture, const QSize &view, double scale, const QPointF &origin)
{
    Mapping m;
    m.scale = qBound(MinZoom, scale, MaxZoom);
    // If the shown picture fits, the origin centres it. Otherwise the origin is held between room
    // - shown and 0, so no gap opens at either edge: 1000 shown in 800 of room keeps the origin
    // within -200..0.
    const auto place = [](double shown, double room, double at) {
        if (shown <= room)
            return (room - shown) / 2;
        return qBound(room - shown, at, 0.0);
    };
    m.origin = QPointF(place(picture.width() * m.scale, view.width(), origin.x()),
                       place(picture.height() * m.scale, view.height(), origin.y()));
    return m;
}

Mapping ZoomedAt(const Mapping &mapping, const QSize &picture, const QSize &view, double factor, const QPointF &anchor)
{
    // This is the picture point under the anchor before zooming, and the new origin anchor - under
    // * scale maps it back to the anchor. Example: scale 1, origin 0, anchor 100, factor 2 gives
    // origin -100, and picture point 100 then shows at -100 + 200 = 100. Placed may still shift
    // it. At MaxZoom, a factor above 1 leaves the scale as it is.
    const QPointF under = mapping.toPicture(anchor);
    const double scale = qBound(MinZoom, mapping.scale * factor, MaxZoom);
    return Placed(picture, view, scale, anchor - under * scale);
}

} // namespace SelectionGeometry
