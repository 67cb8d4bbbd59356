#pragma once
// The buttons of the editor toolbar, all 26 pt high with radius-8 corners
// and the whole rectangle as hit area:
//   Tool      a 34-pt symbol button on the control fill, ringed in the
//             accent colour while active (crop, annotation, mask, Copy frame);
//   UndoHalf / RedoHalf  30-pt halves of one control, rounded on their outer
//             side only, dimmed to 0.3 and inert while unavailable;
//   Presets   the symbol, "Presets" and a chevron on the control fill;
//   Export    "Export" and its shortcut hint on the accent fill.
// Main thread only.

#include <QAbstractButton>

namespace ostrel {

class FHover;

class ToolbarButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { Tool, UndoHalf, RedoHalf, Presets, Export };

    ToolbarButton(Kind kind, const QString& symbol, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool active() const { return active_; }
    void setActive(bool active);
    // Shown as available; a click on an unavailable half does nothing.
    bool available() const { return available_; }
    void setAvailable(bool available);
    bool hovering() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QString symbol_;
    bool active_ = false;
    bool available_ = true;
    FHover* hover_;
};

} // namespace ostrel
