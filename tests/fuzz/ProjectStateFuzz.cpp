// Feeds arbitrary bytes to the "project.json" reader. A document that
// decodes must encode again (or fail only with JsonEncodeError) and read
// back as the same bytes; anything else must end in JsonDecodeError.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/ProjectState.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ostrel::ProjectState state;
    try {
        state = ostrel::decodeProjectState(bytes);
    } catch (const ostrel::JsonDecodeError&) {
        return 0;
    }
    std::string encoded;
    try {
        encoded = ostrel::encodeProjectState(state);
    } catch (const ostrel::JsonEncodeError&) {
        return 0;
    }
    if (ostrel::encodeProjectState(ostrel::decodeProjectState(encoded)) != encoded)
        std::abort();
    return 0;
}
