/*
 * Builds the popup menus of the capture bar and passes each choice on to a recorder, the stored
 * settings or the flow. Each show method picks its anchor button, gets an empty menu from
 * newMenu(), fills it and pops it up last. newMenu() keeps the shared state: the bar knows one
 * open menu and its anchor, and forgets both when that menu closes. Row actions run after the show
 * method has returned, so they hold copies of what they need.
 */
#include "captureflow/CaptureBar.h"

#include "capture/CameraRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/MicrophoneRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/DeviceMenu.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/FSegmented.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>
#include <vector>

// The bar's menus: camera, microphone, capture device and settings, each a
// DeviceMenu under the button that opened it.
namespace ostrel {

namespace {

// How far the countdown's segmented control sits in from the menu's padding.
constexpr int segmentedPadding = 4;

// The lengths of countdown a user may choose, in the order the menu offers them.
struct CountdownChoice {
    int seconds;
    const char* label;
};
// Each number is also the option's value, so choosing "5s" hands 5 to setCountdownSeconds(). With
// 0 the controller's start() skips the countdown and captures at once.
constexpr CountdownChoice countdownChoices[] = {{0, "Off"}, {3, "3s"}, {5, "5s"}, {10, "10s"}};

} // namespace

DeviceMenu* CaptureBar::newMenu(BarButton* anchor)
{
    if (openMenu_)
        openMenu_->close();
    // Not modal: the bar and the flow keep running while a menu is open.
    auto* menu = new DeviceMenu(this);
    openMenu_ = menu;
    menuAnchor_ = anchor;
    connect(menu, &DeviceMenu::closed, this, [this, menu] {
        // A menu may report its closing after a newer one has taken its place. The comparison
        // keeps that late signal from clearing the newer menu's entry and anchor.
        if (openMenu_ == menu) {
            openMenu_ = nullptr;
            menuAnchor_ = nullptr;
        }
        refresh();
        // The popup had the pointer: the capsule saw no leave (or enter)
        // while it was open, so its hover is read from where the pointer is.
        updateHover();
    });
    refresh();
    return menu;
}

void CaptureBar::showCameraMenu()
{
    // The device row has a camera button of its own, and the menu must hang under the one in the
    // row now in use.
    BarButton* anchor = row_ == Row::Device ? deviceCamera_ : camera_;
    DeviceMenu& menu = *newMenu(anchor);
    CameraRecorder* camera = sources_.camera;
    const media::DeviceList devices = camera ? camera->devices() : media::DeviceList{};
    const std::optional<QString> selected = camera ? camera->selectedDeviceID() : std::nullopt;
    // An empty selection equals no device ID, so then no device row is ticked and "Don't record
    // camera" is. The ID is copied into the action because the device list is local to this
    // method.
    for (const media::DeviceInfo& device : devices)
        menu.addRow({.glyph = QStringLiteral("video"), .label = device.name, .selected = selected == device.uniqueID,
                     .highlight = true, .action = [camera, id = device.uniqueID] { camera->select(id); }});
    if (devices.empty())
        menu.addRow({.label = QStringLiteral("No cameras found"), .highlight = true, .enabled = false});
    menu.addDivider();
    // The menu stays open after a click, so .selected, worked out once here, would go stale;
    // selectedNow asks the recorder again.
    menu.addRow({.glyph = QStringLiteral("eye"), .label = QStringLiteral("Show preview"),
                 .selected = camera && camera->showPreview(), .enabled = camera != nullptr, .keepsOpen = true,
                 .action = [camera] { camera->setShowPreview(!camera->showPreview()); },
                 .selectedNow = [camera] { return camera->showPreview(); }});
    menu.addDivider();
    // Clears the selection instead of choosing a device; begin() and startCompanions() then pass
    // the camera over. Without a recorder the row is disabled, as its action needs one.
    menu.addRow({.glyph = QStringLiteral("video.slash"), .label = QStringLiteral("Don't record camera"),
                 .selected = !selected, .highlight = true, .enabled = camera != nullptr,
                 .action = [camera] { camera->select(std::nullopt); }});
    menu.popup(anchor, closePlace());
}

void CaptureBar::showMicrophoneMenu()
{
    BarButton* anchor = row_ == Row::Device ? deviceMicrophone_ : microphone_;
    DeviceMenu& menu = *newMenu(anchor);
    MicrophoneRecorder* microphone = sources_.microphone;
    const media::DeviceList devices = microphone ? microphone->devices() : media::DeviceList{};
    const std::optional<QString> selected = microphone ? microphone->selectedDeviceID() : std::nullopt;
    for (const media::DeviceInfo& device : devices)
        menu.addRow({.glyph = QStringLiteral("mic"), .label = device.name, .selected = selected == device.uniqueID,
                     .highlight = true, .action = [microphone, id = device.uniqueID] { microphone->select(id); }});
    if (devices.empty())
        menu.addRow({.label = QStringLiteral("No microphones found"), .highlight = true, .enabled = false});
    menu.addDivider();
    // Ticked exactly when no microphone is selected, so never together with a device row.
    menu.addRow({.glyph = QStringLiteral("mic.slash"), .label = QStringLiteral("Don't record audio"),
                 .selected = !selected, .highlight = true, .enabled = microphone != nullptr,
                 .action = [microphone] { microphone->select(std::nullopt); }});
    menu.popup(anchor, closePlace());
}

void CaptureBar::showDeviceMenu()
{
    // Checked before newMenu(), so that a call without a device recorder leaves a menu that is
    // already open alone.
    if (!sources_.device)
        return;
    DeviceMenu& menu = *newMenu(devicePicker_);
    DeviceRecorder* recorder = sources_.device;
    for (const media::DeviceInfo& device : recorder->devices())
        menu.addRow({.glyph = QStringLiteral("iphone"), .label = device.name,
                     .selected = recorder->selectedDeviceID() == device.uniqueID, .highlight = true,
                     .action = [recorder, id = device.uniqueID] { recorder->setSelectedDeviceID(id); }});
    menu.popup(devicePicker_, closePlace());
}

void CaptureBar::showSettingsMenu()
{
    DeviceMenu& menu = *newMenu(settings_);
    // Reads the stored value afresh for the first tick, the toggle and selectedNow alike. A
    // missing key counts as on, so the first click with nothing stored writes false.
    auto autoZoom = [] {
        return AppSettings::contains(QStringLiteral("autoZoomDefault"))
            ? AppSettings::boolValue(QStringLiteral("autoZoomDefault")) : true;
    };
    // Several settings are set in a row: the toggle leaves the menu open.
    menu.addRow({.glyph = QStringLiteral("plus.magnifyingglass"), .label = QStringLiteral("Auto-zoom"),
                 .selected = autoZoom(), .keepsOpen = true,
                 .action = [autoZoom] { AppSettings::setValue(QStringLiteral("autoZoomDefault"), !autoZoom()); },
                 .selectedNow = autoZoom});
    menu.addDivider();
    auto* countdown = new QWidget(&menu);
    auto* column = new QVBoxLayout(countdown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(DeviceMenu::sectionLabel(QStringLiteral("Recording countdown"), countdown));
    std::vector<FSegmented::Option> choices;
    for (const CountdownChoice& choice : countdownChoices)
        choices.push_back({choice.seconds, QString::fromLatin1(choice.label)});
    // Starts at the current length and reports a change through flow_. start() reads
    // countdownSeconds() when it is called, so a new choice applies to the next capture and leaves
    // a running countdown alone.
    auto* segmented = new FSegmented(std::move(choices), flow_.countdownSeconds(), {}, true, countdown);
    // Reached from the keyboard like a row: the arrow keys then choose.
    segmented->setFocusPolicy(Qt::TabFocus);
    connect(segmented, &FSegmented::selectionChanged, &flow_,
            [this](const QVariant& value) { flow_.setCountdownSeconds(value.toInt()); });
    auto* inset = new QHBoxLayout;
    inset->setContentsMargins(segmentedPadding, 0, segmentedPadding, 0);
    inset->addWidget(segmented);
    column->addLayout(inset);
    menu.addWidget(countdown);
    menu.popup(settings_, closePlace());
}

} // namespace ostrel
