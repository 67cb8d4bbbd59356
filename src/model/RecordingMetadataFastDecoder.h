#pragma once
// The quick way through a metadata file: one pass over the text that checks
// the JSON grammar and writes the records straight into the result, with no
// parsed document, tape or copy of the text in between (on a loaded machine
// fresh memory costs more than the parsing itself). It applies the strict
// rules of RecordingMetadata::decode and answers only for documents that
// decode; for anything else, or anything unusual (a byte-order mark, very
// deep nesting, a number beyond 64 bits), it gives up, and the full decoder
// then decides and says why, so every failure keeps its one message.

#include "model/RecordingMetadata.h"

#include <optional>
#include <string_view>

namespace ostrel {

std::optional<RecordingMetadata> decodeWellFormedMetadata(std::string_view text);

} // namespace ostrel
