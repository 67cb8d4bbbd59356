#pragma once
// Field-by-field JSON coding shared by the stored records (FieldRecord.h):
// toJson and decodeRecord run a FieldEncoder or a FieldDecoder over a
// record's fields and write or read each one by its type. A std::optional field writes no key when empty (never a null) and
// reads an absent or null key as empty; every other field is required.
// Nothing is defaulted while reading. Reading throws JsonDecodeError on a
// missing required key, a wrong type or an unknown enumeration value;
// writing throws JsonEncodeError (from writeJson) on a non-finite number.

#include "model/EnumText.h"
#include "model/FieldRecord.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/Uuid.h"

#include <QByteArray>
#include <QUuid>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// A record with `OrderedJson toJson(const T&)` and `static T fromJson(const JsonObject&)`.
template <class T>
concept StoredRecord = requires(const T& record, const JsonObject& object) {
    { toJson(record) } -> std::same_as<OrderedJson>;
    { T::fromJson(object) } -> std::same_as<T>;
};

// A negative zero is written as 0: the reader takes "-0" for the integer 0,
// and writing 0 keeps a file byte-for-byte stable across saves.
inline OrderedJson toJsonValue(double value) { return value == 0 ? 0.0 : value; }
inline OrderedJson toJsonValue(bool value) { return value; }
inline OrderedJson toJsonValue(const std::string& value) { return value; }
inline OrderedJson toJsonValue(std::int64_t value) { return value; }
inline OrderedJson toJsonValue(std::uint32_t value) { return value; }
inline OrderedJson toJsonValue(const QUuid& value) { return uuidText(value); }
// Bytes travel as standard Base64 text with padding.
OrderedJson toJsonValue(const QByteArray& bytes);

template <StoredEnum E>
OrderedJson toJsonValue(E value)
{
    return std::string(toString(value));
}

template <StoredRecord T>
OrderedJson toJsonValue(const T& record)
{
    return toJson(record);
}

template <class T>
OrderedJson toJsonValue(const std::vector<T>& list)
{
    OrderedJson array = OrderedJson::array();
    for (const auto& element : list)
        array.push_back(toJsonValue(element));
    return array;
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, double& out);
void fromJsonValue(const nlohmann::json& value, std::string_view what, bool& out);
void fromJsonValue(const nlohmann::json& value, std::string_view what, std::string& out);
void fromJsonValue(const nlohmann::json& value, std::string_view what, std::int64_t& out);
// Fails on a negative number or one above the 32-bit range.
void fromJsonValue(const nlohmann::json& value, std::string_view what, std::uint32_t& out);
void fromJsonValue(const nlohmann::json& value, std::string_view what, QUuid& out);
// Fails on text that is not valid Base64.
void fromJsonValue(const nlohmann::json& value, std::string_view what, QByteArray& out);

template <StoredEnum E>
void fromJsonValue(const nlohmann::json& value, std::string_view what, E& out)
{
    out = decodeEnum<E>(value, what);
}

template <StoredRecord T>
void fromJsonValue(const nlohmann::json& value, std::string_view, T& out)
{
    out = T::fromJson(JsonObject(value));
}

template <class T>
void fromJsonValue(const nlohmann::json& value, std::string_view what, std::vector<T>& out)
{
    if (!value.is_array())
        throw JsonDecodeError(std::string(what) + ": expected an array");
    out.clear();
    out.reserve(value.size());
    for (const auto& element : value) {
        T item{};
        fromJsonValue(element, what, item);
        out.push_back(std::move(item));
    }
}

struct FieldEncoder {
    OrderedJson& out;

    template <class T>
    void operator()(const char* key, const T& value) const
    {
        out[key] = toJsonValue(value);
    }

    template <class T>
    void operator()(const char* key, const std::optional<T>& value) const
    {
        if (value)
            out[key] = toJsonValue(*value);
    }
};

struct FieldDecoder {
    const JsonObject& in;

    template <class T>
    void operator()(const char* key, T& value) const
    {
        const auto* found = in.find(key);
        if (!found)
            throw JsonDecodeError(std::string(key) + ": missing");
        fromJsonValue(*found, key, value);
    }

    template <class T>
    void operator()(const char* key, std::optional<T>& value) const
    {
        value.reset();
        if (const auto* found = in.find(key)) {
            T read{};
            fromJsonValue(*found, key, read);
            value = std::move(read);
        }
    }
};

template <FieldRecord Record>
OrderedJson toJson(const Record& record)
{
    OrderedJson out = OrderedJson::object();
    Record::fields(record, FieldEncoder{out});
    return out;
}

template <FieldRecord Record>
Record decodeRecord(const JsonObject& in)
{
    Record record{};
    Record::fields(record, FieldDecoder{in});
    return record;
}

} // namespace ostrel
