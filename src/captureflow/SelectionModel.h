#pragma once
// The state the overlay views and the region panel share: the aspect lock,
// whether the pick can be confirmed, the mode, the active view's area in
// screen-local points and that screen's pixels per point. Main thread only.

#include "captureflow/FlowPorts.h"
#include "model/CaptureTarget.h"

#include <QObject>
#include <QRectF>

#include <optional>

namespace ostrel {

class SelectionModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    AspectRatio aspect = AspectRatio::Free;
    bool canConfirm = false;
    SelectionMode mode = SelectionMode::Region;
    std::optional<QRectF> rect;
    double scale = 1.0;

    void publish() { emit changed(); }

signals:
    void changed();
};

} // namespace ostrel
