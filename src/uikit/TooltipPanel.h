#pragma once
// The tooltip's own window: a frameless, always-on-top tool-tip window that
// never takes focus or input. It draws the bubble 6 px inside its edges: one
// line in a capsule for short texts (with the shortcut hint), a wrapped
// paragraph in a rounded box for texts of 45 characters or more.

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace ostrel {

class TranslucencyFallback;

class TooltipPanel : public QWidget {
    Q_OBJECT
public:
    TooltipPanel();

    void setContent(const QString& text, const std::optional<QString>& shortcut);
    QString text() const { return text_; }
    bool isLongForm() const { return longForm_; }
    bool showsShortcut() const;

    // The panel's size for a content, margin included.
    static QSizeF panelSize(const QString& text, const std::optional<QString>& shortcut);
    static bool isLongText(const QString& text);

    static constexpr qreal kMargin = 6;
    static constexpr qreal kLongWidth = 236;
    static constexpr int kLongFromCharacters = 45;

    QSize sizeHint() const override;
    // Whether it is drawn translucent (a compositing manager runs) or opaque
    // and cut to the bubble; switches while shown.
    bool isComposited() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRegion bubbleOutline() const;
    QRectF bubbleRect() const;
    qreal bubbleRadius() const;

    QString text_;
    std::optional<QString> shortcut_;
    bool longForm_ = false;
    TranslucencyFallback* translucency_ = nullptr;
};

} // namespace ostrel
