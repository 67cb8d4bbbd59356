#pragma once
// One kept range of the source screen movie, in source seconds, optionally
// played at another rate. Nothing here checks that start < end or that the
// speed is positive; the editing operations keep that.

#include "model/FieldHasher.h"
#include "model/JsonFields.h"

#include <QUuid>

#include <optional>

namespace ostrel {

struct Clip {
    QUuid id = QUuid::createUuid();
    double start = 0;
    double end = 0;
    // Empty plays at normal speed 1, but stays distinct from a stored 1.
    std::optional<double> speed;

    bool operator==(const Clip&) const = default;
    static Clip fromJson(const JsonObject& object) { return decodeRecord<Clip>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& c, Visitor&& field)
    {
        field("id", c.id);
        field("start", c.start);
        field("end", c.end);
        field("speed", c.speed);
    }
};

} // namespace ostrel

OSTREL_STD_HASH(Clip)
