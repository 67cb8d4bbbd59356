#pragma once
// The stored settings of one audio track in a project file. `kind` and
// `profile` hold raw values as plain strings, so a file naming a kind or
// profile this version does not know still loads; the restore step decides
// what such a string means. All four keys are required.

#include "model/EnumText.h"
#include "model/JsonFields.h"

#include <string>

namespace ostrel {

// Which companion audio file of a recording a track plays.
enum class AudioTrackKind { Microphone, System, Device };
template <>
struct EnumNames<AudioTrackKind> {
    static constexpr std::array<std::string_view, 3> values{"microphone", "system", "device"};
};

struct AudioTrackState {
    std::string kind;
    double volume = 1;
    bool muted = false;
    std::string profile;

    bool operator==(const AudioTrackState&) const = default;
    static AudioTrackState fromJson(const JsonObject& object) { return decodeRecord<AudioTrackState>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& s, Visitor&& field)
    {
        field("kind", s.kind);
        field("volume", s.volume);
        field("muted", s.muted);
        field("profile", s.profile);
    }
};

} // namespace ostrel
