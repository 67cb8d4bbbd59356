#pragma once
// Where the items of the video lie on the canvas at the playhead: the
// geometry the canvas's hit tests, aids and gestures ask of the frame
// composer. The editor builds a fresh one for every query from the model,
// so it matches the frame the preview shows; tests use a plain mapping.

#include "compose/composer/FrameComposer.h"
#include "model/Annotation.h"
#include "model/StyleEnums.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>

namespace ostrel {

class CanvasMapper {
public:
    virtual ~CanvasMapper() = default;
    // The video UV under a canvas point (not clamped into 0…1).
    virtual QPointF videoUV(QPointF canvasPoint) const = 0;
    // Where a video UV point is drawn; none when it falls more than a tenth
    // of the canvas outside it.
    virtual std::optional<QPointF> anchorPoint(double x, double y) const = 0;
    virtual std::optional<QPointF> visibleCursorUV() const = 0;
    virtual QSizeF pinnedGap(const Annotation& annotation) const = 0;
    virtual std::pair<AnnotationAnchorH, AnnotationAnchorV> placementAnchors(const Annotation& annotation) const = 0;
    // The camera bubble's rectangle on the canvas.
    virtual QRectF cameraRect() const = 0;
    virtual QPointF cameraAnchorCenter(CameraAnchor anchor, double halfWidth, double halfHeight) const = 0;
    // The elastic pull on a chip during a drag, as fractions of the canvas.
    virtual std::optional<QSizeF> rubberBandOffset(const QUuid& annotationID) const = 0;
};

// The real mapping: a composer snapshot evaluated at one source time.
class ComposerCanvasMapper : public CanvasMapper {
public:
    ComposerCanvasMapper(FrameComposer composer, double seconds)
        : composer_(std::move(composer))
        , seconds_(seconds)
    {
    }
    QPointF videoUV(QPointF canvasPoint) const override { return composer_.videoUV(canvasPoint, seconds_); }
    std::optional<QPointF> anchorPoint(double x, double y) const override
    {
        return composer_.annotationAnchorPoint(x, y, seconds_);
    }
    std::optional<QPointF> visibleCursorUV() const override { return composer_.visibleCursorUV(seconds_); }
    QSizeF pinnedGap(const Annotation& annotation) const override { return composer_.pinnedGap(annotation); }
    std::pair<AnnotationAnchorH, AnnotationAnchorV> placementAnchors(const Annotation& annotation) const override
    {
        return FrameComposer::placementAnchors(annotation);
    }
    QRectF cameraRect() const override { return composer_.cameraRect(); }
    QPointF cameraAnchorCenter(CameraAnchor anchor, double halfWidth, double halfHeight) const override
    {
        return composer_.cameraAnchorCenter(anchor, halfWidth, halfHeight);
    }
    std::optional<QSizeF> rubberBandOffset(const QUuid& annotationID) const override;

private:
    FrameComposer composer_;
    double seconds_;
};

} // namespace ostrel
