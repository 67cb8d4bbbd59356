#pragma once
// Builds cursor tracks for the tests of the track, the zoom-segment
// generator and the camera track: pointer paths at given times, rests at
// 60 Hz, clicks, on a 16:9 frame.

#include "compose/tracks/CursorTrack.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace ostrel::test {

class TrackBuilder {
public:
    TrackBuilder& at(double t, double x, double y)
    {
        metadata_.moves.push_back({t, x, y});
        return *this;
    }
    // One sample every 1/60 s from `from` (included) to `to` (included when
    // it falls on the grid), all at (x, y).
    TrackBuilder& rest(double from, double to, double x, double y)
    {
        const auto steps = static_cast<int>(std::floor((to - from) * 60.0 + 1e-9));
        for (int i = 0; i <= steps; ++i)
            at(from + i / 60.0, x, y);
        return *this;
    }
    TrackBuilder& click(double t, double x, double y, std::string button = "left")
    {
        metadata_.clicks.push_back({t, x, y, std::move(button)});
        return *this;
    }
    std::shared_ptr<const CursorTrack> build() const { return CursorTrack::fromMetadata(metadata_); }

private:
    RecordingMetadata metadata_ = [] {
        RecordingMetadata metadata;
        metadata.displayWidth = 1920;
        metadata.displayHeight = 1080;
        metadata.displayPointWidth = 960;
        return metadata;
    }();
};

} // namespace ostrel::test
