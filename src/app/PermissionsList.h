#pragma once
// The four permission rows: an icon, the title and why Ostrel asks, then a
// check mark, "Grant" (probe again) or "Open Settings" (what to fix). The
// list probes again every second while it is on screen.

#include "app/PermissionsModel.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace ostrel {

class PermissionsList : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsList(PermissionsModel& model, QWidget* parent = nullptr);

    // The row's trailing control: "Grant", "Open Settings", or none (granted).
    QAbstractButton* actionButton(PermissionsModel::Kind kind) const;
    // Where "Open Settings" shows its advice; a message box by default.
    std::function<void(PermissionsModel::Kind)> onOpenSettings;

    static constexpr int pollMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();

    PermissionsModel& model_;
    QVBoxLayout* rows_ = nullptr;
    QTimer poll_;
    QList<QWidget*> trailing_;
};

} // namespace ostrel
