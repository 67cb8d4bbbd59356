#pragma once
// Everything one export needs besides the recording and the destination,
// built by the export sheet on the main thread and handed over as a value:
// the workers get a snapshot and never read the editor again.

#include "compose/composer/FrameComposer.h"
#include "export/AudioMux.h"
#include "export/ExportFormat.h"
#include "export/ExportLayout.h"
#include "model/Clip.h"
#include "model/Dwell.h"

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

struct ExportSettings {
    QSizeF canvasSize;  // each side truncated to whole pixels
    int fps = 60;       // also the GIF's frame rate
    ExportCodec codec = ExportCodec::H264;
    ExportFileType fileType = ExportFileType::Mp4;
    std::vector<Clip> clips;   // the editor's order
    std::vector<Dwell> dwells; // the editor's active dwells
    std::optional<QString> cameraPath;
    double cameraOffset = 0; // camera time = recording time − offset
    std::vector<ExportAudioTrack> audioTracks;
    bool alwaysPointerCursor = false;
    std::optional<std::int64_t> bitrate; // H.264 only
    // The editor's state for every frame, taken when the export starts; with
    // none the recording simply fills the canvas.
    std::optional<FrameComposer> composer;

    // The card's enter and exit holds in seconds: the animation's duration
    // when its hold is on and it animates at all; 0 otherwise.
    double enterHold() const;
    double exitHold() const;
    // Where the clips, holds and dwells land on the output axis.
    ExportLayout layout() const;
};

} // namespace ostrel
