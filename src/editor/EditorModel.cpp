/*
 * Handles the model's change signals, output aspect, crop, background picture and microphone
 * settings. Edits emit willChange() before they write and changed() afterwards, and the
 * constructor ties willChange() to the undo checkpoint. The aspect and microphone setters go
 * through the generated property setters to get this order, while the background picture emits the
 * signals itself. The card progress override stays outside this path, so it makes no checkpoint.
 */
#include "editor/EditorModel.h"

#include "platform/heif/HeifImageFormat.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {
namespace {

constexpr double widestAspect = 16.0 / 9.0;
constexpr double narrowestAspect = 0.5625;
constexpr double narrowestCropBand = 0.05;

// Nearest whole number, halves away from zero.
double roundedTerm(double value)
{
    return std::round(value);
}

double monotonicSeconds()
{
    // Started once, on the first call, and shared by every model using the default clock; only
    // differences between readings mean anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One axis of the crop rectangle: lo … hi, widened around its centre when
// narrower than the narrowest band.
std::pair<double, double> cropBand(double lo, double hi)
{
    // Also catches crossed edges: crops of 0.6 from the left and 0.5 from the right give lo 0.6
    // and hi 0.5, so the band becomes 0.525 to 0.575.
    if (hi < lo + narrowestCropBand) {
        const double centre = (lo + hi) / 2;
        return {centre - narrowestCropBand / 2, centre + narrowestCropBand / 2};
    }
    return {lo, hi};
}

} // namespace

// Minus infinity as the last edit time puts the first edit infinitely far from any earlier one.
EditorModel::EditorModel(QObject* parent)
    : QObject(parent)
    , clock_(monotonicSeconds)
    , lastEditAt_(-std::numeric_limits<double>::infinity())
{
    // Direct connection: the checkpoint runs before the announced change is
    // written, so a snapshot sees the state before it.
    connect(this, &EditorModel::willChange, this, &EditorModel::checkpointForUndo, Qt::DirectConnection);
}

EditorModel::~EditorModel() = default;

void EditorModel::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

void EditorModel::announceChange()
{
    Q_EMIT willChange();
    Q_EMIT changed();
}

std::optional<double> EditorModel::aspectRatio() const
{
    if (outputAspect_ == OutputAspect::Custom)
        return customAspectRatio();
    return fixedRatio(outputAspect_);
}

double EditorModel::customAspectRatio() const
{
    // The plain property setters accept a zero height, so the divisor has a floor; 16 over 0 then
    // clamps to 16/9.
    const double ratio = customAspectW_ / std::max(customAspectH_, 0.0001);
    return std::clamp(ratio, narrowestAspect, widestAspect);
}

void EditorModel::setCustomAspectW(double value)
{
    const double width = std::max(roundedTerm(value), 1.0);
    setCustomAspectWValue(width);
    // Reads the width just stored. With height 9, a width of 32 gives 3.56, so the height becomes
    // 18. Rounding can leave the pair slightly outside the range (width 5 keeps height 9, ratio
    // 0.556), which customAspectRatio() clamps.
    const double ratio = customAspectW_ / customAspectH_;
    if (ratio > widestAspect)
        setCustomAspectHValue(roundedTerm(width / widestAspect));
    else if (ratio < narrowestAspect)
        setCustomAspectHValue(roundedTerm(width / narrowestAspect));
}

void EditorModel::setCustomAspectH(double value)
{
    const double height = std::max(roundedTerm(value), 1.0);
    setCustomAspectHValue(height);
    // Mirrors setCustomAspectW(): with width 16, a height of 32 gives 0.5, so the width becomes
    // 18.
    const double ratio = customAspectW_ / customAspectH_;
    if (ratio > widestAspect)
        setCustomAspectWValue(roundedTerm(height * widestAspect));
    else if (ratio < narrowestAspect)
        setCustomAspectWValue(roundedTerm(height * narrowestAspect));
}

QRectF EditorModel::visibleCropRect() const
{
    const auto [left, right] = cropBand(cropLeft_, 1 - cropRight_);
    const auto [top, bottom] = cropBand(cropTop_, 1 - cropBottom_);
    return QRectF(left, top, right - left, bottom - top);
}

double EditorModel::croppedAspect(QSizeF videoSize) const
{
    const QRectF rect = visibleCropRect();
    // Cropping a quarter off both sides of a 1920 by 1080 video gives 960 / 1080, about 0.89. A
    // video size without height falls back to 16:9.
    const double divisor = videoSize.height() * rect.height();
    if (divisor > 0)
        return videoSize.width() * rect.width() / divisor;
    return widestAspect;
}

void EditorModel::setCardProgressOverride(std::optional<double> enter, std::optional<double> exit)
{
    if (enter == enterProgressOverride_ && exit == exitProgressOverride_)
        return;
    enterProgressOverride_ = enter;
    exitProgressOverride_ = exit;
    Q_EMIT cardProgressOverrideChanged();
}

void EditorModel::setBackgroundImage(const QString& path)
{
    QSizeF size(0, 0);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (!image.isNull() && image.width() > 0)
            size = image.size();
    }
    // One pair of signals encloses both fields, so willChange() listeners still see the old path
    // and size together. Decoding is finished by then, and a failed read has left the size empty,
    // which clears the path too.
    Q_EMIT willChange();
    bgImageSize_ = size;
    bgImagePath_ = size.isEmpty() ? QString() : path;
    Q_EMIT bgImagePathChanged();
    Q_EMIT changed();
}

std::optional<std::size_t> EditorModel::micIndex() const
{
    for (std::size_t i = 0; i < audioTracks_.size(); ++i) {
        if (audioTracks_[i].kind == AudioTrackKind::Microphone)
            return i;
    }
    return std::nullopt;
}

template <class Change>
void EditorModel::changeMicTrack(Change change)
{
    const auto index = micIndex();
    if (!index)
        return;
    // Edits a copy and stores the whole list, so the change is announced and can be undone.
    // Without a microphone track nothing is emitted.
    std::vector<AudioTrack> tracks = audioTracks_;
    change(tracks[*index]);
    setAudioTracks(tracks);
}

bool EditorModel::audioOn() const
{
    const auto index = micIndex();
    // Without a microphone track the getters return the defaults of a new AudioTrack: audible,
    // volume 1, Original.
    return index ? !audioTracks_[*index].muted : true;
}

void EditorModel::setAudioOn(bool on)
{
    changeMicTrack([on](AudioTrack& track) { track.muted = !on; });
}

double EditorModel::audioVolume() const
{
    const auto index = micIndex();
    return index ? audioTracks_[*index].volume : 1.0;
}

void EditorModel::setAudioVolume(double volume)
{
    changeMicTrack([volume](AudioTrack& track) { track.volume = volume; });
}

AudioProfile EditorModel::audioProfile() const
{
    const auto index = micIndex();
    return index ? audioTracks_[*index].profile : AudioProfile::Original;
}

void EditorModel::setAudioProfile(AudioProfile profile)
{
    changeMicTrack([profile](AudioTrack& track) { track.profile = profile; });
}

} // namespace ostrel

#include "moc_EditorModel.cpp"
