#pragma once
// Where everything of one export lands on the output time axis, computed once
// from the editor's clips and dwells and the card's hold lengths: the kept
// clips in picture order, the output length, the ordered dwells, the
// stretches of the whole output axis, and the pieces of source sound laid
// out on the same axis as the picture (holds and dwells are silence in the
// sound, so the two stay in sync).
//
// Pure value; no failure. Times are seconds: clip and dwell times on the
// recording, output times on the exported movie.

#include <optional>
#include <vector>

namespace ostrel {

// How close (seconds) a frame's or clip's time may come to a dwell or a clip
// edge and still count as reaching it: rounding of stored times.
inline constexpr double kDueTolerance = 0.0005;

// One of the editor's clips as the export reads it.
struct ClipRange {
    double start = 0;
    double end = 0;
    std::optional<double> speed; // absent plays at 1

    bool operator==(const ClipRange&) const = default;
};

struct DwellPause {
    double time = 0;     // source second whose frame is frozen
    double duration = 0; // output seconds the pause lasts

    bool operator==(const DwellPause&) const = default;
};

struct KeptClip {
    double start = 0;
    double end = 0;
    double speed = 1;       // effective: at least 0.01
    double outputStart = 0; // sum of the output lengths of the clips before it

    double outputLength() const { return (end - start) / speed; }
    bool operator==(const KeptClip&) const = default;
};

// One stretch of the output axis: the enter hold, a run of one clip between
// its dwells, a dwell, or the exit hold. Holds and dwells show one moment of
// the recording (sourceStart == sourceEnd).
struct OutputStretch {
    enum class Kind { EnterHold, Clip, Dwell, ExitHold };
    Kind kind = Kind::Clip;
    double outputStart = 0; // output seconds
    double outputEnd = 0;
    double sourceStart = 0; // recording seconds shown at outputStart
    double sourceEnd = 0;   // and at outputEnd
    double speed = 1;

    // The recording time shown at an output time inside the stretch.
    double sourceAt(double outputSeconds) const
    {
        return kind == Kind::Clip ? sourceStart + (outputSeconds - outputStart) * speed : sourceStart;
    }
    bool operator==(const OutputStretch&) const = default;
};

// A stretch of one audio file's recording time placed on the output axis.
struct AudioPiece {
    double sourceStart = 0; // recording seconds
    double sourceEnd = 0;
    double speed = 1;
    double outputStart = 0; // output seconds

    bool operator==(const AudioPiece&) const = default;
};

struct ExportLayout {
    std::vector<KeptClip> clips;     // length > 0.01 s, by start (stable)
    std::vector<DwellPause> dwells;  // by time (stable)
    double outputLength = 0;         // L: the clips' output lengths
    double enterHold = 0;            // E
    double exitHold = 0;             // X
    double dwellTotal = 0;           // every dwell's duration

    static ExportLayout make(const std::vector<ClipRange>& clips, const std::vector<DwellPause>& dwells,
                             double enterHold, double exitHold);

    // The same with the clips cut where the recording's picture ends: a
    // recording cut short by a crash exports what it holds.
    ExportLayout endingBy(double recordingSeconds) const;

    static double effectiveSpeed(const std::optional<double>& speed);
    // True when there is nothing worth exporting (no kept clip, or L <= 0.05 s).
    bool isEmpty() const;
    // L + E + X + all dwells.
    double totalDuration() const { return outputLength + enterHold + exitHold + dwellTotal; }

    // The kept clip a dwell first falls due in: the first whose end lies
    // after the dwell's time (within 0.5 ms); none after the last clip.
    std::optional<std::size_t> dwellClip(const DwellPause& dwell) const;
    // The whole output axis in order, without empty stretches: the enter
    // hold, each clip split at its dwells with the dwells between, the exit
    // hold. Dwells after the last clip are not reached and left out. Holds
    // show the first clip's start and the last clip's end.
    std::vector<OutputStretch> stretches() const;
    // The recording's sound in output order: each clip split at its dwells,
    // shifted by the enter hold and the dwells before it.
    std::vector<AudioPiece> audioPieces() const;
    // Output length with the holds and the dwells that are reached.
    double writtenDuration() const;
};

// nearest(x): halves away from zero.
long long nearestCount(double value);
// max(1, nearest(fps × seconds)): the frames of a hold or a dwell.
long long holdFrameCount(int fps, double seconds);

} // namespace ostrel
