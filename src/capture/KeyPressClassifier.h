#pragma once
// Turns the key presses captured during a recording into the few worth
// showing: combinations with Control, Alt or Super and the never-text keys
// (Escape, F1 to F12) always; a plain key only when no other key came within
// 0.6 s before or after it, so fast typing is dropped and a lone Return or
// arrow survives. Modifier keys (Shift, Control, Alt, Super, the locks) are
// never keystrokes of their own: pressed while another is held they would
// read "Ctrl+?". Captions read as KeyCaption writes them ("Ctrl+Shift+S").
// Pure functions, any thread.

#include "model/RecordingMetadata.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ostrel {

// One key press as captured, before classification.
struct RawKey {
    double t = 0;            // seconds since sampling began
    uint32_t keysym = 0;     // X keysym with Shift applied
    QString characters;      // the keysym's text, empty when it has none
    uint32_t modifiers = 0;  // x11::ModifierFlag bits
    bool operator==(const RawKey&) const = default;
};

class KeyPressClassifier {
public:
    static std::vector<KeyPress> classify(const std::vector<RawKey>& keys);
    // "Enter", "Tab", "Space", "Backspace", "Esc", arrows, "F1".."F12"; else
    // the characters upper-cased; "?" when there are none.
    static QString keyName(uint32_t keysym, const QString& characters);
    static bool isNeverTextKey(uint32_t keysym);
    static bool isModifierKey(uint32_t keysym);
};

} // namespace ostrel
