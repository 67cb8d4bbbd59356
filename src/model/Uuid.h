#pragma once
// UUIDs in stored documents: written as the upper-case 36-character text
// (8-4-4-4-12 hex digits), read from that form in either case. Braces,
// missing hyphens or any other form are not a UUID.

#include <nlohmann/json.hpp>

#include <QUuid>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

std::string uuidText(const QUuid& id);
std::optional<QUuid> uuidFromText(std::string_view text);
// Throws JsonDecodeError when value is not a string holding a UUID.
QUuid uuidFromJson(const nlohmann::json& value, std::string_view what);

} // namespace ostrel
