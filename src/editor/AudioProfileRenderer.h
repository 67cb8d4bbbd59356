#pragma once
// Renders an audio file through an audio profile's chain (equaliser,
// dynamics processor, reverb) into a cached stereo AAC file, so that each
// combination of source file, modification time and profile is rendered once.
// Holds no state in memory beyond the set of renders under way; the cache
// lives in a private per-user temporary folder, "OstrelAudioProfiles".
//
// A cache file appears only complete: renders write to a temporary name in
// the cache folder and rename it into place on success, and a failed render
// leaves no file. Concurrent requests for one cache file share one render.
//
// Threads: processedPath() may be called from any thread and never blocks;
// renderedPath() and render() block the calling thread (keep them off the main
// thread except where waiting is the point, as before an export).

#include "editor/AudioEffectSettings.h"
#include "model/AudioProfile.h"

#include <QFuture>
#include <QString>

#include <cstdint>

namespace ostrel {

class AudioProfileRenderer {
public:
    AudioProfileRenderer() = delete;

    // The file to play for source under profile. Original gives the source
    // at once and touches nothing; an existing cache file is given at once;
    // otherwise the render runs on the global thread pool. The future finishes
    // with the path or with an AudioRenderError; attach a continuation with a
    // context object (future.then(receiver, ...)) to get the result on that
    // object's thread.
    static QFuture<QString> processedPath(const QString& source, AudioProfile profile);

    // The blocking form for an export: the source for Original, else the
    // cache file, rendering it first when it is missing (joining a render
    // already under way). Throws AudioRenderError.
    static QString renderedPath(const QString& source, AudioProfile profile);

    // The cache file's path for source and profile; creates the cache folder.
    // Empty when no private cache folder can be made.
    static QString cachePath(const QString& source, AudioProfile profile);

    // Renders source through profile's chain into destination, replacing any
    // file there. Throws AudioRenderError and then leaves no destination file.
    static void render(const QString& source, AudioProfile profile, const QString& destination);

    // The chain's parameters for profile.
    static void configure(AudioProfile profile, EqualizerBands& eq, DynamicsSettings& dynamics,
        ReverbSettings& reverb);

    // Cache naming: the key text is path + "|" + the modification time in
    // seconds since 1970, written in its shortest round-trip form ("0.0",
    // "1765700000.25"); the name is djb2(key text) + "-" + profile + ".m4a".
    static QString cacheKeyText(const QString& path, double modificationSeconds);
    static std::uint64_t djb2(const QByteArray& bytes);
    static double modificationSeconds(const QString& path);
};

} // namespace ostrel
