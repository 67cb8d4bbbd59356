#include "captureflow/CaptureBar.h"

#include "capture/CameraRecorder.h"
#include "capture/DeviceRecorder.h"
#include "capture/MicrophoneRecorder.h"
#include "capture/ScreenRecorder.h"
#include "captureflow/BarButton.h"
#include "captureflow/CaptureFlowController.h"
#include "captureflow/DeviceMenu.h"
#include "captureflow/X11StopKey.h"
#include "platform/desktop/AppSettings.h"
#include "uikit/CompositorWatch.h"
#include "uikit/FSegmented.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"
#include "uikit/Tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace ostrel {

namespace {

const QColor recordingRed(229, 72, 77);

// The capsule of every symbol-only button on the bar.
constexpr QSize iconButtonSize(56, 42);

// The warning box is at most 360 points wide, its text 14 points in from
// either side.
constexpr int warningBoxWidth = 360;
constexpr int warningTextWidth = warningBoxWidth - 2 * 14;

// Every tooltip on the bar: 4 points further off than a tooltip's own gap,
// and shown at once.
void barTooltip(QWidget* control, const QString& text, const std::optional<QString>& shortcut)
{
    constexpr int extraGap = 4;
    constexpr int delayMs = 0;
    tooltip(control, text, shortcut, extraGap, delayMs);
}

QColor barFill()
{
    return QColor(58, 58, 60, int(255 * 0.55));
}

// The translucent capsule; opaque where nothing would show through.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;
    double radius = 33;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), std::min(radius, height() / 2.0), std::min(radius, height() / 2.0));
        painter.fillPath(path, QColor(30, 30, 32, 235));
        painter.fillPath(path, barFill());
    }
};

QLabel* textLabel(const QString& text, int pixels, QColor colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    setTextLook(*label, sizedFont(QFont(), pixels, QFont::Medium), colour);
    return label;
}

// Hides a part of the bar. The keyboard focus inside it is dropped, not
// handed on: Qt would pass it to the next control as if by Tab, and its
// ring would show where the user never tabbed.
void setVisibleDroppingFocus(QWidget* part, bool visible)
{
    QWidget* focus = part->window()->focusWidget();
    if (!visible && focus && (focus == part || part->isAncestorOf(focus)))
        focus->clearFocus();
    part->setVisible(visible);
}

void hideDroppingFocus(QWidget* part)
{
    setVisibleDroppingFocus(part, false);
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 24);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::white(0.16));
    line->setPalette(palette);
    return line;
}

// A symbol of something not in use: the secondary colour, dimmed further.
QColor offTint()
{
    QColor off = Theme::secondaryText();
    off.setAlphaF(off.alphaF() * 0.65f);
    return off;
}

BarButton::Look iconLook(bool on)
{
    BarButton::Look look;
    // The hover fill is laid over the fill: an "on" button keeps its own.
    look.fill = on ? Theme::white(0.12) : Qt::transparent;
    look.hoverFill = on ? QColor(Qt::transparent) : Theme::white(0.08);
    look.tint = on ? Theme::primaryText() : Theme::secondaryText();
    look.hoverTint = Theme::primaryText();
    return look;
}

// The camera and microphone buttons: the fill marks the open menu, the
// symbol's colour whether a device is in use (dimmed further when none is).
BarButton::Look deviceIconLook(bool on, bool menuOpen)
{
    BarButton::Look look;
    look.fill = menuOpen ? Theme::white(0.12) : Qt::transparent;
    look.hoverFill = menuOpen ? QColor(Qt::transparent) : Theme::white(0.08);
    look.tint = on ? Theme::primaryText() : offTint();
    look.hoverTint = look.tint;
    return look;
}

// The system-audio button: filled while on; its symbol's colour says only
// whether it is on (dimmed when off), whether hovered or not.
BarButton::Look systemAudioLook(bool on)
{
    BarButton::Look look = iconLook(on);
    look.tint = on ? Theme::primaryText() : offTint();
    look.hoverTint = look.tint;
    return look;
}

// The device picker: a name and a glyph, filled only while its menu is open.
BarButton::Look devicePickerLook(bool menuOpen)
{
    BarButton::Look look;
    look.fill = menuOpen ? Theme::white(0.12) : Qt::transparent;
    look.tint = Theme::primaryText();
    look.phoneOutline = true;
    look.iconPoints = 14;
    return look;
}

