#pragma once
// Installs a panel's FieldFocusOrder: fields inside the panel find it
// through of(), report their frames in the panel's coordinates, and Tab or
// Shift-Tab (Qt's Backtab) pressed while one of the order's fields is being
// edited moves to the next or previous field instead of Qt's focus chain.
// With Ctrl, Alt or Meta held, or when no field of the order is being
// edited, the key passes on. The panel owns this object. Main thread only.

#include "uikit/FieldFocusOrder.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace ostrel {


class FieldTabPanel : public QObject {
    Q_OBJECT
public:
    // `order` is kept alive by the panel from now on (it is reparented to
    // the panel when it has no parent).
    static FieldTabPanel* install(QWidget* panel, FieldFocusOrder* order);
    // The panel around `widget` (the nearest one), or null outside panels.
    static FieldTabPanel* of(const QWidget* widget);

    QWidget* panel() const { return panel_; }
    FieldFocusOrder* order() const { return order_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FieldTabPanel(QWidget* panel, FieldFocusOrder* order);

    QWidget* panel_;
    QPointer<FieldFocusOrder> order_;
};

} // namespace ostrel
