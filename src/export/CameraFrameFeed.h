#pragma once
// The camera movie recorded beside the screen, read once front to back: for
// each recording time the export asks for, the camera frame to draw. It keeps
// the frame on screen and the one after it, never seeks and never blends:
// the frame shown is the newest one that began by the asked time (camera
// time = recording time − offset), shown up to 0.5 s early at the movie's
// start and held after its end. Asking for an earlier time than before
// rewinds nothing: the current frame is returned while it begins no more than
// 0.5 s after that time.
//
// Thread: one thread at a time (the export's composing thread). Failure:
// create() yields nothing for a movie that cannot be read; reading problems
// later end the feed silently, holding the last good frame.

#include "export/MovieFrameReader.h"

#include <memory>
#include <optional>

namespace ostrel {

class CameraFrameFeed {
public:
    static std::unique_ptr<CameraFrameFeed> create(const QString& path, double offset);

    // The frame for a recording time; none when none is due (or t is NaN).
    VideoImageRef frameAt(double t);

private:
    CameraFrameFeed(std::unique_ptr<MovieFrameReader> reader, double offset)
        : reader_(std::move(reader)), offset_(offset)
    {
    }
    std::optional<MovieFrameReader::Frame> readNext();

    std::unique_ptr<MovieFrameReader> reader_;
    double offset_;
    std::optional<MovieFrameReader::Frame> current_;
    std::optional<MovieFrameReader::Frame> next_;
};

} // namespace ostrel