const char* modeSymbol(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::FullScreen: return "tv.inset.filled";
    case CaptureMode::Window: return "macwindow.on.rectangle";
    case CaptureMode::Region: return "rectangle.dashed";
    case CaptureMode::Device: return "iphone";
    }
    return "";
}

const char* modeTooltip(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::FullScreen: return "Display";
    case CaptureMode::Window: return "Window";
    case CaptureMode::Region: return "Area";
    case CaptureMode::Device: return "Device";
    }
    return "";
}

} // namespace

CaptureBar::CaptureBar(CaptureFlowController& flow, Sources sources, QWidget* parent)
    : QWidget(parent)
    , flow_(flow)
    , sources_(std::move(sources))
{
    setObjectName(QStringLiteral("CaptureBar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(52, 52, 52, 52);
    outer->setSpacing(8);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    capsule_ = new Capsule(this);
    capsule_->installEventFilter(this);
    auto* capsuleLayout = new QHBoxLayout(capsule_);
    capsuleLayout->setContentsMargins(12, 12, 12, 12);
    capsuleLayout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        rows_[i] = new QWidget(capsule_);
        rows_[i]->setFixedHeight(42);
        capsuleLayout->addWidget(rows_[i]);
    }
    buildSetupRow(rows_[int(Row::Setup)]);
    buildDeviceRow(rows_[int(Row::Device)]);
    buildCountdownRow(rows_[int(Row::Countdown)]);
    buildRecordingRow(rows_[int(Row::Recording)]);
    outer->addWidget(capsule_, 0, Qt::AlignHCenter);

    auto* box = new Capsule(this);
    box->radius = 14;
    warningBox_ = box;
    warningBox_->setMaximumWidth(warningBoxWidth);
    warningLayout_ = new QVBoxLayout(warningBox_);
    warningLayout_->setContentsMargins(14, 10, 14, 10);
    warningLayout_->setSpacing(6);
    outer->addWidget(warningBox_, 0, Qt::AlignHCenter);

    BarButton::Look closeLook;
    closeLook.fill = QColor(35, 35, 35);
    closeLook.tint = Theme::primaryText();
    closeLook.circle = true;
    closeLook.iconPoints = 9;
    // The × is set as a 9-point semibold symbol: its lines as thick as
    // that text's stems, not a hairline.
    closeLook.iconStroke = IconSet::strokeFor(9, QFont::DemiBold);
    QColor ring = Theme::separator();
    ring.setAlphaF(0.5f);
    closeLook.ring = ring;
    close_ = new BarButton(QStringLiteral("xmark"), QString(), QSize(22, 22), this);
    // Outside the bar's layout nothing sizes it: a child left alone keeps
    // Qt's default 100 × 30, drawn as a flat ellipse.
    close_->setFixedSize(22, 22);
    close_->setLook(closeLook);
    close_->installEventFilter(this);
    close_->setAccessibleName(QStringLiteral("Cancel"));
    barTooltip(close_, QStringLiteral("Cancel"), QStringLiteral("Esc"));
    connect(close_, &QAbstractButton::clicked, &flow_, [this] { flow_.cancel(); });
    close_->hide();
    close_->setOpacity(0);
    // The × fades in and out with the hover; it leaves the bar (and the
    // window's shape) once it has faded out.
    closeFade_ = new TimedTransition(closeFadeMs, TimedTransition::easeOut(), 0, this);
    connect(closeFade_, &TimedTransition::changed, this, [this] {
        const double opacity = closeFade_->value();
        close_->setOpacity(opacity);
        if (opacity == 0 && closeFade_->target() == 0 && close_->isVisible()) {
            setVisibleDroppingFocus(close_, false);
            emit contentSizeChanged();
        }
    });

    connect(&CompositorWatch::instance(), &CompositorWatch::runningChanged, this, [this] { update(); });
    connect(&flow_, &CaptureFlowController::changed, this, &CaptureBar::refresh);
    if (sources_.screen)
        connect(sources_.screen, &ScreenRecorder::lastErrorChanged, this, &CaptureBar::refresh);
    if (sources_.camera) {
        connect(sources_.camera, &CompanionRecorder::selectedDeviceIDChanged, this, &CaptureBar::refresh);
        // The tooltip names the device, known only once it is listed.
        connect(sources_.camera, &CompanionRecorder::devicesChanged, this, &CaptureBar::refresh);
        connect(sources_.camera, &CompanionRecorder::permissionDeniedChanged, this, &CaptureBar::refresh);
    }
    if (sources_.microphone) {
        connect(sources_.microphone, &CompanionRecorder::selectedDeviceIDChanged, this, &CaptureBar::refresh);
        connect(sources_.microphone, &CompanionRecorder::devicesChanged, this, &CaptureBar::refresh);
        connect(sources_.microphone, &CompanionRecorder::permissionDeniedChanged, this, &CaptureBar::refresh);
    }
    if (sources_.device) {
        connect(sources_.device, &DeviceRecorder::devicesChanged, this, &CaptureBar::refresh);
        connect(sources_.device, &DeviceRecorder::selectedDeviceIDChanged, this, &CaptureBar::refresh);
    }
    refresh();
}

void CaptureBar::buildSetupRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(4);
    for (CaptureMode mode : allCaptureModes) {
        auto* button = new BarButton(QString::fromLatin1(modeSymbol(mode)), QString(), iconButtonSize, row);
        button->setAccessibleName(QString::fromLatin1(modeTooltip(mode)));
        const int position = int(modeButtons_.size()) + 1;
        barTooltip(button, QString::fromLatin1(modeTooltip(mode)),
                   QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + position)).toString(QKeySequence::NativeText));
        connect(button, &QAbstractButton::clicked, &flow_, [this, mode] { flow_.toggleMode(mode); });
        modes->addWidget(button);
        modeButtons_.push_back(button);
    }
    layout->addLayout(modes);
    layout->addWidget(divider(row));
    auto* devices = new QHBoxLayout;
    devices->setSpacing(4);
    camera_ = new BarButton(QStringLiteral("video.slash.fill"), QString(), iconButtonSize, row);
    connect(camera_, &QAbstractButton::clicked, this, &CaptureBar::showCameraMenu);
    microphone_ = new BarButton(QStringLiteral("mic.slash.fill"), QString(), iconButtonSize, row);
    connect(microphone_, &QAbstractButton::clicked, this, &CaptureBar::showMicrophoneMenu);
    systemAudio_ = new BarButton(QStringLiteral("speaker.slash.fill"), QString(), iconButtonSize, row);
    connect(systemAudio_, &QAbstractButton::clicked, &flow_,
            [this] { flow_.setSystemAudioEnabled(!flow_.systemAudioEnabled()); });
    devices->addWidget(camera_);
    devices->addWidget(microphone_);
    devices->addWidget(systemAudio_);
    layout->addLayout(devices);
    layout->addWidget(divider(row));
    settings_ = new BarButton(QStringLiteral("slider.horizontal.3"), QString(), iconButtonSize, row);
    settings_->setLook(iconLook(false));
    barTooltip(settings_, QStringLiteral("Settings"), std::nullopt);
    connect(settings_, &QAbstractButton::clicked, this, &CaptureBar::showSettingsMenu);
    layout->addWidget(settings_);
}

