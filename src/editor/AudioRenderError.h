#pragma once
// The failure of an offline audio render. Carries which step failed and the
// library's own text, so a caller can log it; the editor view keeps playing
// what it had and the export uses the unprocessed file instead.

#include <QString>

#include <stdexcept>

namespace ostrel {

class AudioRenderError : public std::runtime_error {
public:
    enum class Step {
        cacheFolder, // the private cache folder could not be made
        openSource,  // the source cannot be opened or holds no audio
        format,      // the source's format cannot be rendered (e.g. its rate)
        outputFile,  // the destination cannot be created
        process,     // decoding, filtering or encoding failed
        write,       // writing or finishing the destination failed
    };

    AudioRenderError(Step step, const QString& message);
    Step step() const { return step_; }

private:
    Step step_;
};

} // namespace ostrel
