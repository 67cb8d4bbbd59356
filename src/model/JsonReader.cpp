/*
 * Turns JSON text into a parsed document and reads typed values out of it, reporting each failure
 * through JsonDecodeError. Text is scanned for nesting depth before the library parses it. After
 * that, a JsonObject looks up a key with find, which treats null as absent; require adds the
 * "missing" failure, and the accessors pass the value found to the free conversion functions.
 * Those take the key as a label, so that the error message names the field.
 */
#include "model/JsonReader.h"

#include <cmath>

namespace ostrel {
namespace {

constexpr int maximumDepth = 64;

[[noreturn]] void fail(std::string_view what, std::string_view problem)
{
    throw JsonDecodeError(std::string(what) + ": " + std::string(problem));
}

// Brackets are counted outside strings before parsing, so that the parse
// itself needs no per-value callback: the library's callback parser rescans
// an array at the end of every object in it, which makes a metadata file of
// an hour's pointer samples take seconds instead of milliseconds.
void checkDepth(std::string_view text)
{
    // Depth counts open brackets, so 64 nested arrays pass and a 65th throws. In the text "a\"["
    // the backslash sets escaped, the quote after it does not end the string, and the bracket is
    // not counted.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumDepth)
                throw JsonDecodeError("document nested too deeply");
        } else if (c == ']' || c == '}') {
            // May go below zero on unbalanced text; that is no concern here, since the parser
            // rejects such text afterwards.
            --depth;
        }
    }
}

} // namespace

nlohmann::json parseJson(std::string_view text)
{
    checkDepth(text);
    try {
        // Library exceptions are translated, so callers need to catch one type for bad syntax and
        // bad depth alike.
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw JsonDecodeError(error.what());
    }
}

double jsonNumber(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_number())
        fail(what, "expected a number");
    return value.get<double>();
}

std::int64_t jsonInteger(const nlohmann::json& value, std::string_view what)
{
    // The library reports unsigned values as integers too. Those above INT64_MAX must be refused
    // before the conversion, which would otherwise turn them negative.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
            fail(what, "integer out of range");
        return value.get<std::int64_t>();
    }
    // A whole number written as 5.0 or 1e3 is parsed as floating point and still accepted, while
    // 2.5 falls through to the failure. The bound lies just under 2^53 (about 9.007e15), below
    // which a double holds every integer exactly, and it also keeps the cast in range.
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return static_cast<std::int64_t>(number);
    }
    fail(what, "expected an integer");
}

std::string jsonString(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_string())
        fail(what, "expected a string");
    return value.get<std::string>();
}

bool jsonBoolean(const nlohmann::json& value, std::string_view what)
{
    if (!value.is_boolean())
        fail(what, "expected a Boolean");
    return value.get<bool>();
}

// Keeps a pointer and copies nothing, so the document must outlive this view and any pointer or
// reference obtained through it.
JsonObject::JsonObject(const nlohmann::json& value) : value_(&value)
{
    if (!value.is_object())
        fail("document", "expected an object");
}

const nlohmann::json* JsonObject::find(const char* key) const
{
    auto it = value_->find(key);
    if (it == value_->end() || it->is_null())
        return nullptr;
    return &*it;
}

const nlohmann::json& JsonObject::require(const char* key) const
{
    if (const auto* value = find(key))
        return *value;
    // Also reached for a key that is present but null. No return follows because fail never
    // returns.
    fail(key, "missing");
}

double JsonObject::number(const char* key) const { return jsonNumber(require(key), key); }
std::int64_t JsonObject::integer(const char* key) const { return jsonInteger(require(key), key); }
std::string JsonObject::string(const char* key) const { return jsonString(require(key), key); }
bool JsonObject::boolean(const char* key) const { return jsonBoolean(require(key), key); }

// The optional accessors forgive absence, not a wrong type: an absent or null key gives nullopt,
// but a string under the key still throws.
std::optional<double> JsonObject::optionalNumber(const char* key) const
{
    const auto* value = find(key);
    return value ? std::optional(jsonNumber(*value, key)) : std::nullopt;
}

std::optional<std::int64_t> JsonObject::optionalInteger(const char* key) const
{
    const auto* value = find(key);
    return value ? std::optional(jsonInteger(*value, key)) : std::nullopt;
}

std::optional<std::string> JsonObject::optionalString(const char* key) const
{
    const auto* value = find(key);
    return value ? std::optional(jsonString(*value, key)) : std::nullopt;
}

std::optional<bool> JsonObject::optionalBoolean(const char* key) const
{
    const auto* value = find(key);
    return value ? std::optional(jsonBoolean(*value, key)) : std::nullopt;
}

const nlohmann::json& JsonObject::array(const char* key) const
{
    const auto& value = require(key);
    if (!value.is_array())
        fail(key, "expected an array");
    return value;
}

const nlohmann::json* JsonObject::optionalArray(const char* key) const
{
    const auto* value = find(key);
    if (value && !value->is_array())
        fail(key, "expected an array");
    return value;
}

JsonObject JsonObject::object(const char* key) const
{
    const auto& value = require(key);
    // The JsonObject constructor would refuse this value as well, but its message says "document";
    // checking here puts the key in the message.
    if (!value.is_object())
        fail(key, "expected an object");
    return JsonObject(value);
}

std::optional<JsonObject> JsonObject::optionalObject(const char* key) const
{
    const auto* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_object())
        fail(key, "expected an object");
    return JsonObject(*value);
}

} // namespace ostrel