void CaptureBar::buildDeviceRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    back_ = new BarButton(QStringLiteral("chevron.left"), QString(), QSize(34, 42), row);
    BarButton::Look backLook;
    backLook.tint = Theme::secondaryText();
    backLook.iconPoints = 12;
    back_->setLook(backLook);
    barTooltip(back_, QStringLiteral("Back"), std::nullopt);
    connect(back_, &QAbstractButton::clicked, &flow_, [this] { flow_.toggleMode(CaptureMode::Device); });
    layout->addWidget(back_);
    connectLabel_ = textLabel(QStringLiteral("Connect a capture device"), 13, Theme::secondaryText(), row);
    layout->addWidget(connectLabel_);
    devicePicker_ = new BarButton(QStringLiteral("iphone"), QStringLiteral("Device"), QSize(80, 42), row);
    connect(devicePicker_, &QAbstractButton::clicked, this, &CaptureBar::showDeviceMenu);
    layout->addWidget(devicePicker_);
    deviceCamera_ = new BarButton(QStringLiteral("video.slash.fill"), QString(), iconButtonSize, row);
    connect(deviceCamera_, &QAbstractButton::clicked, this, &CaptureBar::showCameraMenu);
    deviceMicrophone_ = new BarButton(QStringLiteral("mic.slash.fill"), QString(), iconButtonSize, row);
    connect(deviceMicrophone_, &QAbstractButton::clicked, this, &CaptureBar::showMicrophoneMenu);
    layout->addWidget(deviceCamera_);
    layout->addWidget(deviceMicrophone_);
    record_ = new BarButton(QString(), QStringLiteral("Record"), QSize(60, 42), row);
    BarButton::Look red;
    red.fill = recordingRed;
    red.hoverFill = Theme::white(0.09);
    record_->setLook(red);
    connect(record_, &QAbstractButton::clicked, &flow_, [this] {
        if (!sources_.device || !sources_.device->selectedDeviceID())
            return;
        flow_.start(CaptureTarget{CaptureTarget::Device{*sources_.device->selectedDeviceID()}});
    });
    layout->addWidget(record_);
}

