/*
 * Builds key captions in words and converts stored captions that use glyphs into the same form.
 * forDisplay strips leading modifier glyphs into a CaptionModifiers, replaces a lone key glyph by
 * its keyName, and lets text join the parts. A caption with nothing to convert comes back exactly
 * as stored.
 */
#include "model/KeyCaption.h"

#include <array>
#include <utility>

namespace ostrel {
namespace {

// The glyphs older recordings stored for the keys that now have words.
constexpr std::array<std::pair<char16_t, CaptionKey>, 4> kGlyphKeys{{
    {u'↩', CaptionKey::Enter},
    {u'⇥', CaptionKey::Tab},
    {u'⌫', CaptionKey::Backspace},
    {u'⎋', CaptionKey::Escape},
}};

// Marks the modifier a glyph stood for; false for any other character.
bool takeModifierGlyph(QChar glyph, CaptionModifiers& modifiers)
{
    switch (glyph.unicode()) {
    case u'⌃':
        modifiers.control = true;
        return true;
    case u'⌥':
        modifiers.alt = true;
        return true;
    case u'⇧':
        modifiers.shift = true;
        return true;
    case u'⌘':
        modifiers.super = true;
        return true;
    default:
        return false;
    }
}

} // namespace

QString KeyCaption::keyName(CaptionKey key)
{
    switch (key) {
    case CaptionKey::Enter:
        return QStringLiteral("Enter");
    case CaptionKey::Tab:
        return QStringLiteral("Tab");
    case CaptionKey::Space:
        return QStringLiteral("Space");
    case CaptionKey::Backspace:
        return QStringLiteral("Backspace");
    case CaptionKey::Escape:
        return QStringLiteral("Esc");
    case CaptionKey::Left:
        return QStringLiteral("←");
    case CaptionKey::Right:
        return QStringLiteral("→");
    case CaptionKey::Down:
        return QStringLiteral("↓");
    case CaptionKey::Up:
        return QStringLiteral("↑");
    }
    // Reached when the value matches none of the enumerators above.
    return QStringLiteral("?");
}

// The order is fixed as Ctrl, Alt, Shift, Super, whatever order the modifiers were stored in.
QString KeyCaption::text(CaptionModifiers modifiers, const QString& keyName)
{
    QString caption;
    if (modifiers.control)
        caption += QStringLiteral("Ctrl+");
    if (modifiers.alt)
        caption += QStringLiteral("Alt+");
    if (modifiers.shift)
        caption += QStringLiteral("Shift+");
    if (modifiers.super)
        caption += QStringLiteral("Super+");
    return caption + keyName;
}

std::string KeyCaption::forDisplay(const std::string& stored)
{
    // In UTF-16 each of these glyphs is a single QChar, which lets the loop below step one unit at
    // a time; in UTF-8 each takes several bytes.
    const QString caption = QString::fromStdString(stored);
    CaptionModifiers modifiers;
    qsizetype keyStart = 0;
    // The last character is always the key, even when it is a glyph itself.
    while (keyStart + 1 < caption.size() && takeModifierGlyph(caption[keyStart], modifiers))
        ++keyStart;
    // For "⌘⇧S" keyStart is 2 and key is "S", giving "Shift+Super+S". A lone "⌘" never enters the
    // loop and is returned unchanged, as is an empty caption.
    QString key = caption.mid(keyStart);
    bool converted = keyStart > 0;
    if (key.size() == 1) {
        for (const auto& [glyph, named] : kGlyphKeys) {
            if (key[0] == QChar(glyph)) {
                // The loop may go on after this, since the new name starts with a Latin letter and
                // cannot match a later glyph.
                key = keyName(named);
                converted = true;
            }
        }
    }
    return converted ? text(modifiers, key).toStdString() : stored;
}

} // namespace ostrel
