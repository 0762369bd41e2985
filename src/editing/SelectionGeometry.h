#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// The rules of a picture view with a selection rectangle: where the picture
// sits at a zoom, how the wheel zooms about the pointer, and how dragging a
// handle of the selection moves or resizes it. Kept apart from the widget so
// they can be checked on their own.
namespace SelectionGeometry {

// The part of a selection under the pointer.
enum class Grip { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Handles are squares of `handle` view pixels centred on the corners and on
// the middles of the edges; inside the rectangle elsewhere is Move.
Grip GripAt(const QRectF &shown, const QPointF &point, double handle);

// The selection after its grip was dragged by delta picture pixels: moving
// keeps the size and stays inside bounds; an edge stops at the bounds and
// one pixel short of the opposite edge.
QRect Dragged(const QRect &start, Grip grip, const QPoint &delta, const QRect &bounds);

// A new selection drawn from anchor to point, inside bounds.
QRect Drawn(const QPoint &anchor, const QPoint &point, const QRect &bounds);

inline constexpr double MinZoom = 0.02;
inline constexpr double MaxZoom = 16.0;
inline constexpr double WheelStep = 1.25;

// Picture pixel p shows at origin + p * scale.
struct Mapping
{
    double scale = 1.0;
    QPointF origin;
    QPointF toView(const QPointF &picture) const { return origin + picture * scale; }
    QPointF toPicture(const QPointF &view) const { return (view - origin) / scale; }
    QRectF toView(const QRectF &picture) const
    {
        return QRectF(toView(picture.topLeft()), picture.size() * scale);
    }
};

// The zoom at which the whole picture shows: never above 1, so a small
// picture keeps its own size.
double FitScale(const QSize &picture, const QSize &view);

// The mapping with its origin put right: a picture narrower (shorter) than
// the view is centred, a larger one is kept from leaving a gap at an edge.
Mapping Placed(const QSize &picture, const QSize &view, double scale, const QPointF &origin);

// Zooms by factor (within MinZoom..MaxZoom) so that the picture point under
// anchor stays under it as far as placing allows.
Mapping ZoomedAt(const Mapping &mapping, const QSize &picture, const QSize &view, double factor, const QPointF &anchor);

} // namespace SelectionGeometry
