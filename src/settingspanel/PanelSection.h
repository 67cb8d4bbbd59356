#pragma once
// One section of a look group: a header row (title, optional info dot and,
// when asked, a switch at the trailing edge) above the section's content,
// 12 points apart and padded 16 points, then a 1-point divider. The switch
// does not dim the content; a group that needs that does it itself.
// Main thread only.

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ostrel {

class FSwitch;

class PanelSection : public QWidget {
    Q_OBJECT
public:
    PanelSection(const QString& title, std::optional<QString> info, bool hasSwitch, QWidget* parent = nullptr);

    // Rows go here, 12 points apart, leading-aligned.
    QVBoxLayout* content() const { return content_; }
    QWidget* addRow(QWidget* row);
    FSwitch* sectionSwitch() const { return switch_; }
    // Shown without writing; a disabled switch is drawn at opacity 0.4.
    void setSwitchState(bool on, bool enabled);

signals:
    void switchToggled(bool on);

private:
    QVBoxLayout* content_;
    FSwitch* switch_ = nullptr;
};

} // namespace ostrel
