#include "model/Preset.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class Look, class Visitor>
void visitFields(Look& p, Visitor&& field)
{
    field("id", p.id);
    field("name", p.name);
    field("settings", p.settings);
    field("format", p.format);
    field("app", p.app);
    field("imageData", p.imageData);
    field("imageExt", p.imageExt);
}

template <class Look, class Visitor>
void visitLegacyFields(Look& p, Visitor&& field)
{
    field("id", p.id);
    field("name", p.name);
    field("settings", p.settings);
}

} // namespace

bool isBareExtension(std::string_view extension)
{
    return extension.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos
        && extension.find("..") == std::string_view::npos;
}

std::string assetExtension(const Preset& preset)
{
    if (preset.imageExt && !preset.imageExt->empty() && isBareExtension(*preset.imageExt))
        return *preset.imageExt;
    return std::string(defaultImageExtension);
}

Preset Preset::fromJson(const JsonObject& object)
{
    auto preset = decodeFields<Preset>(object, [](auto& p, auto&& f) { visitFields(p, f); });
    if (preset.imageExt && !isBareExtension(*preset.imageExt))
        preset.imageExt.reset();
    preset.settings.bgImagePath.reset();
    return preset;
}

OrderedJson toJson(const Preset& preset)
{
    return encodeFields(preset, [](auto& p, auto&& f) { visitFields(p, f); });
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

LegacyPreset LegacyPreset::fromJson(const JsonObject& object)
{
    return decodeFields<LegacyPreset>(object, [](auto& p, auto&& f) { visitLegacyFields(p, f); });
}

OrderedJson toJson(const LegacyPreset& preset)
{
    return encodeFields(preset, [](auto& p, auto&& f) { visitLegacyFields(p, f); });
}

std::vector<LegacyPreset> decodeLegacyPresets(std::string_view bytes)
{
    std::vector<LegacyPreset> presets;
    fromJsonValue(parseJson(bytes), "presets", presets);
    return presets;
}

} // namespace ostrel