void CaptureBar::buildCountdownRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 0, 0, 0);
    layout->setSpacing(20);
    countdownLabel_ = textLabel(QString(), 11, Theme::primaryText(), row);
    // Room for the longest text up front, so the bar does not resize each second.
    countdownLabel_->setMinimumWidth(
        QFontMetrics(countdownLabel_->font()).horizontalAdvance(QStringLiteral("Recording starts in 10s")) + 2);
    layout->addWidget(countdownLabel_);
    countdownCancel_ = new BarButton(QString(), QStringLiteral("Cancel"), QSize(60, 42), row);
    BarButton::Look look;
    look.fill = Theme::white(0.08);
    look.hoverFill = Theme::white(0.06);
    look.tint = Theme::primaryText();
    countdownCancel_->setLook(look);
    barTooltip(countdownCancel_, QStringLiteral("Cancel"), QStringLiteral("Esc"));
    connect(countdownCancel_, &QAbstractButton::clicked, &flow_, [this] { flow_.cancelCountdown(); });
    layout->addWidget(countdownCancel_);
}

void CaptureBar::buildRecordingRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 0, 0, 0);
    layout->setSpacing(16);
    auto* clock = new QHBoxLayout;
    clock->setSpacing(8);
    auto* redDot = new QLabel(row);
    redDot->setFixedSize(8, 8);
    redDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(recordingRed.name()));
    clock->addWidget(redDot);
    elapsedLabel_ = textLabel(QStringLiteral("0:00"), 13, Theme::primaryText(), row);
    // Digits of one width, so the clock does not jiggle as it ticks.
    const QFont mono = sizedFont(Theme::mono(), 13, QFont::Medium);
    elapsedLabel_->setFont(mono);
    elapsedLabel_->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QStringLiteral("00:00")) + 2);
    clock->addWidget(elapsedLabel_);
    layout->addLayout(clock);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    restart_ = new BarButton(QStringLiteral("arrow.counterclockwise"), QString(), QSize(42, 42), row);
    BarButton::Look round;
    round.circle = true;
    round.hoverFill = Theme::white(0.08);
    round.tint = Theme::secondaryText();
    round.hoverTint = Theme::primaryText();
    round.iconPoints = 12;
    restart_->setLook(round);
    restart_->setAccessibleName(QStringLiteral("Restart"));
    barTooltip(restart_, QStringLiteral("Restart"), std::nullopt);
    connect(restart_, &QAbstractButton::clicked, &flow_, [this] { flow_.restart(); });
    stop_ = new BarButton(QStringLiteral("stop.fill"), QStringLiteral("Stop"), QSize(60, 42), row);
    BarButton::Look red;
    red.fill = recordingRed;
    red.hoverFill = Theme::white(0.09);
    red.iconPoints = 12;
    stop_->setLook(red);
    barTooltip(stop_, X11StopKey::keyText(), std::nullopt);
    connect(stop_, &QAbstractButton::clicked, &flow_, [this] { flow_.stop(); });
    buttons->addWidget(restart_);
    buttons->addWidget(stop_);
    layout->addLayout(buttons);
}

