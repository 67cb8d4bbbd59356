#pragma once
// The soft shadow a sheet casts on its tab. A sheet is a window of its own
// and cannot draw outside itself, so the tab draws the shadow: this widget
// lies over the whole tab, lets every input through and paints only the
// rings around where the open sheet stands. Main thread only.

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ostrel {

class SheetShadow : public QWidget {
    Q_OBJECT

public:
    explicit SheetShadow(QWidget* tab);

    // Shadows `sheet` while it is shown; nothing once it hides or goes.
    void follow(QWidget* sheet);
    // Where the followed sheet stands, in tab coordinates; empty when none.
    QRect sheetRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> sheet_;
};

} // namespace ostrel
