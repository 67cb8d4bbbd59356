#include "captureflow/FloatingPanel.h"

#include "uikit/WindowCompositing.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace ostrel {

FloatingPanel::FloatingPanel(QWidget* content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , content_(content)
    , composited_(windowCompositingAvailable())
{
    setObjectName(QStringLiteral("CaptureBarPanel"));
    setWindowTitle(QStringLiteral("Ostrel capture bar"));
    if (composited_)
        setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    resize(480, 96);
    fitContent();
}

QRect FloatingPanel::frameFor(QSize size) const
{
    const QRect current = geometry();
    if (size == current.size())
        return current;
    if (userPositioned_)
        return QRect(current.center().x() + 1 - size.width() / 2, current.bottom() + 1 - size.height(), size.width(),
                     size.height());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(current.topLeft(), size);
    const QRect area = screen->availableGeometry();
    return QRect(area.center().x() + 1 - size.width() / 2, area.bottom() + 1 - 8 - size.height(), size.width(),
                 size.height());
}

void FloatingPanel::fitContent()
{
    if (!content_)
        return;
    const QSize size = content_->sizeHint().expandedTo(QSize(1, 1));
    if (!composited_ && shape)
        setMask(shape());
    if (size == this->size() && !userPositioned_ && isVisible())
        return;
    QRect frame = frameFor(size);
    if (size == this->size() && !userPositioned_) {
        // Same size: keep it placed where it belongs.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            frame.moveTo(area.center().x() + 1 - size.width() / 2, area.bottom() + 1 - 8 - size.height());
        }
    }
    setGeometry(frame);
    if (!composited_ && shape)
        setMask(shape());
}

void FloatingPanel::show(bool activate)
{
    const bool wasHidden = !isVisible();
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !activate);
    fitContent();
    QWidget::show();
    raise();
    if (activate)
        activateWindow();
    if (wasHidden)
        animateEntrance();
}

void FloatingPanel::hide()
{
    if (entrance_)
        entrance_->stop();
    entering_ = false;
    setWindowOpacity(1);
    QWidget::hide();
}

void FloatingPanel::animateEntrance()
{
    const QPoint target = pos();
    entering_ = true;
    setWindowOpacity(0);
    move(target + QPoint(0, 26));
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(420);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1.0), QPointF(0.3, 1.0), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setStartValue(target + QPoint(0, 26));
    animation->setEndValue(target);
    connect(animation, &QPropertyAnimation::valueChanged, this, [this, animation] {
        setWindowOpacity(std::clamp(animation->currentTime() / 420.0, 0.0, 1.0));
    });
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        entering_ = false;
        setWindowOpacity(1);
    });
    entrance_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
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
    if (!composited_ && shape)
        setMask(shape());
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    if (composited_)
        return;
    // Without a compositor the margins around the capsule cannot be clear:
    // fill them with the bar's own dark so the capsule still reads as one.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 26));
}

} // namespace ostrel
