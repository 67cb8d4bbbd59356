/*
 * Reduces a recording's raw key presses to captioned ones in two passes. The first drops modifier
 * keys; the second walks what is left in order, captions combinations at once and puts the other
 * keys through a test of the silence around them. That test looks only at direct neighbours in the
 * filtered list, so the input must be sorted by time. No state is kept between calls.
 */
#include "capture/KeyPressClassifier.h"

#include "model/KeyCaption.h"
#include "platform/x11/InputMonitor.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <iterator>

namespace ostrel {

namespace {

constexpr double kQuietGapSeconds = 0.6;

// Shift alone does not count, so a capital letter is still treated as typing.
bool isCombination(uint32_t modifiers)
{
    return modifiers & (x11::ControlModifier | x11::AltModifier | x11::SuperModifier);
}

CaptionModifiers captionModifiers(uint32_t modifiers)
{
    // The values are positional: their order must match the fields of CaptionModifiers.
    return {bool(modifiers & x11::ControlModifier), bool(modifiers & x11::AltModifier),
            bool(modifiers & x11::ShiftModifier), bool(modifiers & x11::SuperModifier)};
}

bool standsApart(const std::vector<RawKey>& keys, size_t i)
{
    const bool quietBefore = i == 0 || keys[i].t - keys[i - 1].t >= kQuietGapSeconds;
    const bool quietAfter = i + 1 == keys.size() || keys[i + 1].t - keys[i].t >= kQuietGapSeconds;
    return quietBefore && quietAfter;
}

} // namespace

bool KeyPressClassifier::isNeverTextKey(uint32_t keysym)
{
    return keysym == XKB_KEY_Escape || (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12);
}

bool KeyPressClassifier::isModifierKey(uint32_t keysym)
{
    switch (keysym) {
    // These keysyms lie outside the Shift_L to Hyper_R range tested below.
    case XKB_KEY_Mode_switch:
    case XKB_KEY_Num_Lock:
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_ISO_Level5_Shift:
        return true;
    default:
        // Shift_L … Hyper_R: both Shifts, Controls, Metas, Alts, Supers,
        // Hypers and Caps and Shift Lock.
        return keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R;
    }
}

QString KeyPressClassifier::keyName(uint32_t keysym, const QString& characters)
{
    switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
        return KeyCaption::keyName(CaptionKey::Enter);
    case XKB_KEY_Tab:
    // Shift+Tab arrives as this keysym.
    case XKB_KEY_ISO_Left_Tab:
        return KeyCaption::keyName(CaptionKey::Tab);
    case XKB_KEY_space:
        return KeyCaption::keyName(CaptionKey::Space);
    case XKB_KEY_BackSpace:
        return KeyCaption::keyName(CaptionKey::Backspace);
    case XKB_KEY_Escape:
        return KeyCaption::keyName(CaptionKey::Escape);
    case XKB_KEY_Left:
        return KeyCaption::keyName(CaptionKey::Left);
    case XKB_KEY_Right:
        return KeyCaption::keyName(CaptionKey::Right);
    case XKB_KEY_Down:
        return KeyCaption::keyName(CaptionKey::Down);
    case XKB_KEY_Up:
        return KeyCaption::keyName(CaptionKey::Up);
    default:
        break;
    }
    // F1 to F12 are consecutive keysyms, so F5 gives 4 + 1 = 5.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12)
        return QStringLiteral("F%1").arg(keysym - XKB_KEY_F1 + 1);
    return characters.isEmpty() ? QStringLiteral("?") : characters.toUpper();
}

std::vector<KeyPress> KeyPressClassifier::classify(const std::vector<RawKey>& pressed)
{
    std::vector<RawKey> keys;
    // Filtering comes first, or the Shift pressed just before a letter would break that letter's
    // quiet gap.
    std::copy_if(pressed.begin(), pressed.end(), std::back_inserter(keys),
                 [](const RawKey& key) { return !isModifierKey(key.keysym); });
    std::vector<KeyPress> kept;
    for (size_t i = 0; i < keys.size(); ++i) {
        const RawKey& key = keys[i];
        const QString name = keyName(key.keysym, key.characters);
        const CaptionModifiers modifiers = captionModifiers(key.modifiers);
        if (isCombination(key.modifiers)) {
            kept.push_back({key.t, KeyCaption::text(modifiers, name).toStdString(), std::nullopt});
            continue;
        }
        // Keys kept without the gap test still count as neighbours: a letter 0.2 s before Escape
        // is dropped, Escape stays.
        if (!isNeverTextKey(key.keysym) && !standsApart(keys, i))
            continue;
        // Without Control, Alt or Super only Shift can be held.
        kept.push_back({key.t, KeyCaption::text(modifiers, name).toStdString(), true});
    }
    return kept;
}

} // namespace ostrel
