/*
 * Opens a connection to an X server, picks the screen the display name asks for, and answers atom
 * and extension lookups on it. open() is the way in: it hands out an object only after both the
 * connection and its screen have been checked, so the other methods use them without testing
 * again.
 */
#include "platform/x11/XConnection.h"

#include "platform/x11/XReply.h"

#include <cstring>

namespace ostrel::x11 {

std::unique_ptr<XConnection> XConnection::open(std::string* error, const std::string& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // be released.
        xcb_disconnect(connection);
        if (error)
            *error = "Could not connect to the X display.";
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The roots iterator only steps forward, so screen 2 is reached after two steps; rem falls to
    // 0 if the list ends first.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        if (error)
            *error = "The X display has no screen.";
        return nullptr;
    }
    return std::unique_ptr<XConnection>(new XConnection(connection, it.data, screenNumber));
}

XConnection::XConnection(xcb_connection_t* connection, xcb_screen_t* screen, int screenNumber)
    : connection_(connection)
    , screen_(screen)
    , screenNumber_(screenNumber)
{
}

XConnection::~XConnection()
{
    xcb_disconnect(connection_);
}

xcb_atom_t XConnection::atom(const char* name)
{
    auto found = atoms_.find(name);
    if (found != atoms_.end())
        return found->second;
    // The 0 asks the server to create the atom if it does not exist yet.
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
    auto reply = adopt(xcb_intern_atom_reply(connection_, cookie, nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // A failed request is cached as XCB_ATOM_NONE too, so that name is not asked for again.
    atoms_[name] = value;
    return value;
}

int XConnection::extensionOpcode(xcb_extension_t* extension) const
{
    // xcb keeps this reply in its own cache, so it must not be passed to adopt() or freed.
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(connection_, extension);
    return reply && reply->present ? reply->major_opcode : -1;
}

} // namespace ostrel::x11
