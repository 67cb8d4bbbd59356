#pragma once
// Writes stored documents in the two exact forms the files use:
//  - Compact: no spaces or line breaks, keys in the order they were inserted
//    (the recording's metadata file).
//  - PrettySorted: two-space indentation, "key" : value, keys sorted by their
//    UTF-8 bytes at every level (project and preset files).
// Both escape every "/" as "\/", write integers without a fraction and the
// shortest text that reads back as the same double for other numbers.
// A number that is not finite makes encoding fail with JsonEncodeError.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace ostrel {

using OrderedJson = nlohmann::ordered_json;

enum class JsonStyle { Compact, PrettySorted };

class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string writeJson(const OrderedJson& value, JsonStyle style);

} // namespace ostrel
