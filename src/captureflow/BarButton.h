#pragma once
// The capture bar's buttons: a symbol or a text (or both) on a capsule or a
// circle whose fill and tint follow hover, an "on" state and the armed state.
// The look is set by the owner through a small value; painting only reads it.

#include <QAbstractButton>
#include <QColor>
#include <QPointF>

#include <functional>

class QPainter;

namespace ostrel {

class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor fill = Qt::transparent;
        QColor hoverFill = Qt::transparent;
        QColor tint = Qt::white;
        QColor hoverTint;       // invalid: the tint
        bool circle = false;    // else a capsule
        int iconPoints = 14;
        // The symbol's lines this wide; 0 keeps the icon's own.
        qreal iconStroke = 0;
        // A line 1 point wide inside the edge; invalid: none.
        QColor ring;
        // The phone outline of iconPoints' height stands for the symbol.
        bool phoneOutline = false;
    };

    BarButton(const QString& symbol, const QString& text, QSize size, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    bool isHovered() const { return hovered_; }
    // The whole button, fill and symbol, at this opacity (for a fade).
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }
    // Has the focus and shows it: reached from the keyboard.
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    qreal glyphWidth() const;
    void paintGlyph(QPainter& painter, QPointF centre, const QColor& tint) const;

    QString symbol_;
    QSize size_;
    Look look_;
    qreal opacity_ = 1;
    bool hovered_ = false;
    bool keyboardFocus_ = false;  // reached with Tab: the ring shows
};

} // namespace ostrel
