#pragma once
// The inspector's control for one colour setting: an optional label above a
// row with a swatch that opens the colour picker in a popover, the hex value
// that turns into a text field when clicked and, for colours that may be
// translucent, an alpha percentage that can be typed or dragged. Each of the
// two entries is a Tab stop of the panel's FieldFocusOrder. Every change is
// written at once (colorChanged); there is no confirm step. Main thread only.

#include "uikit/FFieldJoin.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace ostrel {

class AreaColorPicker;
class ColorRowBox;
class FClickOutsideCommit;
class FieldTabStop;
class NoInsetTextField;

class ColorRow : public QWidget {
    Q_OBJECT
public:
    ColorRow(const QString& label, const QColor& color, bool supportsOpacity, FFieldJoin joined = FFieldJoin::None,
             QWidget* parent = nullptr);
    ~ColorRow() override;

    QColor color() const { return color_; }
    // From the owner: shown at once, never echoed through colorChanged.
    void setColor(const QColor& color);

    bool supportsOpacity() const { return supportsOpacity_; }
    bool editingHex() const { return editingHex_; }
    bool editingAlpha() const { return editingAlpha_; }
    // The texts as shown, and the open picker, for tests and owners.
    QString hexDisplayText() const;
    QString alphaDisplayText() const;
    NoInsetTextField* hexField() const { return hexField_; }
    NoInsetTextField* alphaField() const { return alphaField_; }
    QWidget* hexBox() const;
    QWidget* alphaBox() const;
    QWidget* swatch() const { return swatch_; }
    AreaColorPicker* picker() const;

    void beginHex();
    void commitHex();
    void beginAlpha();
    void commitAlpha();
    void togglePicker();

    // 180 px of horizontal travel spans the whole opacity range.
    static constexpr qreal kAlphaDragSpan = 180;
    static constexpr int kAlphaDragMinimum = 2;

    QSize sizeHint() const override;

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(const QColor& color);
    void layoutParts();
    qreal labelHeight() const;
    void alphaPointer(QEvent* event);

    QString label_;
    QColor color_;
    bool supportsOpacity_;
    FFieldJoin joined_;
    bool editingHex_ = false;
    bool editingAlpha_ = false;
    std::optional<qreal> alphaDragStart_;
    std::optional<QPointF> alphaPressAt_;

    ColorRowBox* hexBox_ = nullptr;
    ColorRowBox* alphaBox_ = nullptr;
    QWidget* swatch_ = nullptr;
    NoInsetTextField* hexField_ = nullptr;
    NoInsetTextField* alphaField_ = nullptr;
    FieldTabStop* hexStop_ = nullptr;
    FieldTabStop* alphaStop_ = nullptr;
    FClickOutsideCommit* hexOutside_ = nullptr;
    FClickOutsideCommit* alphaOutside_ = nullptr;
    QPointer<QWidget> popover_;
};

} // namespace ostrel
