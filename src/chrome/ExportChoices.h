#pragma once
// The choices of the export sheet (format, frame rate, resolution, quality,
// destination, audio) with their labels, and how they are remembered in the
// user's settings between exports. Values only; main thread for the
// settings.

#include <QString>

#include <vector>

namespace ostrel {

enum class ExportContainer { Mp4, Mov, Gif };
enum class ExportQuality { Studio, Social, Web, Low };
enum class ExportDestination { File, Clipboard };

struct ExportChoices {
    ExportContainer container = ExportContainer::Mp4;
    int fps = 60;
    int resolution = 1080; // the output's shorter side, pixels
    ExportQuality quality = ExportQuality::Studio;
    ExportDestination destination = ExportDestination::File;
    bool includeAudio = true;

    bool operator==(const ExportChoices&) const = default;

    // The choices stored by the last export; anything missing or matching no
    // choice falls back. A transparent background always opens on MOV, the
    // one format that keeps it.
    static ExportChoices remembered(bool transparentBackground);
    // Writes the six keys; only the Export action calls this.
    void remember() const;

    // Changes the format and keeps the frame rate only when the new format
    // offers it.
    void setContainer(ExportContainer newContainer);

    static std::vector<ExportContainer> containers();
    static std::vector<int> frameRates(ExportContainer container);
    static int fallbackFps(ExportContainer container);
    static std::vector<int> resolutions();
    static std::vector<ExportQuality> qualities();

    // "mp4", "mov", "gif": the stored value and the file's extension.
    static QString rawValue(ExportContainer container);
    // `path` ending in the container's suffix: another export suffix is
    // replaced ("clip.mp4" → "clip.mov"), any other one kept and added to.
    static QString withSuffix(const QString& path, ExportContainer container);
    static QString rawValue(ExportQuality quality);
    static QString rawValue(ExportDestination destination);
    static QString label(ExportContainer container); // "MP4"
    static QString label(ExportQuality quality);     // "Studio"
    static QString label(ExportDestination destination);
    static QString fpsLabel(int fps);               // "30 FPS"
    static QString resolutionLabel(int resolution); // "720p", "4K"
    static QString description(ExportQuality quality);
    // Bits per pixel per frame of the H.264 bit rate.
    static double factor(ExportQuality quality);
};

} // namespace ostrel
