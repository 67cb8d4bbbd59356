#include "xdisplay/PrivateDesktop.h"

namespace ostrel::test {

PrivateDesktop::PrivateDesktop(int width, int height, DesktopOptions options)
    : PrivateXvfb(width, height)
{
    if (PrivateXvfb::ok())
        programs_ = std::make_unique<DesktopPrograms>(name(), options);
}

// The desktop's programs go before the display they run on.
PrivateDesktop::~PrivateDesktop()
{
    programs_.reset();
}

std::string PrivateDesktop::problem() const
{
    if (!PrivateXvfb::ok())
        return PrivateXvfb::problem();
    return programs_ ? programs_->problem() : std::string();
}

} // namespace ostrel::test
