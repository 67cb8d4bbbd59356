#pragma once
// One pause: at source second `time` the picture freezes for `duration`
// seconds of output before playback goes on.

#include "model/FieldHasher.h"
#include "model/JsonFields.h"

#include <QUuid>

namespace ostrel {

struct Dwell {
    QUuid id = QUuid::createUuid();
    double time = 0;
    double duration = 0;

    bool operator==(const Dwell&) const = default;
    static Dwell fromJson(const JsonObject& object) { return decodeRecord<Dwell>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& d, Visitor&& field)
    {
        field("id", d.id);
        field("time", d.time);
        field("duration", d.duration);
    }
};

} // namespace ostrel

OSTREL_STD_HASH(Dwell)
