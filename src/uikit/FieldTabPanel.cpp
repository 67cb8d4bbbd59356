/*
 * Catches Tab at application level, before the focused widget sees it, and hands it to the panel's
 * order while one of its fields is being edited. install() ties the filter to the panel, and of()
 * finds it again by walking up the parents and looking for a direct child with a fixed object
 * name.
 */
#include "uikit/FieldTabPanel.h"

#include "uikit/FieldFocusOrder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ostrel {

FieldTabPanel* FieldTabPanel::install(QWidget* panel, FieldFocusOrder* order)
{
    if (!order->parent())
        order->setParent(panel);
    return new FieldTabPanel(panel, order);
}

FieldTabPanel::FieldTabPanel(QWidget* panel, FieldFocusOrder* order)
    : QObject(panel)
    , panel_(panel)
    , order_(order)
{
    // of() searches by this same name; change both together.
    setObjectName(QStringLiteral("ostrel-field-tab-panel"));
    qApp->installEventFilter(this);
}

FieldTabPanel* FieldTabPanel::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* panel = w->findChild<FieldTabPanel*>(QStringLiteral("ostrel-field-tab-panel"),
                                                       Qt::FindDirectChildrenOnly))
            return panel;
    }
    return nullptr;
}

bool FieldTabPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !order_ || !order_->current())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Only the key on its way to a widget inside this panel.
    auto* target = qobject_cast<QWidget*>(watched);
    // The application filter also sees keys on their way to windows, which are not widgets. Those
    // pass, and the key is handled when it reaches a widget below the panel.
    if (!target || !panel_->isAncestorOf(target))
        return false;
    const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    order_->advance(*order_->current(), backwards);
    // Consuming the key stops Qt from moving the focus a second time.
    return true;
}

} // namespace ostrel

#include "moc_FieldTabPanel.cpp"
