/*
 * Converts the project state to and from JSON; encodeProjectFile alone stamps the format version
 * before encoding.
 */
#include "model/ProjectState.h"

namespace ostrel {

std::string encodeProjectState(const ProjectState& state)
{
    return writeJson(toJson(state), JsonStyle::PrettySorted);
}

std::string encodeProjectFile(const ProjectState& state)
{
    ProjectState saved = state;
    // Replaces whatever was loaded: an absent version and a 2 both become 1.
    saved.formatVersion = projectFormatVersion;
    return encodeProjectState(saved);
}

ProjectState decodeProjectState(std::string_view bytes)
{
    const auto document = parseJson(bytes);
    return ProjectState::fromJson(JsonObject(document));
}

} // namespace ostrel
