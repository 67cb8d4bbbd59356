#pragma once
// Where a screen recording's pictures come from. A source has a fixed output
// size chosen when it was made; grab() takes one BGRX picture of that size
// into memory the source owns (the shared-memory image itself when it can, so
// nothing is copied); lend() instead lends the picture out to be read on
// another thread. Each source owns its own X connection and is used from one
// capture thread.

#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::x11 {

enum class GrabResult {
    Ok,
    Vanished,   // the display or window is gone for good: errorText() tells
    Busy,       // no memory free for a picture (all lent out): none taken this time
};

// A picture lent out of the source's memory.
struct LentPicture {
    const uint8_t* pixels = nullptr;
    int stride = 0;
    // Ends the loan: once from any thread, when the pixels are no longer
    // read. Empty when the picture is the source's scratch memory, which is
    // valid only until the next grab or lend.
    std::function<void()> giveBack;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Takes the next picture: width() × height() BGRX pixels at *pixels, rows
    // *stride bytes apart, valid until the next grab(). A picture that cannot
    // be read this time (a window unmapped for a moment) repeats the last one.
    virtual GrabResult grab(const uint8_t** pixels, int* stride) = 0;
    // Takes the next picture like grab(), lent out: its pixels stay as they
    // are until giveBack runs, while later pictures go elsewhere.
    virtual GrabResult lend(LentPicture* picture) = 0;
    virtual std::string errorText() const = 0;
    // What changed under the capture that the user would not tell from the
    // picture (the recorded window closed, the screen shrank), once, as a
    // sentence for them; empty when nothing new. The capture goes on.
    virtual std::string takeNotice() { return {}; }
};

} // namespace ostrel::x11
