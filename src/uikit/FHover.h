#pragma once
// Tracks whether the pointer is over a widget and fades between its plain
// and hovered looks: hovering() flips on enter and leave, progress() follows
// it from 0 to 1 (or back) ease-in-out over 0.15 s, and the widget is
// repainted on every step. Widgets blend their colours with mix().
// Attach one per widget; it is the widget's child. Main thread only.

#include <QColor>
#include <QObject>

namespace ostrel {

class TimedTransition;

class FHover : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 150;

    explicit FHover(QWidget* widget);

    bool hovering() const { return hovering_; }
    // 0 = plain, 1 = hovered, between while fading.
    double progress() const;
    // The colour between `plain` and `hovered` at the present progress.
    QColor mix(const QColor& plain, const QColor& hovered) const;
    static QColor mix(const QColor& from, const QColor& to, double progress);

signals:
    void hoveringChanged(bool hovering);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);

    QWidget* widget_;
    bool hovering_ = false;
    TimedTransition* fade_;
};

} // namespace ostrel
