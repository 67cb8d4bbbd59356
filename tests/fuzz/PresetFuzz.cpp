// Feeds arbitrary bytes to the preset file reader and the older presets
// file reader. A preset that decodes must encode again (or fail only with
// JsonEncodeError), read back as the same bytes and never keep an image
// extension that could leave the assets folder, nor any image path.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/Preset.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& legacy : ostrel::decodeLegacyPresets(bytes))
            (void)ostrel::writeJson(ostrel::toJson(legacy), ostrel::JsonStyle::PrettySorted);
    } catch (const ostrel::JsonDecodeError&) {
    } catch (const ostrel::JsonEncodeError&) {
    }

    ostrel::Preset preset;
    try {
        preset = ostrel::decodePreset(bytes);
    } catch (const ostrel::JsonDecodeError&) {
        return 0;
    }
    if ((preset.imageExt && !ostrel::isBareExtension(*preset.imageExt)) || preset.settings.bgImagePath)
        std::abort();
    std::string encoded;
    try {
        encoded = ostrel::encodePreset(preset);
    } catch (const ostrel::JsonEncodeError&) {
        return 0;
    }
    if (ostrel::encodePreset(ostrel::decodePreset(encoded)) != encoded)
        std::abort();
    return 0;
}
