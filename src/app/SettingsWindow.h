#pragma once
// The settings window: a sidebar with General (defaults for new recordings
// and recording behaviour, stored as user settings at once) and Permissions
// (the live permission rows). Created on first show and kept; every show
// installs a fresh view at the requested category.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace ostrel {

class SettingsView : public QWidget {
    Q_OBJECT
public:
    enum class Category { General, Permissions };

    explicit SettingsView(Category initial, QWidget* parent = nullptr);

    Category category() const { return category_; }
    void select(Category category);

    // The General rows: settings key and label, in order.
    struct Toggle {
        const char* key;
        const char* label;
    };
    static const Toggle generalToggles[6];

private:
    Category category_;
    QStackedWidget* pages_ = nullptr;
    QList<QWidget*> sidebarRows_;
};

class SettingsWindow {
public:
    SettingsWindow() = delete;

    static void show(SettingsView::Category category);
    static QWidget* window();
    static SettingsView* view();

    // Where a settings window of this size goes: centred on the anchor, kept
    // inside the available area (its right and bottom edges win when it cannot fit).
    static QPoint placement(const QRect& anchor, const QSize& size, const std::optional<QRect>& available);
};

} // namespace ostrel
