#pragma once
// The parameters of the processing chain that an audio profile sets:
// a four-band equaliser, a dynamics processor and a reverb, as plain values.
// filterDescription() turns the equaliser and the dynamics processor into a
// libavfilter chain; the reverb runs in RoomReverb after that chain.

#include <array>
#include <optional>
#include <string>

namespace ostrel {

struct EqualizerBand {
    enum class Type { highPass, parametric, lowShelf, highShelf };

    bool bypass = true;
    Type type = Type::parametric;
    double frequencyHz = 1000;
    double gainDb = 0;
    double bandwidthOctaves = 1;

    bool operator==(const EqualizerBand&) const = default;
};

using EqualizerBands = std::array<EqualizerBand, 4>;

// Fields left empty keep the processor's own defaults.
struct DynamicsSettings {
    std::optional<double> thresholdDb;
    std::optional<double> headRoomDb;
    std::optional<double> attackSeconds;
    std::optional<double> releaseSeconds;
    std::optional<double> overallGainDb;

    bool operator==(const DynamicsSettings&) const = default;
};

struct ReverbSettings {
    enum class Preset { mediumRoom, mediumHall };

    Preset preset = Preset::mediumRoom;
    double wetDryMixPercent = 0; // 0 = only the dry signal, 100 = only the reverb

    bool operator==(const ReverbSettings&) const = default;
};

// The libavfilter chain (comma-separated filters, C-locale numbers) for the
// equaliser bands that are switched on, then the dynamics processor, which is
// always in the chain (with its own defaults where a field is empty).
std::string filterDescription(const EqualizerBands& bands, const DynamicsSettings& dynamics);

} // namespace ostrel
