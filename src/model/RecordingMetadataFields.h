#pragma once
// What the metadata's encoder and decoders share about the field lists of
// RecordingMetadata.h: which members are lists of records, the keys of a
// record, and a walk over the root's fields in the order the decoders check
// them (the single values first, then the lists).

#include "model/RecordingMetadata.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace ostrel {

// RecordListOf<Member>::Record is the record of a list member, void for
// anything else; `required` tells a list that must be present.
template <class Member>
struct RecordListOf {
    using Record = void;
};
template <class R, class Allocator>
struct RecordListOf<std::vector<R, Allocator>> {
    using Record = R;
    static constexpr bool required = true;
};
template <class R>
struct RecordListOf<std::optional<std::vector<R>>> {
    using Record = R;
    static constexpr bool required = false;
};
template <class Member>
constexpr bool isRecordList = !std::is_void_v<typename RecordListOf<std::remove_cvref_t<Member>>::Record>;

// A record's keys, in the order of its fields.
template <class Record>
const std::vector<const char*>& recordKeys()
{
    static const std::vector<const char*> keys = [] {
        std::vector<const char*> names;
        Record record{};
        Record::fields(record, [&](const char* key, auto&) { names.push_back(key); });
        return names;
    }();
    return keys;
}

// Visits the root's single values, then its lists of records.
template <class Self, class Visitor>
void forEachRootField(Self& metadata, Visitor&& field)
{
    RecordingMetadata::fields(metadata, [&](const char* key, auto& member) {
        if constexpr (!isRecordList<decltype(member)>)
            field(key, member);
    });
    RecordingMetadata::fields(metadata, [&](const char* key, auto& member) {
        if constexpr (isRecordList<decltype(member)>)
            field(key, member);
    });
}

} // namespace ostrel
