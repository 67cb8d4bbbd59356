#pragma once
// Writes the edited recording as an MP4 or MOV movie with its sound.
//
// Thread map of one run (bounded queues of a few frames between stages):
//   decoding thread: reads the recording forward once (FFmpeg) and runs the
//       export timeline, which picks every output frame → frames queue;
//   calling thread: composes each frame with the renderer (the GL context
//       lives here) and reads it back, as the encoder's YUV planes when the
//       renderer converts on the GPU, or passes the decoded planes on with
//       only the overlays laid over them where the look leaves the picture
//       as it is (the reader then keeps frames as planes, and a frame that
//       must be composed is converted to RGBA here) → pictures queue;
//   encoding thread: converts RGBA pictures to YUV (BT.709) and encodes; reports progress
//       as each frame is written (ExportProgress: the share of the drawing
//       work of the frames before it, each counted by the scenes it draws).
// Then the sound is mixed and muxed, and the finished file replaces the
// destination in one rename; 1.0 is reported last.
//
// Cancellation is checked per decoded sample, per frame in every stage and
// per block of sound. Failure: throws ExportCancelled or ExportFailure; the
// first failure of any stage stops the others. Nothing is left at the
// destination's folder but the complete result; an existing file there is
// replaced only by a complete export.

#include "export/CancelToken.h"
#include "export/ExportFrameRenderer.h"
#include "export/ExportSettings.h"

#include <functional>

namespace ostrel {

class ExportPipeline {
public:
    using Progress = std::function<void(double)>; // called from any thread

    // Where the time of a run went (seconds each stage was busy), for benchmarks.
    struct Statistics {
        long long decodedFrames = 0;
        long long writtenFrames = 0;
        long long passedFrames = 0;  // went to the encoder as decoded, only overlays drawn
        double planningSeconds = 0;  // weighing every frame's work for progress, before the first
        double decodingSeconds = 0;  // reading and converting the recording
        double composingSeconds = 0; // drawing, converting on the GPU and reading back
        double encodingSeconds = 0;  // colour conversion of RGBA pictures, and encoding
        double soundSeconds = 0;     // mixing and muxing the sound
    };

    static void run(const QString& input, const QString& output, const ExportSettings& settings,
                    const ExportRendererFactory& makeRenderer, const Progress& onProgress,
                    const CancelToken& cancel, Statistics* statistics = nullptr);
};

} // namespace ostrel
