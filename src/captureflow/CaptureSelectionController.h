#pragma once
// The selection overlay's coordinator: one SelectionView per screen, the
// shared SelectionModel, the region panel in area mode (on the view of the
// screen that holds the area, at first the main screen's), the completion
// of the current pick, and the last area handed back (offered again by the
// next area pick for the life of the process).
//
// Main thread only. Windows are listed from EWMH on a connection opened per
// listing.

#include "captureflow/FlowPorts.h"
#include "captureflow/RegionPanel.h"
#include "captureflow/SelectionGeometry.h"
#include "captureflow/SelectionModel.h"
#include "captureflow/SelectionView.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace ostrel {

class CaptureSelectionController : public QObject, public SelectionPort {
    Q_OBJECT
public:
    explicit CaptureSelectionController(QObject* parent = nullptr);
    ~CaptureSelectionController() override;

    SelectionModel& model() { return model_; }
    const std::vector<SelectionView*>& views() const { return views_; }
    SelectionView* activeView() const { return activeView_; }
    RegionPanel* regionPanel() const { return panel_; }

    void begin(SelectionMode mode, const std::vector<PickableWindow>& windows,
               std::function<void(std::optional<CaptureTarget>)> completion) override;
    void fetchWindows(std::function<void(std::vector<PickableWindow>)> done) override;
    void frameWindow(uint32_t windowID) override;
    void enterRecordingMode() override;
    void cleanup() override;

    void confirm() override;
    void finish(std::optional<CaptureTarget> target);
    void setActive(SelectionView* view);
    // The pointer moved over `view`: the others show no hovered item (one
    // highlight, one start button, on the screen the pointer is on).
    void pointerOver(SelectionView* view);
    void updateField(selection::RectField field, double pixels);
    void setAspect(AspectRatio aspect);

    // Run whenever overlays have come up or been raised: the capture bar goes
    // back above them (a window manager keeps it there by itself; without
    // one the newest raise wins).
    std::function<void()> onOverlaysRaised;
    void overlaysRaised()
    {
        if (onOverlaysRaised)
            onOverlaysRaised();
    }
    // Tab past the overlay's last control: the keyboard goes on to the
    // capture bar (forward to its first control, backward to its last).
    std::function<void(bool forward)> onTabOut;

    // The on-screen windows a user may pick, front to back: wider and higher
    // than 40 points, not ours, not the desktop, not menus or tooltips.
    static std::vector<PickableWindow> listPickableWindows();

private:
    // Return over a display or window overlay.
    void confirmPick();
    // The region panel goes with the area: onto the view that holds it.
    void carryPanelTo(SelectionView* view);

    SelectionModel model_;
    std::vector<SelectionView*> views_;
    QPointer<SelectionView> activeView_;
    QPointer<RegionPanel> panel_;
    std::function<void(std::optional<CaptureTarget>)> completion_;
    struct RememberedRegion {
        uint32_t displayID = 0;
        QRectF rect;
    };
    std::optional<RememberedRegion> lastRegion_;
};

} // namespace ostrel
