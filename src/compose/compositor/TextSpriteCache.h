#pragma once
// Text sprites of the keystroke caption and the annotation chips, made once
// and kept for the preview's life. A caption is keyed by its bare text; an
// annotation by its alignment's name, its light flag and its text, separated
// by tabs, so the same words in another style get their own sprite.
//
// Thread: the thread that owns the device's context (sprites are textures),
// which is the GUI thread for the preview (fonts).
#include "compose/compositor/SpriteTextures.h"
#include "model/Annotation.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace ostrel {

class TextSpriteCache {
public:
    using Sprite = KeystrokeSprite;
    using Maker = std::function<std::optional<Sprite>(const QString& text, Qt::Alignment alignment, bool light)>;

    explicit TextSpriteCache(Maker maker) : maker_(std::move(maker)) {}

    static QString keystrokeKey(const QString& text) { return text; }
    static QString annotationKey(AnnotationAlign alignment, bool light, const QString& text);
    static Qt::Alignment qtAlignment(AnnotationAlign alignment);

    struct Lookup {
        std::optional<Sprite> sprite;
        bool made = false; // missed the cache and asked the maker
    };
    // A caption sprite (centred, dark chip); a failure is remembered too.
    Lookup keystroke(const QString& text);
    // An annotation sprite; a failure is not remembered and is tried again.
    std::optional<Sprite> annotation(AnnotationAlign alignment, bool light, const QString& text);
    std::size_t size() const { return sprites_.size(); }

private:
    Maker maker_;
    std::map<QString, std::optional<Sprite>> sprites_;
};

} // namespace ostrel
