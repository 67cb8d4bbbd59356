#pragma once
// A box on the control fill with the corners its join rounds: the common
// ground of the slider row's two halves and the scrub field.

#include "uikit/FFieldJoin.h"

#include <QWidget>

namespace ostrel {

class FieldBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 26;
    static constexpr qreal radius = 9;

    explicit FieldBox(FFieldJoin join, QWidget* parent = nullptr);

    FFieldJoin join() const { return join_; }
    void setJoin(FFieldJoin join);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FFieldJoin join_;
};

} // namespace ostrel
