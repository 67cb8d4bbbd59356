#pragma once
// A test suite on the test desktop (window manager, compositor, tray): the
// programs start once for the suite on the display this process has (a Qt
// application keeps the display it started on) and stop after it; parts
// another program plays are left. Off the test display there is none.

#include "xdisplay/DesktopPrograms.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <memory>

namespace ostrel::test {

// Base: ::testing::Test, or ::testing::TestWithParam<...>.
template <class Base>
class OnTestDesktop : public Base {
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            desktop = std::make_unique<DesktopPrograms>(qgetenv("DISPLAY").toStdString(), DesktopOptions{});
    }
    static void TearDownTestSuite() { desktop.reset(); }
    static inline std::unique_ptr<DesktopPrograms> desktop;
};

} // namespace ostrel::test
