/*
 * Filters one widget's events to learn whether the pointer is over it, and sends a transition
 * towards 1 or 0 accordingly. The widget reads progress() or mix() while painting, and the
 * transition's changed signal makes it repaint.
 */
#include "uikit/FHover.h"

#include "uikit/TimedTransition.h"

#include <QEvent>
#include <QWidget>

namespace ostrel {

FHover::FHover(QWidget* widget)
    : QObject(widget)
    , widget_(widget)
    , fade_(new TimedTransition(fadeMs, TimedTransition::easeInOut(), 0, this))
{
    widget->installEventFilter(this);
    connect(fade_, &TimedTransition::changed, widget, qOverload<>(&QWidget::update));
}

double FHover::progress() const
{
    return fade_->value();
}

QColor FHover::mix(const QColor& plain, const QColor& hovered) const
{
    return mix(plain, hovered, progress());
}

// Interpolates the RGB channels and alpha after converting both colours to RGB. A channel going
// from 0.2 to 0.8 is 0.35 at progress 0.25.
QColor FHover::mix(const QColor& from, const QColor& to, double progress)
{
    const auto lerp = [progress](float a, float b) { return a + (b - a) * float(progress); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

bool FHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::Enter:
            setHovering(true);
            break;
        case QEvent::Leave:
        // Hiding counts as leaving, so a widget hidden under the pointer does not stay marked as
        // hovered.
        case QEvent::Hide:
            setHovering(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FHover::setHovering(bool hovering)
{
    // A repeated state, such as Hide after Leave, neither retargets the fade nor emits again.
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    fade_->setTarget(hovering ? 1.0 : 0.0);
    emit hoveringChanged(hovering);
}

} // namespace ostrel

#include "moc_FHover.cpp"
