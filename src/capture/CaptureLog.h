#pragma once
// Where the capture engines' diagnostic lines go: the diagnostics log
// (DebugDiag, which writes only when diagnostics are on) unless a test
// points it elsewhere; setSink({}) goes back to the log.
// log() may be called from any thread: the sink always runs on the main
// thread, lines from other threads reach it through queued calls in order.

#include <QString>

#include <functional>

namespace ostrel {

class CaptureLog {
public:
    using Sink = std::function<void(const QString& line)>;
    // Main thread.
    static void setSink(Sink sink);
    static void log(const QString& line);
};

} // namespace ostrel
