/*
 * Places a window by the size it has with its title bar and borders, even before those are known.
 * placeFramed() first moves the window using the estimate from expectedFrameMargins(). If the
 * window has no frame yet, it leaves a FramePlacer listening for the move or resize event that
 * reveals the real one. The placer corrects the position at most once and then deletes itself.
 */
#include "app/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ostrel {
namespace {

QMargins marginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// Places the window again once its real frame is known, then goes.
class FramePlacer : public QObject {
public:
    // The window is the QObject parent, so a placer whose window never gets a frame is deleted
    // with it.
    FramePlacer(QWidget* window, QMargins expected, QPoint placed, std::function<QPoint(QSize)> place)
        : QObject(window)
        , window_(window)
        , expected_(expected)
        , placed_(placed)
        , place_(std::move(place))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        const QMargins actual = marginsOf(window_);
        // Still no frame, so the placer keeps waiting for a later event.
        if (actual.isNull())
            return false;
        // A window no longer at placed_ has been moved meanwhile and stays where it is. When
        // centring, a frame 30 taller than expected moves the window up by 15.
        if (actual != expected_ && window_->frameGeometry().topLeft() == placed_)
            window_->move(place_(window_->size().grownBy(actual)));
        deleteLater();
        window_->removeEventFilter(this);
        return false;
    }

private:
    QPointer<QWidget> window_;
    QMargins expected_;
    QPoint placed_;
    std::function<QPoint(QSize)> place_;
};

} // namespace

QMargins expectedFrameMargins(const QWidget* window)
{
    if (window && !marginsOf(window).isNull())
        return marginsOf(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() != Qt::Window
            || other->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        if (const QMargins margins = marginsOf(other); !margins.isNull())
            return margins;
    }
    return {};
}

void placeFramed(QWidget* window, const std::function<QPoint(QSize framedSize)>& place)
{
    const QMargins expected = expectedFrameMargins(window);
    const QPoint placed = place(window->size().grownBy(expected));
    window->move(placed);
    if (marginsOf(window).isNull())
        new FramePlacer(window, expected, placed, place);
}

} // namespace ostrel
