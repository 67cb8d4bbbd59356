/*
 * Describes on-screen windows by pairing each client window with the root child that holds it.
 * From a client, the parents are climbed to the root child; from a root child, the descendants are
 * searched for the client. One shared routine turns the pair into a WindowInfo. Nothing is cached:
 * answers come from fresh round trips, and since a window can vanish between two of them, a
 * missing reply counts as an absent window or value.
 */
#include "platform/x11/WindowList.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <algorithm>

namespace ostrel::x11 {

namespace {

// longs counts 32-bit units, so the default reads at most 4096 bytes. A vanished window and an
// unset property both give null. A property of another type than the one asked for comes back with
// its real type and no bytes, so it passes here as an empty value.
XReply<xcb_get_property_reply_t> property(XConnection& connection, xcb_window_t window,
                                          xcb_atom_t name, xcb_atom_t type, uint32_t longs = 1024)
{
    auto cookie = xcb_get_property(connection.get(), 0, window, name, type, 0, longs);
    auto reply = adopt(xcb_get_property_reply(connection.get(), cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return nullptr;
    return reply;
}

std::vector<uint32_t> cardinals(XConnection& connection, xcb_window_t window, xcb_atom_t name,
                                xcb_atom_t type)
{
    auto reply = property(connection, window, name, type);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a 12-byte value gives 12 / 4 = 3 numbers.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

bool hasProperty(XConnection& connection, xcb_window_t window, xcb_atom_t name)
{
    // Asking for zero units fetches the type without the value, which is enough to tell whether
    // the property is set.
    auto cookie = xcb_get_property(connection.get(), 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    auto reply = adopt(xcb_get_property_reply(connection.get(), cookie, nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

QString title(XConnection& connection, xcb_window_t window)
{
    auto reply = property(connection, window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
    // The older WM_NAME is read only when the first query gives nothing, and with any type, since
    // clients store it in more than one text encoding.
    if (!reply)
        reply = property(connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (!reply || reply->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// QueryTree lists children from the bottom of the stack to the top, and listToplevels() relies on
// that order. parent is left unwritten when the query fails.
std::vector<xcb_window_t> children(XConnection& connection, xcb_window_t window, xcb_window_t* parent = nullptr)
{
    auto reply = adopt(xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), window), nullptr));
    if (!reply)
        return {};
    if (parent)
        *parent = reply->parent;
    const xcb_window_t* list = xcb_query_tree_children(reply.get());
    return std::vector<xcb_window_t>(list, list + xcb_query_tree_children_length(reply.get()));
}

// The client inside a manager's frame: the first descendant with WM_STATE.
xcb_window_t clientOf(XConnection& connection, xcb_window_t toplevel, int depth = 0)
{
    const xcb_atom_t wmState = connection.atom("WM_STATE");
    // Getting the window itself back also stands for "no client found". The depth limit ends the
    // descent four levels below the root child, which bounds the round trips.
    if (hasProperty(connection, toplevel, wmState) || depth > 3)
        return toplevel;
    // All direct children are tried before going deeper, so a near client wins over one nested
    // inside an earlier sibling.
    for (xcb_window_t child : children(connection, toplevel)) {
        if (hasProperty(connection, child, wmState))
            return child;
    }
    for (xcb_window_t child : children(connection, toplevel)) {
        xcb_window_t found = clientOf(connection, child, depth + 1);
        // The loop above found no WM_STATE on the direct children, so getting child itself back
        // means that nothing was found beneath it.
        if (found != child)
            return found;
    }
    return toplevel;
}

std::optional<QRect> rootGeometry(XConnection& connection, xcb_window_t window)
{
    auto geometry = adopt(xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), window), nullptr));
    if (!geometry)
        return std::nullopt;
    // GetGeometry gives a position relative to the parent, which may be a frame, so the window's
    // inner origin is translated to root coordinates instead.
    auto translated = adopt(xcb_translate_coordinates_reply(
        connection.get(), xcb_translate_coordinates(connection.get(), window, connection.root(), 0, 0), nullptr));
    if (!translated)
        return std::nullopt;
    // The border belongs to the window's on-screen area.
    const int border = geometry->border_width;
    // With a border of 2, an inner origin of (50, 60) and a size of 300 by 200, the result is (48,
    // 58) and 304 by 204.
    return QRect(translated->dst_x - border, translated->dst_y - border,
                 geometry->width + 2 * border, geometry->height + 2 * border);
}

// overrideRedirect is written only when the attributes arrive, so the caller's default stands for
// a vanished window. Input-only windows count as not viewable because they have no pixels.
bool isViewable(XConnection& connection, xcb_window_t window, bool* overrideRedirect = nullptr)
{
    auto attributes = adopt(xcb_get_window_attributes_reply(
        connection.get(), xcb_get_window_attributes(connection.get(), window), nullptr));
    if (!attributes)
        return false;
    if (overrideRedirect)
        *overrideRedirect = attributes->override_redirect != 0;
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

std::optional<WindowInfo> describe(XConnection& connection, xcb_window_t toplevel, xcb_window_t client)
{
    auto frame = rootGeometry(connection, toplevel);
    if (!frame)
        return std::nullopt;
    WindowInfo info;
    info.id = client;
    info.toplevel = toplevel;
    info.frame = *frame;
    if (toplevel == client) {
        // A manager that draws decorations without reparenting publishes them here.
        auto extents = cardinals(connection, client, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        // The order is left, right, top, bottom, hence the crossed indices. Extents of 4, 4, 24, 4
        // turn an 800 by 600 window at (100, 100) into 808 by 628 at (96, 76).
        if (extents.size() == 4)
            info.frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    }
    info.title = title(connection, client);
    auto pid = cardinals(connection, client, connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid.empty())
        info.pid = pid.front();
    auto types = cardinals(connection, client, connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    info.isDesktop = std::find(types.begin(), types.end(), connection.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) != types.end();
    // Called only for the flag; whether the window is viewable is left to the callers that list
    // windows.
    isViewable(connection, toplevel, &info.overrideRedirect);
    return info;
}

} // namespace

xcb_window_t toplevelOf(XConnection& connection, xcb_window_t window)
{
    xcb_window_t current = window;
    // Each step climbs one parent with a round trip; the limit of 64 keeps a tree that changes
    // meanwhile from holding the loop.
    for (int depth = 0; depth < 64; ++depth) {
        xcb_window_t parent = XCB_WINDOW_NONE;
        auto reply = adopt(xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), current), nullptr));
        if (!reply)
            return XCB_WINDOW_NONE;
        parent = reply->parent;
        // The root has no root child above it, so asking about the root itself gives none.
        if (current == connection.root())
            return XCB_WINDOW_NONE;
        if (parent == connection.root())
            return current;
        current = parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<WindowInfo> describeWindow(XConnection& connection, xcb_window_t window)
{
    const xcb_window_t toplevel = toplevelOf(connection, window);
    if (toplevel == XCB_WINDOW_NONE)
        return std::nullopt;
    // A root child may be a manager's frame, so its client is looked up; a window further down is
    // taken as the client itself.
    return describe(connection, toplevel, toplevel == window ? clientOf(connection, toplevel) : window);
}

std::vector<WindowInfo> listToplevels(XConnection& connection)
{
    std::vector<WindowInfo> windows;
    for (xcb_window_t toplevel : children(connection, connection.root())) {
        if (!isViewable(connection, toplevel))
            continue;
        // A window destroyed since the tree was read has no geometry any more and is skipped.
        if (auto info = describe(connection, toplevel, clientOf(connection, toplevel)))
            windows.push_back(*info);
    }
    return windows;
}

std::vector<WindowInfo> listWindows(XConnection& connection)
{
    auto stacking = cardinals(connection, connection.root(), connection.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // An empty list is handled like a missing one. Root children then stand in for clients,
    // without the override-redirect ones such as menus and tooltips.
    if (stacking.empty()) {
        auto windows = listToplevels(connection);
        std::erase_if(windows, [](const WindowInfo& info) { return info.overrideRedirect; });
        return windows;
    }
    std::vector<WindowInfo> windows;
    for (uint32_t client : stacking) {
        const xcb_window_t toplevel = toplevelOf(connection, client);
        // Leaves out clients whose root child is not mapped, as when a manager unmaps the frame of
        // a minimized window.
        if (toplevel == XCB_WINDOW_NONE || !isViewable(connection, toplevel))
            continue;
        if (auto info = describe(connection, toplevel, client))
            windows.push_back(*info);
    }
    return windows;
}

std::optional<WindowInfo> findWindow(XConnection& connection, uint32_t id)
{
    // Searches from the bottom of the stack, so if two clients share a toplevel, its id finds the
    // lower one.
    for (const WindowInfo& window : listWindows(connection)) {
        if (window.id == id || window.toplevel == id)
            return window;
    }
    return std::nullopt;
}

} // namespace ostrel::x11
