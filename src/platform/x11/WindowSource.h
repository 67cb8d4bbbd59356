#pragma once
// Captures one top-level window through Composite: the window's own picture,
// so it records even while other windows cover it. The output keeps the size
// the window had at the start; a window that grows is cut at the right and
// bottom, one that shrinks leaves black. While the window is unmapped the
// last picture stays; when it is destroyed grab() reports Vanished.

#include "platform/x11/ScreenSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::x11 {

class XConnection;
class ShmImage;

class WindowSource : public ScreenSource {
public:
    // toplevel is the root child holding the window (WindowInfo::toplevel).
    static std::unique_ptr<WindowSource> create(uint32_t toplevel, int outputWidth, int outputHeight,
                                                std::string* error);
    ~WindowSource() override;

    int width() const override { return outputWidth_; }
    int height() const override { return outputHeight_; }
    GrabResult grab(const uint8_t** pixels, int* stride) override;
    std::string errorText() const override { return error_; }

private:
    WindowSource() = default;
    bool windowExists();

    std::unique_ptr<XConnection> connection_;
    std::unique_ptr<ShmImage> image_;
    uint32_t toplevel_ = 0;
    uint32_t pixmap_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    std::vector<uint8_t> picture_;  // a resized window's picture, output-sized
    const uint8_t* last_ = nullptr;  // what the last grab returned
    std::string error_;
};

} // namespace ostrel::x11
