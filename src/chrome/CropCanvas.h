#pragma once
// The crop sheet's canvas: the still frame (or a black placeholder with a
// spinner until it arrives) limited to the crop bounds and fitted into the
// widget, with the crop overlay over it: everything outside the crop dimmed,
// a border, a dashed rule-of-thirds grid and eight round handles. A press in
// a zone starts a move or resize that follows the pointer from the press; the
// pointer's shape follows the zone under it. Works the same before the frame
// arrives. Main thread only.

#include "chrome/CropGeometry.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QTimer;

namespace ostrel {

class CropCanvas : public QWidget {
    Q_OBJECT

public:
    // The frame is fitted inside a margin, which the handles may overlap.
    static constexpr int margin = 24;

    CropCanvas(CropGeometry& geometry, QWidget* parent = nullptr);

    QRectF crop() const { return crop_; }
    void setCrop(const QRectF& crop);
    bool hasFrame() const { return !frame_.isNull(); }
    void setFrame(const QImage& frame);
    std::optional<CropDrag> drag() const { return drag_; }

    // The fit of the bounds and the crop in the area inside the margin.
    QRectF imageRect() const;
    QRectF cropRect() const;
    // The eight handle centres: corners and edge middles, top row first.
    std::vector<QPointF> handlePoints() const;
    static Qt::CursorShape cursorFor(const std::optional<CropZone>& zone);

signals:
    // A drag changed the crop.
    void cropDragged(const QRectF& crop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSizeF area() const;
    QPointF inArea(QPointF widgetPoint) const;

    CropGeometry& geometry_;
    QRectF crop_;
    QImage frame_;
    std::optional<CropDrag> drag_;
    bool pressIgnored_ = false;
    QPointF pressAt_;
    QTimer* spinner_;
    int spinnerStep_ = 0;
};

} // namespace ostrel
