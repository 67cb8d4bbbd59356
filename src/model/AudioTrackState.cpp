/*
 * Reads and writes one audio track's settings as JSON through a single list of keys and fields, so
 * decoding and encoding cannot drift apart in key names or order.
 */
#include "model/AudioTrackState.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class State, class Visitor>
void visitFields(State& s, Visitor&& field)
{
    field("kind", s.kind);
    field("volume", s.volume);
    field("muted", s.muted);
    field("profile", s.profile);
}

} // namespace

AudioTrackState AudioTrackState::fromJson(const JsonObject& object)
{
    return decodeFields<AudioTrackState>(object, [](auto& s, auto&& f) { visitFields(s, f); });
}

OrderedJson toJson(const AudioTrackState& state)
{
    return encodeFields(state, [](auto& s, auto&& f) { visitFields(s, f); });
}

} // namespace ostrel
