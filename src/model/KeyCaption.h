#pragma once
// How a key press reads in a keystroke caption, the way Linux users write
// shortcuts: the held modifiers in the fixed order Ctrl, Alt, Shift, Super,
// each followed by "+", then the key's name ("Ctrl+Shift+S", "Super+E",
// "Alt+Tab", "Shift+A"). Keys without a printable character of their own
// have a word ("Enter", "Tab", "Space", "Backspace", "Esc") or an arrow.
//
// Recordings made before captions read this way hold the glyphs "⌃⌥⇧⌘" for
// the modifiers and "↩⇥⌫⎋" for those keys; forDisplay() turns such a stored
// text into today's form and leaves every other text as it is, so the stored
// files stay untouched. Pure functions, any thread.

#include <QString>

#include <string>

namespace ostrel {

struct CaptionModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    bool operator==(const CaptionModifiers&) const = default;
};

enum class CaptionKey { Enter, Tab, Space, Backspace, Escape, Left, Right, Down, Up };

class KeyCaption {
public:
    static QString keyName(CaptionKey key);
    // The modifiers' names, each followed by "+", then keyName.
    static QString text(CaptionModifiers modifiers, const QString& keyName);
    // A stored caption as it is shown: glyph captions of older recordings
    // converted, anything else unchanged.
    static std::string forDisplay(const std::string& stored);
};

} // namespace ostrel
