// Feeds arbitrary bytes to the metadata decoder. Anything may fail to
// decode, but nothing may crash, the decoder and its quick path must agree
// with the one that reads a parsed document (both fail or give equal
// records; the quick path may give up), and whatever decodes must encode
// and decode back to an equal record.

#include "model/RecordingMetadata.h"
#include "model/RecordingMetadataFastDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<ostrel::RecordingMetadata> streamed;
    std::optional<ostrel::RecordingMetadata> parsed;
    try {
        streamed = ostrel::RecordingMetadata::decode(text);
    } catch (const ostrel::JsonDecodeError&) {
    }
    try {
        parsed = ostrel::RecordingMetadata::fromJson(ostrel::parseJson(text));
    } catch (const ostrel::JsonDecodeError&) {
    }
    if (streamed != parsed)
        std::abort();
    // The quick path may give up, but never disagree.
    if (const auto quick = ostrel::decodeWellFormedMetadata(text); quick && quick != parsed)
        std::abort();
    if (!streamed)
        return 0;
    const ostrel::RecordingMetadata& metadata = *streamed;
    // A decoded record holds only finite numbers, so encoding cannot fail.
    const std::string encoded = metadata.encode();
    if (ostrel::RecordingMetadata::decode(encoded) != metadata)
        std::abort();
    for (const auto* name : {&metadata.cameraFile, &metadata.audioFile, &metadata.systemAudioFile,
                             &metadata.deviceAudioFile}) {
        if (*name)
            ostrel::RecordingMetadata::isBareFileName(**name);
    }
    return 0;
}
