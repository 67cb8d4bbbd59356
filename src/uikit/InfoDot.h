#pragma once
// A small "info.circle" symbol that shows its help text as a tooltip 0.15 s
// after the pointer comes to rest on it; it brightens while hovered. Its
// accessible name is the help text. Main thread only.

#include <QWidget>

namespace ostrel {

class FHover;

class InfoDot : public QWidget {
    Q_OBJECT
public:
    static constexpr double tooltipDelaySeconds = 0.15;

    explicit InfoDot(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    FHover* hover_;
};

} // namespace ostrel
