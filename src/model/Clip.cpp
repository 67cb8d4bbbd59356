/*
 * Reads, writes and hashes a clip through one list of its fields, so a field added to that list
 * takes part in all three. The template lets it serve constant and changeable clips.
 */
#include "model/Clip.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class Range, class Visitor>
void visitFields(Range& c, Visitor&& field)
{
    field("id", c.id);
    field("start", c.start);
    field("end", c.end);
    field("speed", c.speed);
}

} // namespace

Clip Clip::fromJson(const JsonObject& object)
{
    return decodeFields<Clip>(object, [](auto& c, auto&& f) { visitFields(c, f); });
}

OrderedJson toJson(const Clip& clip)
{
    return encodeFields(clip, [](auto& c, auto&& f) { visitFields(c, f); });
}

std::size_t hashValue(const Clip& clip)
{
    return hashFields(clip, [](auto& c, auto&& f) { visitFields(c, f); });
}

} // namespace ostrel
