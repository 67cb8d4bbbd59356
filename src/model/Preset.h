#pragma once
// A preset: a named look with its background picture carried inside as
// bytes, stored as one pretty-printed, key-sorted JSON file with the
// extension "ostrelpreset". The file never holds the look's bgImagePath;
// the preset store writes the bytes to its assets folder and points the
// path there. LegacyPreset is a record of the older single presets file.

#include "model/EditorSettings.h"
#include "model/JsonFields.h"

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr std::string_view presetFileExtension = "ostrelpreset";
// The format number a newly saved or migrated preset carries.
inline constexpr std::int64_t presetFormat = 1;
// The asset extension of an image whose own extension is absent or empty.
inline constexpr std::string_view defaultImageExtension = "png";

struct Preset {
    QUuid id = QUuid::createUuid();
    std::string name;
    EditorSettings settings;
    std::optional<std::int64_t> format;
    std::optional<std::string> app;
    std::optional<QByteArray> imageData;
    // Without the dot; may be empty. Only a bare name is ever kept (see
    // isBareExtension): it becomes part of the asset's file name.
    std::optional<std::string> imageExt;
    // The file the preset was read from or goes to; never stored in it.
    std::optional<std::filesystem::path> filePath;

    bool operator==(const Preset&) const = default;
    // A preset file names no paths: an `imageExt` that is not a bare
    // extension is dropped (the image is kept under the default extension
    // instead of a path of the file's choosing), and so is any
    // settings.bgImagePath, which would point at a file of the author's
    // choosing on the reader's disk.
    static Preset fromJson(const JsonObject& object);

    // The stored fields in declaration order, each with its JSON key;
    // filePath is never stored.
    template <class Self, class Visitor>
    static void fields(Self& p, Visitor&& field)
    {
        field("id", p.id);
        field("name", p.name);
        field("settings", p.settings);
        field("format", p.format);
        field("app", p.app);
        field("imageData", p.imageData);
        field("imageExt", p.imageExt);
    }
};

// True for text that can follow "<id>." in a file name without leaving the
// folder: no "/" or "\\", no "..", no NUL. The empty extension is bare.
bool isBareExtension(std::string_view extension);
// The extension of the preset's asset file: `imageExt` when present and not
// empty, else "png".
std::string assetExtension(const Preset& preset);

// The bytes of a preset file: the preset with settings.bgImagePath cleared.
// Throws JsonEncodeError when a number is not finite; the caller then
// writes nothing.
std::string encodePreset(const Preset& preset);
// Recognises a preset by content alone. Throws JsonDecodeError when "id",
// "name" or "settings" is missing or any present key has the wrong type.
Preset decodePreset(std::string_view bytes);

struct LegacyPreset {
    QUuid id = QUuid::createUuid();
    std::string name;
    EditorSettings settings;

    bool operator==(const LegacyPreset&) const = default;
    static LegacyPreset fromJson(const JsonObject& object) { return decodeRecord<LegacyPreset>(object); }

    template <class Self, class Visitor>
    static void fields(Self& p, Visitor&& field)
    {
        field("id", p.id);
        field("name", p.name);
        field("settings", p.settings);
    }
};

// The older presets file: a JSON array of LegacyPreset. Any record that
// does not decode fails the whole file.
std::vector<LegacyPreset> decodeLegacyPresets(std::string_view bytes);

} // namespace ostrel
