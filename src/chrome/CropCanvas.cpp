/*
 * Draws the crop over the still frame and turns mouse input into crop changes. Painting and hit
 * testing share one coordinate space, whose origin lies at the margin, and the geometry object
 * converts between it and video pixels. A press stores the zone and the crop of that moment, moves
 * derive a new crop from those two and emit it, and the release drops them. The geometry is held
 * by reference: it has to stay alive while the canvas is in use, and a ratio locked by its owner
 * applies to the next move.
 */
#include "chrome/CropCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace ostrel {

CropCanvas::CropCanvas(CropGeometry& geometry, QWidget* parent)
    : QWidget(parent)
    , geometry_(geometry)
    , spinner_(new QTimer(this))
{
    // Without tracking, moves arrive only while a button is down, and the pointer's shape could
    // not follow the zones.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Twelve steps of 80 ms make one turn in 960 ms.
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update();
    });
    spinner_->start();
}

// Emits nothing, so a receiver of cropDragged can call it without starting a loop.
void CropCanvas::setCrop(const QRectF& crop)
{
    crop_ = crop;
    update();
}

void CropCanvas::setFrame(const QImage& frame)
{
    frame_ = frame;
    if (!frame_.isNull())
        spinner_->stop();
    update();
}

QSizeF CropCanvas::area() const
{
    // At least one point a side, so a widget smaller than its margins still gives a positive area
    // to fit into.
    return QSizeF(std::max(1, width() - 2 * margin), std::max(1, height() - 2 * margin));
}

QPointF CropCanvas::inArea(QPointF widgetPoint) const
{
    return widgetPoint - QPointF(margin, margin);
}

QRectF CropCanvas::imageRect() const
{
    return geometry_.fit(area());
}

QRectF CropCanvas::cropRect() const
{
    return geometry_.displayRect(crop_, area());
}

std::vector<QPointF> CropCanvas::handlePoints() const
{
    const QRectF r = cropRect();
    const double xs[] = {r.left(), r.center().x(), r.right()};
    const double ys[] = {r.top(), r.center().y(), r.bottom()};
    std::vector<QPointF> points;
    for (double y : ys) {
        for (double x : xs) {
            if (x != xs[1] || y != ys[1])
                points.emplace_back(x, y);
        }
    }
    return points;
}

Qt::CursorShape CropCanvas::cursorFor(const std::optional<CropZone>& zone)
{
    if (!zone)
        return Qt::ArrowCursor;
    if (zone->isMove)
        return Qt::OpenHandCursor;
    // Equal signs are the top-left and bottom-right corners, which share the falling diagonal;
    // unequal ones share the rising diagonal.
    if (zone->cx != 0 && zone->cy != 0)
        return zone->cx == zone->cy ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    return zone->cy == 0 ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

void CropCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    const QRectF fit = imageRect();
    const double scale = geometry_.scale(area());

    if (!frame_.isNull()) {
        // The whole video scaled, shifted so only the bounds show in the fit.
        painter.save();
        painter.setClipRect(fit);
        const QRectF bounds = geometry_.bounds();
        const QSizeF video = geometry_.videoSize() * scale;
        // With bounds starting at x = 4 and a scale of 0.5, the image begins 2 points left of the
        // fit and the clip hides that strip.
        painter.drawImage(QRectF(fit.left() - bounds.left() * scale, fit.top() - bounds.top() * scale, video.width(),
                                 video.height()),
                          frame_);
        painter.restore();
    } else {
        QPainterPath placeholder;
        placeholder.addRoundedRect(fit, 4, 4);
        painter.fillPath(placeholder, Qt::black);
        const QPointF centre(area().width() / 2, area().height() / 2);
        for (int i = 0; i < 12; ++i) {
            // Adding 12 keeps the remainder from going negative: step 0 and tick 11 give age 1.
            // The tick at the current step is opaque, and older ones fade down to 0.15.
            const int age = (spinnerStep_ - i + 12) % 12;
            QColor tick(Qt::white);
            tick.setAlphaF(std::max(0.15, 1.0 - age / 12.0));
            painter.save();
            painter.translate(centre);
            painter.rotate(i * 30.0);
            painter.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -6), QPointF(0, -10));
            painter.restore();
        }
    }

    const QRectF r = cropRect();
    QPainterPath dim;
    // The crop lies in both rectangles, so odd-even filling leaves it clear and dims only the
    // rest.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(fit);
    dim.addRect(r);
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.55f));

    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, which keeps the stroke inside the crop.
    painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));

    QPen grid(QColor::fromRgbF(1, 1, 1, 0.35f), 1);
    grid.setDashPattern({4, 4});
    painter.setPen(grid);
    for (int i = 1; i <= 2; ++i) {
        const double x = r.left() + r.width() * i / 3;
        const double y = r.top() + r.height() * i / 3;
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }

    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 1));
    painter.setBrush(Qt::white);
    for (const QPointF& point : handlePoints())
        painter.drawEllipse(point, 5.0, 5.0);
}

void CropCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QSizeF canvas = area();
    pressAt_ = inArea(event->position());
    const auto zone = CropGeometry::zone(geometry_.toVideo(pressAt_, canvas), crop_, geometry_.scale(canvas));
    if (!zone) {
        // Until the release, moves with a button held then leave the pointer's shape alone.
        pressIgnored_ = true;
        return;
    }
    pressIgnored_ = false;
    drag_ = CropDrag{*zone, crop_};
    if (zone->isMove)
        setCursor(Qt::ClosedHandCursor);
}

void CropCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QSizeF canvas = area();
    const QPointF at = inArea(event->position());
    if (drag_) {
        const double scale = std::max(geometry_.scale(canvas), 1e-9);
        // Measured from the press, not from the last move, so overshoot past the bounds does not
        // add up. At a scale of 0.5, 30 points are 60 video pixels.
        const QPointF translation = (at - pressAt_) / scale;
        crop_ = geometry_.dragged(*drag_, translation);
        update();
        emit cropDragged(crop_);
        return;
    }
    if (event->buttons() != Qt::NoButton && pressIgnored_)
        return;
    setCursor(cursorFor(CropGeometry::zone(geometry_.toVideo(at, canvas), crop_, geometry_.scale(canvas))));
}

void CropCanvas::mouseReleaseEvent(QMouseEvent*)
{
    drag_.reset();
    pressIgnored_ = false;
}

void CropCanvas::leaveEvent(QEvent*)
{
    if (!drag_)
        setCursor(Qt::ArrowCursor);
}

} // namespace ostrel

#include "moc_CropCanvas.cpp"
