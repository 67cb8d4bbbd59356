/*
 * Converts single field values between JSON and C++ types: each reader passes the field's name on
 * as the error label, and the numeric, text and Base64 readers build on the strict helpers in
 * JsonReader.
 */
#include "model/JsonFields.h"

#include <limits>

namespace ostrel {

OrderedJson toJsonValue(const QByteArray& bytes)
{
    return bytes.toBase64().toStdString();
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, double& out)
{
    out = jsonNumber(value, what);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, bool& out)
{
    out = jsonBoolean(value, what);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, std::string& out)
{
    out = jsonString(value, what);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, std::int64_t& out)
{
    out = jsonInteger(value, what);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, std::uint32_t& out)
{
    // Read as a signed 64-bit value first, so that -1 or 4294967296 is still visible to the range
    // check instead of wrapping in the cast; 4294967295 is the largest value accepted.
    const std::int64_t number = jsonInteger(value, what);
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max())
        throw JsonDecodeError(std::string(what) + ": outside the 32-bit unsigned range");
    out = static_cast<std::uint32_t>(number);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, QUuid& out)
{
    out = uuidFromJson(value, what);
}

void fromJsonValue(const nlohmann::json& value, std::string_view what, QByteArray& out)
{
    const std::string text = jsonString(value, what);
    // Without the abort option Qt skips characters outside the Base64 alphabet, and damaged text
    // would decode to wrong bytes instead of failing here.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonDecodeError(std::string(what) + ": not Base64");
    out = std::move(*decoded);
}

} // namespace ostrel
