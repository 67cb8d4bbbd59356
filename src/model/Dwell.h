#pragma once
// One pause: at source second `time` the picture freezes for `duration`
// seconds of output before playback goes on.

#include "model/FieldHasher.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <QUuid>

namespace ostrel {

struct Dwell {
    QUuid id = QUuid::createUuid();
    double time = 0;
    double duration = 0;

    bool operator==(const Dwell&) const = default;
    static Dwell fromJson(const JsonObject& object);
};

OrderedJson toJson(const Dwell& dwell);
std::size_t hashValue(const Dwell& dwell);

} // namespace ostrel

OSTREL_STD_HASH(Dwell)
