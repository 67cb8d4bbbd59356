#pragma once
// The quick way through a metadata file: a SIMD parse of the whole text into
// a compact tape, then a walk over it that applies the strict rules of
// RecordingMetadata::decode. It answers only for documents that decode;
// for anything else it gives up, and the full decoder then says why, so
// every failure keeps its one message.

#include "model/RecordingMetadata.h"

#include <optional>
#include <string_view>

namespace ostrel {

std::optional<RecordingMetadata> decodeWellFormedMetadata(std::string_view text);

} // namespace ostrel
