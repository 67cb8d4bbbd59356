#pragma once
// Qt's own X connection and the few property reads our windows' desktop
// hints need on it. Requests on Qt's connection are ordered with Qt's own
// maps and focus changes, which a connection of our own would not be.
// Main thread only; every function answers "none" off X11.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace ostrel::qtxcb {

// Qt's connection, or nullptr when the application does not run on X11.
xcb_connection_t* connection();

// The first screen's root window.
xcb_window_t rootOf(xcb_connection_t* connection);

// XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// A 32-bit property's values; empty when it is missing or of another type.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type);

} // namespace ostrel::qtxcb
