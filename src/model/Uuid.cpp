/*
 * Converts UUIDs to and from their stored text; the JSON reader uses the text parser and turns its
 * nullopt into an exception.
 */
#include "model/Uuid.h"

#include "model/JsonReader.h"

#include <cctype>

namespace ostrel {

std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> uuidFromText(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    // QUuid::fromString also takes other forms, such as text in braces, and answers failure with a
    // null id, so the shape is checked first.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool ok = hyphenPlace ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!ok)
            return std::nullopt;
    }
    return QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
}

QUuid uuidFromJson(const nlohmann::json& value, std::string_view what)
{
    if (auto id = uuidFromText(jsonString(value, what)))
        return *id;
    throw JsonDecodeError(std::string(what) + ": not a UUID");
}

} // namespace ostrel
