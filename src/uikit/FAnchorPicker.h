#pragma once
// Chooses where a text annotation is anchored, horizontally and vertically,
// as two independent choices: an outline box with three horizontal bars
// (left, middle, right) and three vertical bars (above, middle, below); the
// current choices are thick and accent-coloured, and a click near a bar
// chooses it, changing only its own axis. The 150 × 100 frame grows when the
// box and bars need more room, so nothing is cut off. Main thread only.

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace ostrel {

// The kit's own names for the annotation anchors (the model has the same
// three cases each; the kit does not depend on it).
enum class HorizontalAnchor { Left, Center, Right };
enum class VerticalAnchor { Top, Center, Bottom };

class FAnchorPicker : public QWidget {
    Q_OBJECT
public:
    struct Target {
        QRectF rect; // relative to the centre of the picker
        std::optional<HorizontalAnchor> h;
        std::optional<VerticalAnchor> v;
    };

    FAnchorPicker(HorizontalAnchor h, VerticalAnchor v, qreal boxW, qreal boxH, qreal len, QWidget* parent = nullptr);

    HorizontalAnchor horizontal() const { return h_; }
    VerticalAnchor vertical() const { return v_; }
    void setAnchors(HorizontalAnchor h, VerticalAnchor v);

    // The six click targets in order; later ones lie above earlier ones.
    static std::vector<Target> targets(qreal boxW, qreal boxH, qreal len);
    // The target a click at `offset` from the centre hits, if any.
    static std::optional<Target> hit(const std::vector<Target>& targets, const QPointF& offset);

    QSize sizeHint() const override;

signals:
    void horizontalEdited(HorizontalAnchor h);
    void verticalEdited(VerticalAnchor v);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    HorizontalAnchor h_;
    VerticalAnchor v_;
    qreal boxW_;
    qreal boxH_;
    qreal len_;
};

} // namespace ostrel
