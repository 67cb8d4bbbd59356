#pragma once
// A private desktop for one test fixture: its own Xvfb (DISPLAY pointed at it
// while it lives) with a window manager, a system tray and, when asked, a
// compositing manager, all stopped at the end. Also the test's own client of
// that display. For code that opens its own X connections (the recorder,
// the capture sources); a Qt application keeps the display it started on,
// and gets its desktop from DesktopPrograms on that display.

#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/PrivateXvfb.h"

#include <memory>

namespace ostrel::test {

class PrivateDesktop : public PrivateXvfb {
public:
    PrivateDesktop(int width, int height, DesktopOptions options);
    ~PrivateDesktop();

    bool ok() const { return PrivateXvfb::ok() && programs_ && programs_->ok(); }
    std::string problem() const;
    DesktopPrograms& programs() { return *programs_; }

private:
    std::unique_ptr<DesktopPrograms> programs_;
};

} // namespace ostrel::test
