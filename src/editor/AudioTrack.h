#pragma once
// One companion audio file of the loaded recording as the editor plays it:
// which file, its start offset against the screen movie, and the user's
// volume, mute and profile. Created when a recording loads; only volume,
// mute and profile are stored in a project (AudioTrackState).

#include "model/AudioProfile.h"
#include "model/AudioTrackState.h"

#include <QString>
#include <QUuid>

namespace ostrel {

struct AudioTrack {
    QUuid id = QUuid::createUuid();
    AudioTrackKind kind = AudioTrackKind::Microphone;
    QString path; // local file path
    double offset = 0;
    double volume = 1;
    bool muted = false;
    AudioProfile profile = AudioProfile::Original;

    // A NaN volume or offset never compares equal.
    bool operator==(const AudioTrack&) const = default;
};

// The track's name as the editor shows it ("Microphone").
inline QString audioTrackTitle(AudioTrackKind kind)
{
    switch (kind) {
    case AudioTrackKind::Microphone:
        return QStringLiteral("Microphone");
    case AudioTrackKind::System:
        return QStringLiteral("System audio");
    case AudioTrackKind::Device:
        return QStringLiteral("Device audio");
    }
    return {};
}

} // namespace ostrel
