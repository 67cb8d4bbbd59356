#pragma once
// A row of equal-width segments, each a text label or a symbol, on a
// rounded track; the chosen segment sits on an accent pill that slides to a
// newly chosen segment (ease-out, 0.18 s). Segments brighten while hovered.
// A selection matching no option shows no pill. Values are QVariants so that
// any value type the caller compares with == can be used. Given a focus
// policy it is used from the keyboard: the arrow keys choose the segment
// before or after, and a ring shows the focus once the keyboard has moved
// it. Main thread only.

#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace ostrel {

class TimedTransition;

class FSegmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };
    // The symbol a value shows instead of its label.
    using IconForValue = std::function<QString(const QVariant&)>;

    static constexpr int pillMs = 180;

    FSegmented(std::vector<Option> options, QVariant selection, IconForValue icon = {}, bool translucent = false,
               QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    // A change from the caller; it slides the pill only when animated. The
    // selection it already has changes nothing, a slide under way included.
    void setSelection(const QVariant& selection, bool animated = false);
    int selectedIndex() const;
    const std::vector<Option>& options() const { return options_; }
    QRect segmentRect(int index) const;
    // Where the pill is drawn now (empty when nothing is selected).
    QRectF pillRect() const;

    QSize sizeHint() const override;

signals:
    // The user chose a segment.
    void selectionChanged(const QVariant& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FSegmentButton;
    void choose(int index);
    void layoutSegments();

    std::vector<Option> options_;
    QVariant selection_;
    IconForValue icon_;
    bool translucent_;
    TimedTransition* pill_;
    std::vector<QWidget*> segments_;
};

} // namespace ostrel
