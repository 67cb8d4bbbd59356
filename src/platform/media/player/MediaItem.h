#pragma once

#include "platform/media/player/PlayerError.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace ostrel::player {

struct ProbedInput;

// What probing a media file found.
struct MediaInfo {
    double durationSeconds = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    QSize videoSize;               // 0 × 0 without video
    double frameRate = 0;          // nominal frames a second; 0 without video
    // FFmpeg's error when the file has an audio stream but none of its start
    // decodes (hasAudio is then false); 0 otherwise.
    int audioDamage = 0;
    // FFmpeg's error standing for lost data when the file's index lists
    // samples past its end (a copy broken off); 0 otherwise.
    int dataLoss = 0;
    bool operator==(const MediaInfo&) const = default;
};

// One media file as a player plays it: its probed info and the position it
// had when it was last taken out of a player. Items hold no decoders, so an
// item parked outside a player costs only this record; putting it back into
// a player rebuilds the decoders at `resumeSeconds`. A video item keeps the
// demuxer its probe opened until its first video decoder takes it over.
// Main thread only.
class MediaItem {
public:
    // Probes `path` (a few milliseconds for a local file), decoding the start
    // of its audio.
    static std::variant<std::shared_ptr<MediaItem>, PlayerError> open(const QString& path);

    ~MediaItem();
    MediaItem(const MediaItem&) = delete;
    MediaItem& operator=(const MediaItem&) = delete;

    const QString& path() const { return path_; }
    const MediaInfo& info() const { return info_; }

    double resumeSeconds() const { return resumeSeconds_; }
    void setResumeSeconds(double seconds) { resumeSeconds_ = seconds; }

    // The demuxer the probe opened, once (null afterwards, and for items
    // whose probe went on to check the audio).
    std::unique_ptr<ProbedInput> takeProbedInput();

private:
    MediaItem(QString path, MediaInfo info, std::unique_ptr<ProbedInput> probed);

    QString path_;
    MediaInfo info_;
    double resumeSeconds_ = 0;
    std::unique_ptr<ProbedInput> probed_;
};

using MediaItemPtr = std::shared_ptr<MediaItem>;

}  // namespace ostrel::player
