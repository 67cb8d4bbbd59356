/*
 * Feeds one field list to the decoder, the encoder and the hash of a pause. Leaving a field out of
 * it would drop that value from stored files and from the hash alike.
 */
#include "model/Dwell.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class Pause, class Visitor>
void visitFields(Pause& d, Visitor&& field)
{
    field("id", d.id);
    field("time", d.time);
    field("duration", d.duration);
}

} // namespace

Dwell Dwell::fromJson(const JsonObject& object)
{
    return decodeFields<Dwell>(object, [](auto& d, auto&& f) { visitFields(d, f); });
}

OrderedJson toJson(const Dwell& dwell)
{
    return encodeFields(dwell, [](auto& d, auto&& f) { visitFields(d, f); });
}

std::size_t hashValue(const Dwell& dwell)
{
    return hashFields(dwell, [](auto& d, auto&& f) { visitFields(d, f); });
}

} // namespace ostrel
