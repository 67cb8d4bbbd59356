#pragma once
// The capture bar: a dark capsule with one row of controls chosen from the
// flow's state (setup, device mode, countdown, recording), a box of warnings
// below it, and a close button at its corner while the pointer is over it.
// It keeps no state of its own beyond hover: everything follows the flow
// controller and the recorders, and every control calls straight into them.
// The recorders are optional (tests leave them out; their lists are empty).
//
// Main thread only.

#include "captureflow/DeviceMenu.h"
#include "uikit/SoftShadow.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace ostrel {

class BarButton;
class TimedTransition;
class CameraRecorder;
class CaptureFlowController;
class CaptureSelectionController;
class DeviceRecorder;
class MicrophoneRecorder;
class ScreenRecorder;

class CaptureBar : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        ScreenRecorder* screen = nullptr;
        CameraRecorder* camera = nullptr;
        MicrophoneRecorder* microphone = nullptr;
        DeviceRecorder* device = nullptr;
        // Opens a privacy setting ("screen", "camera", "microphone").
        std::function<void(const QString&)> openSettings;
        std::function<void()> relaunch;
    };
    enum class Row { Setup, Device, Countdown, Recording };
    // The × fades in and out over this long as the capsule is hovered.
    static constexpr int closeFadeMs = 120;

    CaptureBar(CaptureFlowController& flow, Sources sources, QWidget* parent = nullptr);

    Row row() const { return row_; }
    // The warnings shown, by id ("screen", "camera", "mic", "error"; while
    // recording "notice", one for each of the flow's recording notices).
    QStringList warningIds() const;
    BarButton* modeButton(int index) const { return modeButtons_[std::size_t(index)]; }
    BarButton* cameraButton() const { return camera_; }
    BarButton* microphoneButton() const { return microphone_; }
    BarButton* systemAudioButton() const { return systemAudio_; }
    BarButton* settingsButton() const { return settings_; }
    BarButton* stopButton() const { return stop_; }
    BarButton* restartButton() const { return restart_; }
    BarButton* closeButton() const { return close_; }
    BarButton* recordButton() const { return record_; }
    BarButton* backButton() const { return back_; }
    BarButton* countdownCancel() const { return countdownCancel_; }
    QLabel* countdownLabel() const { return countdownLabel_; }
    QLabel* elapsedLabel() const { return elapsedLabel_; }
    QWidget* capsule() const { return capsule_; }
    // The camera, microphone, device or settings menu while it is open.
    DeviceMenu* openMenu() const { return openMenu_; }

    void refresh();
    // The capsule and the warning box, rounded, in the bar's coordinates.
    QRegion visibleShape() const;
    // Keyboard: gives the first (or, backwards, the last) control the focus,
    // as a Tab from outside the bar reaches it.
    void focusFirstControl(bool forward);

signals:
    void contentSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The capsule's two shadows, in the margin kept around it for them,
    // while a compositing manager shows what lies beneath.
    void paintEvent(QPaintEvent* event) override;

private:
    struct Warning {
        QString id;
        QString text;
        std::vector<std::pair<QString, std::function<void()>>> actions;
    };
    std::vector<Warning> warnings() const;
    void buildSetupRow(QWidget* row);
    void buildDeviceRow(QWidget* row);
    void buildCountdownRow(QWidget* row);
    void buildRecordingRow(QWidget* row);
    void refreshWarnings();
    DeviceMenu* newMenu(BarButton* anchor);
    void showCameraMenu();
    void showMicrophoneMenu();
    void showDeviceMenu();
    void showSettingsMenu();
    void placeClose();
    // Where the × is on the screen (shown or not): the bar's menus keep off it.
    QRect closePlace() const;
    void focusControl(bool first, Qt::FocusReason reason);
    void updateHover();
    // Shows the × while the capsule is hovered outside a recording, fading.
    void updateClose();

    CaptureFlowController& flow_;
    Sources sources_;
    Row row_ = Row::Setup;
    QWidget* capsule_ = nullptr;
    QWidget* rows_[4] = {};
    std::vector<BarButton*> modeButtons_;
    BarButton* camera_ = nullptr;
    BarButton* microphone_ = nullptr;
    BarButton* systemAudio_ = nullptr;
    BarButton* settings_ = nullptr;
    BarButton* deviceCamera_ = nullptr;
    BarButton* deviceMicrophone_ = nullptr;
    BarButton* back_ = nullptr;
    QLabel* connectLabel_ = nullptr;
    BarButton* devicePicker_ = nullptr;
    BarButton* record_ = nullptr;
    QLabel* countdownLabel_ = nullptr;
    BarButton* countdownCancel_ = nullptr;
    QLabel* elapsedLabel_ = nullptr;
    BarButton* restart_ = nullptr;
    BarButton* stop_ = nullptr;
    BarButton* close_ = nullptr;
    QWidget* warningBox_ = nullptr;
    QVBoxLayout* warningLayout_ = nullptr;
    QStringList shownWarnings_;
    bool hovering_ = false;
    TimedTransition* closeFade_ = nullptr;
    QPointer<DeviceMenu> openMenu_;
    QPointer<BarButton> menuAnchor_;
    SoftShadow wideShadow_{QColor(0, 0, 0, 87), 24, QPointF(0, 10)};
    SoftShadow tightShadow_{QColor(0, 0, 0, 46), 4, QPointF(0, 1)};
};

} // namespace ostrel
