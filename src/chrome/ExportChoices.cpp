/*
 * Holds the lists of export options with their labels, and turns stored settings into a valid set
 * of choices and back. The same lists serve as the check on what was stored: a value outside them
 * is replaced by a fallback. The container comes first throughout, because it decides which frame
 * rates are allowed. The rawValue words link the parts, serving as stored text, as file suffixes
 * and as the base of some labels.
 */
#include "chrome/ExportChoices.h"

#include "platform/desktop/AppSettings.h"

#include <QFileInfo>

#include <algorithm>

namespace ostrel {
namespace {

// remember and remembered share these keys. Renaming one makes earlier stored choices unreadable,
// and they fall back to the defaults.
const QString containerKey = QStringLiteral("exportContainer");
const QString fpsKey = QStringLiteral("exportFps");
const QString resolutionKey = QStringLiteral("exportResolution");
const QString qualityKey = QStringLiteral("exportQuality");
const QString destinationKey = QStringLiteral("exportDestination");
const QString includeAudioKey = QStringLiteral("exportIncludeAudio");

template <class T>
bool contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The settings file keeps every value as text, so a stored integer comes
// back as "60"; anything that is not a whole number reads as absent (0).
int storedInteger(const QString& key)
{
    bool ok = false;
    const int value = AppSettings::value(key).toString().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

ExportChoices ExportChoices::remembered(bool transparentBackground)
{
    ExportChoices choices;
    const QString container = AppSettings::value(containerKey).toString();
    // Text that is missing or unknown ends up as MP4.
    choices.container = container == QLatin1String("gif")   ? ExportContainer::Gif
                        : container == QLatin1String("mov") ? ExportContainer::Mov
                                                            : ExportContainer::Mp4;
    // This override has to come before the frame rate is checked. A stored GIF at 15 fps becomes
    // MOV here, and since MOV offers only 30 and 60, the rate below becomes 60.
    if (transparentBackground)
        choices.container = ExportContainer::Mov;

    // An absent rate reads as 0, which no list contains, so it takes the fallback too.
    const int fps = storedInteger(fpsKey);
    choices.fps = contains(frameRates(choices.container), fps) ? fps : fallbackFps(choices.container);

    const int resolution = storedInteger(resolutionKey);
    choices.resolution = contains(resolutions(), resolution) ? resolution : 1080;

    const QString quality = AppSettings::value(qualityKey).toString();
    // Studio stands unless the stored text matches one of the qualities exactly.
    choices.quality = ExportQuality::Studio;
    for (ExportQuality q : qualities()) {
        if (rawValue(q) == quality)
            choices.quality = q;
    }

    choices.destination = AppSettings::value(destinationKey).toString() == QLatin1String("clipboard")
                              ? ExportDestination::Clipboard
                              : ExportDestination::File;

    // Stored as text "true" / "false"; any other value counts as not a Boolean.
    const QVariant audio = AppSettings::value(includeAudioKey);
    // The value may arrive as a real Boolean or as text. Only the exact text "false" turns audio
    // off; an absent value leaves it on.
    const QString audioText = audio.toString();
    if (audio.typeId() == QMetaType::Bool)
        choices.includeAudio = audio.toBool();
    else if (audioText == QLatin1String("false"))
        choices.includeAudio = false;
    else
        choices.includeAudio = true;
    return choices;
}

void ExportChoices::remember() const
{
    // Enumerations are stored as words, not numbers, so reordering the enumerators does not change
    // what a stored setting means.
    AppSettings::setValue(containerKey, rawValue(container));
    AppSettings::setValue(fpsKey, fps);
    AppSettings::setValue(resolutionKey, resolution);
    AppSettings::setValue(qualityKey, rawValue(quality));
    AppSettings::setValue(destinationKey, rawValue(destination));
    AppSettings::setValue(includeAudioKey, includeAudio);
}

void ExportChoices::setContainer(ExportContainer newContainer)
{
    container = newContainer;
    // The earlier rate is not kept for a later switch back: MP4 at 30 changed to GIF becomes 15,
    // and changed back to MP4 becomes 60.
    if (!contains(frameRates(container), fps))
        fps = fallbackFps(container);
}

std::vector<ExportContainer> ExportChoices::containers()
{
    return {ExportContainer::Mp4, ExportContainer::Mov, ExportContainer::Gif};
}

std::vector<int> ExportChoices::frameRates(ExportContainer container)
{
    if (container == ExportContainer::Gif)
        return {10, 15, 20, 25};
    return {30, 60};
}

// The result must be in frameRates for the same container, since callers use it without checking
// again.
int ExportChoices::fallbackFps(ExportContainer container)
{
    return container == ExportContainer::Gif ? 15 : 60;
}

std::vector<int> ExportChoices::resolutions()
{
    return {720, 1080, 1440, 2160};
}

std::vector<ExportQuality> ExportChoices::qualities()
{
    return {ExportQuality::Studio, ExportQuality::Social, ExportQuality::Web, ExportQuality::Low};
}

QString ExportChoices::withSuffix(const QString& path, ExportContainer container)
{
    const QString wanted = rawValue(container);
    const QFileInfo file(path);
    // Only the comparison is in lower case, so "clip.MP4" exported as MP4 keeps its spelling.
    const QString suffix = file.suffix().toLower();
    if (suffix == wanted)
        return path;
    for (ExportContainer other : containers()) {
        // Cuts off the old suffix but keeps the dot: "clip.MOV" has 8 characters, less 3 leaves
        // "clip.", and GIF gives "clip.gif". A name such as "take.v2" matches no container and
        // becomes "take.v2.mp4" for MP4.
        if (suffix == rawValue(other))
            return path.left(path.size() - file.suffix().size()) + wanted;
    }
    return path + QLatin1Char('.') + wanted;
}

QString ExportChoices::rawValue(ExportContainer container)
{
    switch (container) {
    case ExportContainer::Mp4:
        return QStringLiteral("mp4");
    case ExportContainer::Mov:
        return QStringLiteral("mov");
    case ExportContainer::Gif:
        return QStringLiteral("gif");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return {};
}

QString ExportChoices::rawValue(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::Studio:
        return QStringLiteral("studio");
    case ExportQuality::Social:
        return QStringLiteral("social");
    case ExportQuality::Web:
        return QStringLiteral("web");
    case ExportQuality::Low:
        return QStringLiteral("low");
    }
    return {};
}

QString ExportChoices::rawValue(ExportDestination destination)
{
    return destination == ExportDestination::Clipboard ? QStringLiteral("clipboard") : QStringLiteral("file");
}

QString ExportChoices::label(ExportContainer container)
{
    return rawValue(container).toUpper();
}

QString ExportChoices::label(ExportQuality quality)
{
    QString text = rawValue(quality);
    // Needs a non-empty word, which rawValue gives for every enumerator; a new quality must get
    // its word there first.
    text[0] = text[0].toUpper();
    return text;
}

QString ExportChoices::label(ExportDestination destination)
{
    return destination == ExportDestination::Clipboard ? QStringLiteral("Clipboard") : QStringLiteral("File");
}

QString ExportChoices::fpsLabel(int fps)
{
    return QString::number(fps) + QStringLiteral(" FPS");
}

QString ExportChoices::resolutionLabel(int resolution)
{
    // Only 2160 has a name of its own; 1440 reads "1440p".
    return resolution == 2160 ? QStringLiteral("4K") : QString::number(resolution) + QLatin1Char('p');
}

QString ExportChoices::description(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::Studio:
        return QStringLiteral("Highest quality, best for further editing.");
    case ExportQuality::Social:
        return QStringLiteral("Great for social media and messaging.");
    case ExportQuality::Web:
        return QStringLiteral("Smaller files for embedding on the web.");
    case ExportQuality::Low:
        return QStringLiteral("Smallest files, lower quality.");
    }
    return {};
}

// Each step down halves the factor. At 1920 by 1080 and 60 fps, Studio's 0.2 bits per pixel per
// frame come to about 24.9 Mbit/s and Social's 0.1 to about 12.4.
double ExportChoices::factor(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::Studio:
        return 0.2;
    case ExportQuality::Social:
        return 0.1;
    case ExportQuality::Web:
        return 0.05;
    case ExportQuality::Low:
        return 0.025;
    }
    // A value outside the enumerators gets Studio's factor, so the result is never zero.
    return 0.2;
}

} // namespace ostrel
