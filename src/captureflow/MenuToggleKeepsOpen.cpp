/*
 * Takes over the mouse release or key press with which a QMenu would trigger an entry and close,
 * and triggers the entry itself. keepMenuOpenOn gives each menu holding the action one filter,
 * shared by the entries registered there. The filter is the menu's child, so it goes when the menu
 * goes.
 */
#include "captureflow/MenuToggleKeepsOpen.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace ostrel {

namespace {

// One per menu: catches the events that would trigger and close on the
// entries it is told to keep open.
class KeepOpenFilter : public QObject {
public:
    explicit KeepOpenFilter(QMenu* menu)
        : QObject(menu)
        , menu_(menu)
    {
        setObjectName(QStringLiteral("KeepOpenFilter"));
        menu->installEventFilter(this);
    }

    void add(QAction* action) { actions_.append(action); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        QAction* target = nullptr;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                target = menu_->actionAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                target = menu_->activeAction();
        }
        // False passes the event on, so disabled and unregistered entries behave as in a plain
        // QMenu.
        if (!target || !actions_.contains(target) || !target->isEnabled())
            return false;
        target->trigger();
        menu_->update();
        return true;
    }

private:
    QMenu* menu_;
    // A deleted action leaves a null pointer here, which cannot match because a null target is
    // turned away first.
    QList<QPointer<QAction>> actions_;
};

} // namespace

void keepMenuOpenOn(QAction* toggle)
{
    if (!toggle)
        return;
    for (QObject* widget : toggle->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu)
            continue;
        // The filter class has no Q_OBJECT to search by, so the name identifies it and the cast
        // below relies on that name.
        auto* filter = menu->findChild<QObject*>(QStringLiteral("KeepOpenFilter"), Qt::FindDirectChildrenOnly);
        auto* keep = filter ? static_cast<KeepOpenFilter*>(filter) : new KeepOpenFilter(menu);
        keep->add(toggle);
    }
}

} // namespace ostrel
