#pragma once
// What the export sheet's choices produce for one editor: the output size,
// the codec and container, whether the transparent background survives, the
// output's length, the bit rate and the estimated file size. Computed afresh
// whenever asked and never stored. Main thread (it reads the editor model).

#include "chrome/ExportChoices.h"
#include "export/ExportFormat.h"
#include "model/Clip.h"
#include "model/Dwell.h"
#include "storage/Recording.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

namespace ostrel {

class EditorModel;

struct ExportPlan {
    QSize canvasSize; // even sides
    ExportCodec codec = ExportCodec::H264;
    ExportFileType fileType = ExportFileType::Mp4;
    bool hasAudio = false;     // an audio track is not muted
    bool carriesAlpha = false; // MOV with a transparent background
    bool losesAlpha = false;   // a transparent background in MP4 or GIF
    double outputSeconds = 0.1;
    std::int64_t videoBitrate = 0; // bits per second asked of H.264
    qint64 estimatedBytes = 0;
    QString estimatedSizeText;

    static ExportPlan of(const ExportChoices& choices, const EditorModel& editor, QSizeF videoSize);

    // The resolution is always the shorter side; each side rounded, then made
    // even (1720.8 → 1721 → 1720).
    static QSize sizeFor(double aspect, int resolution);
    // The clips at their speeds (at least 0.01) plus the pauses; at least 0.1 s.
    static double outputDuration(const std::vector<Clip>& clips, const std::vector<Dwell>& dwells);
    static std::int64_t bitrateFor(QSize canvas, int fps, ExportQuality quality);
    // The bit rate a file of this kind really takes: ProRes is not driven by
    // a bit rate, so a transparent MOV is estimated from its measured bits
    // per pixel on screen content.
    static double estimatedBitsPerSecond(QSize canvas, int fps, ExportQuality quality, ExportCodec codec);
    static double estimatedMegabytes(double seconds, double videoBitsPerSecond, bool withAudio);
    // "188 MB", "1.9 MB", "7.5 GB".
    static QString sizeText(double megabytes);

    static constexpr double audioBitsPerSecond = 160000;
    // ProRes 4444 with alpha on a desktop recording, measured with FFmpeg's
    // encoder: a flat screen takes about 0.13, a quarter of moving detail on
    // a flat screen about 1.2, dense detail everywhere about 3.
    static constexpr double proResBitsPerPixel = 1.2;
};

// "<recording or project name> export.<ext>": the last extension of the
// package's (else the movie's) name is removed.
QString exportFileName(const Recording& recording, ExportContainer container);

} // namespace ostrel
