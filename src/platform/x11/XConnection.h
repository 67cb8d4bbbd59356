#pragma once
// One connection to the X server, owned here and closed on destruction.
// A connection is used from one thread at a time: each capture thread and the
// tracker open their own. Atoms are interned once per connection and cached.

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <string>

namespace ostrel::x11 {

class XConnection {
public:
    // Opens the display named by DISPLAY (or displayName when not empty).
    // Returns nullptr and fills error when no display can be reached.
    static std::unique_ptr<XConnection> open(std::string* error, const std::string& displayName = {});
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    // False once the server closed the connection (the display went away).
    bool isAlive() const { return xcb_connection_has_error(connection_) == 0; }

    xcb_atom_t atom(const char* name);
    // The first major opcode of an extension, or -1 when the server lacks it.
    int extensionOpcode(xcb_extension_t* extension) const;

private:
    XConnection(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber);

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    int screenNumber_;
    std::map<std::string, xcb_atom_t> atoms_;
};

} // namespace ostrel::x11