std::vector<CaptureBar::Warning> CaptureBar::warnings() const
{
    std::vector<Warning> list;
    // While recording, the set-up warnings make way for what went missing
    // from the recording under way.
    if (flow_.isRecording()) {
        for (const QString& notice : flow_.recordingNotices())
            list.push_back(Warning{QStringLiteral("notice"), notice, {}});
        return list;
    }
    auto open = [this](const QString& pane) {
        return [this, pane] {
            if (sources_.openSettings)
                sources_.openSettings(pane);
        };
    };
    if (flow_.permissionMissing() || flow_.debugForceScreenWarning) {
        Warning warning{QStringLiteral("screen"),
                        QStringLiteral("Ostrel needs Screen Recording permission to capture your screen."), {}};
        warning.actions.emplace_back(QStringLiteral("Open Settings"), open(QStringLiteral("screen")));
        warning.actions.emplace_back(QStringLiteral("Restart app"), [this] {
            if (sources_.relaunch)
                sources_.relaunch();
        });
        list.push_back(std::move(warning));
    }
    if ((sources_.camera && sources_.camera->permissionDenied()) || flow_.debugForceCameraWarning) {
        Warning warning{QStringLiteral("camera"),
                        QStringLiteral("Camera access is off, so the webcam won\u2019t be recorded."), {}};
        warning.actions.emplace_back(QStringLiteral("Open Settings"), open(QStringLiteral("camera")));
        list.push_back(std::move(warning));
    }
    if ((sources_.microphone && sources_.microphone->permissionDenied()) || flow_.debugForceMicWarning) {
        Warning warning{QStringLiteral("mic"),
                        QStringLiteral("Microphone access is off, so the mic won\u2019t be recorded."), {}};
        warning.actions.emplace_back(QStringLiteral("Open Settings"), open(QStringLiteral("microphone")));
        list.push_back(std::move(warning));
    }
    if (sources_.screen && sources_.screen->lastError())
        list.push_back(Warning{QStringLiteral("error"), *sources_.screen->lastError(), {}});
    return list;
}

QStringList CaptureBar::warningIds() const
{
    return shownWarnings_;
}

void CaptureBar::refreshWarnings()
{
    const std::vector<Warning> list = warnings();
    QStringList signature;
    for (const Warning& warning : list)
        signature << warning.id + QLatin1Char('\n') + warning.text;
    QStringList ids;
    for (const Warning& warning : list)
        ids << warning.id;
    warningBox_->setVisible(!list.empty());
    if (ids == shownWarnings_ && warningBox_->property("signature").toStringList() == signature)
        return;
    shownWarnings_ = ids;
    warningBox_->setProperty("signature", signature);
    // A warning's button may be the one being clicked: widgets go later.
    while (QLayoutItem* item = warningLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
            delete item;
        } else if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (QWidget* widget = inner->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete inner;
            }
            delete layout;
        } else {
            delete item;
        }
    }
    for (const Warning& warning : list) {
        auto* text = textLabel(warning.text, 11, Theme::secondaryText(), warningBox_);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        // As wide as its longest line: a short warning gets a box that fits
        // it, a long one wraps inside the 360-point box and grows downwards,
        // never cut off.
        const int lineWidth = text->fontMetrics()
                                  .boundingRect(QRect(0, 0, warningTextWidth, QWIDGETSIZE_MAX),
                                                Qt::TextWordWrap | Qt::AlignHCenter, warning.text)
                                  .width();
        const int width = std::min(warningTextWidth, lineWidth + 1);
        text->setFixedWidth(width);
        text->setMinimumHeight(text->heightForWidth(width));
        warningLayout_->addWidget(text);
        if (warning.actions.empty())
            continue;
        auto* actions = new QHBoxLayout;
        actions->setSpacing(12);
        actions->addStretch();
        for (const auto& [label, run] : warning.actions) {
            auto* button = new QPushButton(label, warningBox_);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 11px; font-weight: 500; }")
                                      .arg(Theme::accent().name()));
            connect(button, &QPushButton::clicked, this, run);
            actions->addWidget(button);
        }
        actions->addStretch();
        warningLayout_->addLayout(actions);
    }
    warningBox_->setVisible(!list.empty());
}

