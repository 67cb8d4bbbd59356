#pragma once
// Hashing of the stored records over every field in declaration order, so
// lists of them can be compared by hash (caches keyed on the timeline's
// contents). Matches ==: 0 and -0 hash alike; an empty optional hashes as
// a marker that no present value gives. Records (FieldRecord.h) hash
// through hashValue, and OSTREL_STD_HASH gives them std::hash.

#include "model/FieldRecord.h"

#include <QHashFunctions>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ostrel {

inline void combineHash(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

inline std::size_t hashValue(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }
inline std::size_t hashValue(bool value) { return value ? 1 : 2; }
inline std::size_t hashValue(const std::string& value) { return std::hash<std::string>{}(value); }
inline std::size_t hashValue(const QUuid& value) { return qHash(value); }

template <class E>
    requires std::is_enum_v<E>
std::size_t hashValue(E value)
{
    return std::hash<std::underlying_type_t<E>>{}(static_cast<std::underlying_type_t<E>>(value));
}

template <class T>
std::size_t hashValue(const std::vector<T>& list)
{
    std::size_t seed = list.size();
    for (const auto& element : list)
        combineHash(seed, hashValue(element));
    return seed;
}

struct FieldHasher {
    std::size_t& seed;

    template <class T>
    void operator()(const char*, const T& value) const
    {
        combineHash(seed, hashValue(value));
    }

    template <class T>
    void operator()(const char*, const std::optional<T>& value) const
    {
        combineHash(seed, value ? 0x5e7 : 0xe3);
        if (value)
            combineHash(seed, hashValue(*value));
    }
};

template <FieldRecord Record>
std::size_t hashValue(const Record& record)
{
    std::size_t seed = 0;
    Record::fields(record, FieldHasher{seed});
    return seed;
}

} // namespace ostrel

// std::hash for a record that has hashValue.
#define OSTREL_STD_HASH(Record)                                                                                    \
    template <>                                                                                                    \
    struct std::hash<ostrel::Record> {                                                                             \
        std::size_t operator()(const ostrel::Record& record) const noexcept { return ostrel::hashValue(record); } \
    };
