/*
 * Fades a disabled control through a graphics effect the widget owns; each call drops whatever
 * effect it had before.
 */
#include "uikit/DisabledDimming.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace ostrel {

void applyDisabledDimming(QWidget* control, double disabledOpacity)
{
    if (control->isEnabled()) {
        control->setGraphicsEffect(nullptr);
        return;
    }
    auto* dim = new QGraphicsOpacityEffect(control);
    dim->setOpacity(disabledOpacity);
    control->setGraphicsEffect(dim);
}

} // namespace ostrel
