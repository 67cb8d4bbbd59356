// Which settings program opens which page on which desktop.

#include "platform/desktop/DesktopSettings.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

TEST(DesktopSettingsTest, KnownDesktopsOpenTheirOwnSettingsByName)
{
    using Page = DesktopSettings::Page;
    using Command = DesktopSettings::Command;
    // An empty command means there is no page to open. That is decided per page, not per desktop:
    // KDE has one for sound but none for the camera.
    const struct {
        const char* desktop;
        Page page;
        std::optional<Command> command;
    } cases[] = {
        {"ubuntu:GNOME", Page::Camera, Command{"gnome-control-center", {"camera"}}},
        {"GNOME", Page::Sound, Command{"gnome-control-center", {"sound"}}},
        {"KDE", Page::Sound, Command{"systemsettings", {"kcm_pulseaudio"}}},
        {"KDE", Page::Camera, std::nullopt},
        {"XFCE", Page::Sound, std::nullopt},
        {"", Page::Camera, std::nullopt},
    };
    // The desktop may be a colon-separated list, as in "ubuntu:GNOME", which must give the same
    // program as plain "GNOME".
    for (const auto& c : cases)
        EXPECT_EQ(DesktopSettings::command(c.page, c.desktop), c.command) << c.desktop;
}

} // namespace
