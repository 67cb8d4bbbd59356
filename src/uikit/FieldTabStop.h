#pragma once
// Makes one typed field a stop of the Tab order of the panel around it
// (FieldTabPanel). While the field is enabled and shown it reports its
// frame, in the panel's coordinates, when shown and whenever it or an
// ancestor inside the panel moves or resizes; when it becomes disabled or
// hidden (itself or with an ancestor) it forgets itself, and when it is
// destroyed it leaves the order even while being edited. When
// the order's target names it, targeted() is emitted: the field then begins
// editing and claims itself; when Tab moves on from it, left() is emitted
// and the field commits its edit. Outside a panel nothing is reported and the
// field is never targeted. The stop is the field's child. Main thread only.

#include "uikit/FieldFocusOrder.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <vector>

class QWidget;

namespace ostrel {


class FieldTabStop : public QObject {
    Q_OBJECT
public:
    explicit FieldTabStop(QWidget* field);
    ~FieldTabStop() override;

    const QUuid& id() const { return id_; }
    void claim();
    void release();
    // The order this field takes part in, if any.
    FieldFocusOrder* order() const { return order_; }

signals:
    void targeted();
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void report();

    QWidget* field_;
    QUuid id_;
    QPointer<QWidget> panel_;
    QPointer<FieldFocusOrder> order_;
    std::vector<QPointer<QWidget>> watched_;
    QMetaObject::Connection targetConnection_;
    QMetaObject::Connection leftConnection_;
};

} // namespace ostrel
