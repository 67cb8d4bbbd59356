/*
 * Sends requests to the window manager as synthetic events on the root window, after checking that
 * a manager is running. Activation and state changes go out as client messages through one helper;
 * restacking builds its own ConfigureRequest. A true result means that the request was sent, not
 * that the manager has carried it out.
 */
#include "platform/x11/WindowManager.h"

#include "platform/x11/XReply.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::x11 {

namespace {

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only when
// the request itself fails.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto reply = adopt(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t supportingWindow(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check)
{
    const auto reply = adopt(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    xcb_window_t named = XCB_WINDOW_NONE;
    // Anything but a single 32-bit value leaves named at XCB_WINDOW_NONE, as does a window that no
    // longer exists.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        std::memcpy(&named, xcb_get_property_value(reply.get()), 4);
    return named;
}

} // namespace

bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    if (!connection)
        return false;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t named = supportingWindow(connection, root, check);
    // When the root still names a destroyed window, the second query yields XCB_WINDOW_NONE, which
    // cannot equal named.
    return named != XCB_WINDOW_NONE && supportingWindow(connection, named, check) == named;
}

namespace {

// A client message about a window to the running manager (EWMH's requests).
bool sendToManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const char* type,
                   const std::array<uint32_t, 5>& data)
{
    if (!windowManagerRuns(connection, root))
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = internAtom(connection, type);
    std::copy(data.begin(), data.end(), message.data.data32);
    // The server delivers this to clients that selected either mask on the root. Only one client
    // at a time can hold the redirect mask there, and that is the window manager.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

} // namespace

// The data holds the source (2 for a pager), the time, and the requester's own active window, here
// 0 for none.
bool askToActivate(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    // From a pager-like source: honoured at once.
    return sendToManager(connection, root, window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

bool askToRestackAbove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_window_t sibling)
{
    if (!windowManagerRuns(connection, root))
        return false;
    xcb_configure_request_event_t request{};
    request.response_type = XCB_CONFIGURE_REQUEST;
    request.stack_mode = XCB_STACK_MODE_ABOVE;
    request.parent = root;
    request.window = window;
    request.sibling = sibling;
    // Only the fields named in this mask count, so the zeroed position and size do not ask for a
    // move or resize.
    request.value_mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
    return true;
}

// The data holds the action (1 adds, 0 removes), the state's atom, an unused second state, and the
// source (2 for a pager).
bool askToSetState(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const char* state, bool on)
{
    // _NET_WM_STATE_ADD or _REMOVE, from a pager-like source.
    return sendToManager(connection, root, window, "_NET_WM_STATE",
                         {on ? 1u : 0u, internAtom(connection, state), 0, 2, 0});
}

} // namespace ostrel::x11
