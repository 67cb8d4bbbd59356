#pragma once
// The text rules of preset names: trimming what the user typed, turning a
// name into a file name, numbering clashes and the order of the list.
// Pure functions; any thread.

#include "model/Preset.h"

#include <QString>

#include <vector>

namespace ostrel {

class PresetNaming {
public:
    PresetNaming() = delete;

    // The longest file base name, in user-perceived characters.
    static constexpr int maximumFileBaseLength = 60;
    // The longest file base name in UTF-8 bytes: file systems limit a name to
    // 255 bytes, and the base still gets a clash number and the extension.
    static constexpr int maximumFileBaseBytes = 200;

    // Removes space separators and tabs (not line breaks) at both ends.
    static QString trimmed(const QString& name);
    // The base of a preset's file name: "/", ":", "\" and NUL become "-"
    // (so the result is always a bare name), whitespace and line breaks are
    // trimmed, a blank result is "Preset", and the rest is cut to its first
    // maximumFileBaseLength characters, fewer when those would take more
    // than maximumFileBaseBytes (never inside a character).
    static QString fileBase(const QString& name);
    // "<name> <number>".
    static QString numbered(const QString& name, int number);
    // Sorts stably in the file manager's order: case-insensitive, with runs
    // of digits compared by value, in the user's language.
    static void sortByName(std::vector<Preset>& presets);
};

} // namespace ostrel