void CaptureBar::refresh()
{
    if (flow_.countdownRemaining())
        row_ = Row::Countdown;
    else if (flow_.isRecording())
        row_ = Row::Recording;
    else if (flow_.armedMode() == CaptureMode::Device)
        row_ = Row::Device;
    else
        row_ = Row::Setup;
    QWidget* focus = window()->focusWidget();
    const bool focusInBar = focus && isAncestorOf(focus);
    // The old row goes before the new one comes: never both in the capsule,
    // not even for a moment (the bar would flash at their summed width).
    for (int i = 0; i < 4; ++i) {
        if (i != int(row_))
            hideDroppingFocus(rows_[i]);
    }
    rows_[int(row_)]->setVisible(true);
    // The keyboard stays on the bar (Return reaches it), without a ring.
    if (focusInBar && !(window()->focusWidget() && isAncestorOf(window()->focusWidget())))
        focusControl(true, Qt::OtherFocusReason);

    const std::optional<CaptureMode> armed = flow_.armedMode();
    for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
        const bool active = armed == allCaptureModes[i];
        BarButton::Look look;
        look.fill = active ? Theme::accent() : Qt::transparent;
        look.hoverFill = active ? Qt::transparent : Theme::white(0.08);
        look.tint = (active || !armed) ? QColor(Qt::white) : Theme::secondaryText();
        look.hoverTint = (active || !armed) ? QColor(Qt::white) : Theme::primaryText();
        if (allCaptureModes[i] == CaptureMode::Device) {
            look.phoneOutline = true;
            look.iconPoints = 15;
        }
        modeButtons_[i]->setLook(look);
    }

    const bool cameraOn = sources_.camera && sources_.camera->selectedDeviceID();
    const bool micOn = sources_.microphone && sources_.microphone->selectedDeviceID();
    const QString cameraName = cameraOn && sources_.camera->selectedDevice() ? sources_.camera->selectedDevice()->name
                                                                             : QStringLiteral("No camera");
    const QString micName = micOn && sources_.microphone->selectedDevice() ? sources_.microphone->selectedDevice()->name
                                                                           : QStringLiteral("No microphone");
    for (BarButton* button : {camera_, deviceCamera_}) {
        button->setSymbol(cameraOn ? QStringLiteral("video.fill") : QStringLiteral("video.slash.fill"));
        button->setLook(deviceIconLook(cameraOn, openMenu_ && menuAnchor_ == button));
        barTooltip(button, cameraName, std::nullopt);
    }
    for (BarButton* button : {microphone_, deviceMicrophone_}) {
        button->setSymbol(micOn ? QStringLiteral("mic.fill") : QStringLiteral("mic.slash.fill"));
        button->setLook(deviceIconLook(micOn, openMenu_ && menuAnchor_ == button));
        barTooltip(button, micName, std::nullopt);
    }
    settings_->setLook(iconLook(openMenu_ && menuAnchor_ == settings_));
    devicePicker_->setLook(devicePickerLook(openMenu_ && menuAnchor_ == devicePicker_));
    const bool systemAudio = flow_.systemAudioEnabled();
    systemAudio_->setSymbol(systemAudio ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill"));
    systemAudio_->setLook(systemAudioLook(systemAudio));
    barTooltip(systemAudio_, systemAudio ? QStringLiteral("System audio on") : QStringLiteral("System audio off"),
               std::nullopt);

    const bool noDevice = !sources_.device || sources_.device->devices().empty();
    connectLabel_->setVisible(noDevice);
    for (QWidget* widget : std::initializer_list<QWidget*>{devicePicker_, deviceCamera_, deviceMicrophone_, record_})
        widget->setVisible(!noDevice);
    back_->setFixedWidth(noDevice ? 20 : 34);
    if (!noDevice) {
        const auto selected = sources_.device->selectedDevice();
        devicePicker_->setText(selected ? selected->name : QStringLiteral("Device"));
        devicePicker_->updateGeometry();
    }

    if (flow_.countdownRemaining())
        countdownLabel_->setText(QStringLiteral("Recording starts in %1s").arg(*flow_.countdownRemaining()));
    elapsedLabel_->setText(flow_.elapsedText());
    // While the recording is being finished, a second stop or a restart would
    // race the hand-off: both wait.
    stop_->setEnabled(!flow_.isStopping());
    restart_->setEnabled(!flow_.isStopping());

    updateClose();
    refreshWarnings();
    // Shown, Qt lays the bar out anew as a row comes or goes; hidden, it
    // waits for the next show, and the bar would keep the last row's size
    // until then: the panel would open at it, a size the window manager may
    // still hold it to after the late relayout. Brought up to date now.
    capsule_->updateGeometry();
    warningBox_->updateGeometry();
    layout()->activate();
    adjustSize();
    placeClose();
    emit contentSizeChanged();
}

