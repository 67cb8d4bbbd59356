#pragma once
// The four permission rows: an icon, the title and why Ostrel asks, then a
// check mark, "Grant" (probe again) or "Open Settings" (what to fix). The
// list probes when it shows and, while on screen, once a second and
// whenever the devices or the audio server change: an audio server that
// stops or comes back says nothing to a connection it no longer has.

#include "app/PermissionsModel.h"

#include <QWidget>

#include <optional>

#include <functional>

class QAbstractButton;
class QTimer;
class QVBoxLayout;

namespace ostrel {

class PermissionsList : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsList(PermissionsModel& model, QWidget* parent = nullptr);

    // The row's trailing control: "Grant", "Open Settings", or none (granted).
    QAbstractButton* actionButton(PermissionsModel::Kind kind) const;
    // "Open Settings": the desktop's settings at the page that governs the
    // device where the desktop has one, else a message that says what to fix.
    static void openSettings(PermissionsModel::Kind kind, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void grant(PermissionsModel::Kind kind);
    void probed();

    static constexpr int pollMs = 1000;

    PermissionsModel& model_;
    QVBoxLayout* rows_ = nullptr;
    QTimer* poll_ = nullptr;
    // The "Grant" whose probe is under way: it says why when nothing changed.
    std::optional<PermissionsModel::Kind> granting_;
    int grantedAfter_ = 0; // the last probe started before the click
    QList<QWidget*> trailing_;
};

} // namespace ostrel
