#pragma once
// Waiting for an export in the export tests.

#include "common/EventLoopWait.h"
#include "export/VideoExporter.h"

#include <optional>

namespace ostrel::test {

// Waits for the exporter's finished(); its result, or none when it did not
// come within the hang limit. An export that is given up on is cancelled
// and waited for first, so nothing of it still runs (or holds its movie
// open) under the test's next step.
inline std::optional<bool> waitForExport(VideoExporter& exporter)
{
    std::optional<bool> result;
    const auto connection =
        QObject::connect(&exporter, &VideoExporter::finished, [&result](bool written) { result = written; });
    const bool ended = waitUntil([&] { return result.has_value(); });
    if (!ended) {
        exporter.cancel();
        waitUntil([&] { return !exporter.isExporting(); });
    }
    QObject::disconnect(connection);
    return ended ? result : std::nullopt;
}

} // namespace ostrel::test
