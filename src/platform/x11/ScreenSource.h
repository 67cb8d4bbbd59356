#pragma once
// Where a screen recording's pictures come from. A source has a fixed output
// size chosen when it was made; grab() fills one BGRX picture of that size.
// Each source owns its own X connection and is used from one capture thread.

#include <cstdint>
#include <string>

namespace ostrel::x11 {

enum class GrabResult {
    Ok,
    Vanished,   // the display or window is gone for good: errorText() tells
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Writes width() × height() BGRX pixels at destination (rows stride bytes
    // apart). A picture that cannot be read this time (a window unmapped for a
    // moment) leaves the previous contents in place and still returns Ok.
    virtual GrabResult grab(uint8_t* destination, int stride) = 0;
    virtual std::string errorText() const = 0;
};

} // namespace ostrel::x11
