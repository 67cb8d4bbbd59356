/*
 * Two small widgets that display the values pushed into them. User input only goes out through the
 * callbacks: the button text and the time label change when the owner next calls show(). That call
 * also stores the duration, which a later scrub needs to turn its fraction into seconds.
 */
#include "canvas/EditorStandIns.h"

#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/FTrackSlider.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

TimelineStandIn::TimelineStandIn(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , callbacks_(std::move(callbacks))
{
    setObjectName("timeline");
    setMinimumHeight(120);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    play_ = new FButton(std::make_unique<FSecondaryButtonStyle>(), QStringLiteral("Play"), this);
    play_->setObjectName("playButton");
    // Invoked without a check, like onSeek: an empty std::function would throw here, so the owner
    // must set both.
    connect(play_, &QAbstractButton::clicked, this, [this] { callbacks_.onTogglePlay(); });
    track_ = new FTrackSlider(this);
    track_->setRange(0, 1);
    connect(track_, &FTrackSlider::valueEdited, this, [this](double fraction) { scrubTo(fraction); });
    time_ = new QLabel(this);
    time_->setFont(Theme::mono());
    time_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb)));
    row->addWidget(play_);
    row->addWidget(track_, 1);
    row->addWidget(time_);
}

void TimelineStandIn::show(double current, double duration, bool isPlaying)
{
    // The floor keeps the division below defined when the duration is zero.
    duration_ = std::max(0.01, duration);
    play_->setText(isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    track_->setValue(std::clamp(current / duration_, 0.0, 1.0));
    const auto label = [](double seconds) {
        // Rounding to tenths before splitting carries into the minutes: 59.96 s gives 600 tenths
        // and reads 1:00.0, not 0:60.0.
        const int tenths = static_cast<int>(std::lround(std::max(0.0, seconds) * 10));
        return QStringLiteral("%1:%2.%3")
            .arg(tenths / 600)
            .arg((tenths / 10) % 60, 2, 10, QChar(u'0'))
            .arg(tenths % 10);
    };
    time_->setText(label(current) + QStringLiteral(" / ") + label(duration));
}

void TimelineStandIn::scrubTo(double fraction)
{
    // Clamped, so 1.2 of a 20 s recording seeks to 20 s.
    callbacks_.onSeek(std::clamp(fraction, 0.0, 1.0) * duration_);
}

InspectorStandIn::InspectorStandIn(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("inspector");
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    group_ = new QLabel(this);
    group_->setFont(Theme::header());
    group_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::primaryText().name(QColor::HexArgb)));
    column->addWidget(group_);
    column->addStretch(1);
}

void InspectorStandIn::showGroup(InspectorGroup group)
{
    // Indexed by the enum's value, so the order must match InspectorGroup's, and a new group needs
    // a name here.
    static const char* const names[] = {"Frame", "Cursor", "Camera", "Webcam", "Audio"};
    group_->setText(QString::fromLatin1(names[static_cast<int>(group)]));
}

} // namespace ostrel
