#pragma once
// Stored enumerations. Each enum class lists its raw values, in declaration
// order, in a specialisation of EnumNames placed right after it; toString,
// fromString, allCases and the JSON decoding below work from that list.
// A specialisation may also name a `fallback` case: decoding an unknown
// string then gives that case instead of failing.

#include "model/JsonReader.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel {

template <class E>
struct EnumNames;

template <class E>
concept StoredEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

template <StoredEnum E>
constexpr std::string_view toString(E value)
{
    return EnumNames<E>::values[static_cast<std::size_t>(value)];
}

// The case whose raw value is text, or nothing when no case has it.
template <StoredEnum E>
constexpr std::optional<E> fromString(std::string_view text)
{
    const auto& names = EnumNames<E>::values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <StoredEnum E>
constexpr auto allCases()
{
    std::array<E, EnumNames<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

// Reads a raw value string. A value that is not a string always fails; an
// unknown string fails unless the enumeration names a fallback.
template <StoredEnum E>
E decodeEnum(const nlohmann::json& value, std::string_view what)
{
    const std::string text = jsonString(value, what);
    if (auto known = fromString<E>(text))
        return *known;
    if constexpr (requires { EnumNames<E>::fallback; })
        return EnumNames<E>::fallback;
    else
        throw JsonDecodeError(std::string(what) + ": unknown value \"" + text + "\"");
}

} // namespace ostrel
