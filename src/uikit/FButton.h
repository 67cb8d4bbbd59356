#pragma once
// A push button drawn by one of the kit's button styles, with hover feedback.
// Its label is its text, or a symbol when one is set (accessory buttons).
// Keyboard focus is drawn as a ring inside its edge.

#include <QAbstractButton>

#include <memory>

namespace ostrel {

class FButtonStyle;
class FHover;
class TimedTransition;

class FButton : public QAbstractButton {
    Q_OBJECT
public:
    FButton(std::unique_ptr<FButtonStyle> style, const QString& text, QWidget* parent = nullptr);
    ~FButton() override;

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hovering() const;
    // The keyboard focus ring shows: focused, after keyboard navigation.
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<FButtonStyle> style_;
    QString symbol_;
    FHover* hover_;
    TimedTransition* pressed_;
};

} // namespace ostrel
