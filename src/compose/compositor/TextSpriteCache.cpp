/*
 * Looks text sprites up in one map shared by captions and annotations, and asks the maker for
 * those not there yet. Nothing is evicted, so the map grows with new texts and styles.
 */
#include "compose/compositor/TextSpriteCache.h"

#include "model/EnumText.h"

namespace ostrel {

QString TextSpriteCache::annotationKey(AnnotationAlign alignment, bool light, const QString& text)
{
    const std::string_view name = toString(alignment);
    // The text comes last, so tabs inside it cannot blur the two fields before it.
    return QString::fromUtf8(name.data(), qsizetype(name.size())) + u'\t'
           + (light ? QStringLiteral("true") : QStringLiteral("false")) + u'\t' + text;
}

Qt::Alignment TextSpriteCache::qtAlignment(AnnotationAlign alignment)
{
    switch (alignment) {
    case AnnotationAlign::Left:
        return Qt::AlignLeft;
    case AnnotationAlign::Right:
        return Qt::AlignRight;
    case AnnotationAlign::Center:
        break;
    }
    return Qt::AlignHCenter;
}

TextSpriteCache::Lookup TextSpriteCache::keystroke(const QString& text)
{
    const QString key = keystrokeKey(text);
    if (auto found = sprites_.find(key); found != sprites_.end())
        return {found->second, false};
    std::optional<Sprite> sprite = maker_(text, Qt::AlignHCenter, false);
    // An empty optional is stored as well, so a caption that failed once comes back as {nullopt,
    // false} without another call to the maker.
    sprites_[key] = sprite;
    return {sprite, true};
}

std::optional<TextSpriteCache::Sprite> TextSpriteCache::annotation(AnnotationAlign alignment, bool light,
                                                                   const QString& text)
{
    const QString key = annotationKey(alignment, light, text);
    if (auto found = sprites_.find(key); found != sprites_.end() && found->second)
        return found->second;
    std::optional<Sprite> sprite = maker_(text, qtAlignment(alignment), light);
    if (sprite)
        sprites_[key] = sprite;
    return sprite;
}

} // namespace ostrel
