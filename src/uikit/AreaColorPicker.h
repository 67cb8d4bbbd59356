#pragma once
// The colour picker of the colour row's popover: a saturation-brightness area
// for the current hue, a hue slider, an optional alpha slider, a button that
// samples a colour anywhere on screen and an RGB text field. It keeps the
// colour as hue, saturation, brightness and alpha, so the hue survives while
// saturation or brightness is zero, and writes the colour (colorChanged) on
// every drag step, slider step, sampled colour and accepted text. It reads
// the colour it was given only when first shown. Main thread only.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QAbstractButton;

namespace ostrel {

class AreaColorPicker : public QWidget {
    Q_OBJECT
public:
    AreaColorPicker(const QColor& color, bool supportsOpacity, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    bool supportsOpacity() const { return supportsOpacity_; }

    qreal hue() const { return hue_; }
    qreal saturation() const { return sat_; }
    qreal brightness() const { return bri_; }
    qreal alpha() const { return alpha_; }
    QString rgbText() const;
    QColor opaqueColor() const;

    // Where the parts are, in the picker's coordinates.
    QRectF areaRect() const;
    QRectF hueSliderRect() const;
    QRectF alphaSliderRect() const; // empty without opacity
    QLineEdit* rgbField() const { return rgbField_; }
    QAbstractButton* samplerButton() const { return samplerButton_; }

    // How a screen colour is sampled: starts sampling and later calls back
    // once with the colour, or nothing when cancelled. Replaceable for tests.
    using Sampler = std::function<void(QWidget* owner, std::function<void(std::optional<QColor>)> done)>;
    void setSampler(Sampler sampler) { sampler_ = std::move(sampler); }

    // Reads hue, saturation, brightness and alpha from the given colour (an
    // invalid one is taken as white); does not write the colour.
    void syncFromColor();

    static constexpr qreal kAreaHeight = 190;
    static constexpr qreal kSpacing = 10;
    static constexpr qreal kSliderHeight = 18;
    static constexpr qreal kKnobWidth = 14;
    static constexpr qreal kFieldHeight = 26;

    QSize sizeHint() const override;

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class DragTarget { None, Area, Hue, Alpha };
    void dragTo(const QPointF& point);
    void pushColor();
    void updateRgbText();
    void commitRgb();
    void sample();
    void applySampled(const std::optional<QColor>& sampled);
    void setFromRgb(const QColor& rgb);
    qreal secondRowHeight() const;
    void paintSlider(QPainter& painter, const QRectF& rect, qreal fraction, const QColor& knobFill,
                     const std::function<void(QPainter&, const QPainterPath&)>& fill) const;

    QColor color_;
    bool supportsOpacity_;
    qreal hue_ = 0, sat_ = 0, bri_ = 1, alpha_ = 1;
    bool synced_ = false;
    DragTarget drag_ = DragTarget::None;
    QLineEdit* rgbField_ = nullptr;
    QAbstractButton* samplerButton_ = nullptr;
    Sampler sampler_;
};

} // namespace ostrel