QRegion CaptureBar::visibleShape() const
{
    auto rounded = [](const QRect& rect, double radius) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), radius, radius);
        return QRegion(path.toFillPolygon().toPolygon());
    };
    QRegion region = rounded(capsule_->geometry(), capsule_->height() / 2.0);
    if (warningBox_->isVisible())
        region += rounded(warningBox_->geometry(), 14);
    if (close_->isVisible())
        region += QRegion(close_->geometry(), QRegion::Ellipse);
    return region;
}

QRect CaptureBar::closePlace() const
{
    return QRect(close_->mapToGlobal(QPoint(0, 0)), close_->size());
}

void CaptureBar::placeClose()
{
    const QRect capsule = capsule_->geometry();
    close_->move(capsule.right() - close_->width() + 4 + 1, capsule.top() - 4);
    close_->raise();
}

void CaptureBar::updateHover()
{
    // Read from where the pointer is, not from enter and leave alone: a bar
    // shown (or risen into place) under a still pointer sees no enter.
    // The close button straddles the capsule's corner and belongs to it:
    // over its place the capsule is hovered, shown or not yet, or a bar
    // opened under a pointer resting there would never show its ×.
    // A hidden bar is hovered nowhere (its leave comes as it hides, with
    // the pointer still where it was).
    placeClose();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const bool hovering = isVisible()
        && (capsule_->geometry().contains(pointer) || QRegion(close_->geometry(), QRegion::Ellipse).contains(pointer));
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    updateClose();
}

void CaptureBar::updateClose()
{
    const bool wanted = !flow_.isRecording() && hovering_ && isVisible();
    // While recording there is none at all, at once.
    closeFade_->setTarget(wanted ? 1 : 0, !flow_.isRecording());
    if (wanted && !close_->isVisible()) {
        placeClose();
        close_->setVisible(true);
        emit contentSizeChanged();
    }
}

void CaptureBar::paintEvent(QPaintEvent*)
{
    // Without a compositing manager the panel is cut to the capsule's
    // outline: a shadow would not show (and nothing shows through).
    if (!CompositorWatch::instance().isRunning() || !capsule_->isVisible())
        return;
    QPainter painter(this);
    const QRectF capsule(capsule_->geometry());
    const double radius = capsule.height() / 2;
    wideShadow_.paint(painter, capsule, radius);
    tightShadow_.paint(painter, capsule, radius);
}

void CaptureBar::hideEvent(QHideEvent* event)
{
    // Hidden under the pointer (its × clicked), the bar opens again with
    // its hover read anew from where the pointer is then.
    hovering_ = false;
    closeFade_->setTarget(0, false);
    setVisibleDroppingFocus(close_, false);
    // A menu of a bar that went away has nothing left to act on.
    if (openMenu_)
        openMenu_->close();
    QWidget::hideEvent(event);
}

void CaptureBar::focusFirstControl(bool forward)
{
    focusControl(forward, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void CaptureBar::focusControl(bool first, Qt::FocusReason reason)
{
    // The controls in the order Tab walks them.
    QList<QWidget*> controls;
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        if (isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))
            controls << next;
    }
    if (controls.isEmpty())
        return;
    (first ? controls.front() : controls.back())->setFocus(reason);
}

void CaptureBar::keyPressEvent(QKeyEvent* event)
{
    // Return starts what is armed, wherever on the bar the keyboard is
    // (a focused button takes Space for itself).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (row_ == Row::Device && record_->isVisibleTo(this))
            record_->click();
        else if (row_ == Row::Setup)
            flow_.confirmSelection();
        return;
    }
    // Escape does what the close button's tooltip says ("Cancel  Esc") in
    // every row that has the button; in the countdown it ends the countdown
    // only, as its own Cancel does.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && row_ != Row::Recording) {
        if (flow_.escapeEndedCountdown(uint32_t(event->timestamp())))
            return;
        if (row_ == Row::Countdown)
            flow_.cancelCountdown();
        else
            flow_.cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CaptureBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once per window it is put in (installing again only moves the filter).
    if (window() != this)
        window()->installEventFilter(this);
    updateHover();
}

bool CaptureBar::eventFilter(QObject* watched, QEvent* event)
{
    // The window rising into place, or dragged, moves the capsule under a
    // pointer that may not move at all.
    if (watched == window() && watched != this && (event->type() == QEvent::Move || event->type() == QEvent::Show))
        updateHover();
    if (watched == capsule_ || watched == close_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            updateHover();
        else if (watched == capsule_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            placeClose();
            // Its shadows follow it across the margin.
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_CaptureBar.cpp"
