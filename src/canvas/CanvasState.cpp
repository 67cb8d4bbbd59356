/*
 * Gives each mask handle its point on the region's rectangle and its resize cursor, so that
 * drawing and pointer handling share one layout.
 */
#include "canvas/CanvasState.h"

namespace ostrel {

// Corners and edge midpoints: a rectangle at (10, 20) of 100 by 40 has Right at (110, 40).
QPointF maskHandlePoint(MaskHandle handle, const QRectF& r)
{
    switch (handle) {
    case MaskHandle::TopLeft: return {r.left(), r.top()};
    case MaskHandle::Top: return {r.center().x(), r.top()};
    case MaskHandle::TopRight: return {r.right(), r.top()};
    case MaskHandle::Right: return {r.right(), r.center().y()};
    case MaskHandle::BottomRight: return {r.right(), r.bottom()};
    case MaskHandle::Bottom: return {r.center().x(), r.bottom()};
    case MaskHandle::BottomLeft: return {r.left(), r.bottom()};
    case MaskHandle::Left: return {r.left(), r.center().y()};
    }
    return r.center();
}

Qt::CursorShape maskHandleCursor(MaskHandle handle)
{
    switch (handle) {
    // Opposite corners share a cursor, as both resize along the same diagonal.
    case MaskHandle::TopLeft:
    case MaskHandle::BottomRight: return Qt::SizeFDiagCursor;
    case MaskHandle::TopRight:
    case MaskHandle::BottomLeft: return Qt::SizeBDiagCursor;
    case MaskHandle::Top:
    case MaskHandle::Bottom: return Qt::SizeVerCursor;
    case MaskHandle::Left:
    case MaskHandle::Right: return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace ostrel

#include "moc_CanvasState.cpp"
