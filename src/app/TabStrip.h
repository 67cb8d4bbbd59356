#pragma once
// The editor window's 42-pixel bar of tabs: a tab per entry of the model, a
// "+" button for a new recording, and empty space that moves the window
// when dragged.

#include <QWidget>
#include <QUuid>


#include <functional>

class QHBoxLayout;

namespace ostrel {

class EditorTabsModel;
class TabItem;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(EditorTabsModel& model, QWidget* parent = nullptr);

    std::function<void(const QUuid&)> onCloseTab;
    std::function<void()> onNewRecording;

    QList<TabItem*> items() const { return items_; }
    static constexpr int barHeight = 42;
    // The window manager draws the window's buttons, so the strip only
    // keeps a small margin before the first tab.
    static constexpr int leadingSpace = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();

    EditorTabsModel& model_;
    QHBoxLayout* row_ = nullptr;
    QList<TabItem*> items_;
    QWidget* plus_ = nullptr;
};

} // namespace ostrel
