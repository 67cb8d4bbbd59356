#pragma once
// Strict reading of stored documents. Every failure (bad syntax, nesting
// deeper than any of our documents, a missing required key, a value of the
// wrong type) throws JsonDecodeError, which callers turn into their own
// "could not read" result. An optional key that is absent or null reads as
// std::nullopt; keys a record does not know are ignored.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel {

class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses text; nesting deeper than 64 levels is refused.
nlohmann::json parseJson(std::string_view text);

// A read-only view of one JSON object with typed field access.
class JsonObject {
public:
    // Throws when value is not an object.
    explicit JsonObject(const nlohmann::json& value);

    const nlohmann::json& json() const { return *value_; }
    bool has(const char* key) const { return find(key) != nullptr; }
    // The value under key, or nullptr when it is absent or null.
    const nlohmann::json* find(const char* key) const;

    double number(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    std::int64_t integer(const char* key) const;
    std::optional<std::int64_t> optionalInteger(const char* key) const;
    std::string string(const char* key) const;
    std::optional<std::string> optionalString(const char* key) const;
    bool boolean(const char* key) const;
    std::optional<bool> optionalBoolean(const char* key) const;
    const nlohmann::json& array(const char* key) const;
    const nlohmann::json* optionalArray(const char* key) const;
    JsonObject object(const char* key) const;
    std::optional<JsonObject> optionalObject(const char* key) const;

private:
    const nlohmann::json& require(const char* key) const;
    const nlohmann::json* value_;
};

// Conversions of single values, shared by the field accessors and arrays.
double jsonNumber(const nlohmann::json& value, std::string_view what);
std::int64_t jsonInteger(const nlohmann::json& value, std::string_view what);
std::string jsonString(const nlohmann::json& value, std::string_view what);
bool jsonBoolean(const nlohmann::json& value, std::string_view what);

} // namespace ostrel
