// Which captured key presses are kept for display, and how they read.

#include "capture/KeyPressClassifier.h"
#include "platform/x11/InputMonitor.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Despite the name it can carry modifiers, given as a bit mask of those held when the key went
// down; the default is none.
RawKey plain(double t, uint32_t keysym, const char* characters, uint32_t modifiers = 0)
{
    return {t, keysym, QString::fromUtf8(characters), modifiers};
}

// Drops the simple flag, for tests that care only about which keys are kept, when, and how they
// read.
std::vector<std::pair<double, std::string>> texts(const std::vector<KeyPress>& keys)
{
    std::vector<std::pair<double, std::string>> result;
    for (const auto& key : keys)
        result.emplace_back(key.t, key.s);
    return result;
}

TEST(KeyPressClassifier, KeepsCombinationsNeverTextKeysAndIsolatedKeys)
{
    const std::vector<RawKey> keys = {
        plain(0.0, XKB_KEY_a, "a"),
        plain(0.3, XKB_KEY_b, "b"),
        plain(2.0, XKB_KEY_Return, ""),
        plain(4.0, XKB_KEY_s, "s", x11::SuperModifier),
        plain(4.2, XKB_KEY_x, "x"),
    };
    const auto kept = KeyPressClassifier::classify(keys);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], (KeyPress{2.0, "Enter", true}));
    EXPECT_EQ(kept[1], (KeyPress{4.0, "Super+S", std::nullopt}));
}

TEST(KeyPressClassifier, GapsOfExactlyTheThresholdCount)
{
    EXPECT_EQ(texts(KeyPressClassifier::classify({plain(1.0, XKB_KEY_a, "a")})),
              (std::vector<std::pair<double, std::string>>{{1.0, "A"}}));
    // At 0.6 apart both keys count as isolated, the first judged by the gap after it and the
    // second by the gap before it.
    EXPECT_EQ(texts(KeyPressClassifier::classify({plain(1.0, XKB_KEY_a, "a"), plain(1.6, XKB_KEY_b, "b")})),
              (std::vector<std::pair<double, std::string>>{{1.0, "A"}, {1.6, "B"}}));
}

TEST(KeyPressClassifier, ShiftAloneStaysSimpleAndEscapeAlwaysShows)
{
    auto kept = KeyPressClassifier::classify({plain(0, XKB_KEY_A, "A", x11::ShiftModifier)});
    ASSERT_EQ(kept.size(), 1u);
    // Shift does not make a key a combination: the simple flag is still set, unlike for Super+S
    // above.
    EXPECT_EQ(kept[0], (KeyPress{0, "Shift+A", true}));

    kept = KeyPressClassifier::classify(
        {plain(0, XKB_KEY_Escape, ""), plain(0.3, XKB_KEY_Escape, ""), plain(0.6, XKB_KEY_Escape, "")});
    // Letters 0.3 apart would be dropped as typing; Escape is exempt from that rule.
    EXPECT_EQ(texts(kept), (std::vector<std::pair<double, std::string>>{{0, "Esc"}, {0.3, "Esc"}, {0.6, "Esc"}}));
}

// Modifier keys go down before the key they modify; with another modifier
// already held they are no caption of their own, nor do they make a lone key
// look like fast typing.
TEST(KeyPressClassifier, ModifierKeysAreNoKeystrokes)
{
    const auto kept = KeyPressClassifier::classify({
        plain(1.0, XKB_KEY_Control_L, ""),
        plain(1.1, XKB_KEY_Super_L, "", x11::ControlModifier),
        plain(1.2, XKB_KEY_Shift_R, "", x11::ControlModifier | x11::SuperModifier),
        plain(1.3, XKB_KEY_ISO_Level3_Shift, "", x11::ControlModifier),
        plain(1.4, XKB_KEY_Alt_L, "", x11::ControlModifier),
        plain(3.0, XKB_KEY_Return, ""),
        plain(3.1, XKB_KEY_Caps_Lock, ""),
    });
    // Caps Lock comes only 0.1 after Return. If it counted as a keystroke, Return would no longer
    // be isolated and the result would be empty.
    EXPECT_EQ(texts(kept), (std::vector<std::pair<double, std::string>>{{3.0, "Enter"}}));
}

TEST(KeyPressClassifier, NamesKeysAndModifiersInTheirFixedOrder)
{
    struct Case {
        uint32_t keysym;
        const char* characters;
        uint32_t modifiers;
        const char* expected;
    };
    // The order in the text is Ctrl, Alt, Shift, Super, however the mask is written. Keysyms that
    // mean the same key share a name, so ISO_Left_Tab, which X sends for Shift+Tab, reads Tab, and
    // KP_Enter reads Enter. Upper-casing may lengthen the text, as ß becomes SS, and a key with
    // neither name nor characters reads as a question mark.
    const Case cases[] = {
        {XKB_KEY_s, "s", x11::SuperModifier | x11::ShiftModifier, "Shift+Super+S"},
        {XKB_KEY_S, "S", x11::ControlModifier | x11::ShiftModifier, "Ctrl+Shift+S"},
        {XKB_KEY_e, "e", x11::SuperModifier, "Super+E"},
        {XKB_KEY_Tab, "", x11::AltModifier, "Alt+Tab"},
        {XKB_KEY_ISO_Left_Tab, "", x11::AltModifier | x11::ShiftModifier, "Alt+Shift+Tab"},
        {XKB_KEY_BackSpace, "", x11::ControlModifier | x11::AltModifier, "Ctrl+Alt+Backspace"},
        {XKB_KEY_K, "K", x11::ControlModifier | x11::AltModifier | x11::ShiftModifier | x11::SuperModifier,
         "Ctrl+Alt+Shift+Super+K"},
        {XKB_KEY_space, " ", x11::ControlModifier, "Ctrl+Space"},
        {XKB_KEY_KP_Enter, "", x11::ControlModifier, "Ctrl+Enter"},
        {XKB_KEY_Escape, "", x11::SuperModifier, "Super+Esc"},
        {XKB_KEY_Left, "", x11::ControlModifier, "Ctrl+←"},
        {XKB_KEY_Up, "", x11::ControlModifier, "Ctrl+↑"},
        {XKB_KEY_F5, "", x11::ControlModifier, "Ctrl+F5"},
        {XKB_KEY_plus, "+", x11::ControlModifier, "Ctrl++"},
        {XKB_KEY_ssharp, "ß", x11::ControlModifier, "Ctrl+SS"},
        {XKB_KEY_VoidSymbol, "", x11::ControlModifier, "Ctrl+?"},
    };
    for (const Case& c : cases) {
        // Each key is classified alone, so no neighbour can influence whether it is kept.
        auto kept = KeyPressClassifier::classify({plain(0, c.keysym, c.characters, c.modifiers)});
        ASSERT_EQ(kept.size(), 1u) << c.expected;
        EXPECT_EQ(kept[0].s, c.expected);
        // The flag is an optional, so this asks that it be absent; one that held false would fail
        // here.
        EXPECT_FALSE(kept[0].simple) << c.expected;
    }
}

} // namespace
