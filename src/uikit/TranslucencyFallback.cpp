/*
 * Masks a window to an outline while no compositing manager runs and lifts the mask while one
 * does. The state is read once at construction and then follows CompositorWatch's signal. An event
 * filter on the window renews the mask at each resize or show, as the outline may depend on the
 * size.
 */
#include "uikit/TranslucencyFallback.h"

#include "uikit/CompositorWatch.h"
#include "uikit/WindowCompositing.h"

#include <QEvent>
#include <QWidget>

namespace ostrel {

TranslucencyFallback::TranslucencyFallback(QWidget* window, std::function<QRegion()> shape)
    : QObject(window)
    , window_(window)
    , shape_(std::move(shape))
    , composited_(windowCompositingAvailable())
{
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->installEventFilter(this);
    connect(&CompositorWatch::instance(), &CompositorWatch::runningChanged, this,
            &TranslucencyFallback::setComposited);
    reshape();
}

void TranslucencyFallback::setComposited(bool composited)
{
    if (composited == composited_)
        return;
    // Order matters: listeners of the signal find composited() and the mask already changed, and
    // the repaint is requested after they have reacted.
    composited_ = composited;
    reshape();
    emit compositedChanged(composited);
    window_->update();
}

void TranslucencyFallback::reshape()
{
    // A missing shape function counts as an empty outline, which means no mask.
    const QRegion outline = composited_ || !shape_ ? QRegion() : shape_();
    if (outline.isEmpty()) {
        if (!window_->mask().isEmpty())
            window_->clearMask();
    } else if (outline != window_->mask()) {
        window_->setMask(outline);
    }
}

bool TranslucencyFallback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        reshape();
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_TranslucencyFallback.cpp"
