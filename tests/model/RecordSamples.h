#pragma once
// Records with every field filled, shared by the coding tests.

#include "model/EditorSettings.h"
#include "model/Preset.h"
#include "model/ProjectState.h"

namespace ostrel::test {

EditorSettings fullSettings();
ProjectState fullProjectState();
Preset fullPreset();

} // namespace ostrel::test
