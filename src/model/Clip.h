#pragma once
// One kept range of the source screen movie, in source seconds, optionally
// played at another rate. Nothing here checks that start < end or that the
// speed is positive; the editing operations keep that.

#include "model/FieldHasher.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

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
    static Clip fromJson(const JsonObject& object);
};

OrderedJson toJson(const Clip& clip);
std::size_t hashValue(const Clip& clip);

} // namespace ostrel

OSTREL_STD_HASH(Clip)
