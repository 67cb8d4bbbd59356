#pragma once
// The frame grid of the timeline and of the editor's frame-step keys: 30 or
// 60 frames a second, following the export sheet's remembered frame rate,
// and the frame-accurate time text ("1:15.30" is 1 min 15 s and 30 frames).
// Main thread only (reads the user's settings).

#include <QString>

namespace ostrel {

class FrameGrid {
public:
    FrameGrid() = delete;

    // 30 when "exportFps" holds 30, else 60 (60, a GIF rate, or unset).
    static double fps();
    // Seconds and frames; any time gives text: NaN and negative times read
    // as 0, times too large for a frame count are held at the largest.
    static QString label(double t);
};

} // namespace ostrel
