#include "editor/AudioEffectSettings.h"

#include "platform/media/FilterNumber.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

using media::filterNumber;

double linearFromDb(double db) { return std::pow(10.0, db / 20.0); }

const char* filterName(EqualizerBand::Type type)
{
    switch (type) {
    case EqualizerBand::Type::highPass: return "highpass";
    case EqualizerBand::Type::parametric: return "equalizer";
    case EqualizerBand::Type::lowShelf: return "lowshelf";
    case EqualizerBand::Type::highShelf: return "highshelf";
    }
    return "equalizer";
}

// Parametric and shelf bands take their bandwidth in octaves (width_type=o).
// The high-pass is a plain second-order Butterworth filter (Q = 1/sqrt 2) that
// has neither gain nor bandwidth: read as octaves, its 0.7 would make a
// resonant filter that lifts the cut-off frequency by about 6 dB.
std::string bandFilter(const EqualizerBand& band)
{
    const std::string head = std::string(filterName(band.type)) + "=f=" + filterNumber(band.frequencyHz);
    if (band.type == EqualizerBand::Type::highPass)
        return head + ":p=2:t=q:w=" + filterNumber(M_SQRT1_2);
    return head + ":t=o:w=" + filterNumber(band.bandwidthOctaves) + ":g=" + filterNumber(band.gainDb);
}

// The dynamics processor maps onto acompressor as follows:
//  - threshold (dB)   -> threshold, as a linear amplitude;
//  - head room (dB)   -> ratio = -threshold / head room: the span from the
//                        threshold up to full scale is squeezed into the head
//                        room above the threshold (clamped to 1..20); the
//                        knee keeps acompressor's own soft knee;
//  - attack, release  -> attack and release in milliseconds;
//  - overall gain (dB)-> makeup, as a linear factor (acompressor allows 1..64,
//                        so a cut below 0 dB is not possible and clamps to 1).
// An empty field keeps acompressor's own default.
std::string compressorFilter(const DynamicsSettings& dynamics)
{
    std::string text = "acompressor=detection=rms";
    if (dynamics.thresholdDb)
        text += ":threshold=" + filterNumber(std::clamp(linearFromDb(*dynamics.thresholdDb), 0.000976563, 1.0));
    if (dynamics.headRoomDb && dynamics.thresholdDb && *dynamics.headRoomDb > 0) {
        const double ratio = -*dynamics.thresholdDb / *dynamics.headRoomDb;
        text += ":ratio=" + filterNumber(std::clamp(ratio, 1.0, 20.0));
    }
    if (dynamics.attackSeconds)
        text += ":attack=" + filterNumber(std::clamp(*dynamics.attackSeconds * 1000, 0.01, 2000.0));
    if (dynamics.releaseSeconds)
        text += ":release=" + filterNumber(std::clamp(*dynamics.releaseSeconds * 1000, 0.01, 9000.0));
    if (dynamics.overallGainDb)
        text += ":makeup=" + filterNumber(std::clamp(linearFromDb(*dynamics.overallGainDb), 1.0, 64.0));
    return text;
}

} // namespace

std::string filterDescription(const EqualizerBands& bands, const DynamicsSettings& dynamics)
{
    std::string chain;
    auto append = [&chain](const std::string& filter) {
        if (!chain.empty())
            chain += ',';
        chain += filter;
    };
    for (const EqualizerBand& band : bands) {
        if (!band.bypass)
            append(bandFilter(band));
    }
    append(compressorFilter(dynamics));
    return chain;
}

} // namespace ostrel
