/*
 * Turns presets into JSON bytes and back, clearing the background path in both directions. Legacy
 * records decode straight from their array and keep whatever path their settings hold.
 */
#include "model/Preset.h"

namespace ostrel {

bool isBareExtension(std::string_view extension)
{
    // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before
    // it.
    return extension.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos
        && extension.find("..") == std::string_view::npos;
}

std::string assetExtension(const Preset& preset)
{
    // Checked again here because a preset filled in memory has not passed through fromJson.
    if (preset.imageExt && !preset.imageExt->empty() && isBareExtension(*preset.imageExt))
        return *preset.imageExt;
    return std::string(defaultImageExtension);
}

Preset Preset::fromJson(const JsonObject& object)
{
    auto preset = decodeRecord<Preset>(object);
    if (preset.imageExt && !isBareExtension(*preset.imageExt))
        preset.imageExt.reset();
    preset.settings.bgImagePath.reset();
    return preset;
}

std::string encodePreset(const Preset& preset)
{
    Preset stored = preset;
    stored.settings.bgImagePath.reset();
    return writeJson(toJson(stored), JsonStyle::PrettySorted);
}

Preset decodePreset(std::string_view bytes)
{
    const auto document = parseJson(bytes);
    return Preset::fromJson(JsonObject(document));
}

std::vector<LegacyPreset> decodeLegacyPresets(std::string_view bytes)
{
    std::vector<LegacyPreset> presets;
    fromJsonValue(parseJson(bytes), "presets", presets);
    return presets;
}

} // namespace ostrel
