#pragma once
// A recording for hearing the editor play an edit, shared by the canvas
// tests and the playback benchmark: an 8 s screen movie whose system audio is
// a steady 1000 Hz tone, and an edit of it with every kind of join. Header
// only; needs the ffmpeg command.

#include "editor/EditorModel.h"
#include "model/RecordingMetadata.h"

#include <QProcess>
#include <QString>
#include <QUuid>

namespace ostrel::test {

// The screen movie's path ("tone.mov" in `folder`, with "tone system.m4a"
// and "tone.json" beside it); empty when it cannot be made within `waitMs`.
inline QString makeToneRecording(const QString& folder, int waitMs)
{
    const QString screen = folder + "/tone.mov";
    QProcess movie;
    movie.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=8",
                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mov", screen});
    QProcess tone;
    tone.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=8",
                          "-c:a", "aac", folder + "/tone system.m4a"});
    for (QProcess* made : {&movie, &tone})
        if (!made->waitForFinished(waitMs) || made->exitCode() != 0)
            return {};
    RecordingMetadata metadata;
    metadata.displayWidth = 320;
    metadata.displayHeight = 180;
    metadata.systemAudioFile = "tone system.m4a";
    return metadata.write(folder + "/tone.json") ? screen : QString();
}

// 1.5 s at 1×, 1.5 s at 2×, 1 s at 1× (1× meets 2× and 2× meets 1×), a gap
// of 1 s, then 1.5 s with a pause of `pauseSeconds` in its middle: 4 s of
// sound, the pause, 0.75 s.
inline void editWithEveryKindOfJoin(EditorModel& model, double pauseSeconds)
{
    model.setClips({Clip{QUuid::createUuid(), 0, 1.5, {}}, Clip{QUuid::createUuid(), 1.5, 3, 2.0},
                    Clip{QUuid::createUuid(), 3, 4, {}}, Clip{QUuid::createUuid(), 5, 6.5, {}}});
    model.setDwells({Dwell{QUuid::createUuid(), 5.75, pauseSeconds}});
}

} // namespace ostrel::test
