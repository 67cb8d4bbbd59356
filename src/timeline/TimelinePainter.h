#pragma once
// Draws the timeline's content, the rows under its toolbar: the ruler with
// its labels and the playhead label, the clip track with the hold blocks,
// clips and pauses, the zoom, annotation and mask lanes, and the playhead
// and hover lines over them. The painter's origin is the left edge of the
// rows at the top of the ruler; `width` is the rows' width. Reads one
// snapshot of the controller's state; keeps nothing. Main thread only.

#include "timeline/TimelineBlockStyle.h"
#include "timeline/TimelineController.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace ostrel {

class TimelinePainter {
public:
    TimelinePainter(const TimelineController& controller, double width);

    // `exposed` (row coordinates) limits the blocks drawn; an empty rect
    // draws everything.
    void paint(QPainter& painter, const QRectF& exposed = {}) const;

    // The playhead label's pill, centred at (px, 10) on a ruler `width` wide and
    // kept inside it at both ends.
    static QRectF playheadLabelRect(const QString& text, double px, double width);
    // The ruler's time labels for a row `width` wide that shows `total`
    // seconds, left to right, in ruler coordinates; the labels the
    // playhead's pill would cover are left out.
    struct RulerLabel {
        QString text;
        QRectF rect;
    };
    static std::vector<RulerLabel> rulerLabels(double width, double total, const QRectF& playheadPill);

    // Where a clip's length label `text` goes in the clip's `block`: centred,
    // or, where a pause marker would cover it, as near the centre as a free
    // stretch between the markers allows; nothing when no stretch holds it.
    // `pauses` are the pause markers' blocks, in the same coordinates.
    static std::optional<QRectF> clipLengthLabelRect(const QRectF& block, const QString& text,
                                                     const std::vector<QRectF>& pauses);

    // Shared block looks of the lanes.
    static QColor frostedFill(bool active, bool hovered);
    static void paintDwellGlyph(QPainter& painter, QPointF centre, double size, const QColor& color);

private:
    void paintRuler(QPainter& painter) const;
    void paintTrack(QPainter& painter) const;
    void paintClip(QPainter& painter, const ClipSpan& span) const;
    void paintDwell(QPainter& painter, const Dwell& dwell) const;
    void paintZoomLane(QPainter& painter) const;
    void paintZoomBlock(QPainter& painter, const ZoomSegment& segment, const QRectF& block) const;
    void paintAnnotationLane(QPainter& painter) const;
    void paintMaskLane(QPainter& painter) const;
    // A lane whose blocks may overlap, drawn bottom to top, each shadowing
    // the one drawn before it where they meet.
    struct StackedBlock {
        QUuid id;
        QRectF rect;
        QString text;
    };
    void paintStackedLane(QPainter& painter, const LaneBlockStyle& style, const std::vector<StackedBlock>& blocks,
                          const std::optional<QUuid>& selected,
                          const std::optional<std::pair<QUuid, LaneDragZone>>& drag, const QString& icon,
                          double textAbove) const;
    void paintLaneBackground(QPainter& painter) const;
    void paintLaneBlock(QPainter& painter, const LaneBlockStyle& style, const QRectF& block, bool selected,
                        double hovered, const QString& icon, double iconAbove, const QString& text, double textAbove,
                        bool leadingDragged, bool trailingDragged) const;
    void paintHandles(QPainter& painter, const QRectF& block, double leadingOpacity, double trailingOpacity) const;
    void paintLines(QPainter& painter) const;
    bool visible(const QRectF& block) const;

    const TimelineController& controller_;
    const TimelineState& state_;
    TimelineLayout layout_;
    TimelineRows rows_;
    std::vector<ClipSpan> spans_;
    std::vector<QRectF> pauseBlocks_;
    double width_;
    double total_;
    mutable QRectF exposed_;
};

} // namespace ostrel
