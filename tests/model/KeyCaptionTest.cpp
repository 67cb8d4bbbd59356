// Keystroke captions as shown: today's Linux names pass through, the glyph
// captions of older recordings are converted.

#include "model/KeyCaption.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(KeyCaption, ShowsOlderGlyphCaptionsInLinuxNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"⌘S", "Super+S"},
        {"⇧⌘S", "Shift+Super+S"},
        {"⌃⌥⌫", "Ctrl+Alt+Backspace"},
        {"⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Super+K"},
        {"⌘⌃Q", "Ctrl+Super+Q"},      // the fixed order, whatever was stored
        {"⌥⇥", "Alt+Tab"},
        {"⌃Space", "Ctrl+Space"},
        {"⌃F5", "Ctrl+F5"},
        {"⌃←", "Ctrl+←"},
        {"↩", "Enter"},
        {"⎋", "Esc"},
        {"⇧A", "Shift+A"},
        {"⇧⎋", "Shift+Esc"},
        {"⌘", "⌘"},                   // a lone glyph is the key itself
        {"⌃⌘", "Ctrl+⌘"},
        // Today's captions and plain keys are shown as stored.
        {"Ctrl+Shift+S", "Ctrl+Shift+S"},
        {"Super+E", "Super+E"},
        {"Ctrl++", "Ctrl++"},
        {"A", "A"},
        {"Space", "Space"},
        {"→", "→"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(KeyCaption::forDisplay(stored), shown) << stored;
}
