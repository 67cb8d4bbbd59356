#pragma once
// An export's progress as the share of its drawing work done. Every frame
// counts by the scenes it draws (a motion-blurred frame draws several), so
// the share moves with the time the frames take rather than with the
// movie's length alone: a stretch of costly frames, such as a zoom's motion
// blur, moves it on as fast as the rest instead of holding it on one figure.
//
// Pure value, made once before the first frame; safe to read from any thread.

#include <vector>

namespace ostrel {

class ExportProgress {
public:
    // One weight per frame of the run, in order; negative weights count 0.
    explicit ExportProgress(const std::vector<double>& weights);

    // The share reached when frame `index` is written: the work of the frames
    // before it, so the first frame reports 0 and the last stays below 1
    // (the export reports 1 once the movie is complete). Out of range: 0 or 1.
    double at(long long index) const;

private:
    std::vector<double> before_; // the work of the frames before each one
    double total_ = 0;
};

} // namespace ostrel
