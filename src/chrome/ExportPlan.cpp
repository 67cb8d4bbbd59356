/*
 * Works out what an export will produce. The size comes first because bit rate and estimate depend
 * on it; transparency and container then pick the codec, which in turn decides how the file size
 * is estimated. The helpers keep no state and can be called on their own.
 */
#include "chrome/ExportPlan.h"

#include "editor/EditorModel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

int evenSide(double side)
{
    const auto rounded = static_cast<long long>(std::llround(side));
    return static_cast<int>(rounded - rounded % 2);
}

} // namespace

ExportPlan ExportPlan::of(const ExportChoices& choices, const EditorModel& editor, QSizeF videoSize)
{
    ExportPlan plan;
    // A ratio set in the editor wins; otherwise the cropped video keeps its own.
    const double aspect = editor.aspectRatio().value_or(editor.croppedAspect(videoSize));
    plan.canvasSize = sizeFor(aspect, choices.resolution);
    const bool transparent = editor.bgType() == BackgroundType::None;
    plan.carriesAlpha = transparent && choices.container == ExportContainer::Mov;
    plan.losesAlpha = transparent && !plan.carriesAlpha;
    plan.codec = plan.carriesAlpha ? ExportCodec::ProRes4444 : ExportCodec::H264;
    // A GIF also gets Mp4 here, so this field alone does not tell the two apart.
    plan.fileType = choices.container == ExportContainer::Mov ? ExportFileType::Mov : ExportFileType::Mp4;
    plan.hasAudio = std::any_of(editor.audioTracks().begin(), editor.audioTracks().end(),
                                [](const AudioTrack& track) { return !track.muted; });
    plan.outputSeconds = outputDuration(editor.clips(), editor.activeDwells());
    plan.videoBitrate = bitrateFor(plan.canvasSize, choices.fps, choices.quality);
    const double bits = estimatedBitsPerSecond(plan.canvasSize, choices.fps, choices.quality, plan.codec);
    const double megabytes = estimatedMegabytes(plan.outputSeconds, bits, choices.includeAudio && plan.hasAudio);
    plan.estimatedBytes = static_cast<qint64>(megabytes * 1e6);
    plan.estimatedSizeText = sizeText(megabytes);
    return plan;
}

QSize ExportPlan::sizeFor(double aspect, int resolution)
{
    // At 1080, an aspect of 16:9 gives 1920 × 1080 and 9:16 gives 1080 × 1920. The aspect must be
    // above zero, as it divides below 1.
    const double r = resolution;
    const double width = aspect >= 1 ? aspect * r : r;
    const double height = aspect >= 1 ? r : r / aspect;
    return {evenSide(width), evenSide(height)};
}

double ExportPlan::outputDuration(const std::vector<Clip>& clips, const std::vector<Dwell>& dwells)
{
    double seconds = 0;
    // Ten seconds at speed 2 count as five; without a speed they count in full. The floor prevents
    // a division by zero.
    for (const Clip& clip : clips)
        seconds += (clip.end - clip.start) / (clip.speed ? std::max(*clip.speed, 0.01) : 1.0);
    for (const Dwell& dwell : dwells)
        seconds += dwell.duration;
    return std::max(seconds, 0.1);
}

std::int64_t ExportPlan::bitrateFor(QSize canvas, int fps, ExportQuality quality)
{
    const std::int64_t pixels = std::int64_t(canvas.width()) * std::int64_t(canvas.height());
    return static_cast<std::int64_t>(double(pixels) * fps * ExportChoices::factor(quality));
}

double ExportPlan::estimatedBitsPerSecond(QSize canvas, int fps, ExportQuality quality, ExportCodec codec)
{
    if (codec == ExportCodec::ProRes4444)
        return double(canvas.width()) * canvas.height() * fps * proResBitsPerPixel;
    return double(bitrateFor(canvas, fps, quality));
}

double ExportPlan::estimatedMegabytes(double seconds, double videoBitsPerSecond, bool withAudio)
{
    const double allowance = withAudio ? audioBitsPerSecond : 0;
    // 100 s at 8,000,000 bits per second plus audio: 100 × 8,160,000 × 0.125 / 1,000,000 = 102 MB.
    return seconds * (videoBitsPerSecond + allowance) * 0.125 / 1000000;
}

QString ExportPlan::sizeText(double megabytes)
{
    if (megabytes >= 1000)
        return QString::asprintf("%.1f GB", megabytes / 1000);
    if (megabytes >= 10)
        return QString::number(std::llround(megabytes)) + QStringLiteral(" MB");
    return QString::asprintf("%.1f MB", megabytes);
}

QString exportFileName(const Recording& recording, ExportContainer container)
{
    // cleanPath drops a trailing slash, after which QFileInfo would find an empty name.
    const QString path = QDir::cleanPath(recording.projectPath.value_or(recording.moviePath));
    return QFileInfo(path).completeBaseName() + QStringLiteral(" export.") + ExportChoices::rawValue(container);
}

} // namespace ostrel
