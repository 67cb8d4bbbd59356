#pragma once
// Gives a silent exported movie its sound. Every audio track is laid out
// along the export's output axis (ExportLayout::audioPieces: the kept clips in
// picture order, with the enter hold, the dwells and the exit hold as
// silence), time-stretched with the pitch kept where a clip has a speed,
// scaled by its volume and mixed (libavfilter: volume, amix) into an AAC file
// "<uuid>.m4a" beside the destination; then the movie's picture is copied
// unchanged, with that sound, into `output`.
//
// Thread: any one thread (the export's worker). Cancellation is checked once
// per block of mixed sound. Result: false when there is no track, with
// nothing written (the movie stays silent); true when `output` holds the
// movie with sound. Throws ExportFailure naming the file when a track cannot
// be opened or is damaged (AudioTrackRenderer), and with FFmpeg's text when
// mixing, encoding or remuxing fails; the intermediate file is always removed.

#include "export/CancelToken.h"
#include "export/ExportLayout.h"

#include <QString>

#include <vector>

namespace ostrel {

struct ExportAudioTrack {
    QString path;      // an audio file
    double offset = 0; // recording time of the file's first sample
    double volume = 1; // gain, 1 = unchanged

    bool operator==(const ExportAudioTrack&) const = default;
};

bool muxAudio(const std::vector<ExportAudioTrack>& tracks, const ExportLayout& layout, const QString& silentMovie,
              const QString& output, double durationSeconds, const CancelToken& cancel);

} // namespace ostrel
