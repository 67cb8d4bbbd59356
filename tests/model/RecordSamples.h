#pragma once
// Records with every field filled, shared by the coding tests.

#include "model/EditorSettings.h"
#include "model/Preset.h"
#include "model/ProjectState.h"

#include <string>

namespace ostrel::test {

EditorSettings fullSettings();
ProjectState fullProjectState();
Preset fullPreset();

// The JSON object text with one key set to a value (JSON text), or removed
// when the value is empty.
std::string withKey(const std::string& object, const std::string& key, const std::string& value);

} // namespace ostrel::test
