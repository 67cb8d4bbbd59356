#pragma once
// The rows of one zoom transition of the zoom segment editor: the kind
// (Smooth, Instant, Custom), the curve editor for Custom and the duration
// unless Instant. Shows the given values; edits go out through the
// signals, and the editor writes them into the segment. Main thread only.

#include "model/ZoomSegment.h"

#include <QWidget>

namespace ostrel {

class FBezierEditor;
class FDropdown;
class FSliderRow;

class ZoomTransitionRows : public QWidget {
    Q_OBJECT
public:
    explicit ZoomTransitionRows(QWidget* parent = nullptr);

    // Shows the stored fields; absent ones as smooth, 0.8 s and the default
    // curve.
    void showTransition(std::optional<ZoomAnim> kind, std::optional<double> seconds, std::optional<BezierCurve> curve);

    FDropdown* kind() const { return kind_; }
    FBezierEditor* curve() const { return curve_; }
    FSliderRow* duration() const { return duration_; }

signals:
    void kindEdited(ZoomAnim kind);
    void curveEdited(const BezierCurve& curve);
    void durationEdited(double seconds);

private:
    FDropdown* kind_;
    FBezierEditor* curve_;
    FSliderRow* duration_;
    BezierCurve shownCurve_ = defaultZoomCurve;
};

} // namespace ostrel
