#pragma once
// Screen capture and input tracking need no grant on X11: any client of the
// display may read the screen and listen to raw input. The checks stay in
// one place so that a platform that asks the user can answer differently.

namespace ostrel::x11 {

class CapturePermissions {
public:
    static bool screenCaptureAllowed() { return true; }
    static bool inputTrackingAllowed() { return true; }
};

} // namespace ostrel::x11
