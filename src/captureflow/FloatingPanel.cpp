#include "captureflow/FloatingPanel.h"

#include "captureflow/X11DesktopHints.h"
#include "uikit/TranslucencyFallback.h"
#include "uikit/WindowFlagsInPlace.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace ostrel {

namespace {

// The entrance rises this far into place while it fades in.
constexpr double entranceRise = 26;

} // namespace

FloatingPanel::FloatingPanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , content_(content)
    , translucency_(new TranslucencyFallback(this, [this] { return shape ? shape() : QRegion(); }))
{
    setObjectName(QStringLiteral("CaptureBarPanel"));
    setWindowTitle(QStringLiteral("Ostrel capture bar"));
    // No layout: a layout resizes the window on its own when the content
    // grows, from the top-left corner. Every size change comes through
    // fitContent instead, which places the window by the rules above.
    content->setParent(this);
    content->move(0, 0);
    content->installEventFilter(this);
    resize(480, 96);
    fitContent();
}

QRect FloatingPanel::restingGeometry() const
{
    // Kept apart during the entrance: a window manager may hold the window
    // inside the screen while it rises, so its geometry does not tell.
    return entering_ ? resting_ : geometry();
}

QRect FloatingPanel::frameFor(QSize size) const
{
    const QRect current = restingGeometry();
    if (size == current.size())
        return current;
    if (userPositioned_)
        return QRect(int(std::floor((userCentre2_ - size.width()) / 2.0)), userBottom_ + 1 - size.height(),
                     size.width(), size.height());
    return placedFrame(size).value_or(QRect(current.topLeft(), size));
}

std::optional<QRect> FloatingPanel::placedFrame(QSize size) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect area = screen->availableGeometry();
    return QRect(area.center().x() + 1 - size.width() / 2, area.bottom() + 1 - 8 - size.height(), size.width(),
                 size.height());
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The content sizes itself (or is laid out anew) whenever what it shows
    // changes: the window follows.
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitContent();
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::fitContent()
{
    if (!content_ || fitting_)
        return;
    fitting_ = true;
    const QSize size = content_->sizeHint().expandedTo(QSize(1, 1));
    if (content_->size() != size)
        content_->resize(size);
    QRect frame = frameFor(size);
    // Same size but not placed yet (or the screen changed): where it belongs.
    if (!userPositioned_ && size == this->size())
        frame = placedFrame(size).value_or(frame);
    // During the entrance the panel sits below its place by the offset that
    // is running out; the place itself follows the content.
    if (entering_)
        resting_ = frame;
    frame.translate(0, entranceOffset_);
    if (frame != geometry())
        setGeometry(frame);
    translucency_->reshape();
    fitting_ = false;
}

void FloatingPanel::show(bool activate)
{
    const bool wasHidden = !isVisible();
    // Shown again right after it was hidden (cancelled and opened again):
    // as a window reused, once the manager has let go of it.
    if (wasHidden)
        X11DesktopHints::awaitWithdrawn(this);
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // In place: re-creating a shown window unmaps it, a flicker as the
    // recording starts.
    setWindowFlagInPlace(this, Qt::WindowDoesNotAcceptFocus, !activate);
    fitContent();
    if (wasHidden)
        X11DesktopHints::stickBeforeShow(this);
    QWidget::show();
    if (activate) {
        raise();
        activateWindow();
    } else {
        // Over the others, and the focus stays where it is.
        X11DesktopHints::raiseNow(this);
    }
    if (wasHidden)
        animateEntrance();
}

void FloatingPanel::hide()
{
    if (entrance_)
        entrance_->stop();
    if (entering_)
        endEntrance();
    QWidget::hide();
}

void FloatingPanel::animateEntrance()
{
    if (entrance_)
        entrance_->stop();
    const QRect resting = restingGeometry();
    resting_ = resting;
    entering_ = true;
    setWindowOpacity(0);
    entranceOffset_ = int(entranceRise);
    move(resting.topLeft() + QPoint(0, entranceOffset_));
    // Animates the offset, not a position: when the content changes size
    // during the rise, the panel still ends centred where it belongs.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(420);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1.0), QPointF(0.3, 1.0), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setStartValue(entranceRise);
    animation->setEndValue(0.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QRect place = restingGeometry();
        const double offset = value.toDouble();
        entranceOffset_ = int(std::lround(offset));
        move(place.topLeft() + QPoint(0, entranceOffset_));
        // The fade and the rise are one motion on one curve: as opaque as
        // the rise is done.
        setWindowOpacity(std::clamp(1.0 - offset / entranceRise, 0.0, 1.0));
    });
    connect(animation, &QVariantAnimation::finished, this, [this] { endEntrance(); });
    entrance_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanel::endEntrance()
{
    const QRect place = restingGeometry();
    entranceOffset_ = 0;
    entering_ = false;
    resting_ = place;
    if (geometry() != place)
        move(place.topLeft());
    setWindowOpacity(1);
    // A size the window manager answered during the rise (its late reply to
    // the size the panel was mapped at) is not left standing.
    fitContent();
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragOffset_ = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        if (!entering_)
            userPositioned_ = true;
        move(event->globalPosition().toPoint() - *dragOffset_);
        if (userPositioned_) {
            userCentre2_ = 2 * x() + width();
            userBottom_ = y() + height() - 1;
        }
    }
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    translucency_->reshape();
    // The panel is always its content's size. A size it did not ask for
    // (the window system answering an older request late, seen as the bar
    // opened again at the width of the row it last showed) is put right on
    // the next turn, by the placement rules.
    if (!refitQueued_ && content_ && size() != content_->size()) {
        refitQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refitQueued_ = false;
            fitContent();
        });
    }
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    if (translucency_->composited())
        return;
    // Without a compositor the window is cut to the capsule's outline and
    // nothing shows through: an opaque fill of the bar's own dark beneath it,
    // so its translucent layers and its rounded edge come out solid.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 26));
}

} // namespace ostrel

#include "moc_FloatingPanel.cpp"
