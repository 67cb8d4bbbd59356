/*
 * Drives an X display over one xcb connection: it creates windows, fakes pointer and key input,
 * asks the server about windows and reads pixels back. xcb buffers requests, so methods such as
 * move() and raise() end in sync(), whose round trip has the server handle them before the caller
 * goes on, while queries wait for their own replies. connectTo() sets connection_ and screen_
 * together and disconnect() clears both; the other methods use them unchecked, so ok() must hold
 * before they are called. Replies are heap memory that the caller of xcb frees, which is done here
 * right after the values are copied out.
 */
#include "xdisplay/XTestClient.h"

#include "common/EventLoopWait.h"

#include <xcb/randr.h>
#include <xcb/xtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <memory>
#include <string>

namespace ostrel::test {

XTestClient::XTestClient(const char* displayName)
{
    connectTo(displayName);
}

XTestClient::~XTestClient()
{
    disconnect();
}

bool XTestClient::connectTo(const char* displayName)
{
    // Drops an earlier connection first, so connecting again does not leak it.
    disconnect();
    connection_ = xcb_connect(displayName, nullptr);
    // xcb_connect() reports failure through the connection's error state, not by returning null,
    // and even a failed connection has to be released with xcb_disconnect(). Setting the pointer
    // to null is what makes ok() false.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    // This is the first screen of the display. The data belongs to the connection and dies with
    // it, which is why disconnect() clears screen_ too.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    return true;
}

// May be called repeatedly: a derived class can disconnect early, and the base destructor then
// finds a null pointer and does nothing.
void XTestClient::disconnect()
{
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    screen_ = nullptr;
}

xcb_atom_t XTestClient::atom(const char* name) const
{
    return internAtom(connection_, name);
}

namespace {

// A 32-bit TrueColor visual of the screen (the one translucent windows use).
xcb_visualid_t argbVisual(xcb_screen_t* screen)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return visuals.data->visual_id;
        }
    }
    // With no such visual, createWindow() falls back to an opaque window of the root's visual.
    return XCB_NONE;
}

// Premultiplied, as a 32-bit window's pixels are.
uint32_t premultiplied(uint32_t colour, uint8_t alpha)
{
    // Adding 127 before dividing by 255 rounds to the nearest value. Colour 0xff8000 at alpha 128
    // gives red (255 * 128 + 127) / 255 = 128, green 64 and blue 0, so the pixel is 0x80804000.
    auto channel = [&](int shift) { return ((colour >> shift & 0xff) * alpha + 127) / 255 << shift; };
    return uint32_t(alpha) << 24 | channel(16) | channel(8) | channel(0);
}

} // namespace

// The properties are set before the window is mapped, because a window manager reads them when it
// takes the window on. The call returns once the window is mapped and, under a window manager,
// once it was taken or the hang limit passed.
xcb_window_t XTestClient::createWindow(QRect rect, uint32_t colour, const TestWindowOptions& options)
{
    const xcb_window_t window = xcb_generate_id(connection_);
    // Without these masks the server does not report presses on the window to this client, and
    // receivedKeyPress() would find none.
    const uint32_t events = options.receivesInput ? uint32_t(XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS)
                                                  : uint32_t(XCB_EVENT_MASK_NO_EVENT);
    const xcb_visualid_t argb = options.alpha ? argbVisual(screen_) : xcb_visualid_t(XCB_NONE);
    // A window whose depth differs from its parent's needs its own colormap and border pixel;
    // leaving them to be inherited from the root makes the server refuse the window with a Match
    // error.
    if (argb) {
        const xcb_colormap_t colormap = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, root(), argb);
        // The server reads the values in the order of the mask bits, lowest first: background,
        // border, events, colormap. A new attribute has to go in at its bit's place, not simply at
        // the end.
        const uint32_t values[] = {premultiplied(colour, *options.alpha), 0, events, colormap};
        xcb_create_window(connection_, 32, window, root(), int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, argb,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        const uint32_t values[] = {colour, events};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    }
    if (options.pid)
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &*options.pid);
    if (options.title)
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(options.title)), options.title);
    // Placed and sized by the program itself, so a window manager keeps it
    // where it was asked to be (WM_NORMAL_HINTS: USPosition | USSize).
    uint32_t hints[18] = {};
    // Flags come first, then x, y, width and height. The other 13 fields stay zero, and no flag
    // declares them valid.
    hints[0] = 1 | 2;
    hints[1] = uint32_t(rect.x());
    hints[2] = uint32_t(rect.y());
    hints[3] = uint32_t(rect.width());
    hints[4] = uint32_t(rect.height());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    if (!options.takesFocus) {
        const uint32_t wmHints[9] = {1, 0};  // InputHint, input False
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            wmHints);
    }
    if (options.desktop)
        setDesktopType(window);
    xcb_map_window(connection_, window);
    sync();
    waitUntilManaged(window);
    return window;
}

void XTestClient::setColour(xcb_window_t window, uint32_t colour)
{
    // A new background pixel does not repaint what is already shown, so the window is cleared as
    // well. Zero width and height in the clear request mean up to the window's right and bottom
    // edges.
    xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXEL, &colour);
    xcb_clear_area(connection_, 0, window, 0, 0, 0, 0);
    sync();
}

void XTestClient::setDesktopType(xcb_window_t window)
{
    const xcb_atom_t desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &desktop);
    sync();
}

void XTestClient::raise(xcb_window_t window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // If a window manager redirects configure requests, the server passes this one on to it
    // instead of carrying it out. After sync() the new stacking may then still be pending; the
    // same goes for lower() and move().
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void XTestClient::lower(xcb_window_t window)
{
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    sync();
}

void XTestClient::move(xcb_window_t window, QPoint topLeft)
{
    // Negative positions survive the cast, because the server takes the low 16 bits as a signed
    // number: -10 becomes 0xfffffff6, whose low half 0xfff6 is -10 again.
    const uint32_t position[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    sync();
}

void XTestClient::destroy(xcb_window_t window)
{
    xcb_destroy_window(connection_, window);
    sync();
}

void XTestClient::setCursor(xcb_window_t window, uint16_t glyph)
{
    const xcb_font_t font = xcb_generate_id(connection_);
    // The 6 is the length of the name "cursor".
    xcb_open_font(connection_, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(connection_);
    // In the cursor font each shape is followed by its mask, hence glyph + 1: shape 68 goes with
    // mask 69. The three zeros and three 0xffff are the foreground and background colours, a black
    // cursor with a white edge.
    xcb_create_glyph_cursor(connection_, cursor, font, font, glyph, uint16_t(glyph + 1), 0, 0, 0, 0xffff, 0xffff,
                            0xffff);
    xcb_change_window_attributes(connection_, window, XCB_CW_CURSOR, &cursor);
    sync();
}

void XTestClient::focus(xcb_window_t window)
{
    // The window has to be viewable, or the server refuses the request with an error. Should it
    // stop being viewable later, the focus reverts to the window under the pointer.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

xcb_window_t XTestClient::focused()
{
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    // The server may also answer with the special value PointerRoot (1), which is not a window
    // that can be asked about.
    const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return window;
}

bool XTestClient::isViewable(xcb_window_t window)
{
    // A window that no longer exists yields an error instead of a reply, and so counts as not
    // viewable.
    auto* reply = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void XTestClient::askWindowManager(xcb_window_t window, const char* type, uint32_t first)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    message.data.data32[0] = first;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with these two masks, the event goes to the clients that selected them
    // there, which is how a window manager listens. The sync() below proves that the server
    // delivered it, not that the manager has acted on it, so callers have to wait for the effect
    // they want.
    xcb_send_event(connection_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    sync();
}

QPoint XTestClient::screenPosition(xcb_window_t window)
{
    auto* reply = xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0),
                                                  nullptr);
    // A failed request gives (0, 0), the same as a window in the screen's corner. screenGeometry()
    // tells the two apart by its empty rectangle.
    const QPoint position = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    std::free(reply);
    return position;
}

QRect XTestClient::screenGeometry(xcb_window_t window)
{
    auto* where = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr);
    // Only the size is taken from this reply: its x and y are relative to the parent, which may be
    // a window manager's frame. If the window disappears between the two requests, the missing
    // second reply still makes the result empty.
    auto* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    const QRect rect = where && size ? QRect(where->dst_x, where->dst_y, size->width, size->height) : QRect();
    std::free(where);
    std::free(size);
    return rect;
}

std::vector<xcb_window_t> XTestClient::stackedClients()
{
    std::vector<xcb_window_t> clients;
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    // An absent property comes back with format 0 and leaves the list empty. The length is in
    // bytes, so 12 bytes make three windows; the request itself counts in 32-bit units and so
    // reads at most 4096 windows.
    if (reply && reply->format == 32) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        clients.assign(windows, windows + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return clients;
}

// The type is the core event code, and detail is the keycode or button. For motion, detail 0 means
// that the point is absolute, measured from the root; for keys and buttons the point does not
// matter. Nothing is flushed here, so callers finish with sync().
void XTestClient::fakeInput(uint8_t type, uint8_t detail, QPoint at)
{
    const xcb_window_t relativeTo = type == XCB_MOTION_NOTIFY ? root() : xcb_window_t(XCB_NONE);
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, relativeTo, int16_t(at.x()), int16_t(at.y()), 0);
}

void XTestClient::moveTo(QPoint point)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, point);
    sync();
}

void XTestClient::click(uint8_t button)
{
    fakeInput(XCB_BUTTON_PRESS, button);
    fakeInput(XCB_BUTTON_RELEASE, button);
    sync();
}

void XTestClient::click(QPoint point, uint8_t button)
{
    moveTo(point);
    click(button);
}

void XTestClient::drag(QPoint from, QPoint to)
{
    moveTo(from);
    fakeInput(XCB_BUTTON_PRESS, 1);
    sync();
    // Dividing a QPoint rounds to whole pixels, so the steps can miss the end. From (0, 0) to
    // (100, 40) the step is (13, 5), the seventh move reaches (91, 35), and the last moveTo()
    // lands exactly on the target before the button is released.
    const QPoint step = (to - from) / 8;
    for (int i = 1; i < 8; ++i)
        moveTo(from + step * i);
    moveTo(to);
    fakeInput(XCB_BUTTON_RELEASE, 1);
    sync();
}

void XTestClient::keyDown(uint8_t keycode)
{
    fakeInput(XCB_KEY_PRESS, keycode);
    sync();
}

void XTestClient::keyUp(uint8_t keycode)
{
    fakeInput(XCB_KEY_RELEASE, keycode);
    sync();
}

void XTestClient::tap(uint8_t keycode)
{
    keyDown(keycode);
    keyUp(keycode);
}

void XTestClient::pressStopKey()
{
    // Both modifiers are down before Escape is pressed and go up after it, so the server sees the
    // key with both held.
    keyDown(xkey::ControlLeft);
    keyDown(xkey::SuperLeft);
    tap(xkey::Escape);
    keyUp(xkey::SuperLeft);
    keyUp(xkey::ControlLeft);
}

bool XTestClient::grabKey(uint8_t keycode, uint16_t modifiers)
{
    // The asynchronous modes keep pointer and keyboard events flowing while the grab is active.
    // The checked request waits for the server's verdict, which is an error when another client
    // already holds the combination. Grabbed presses are reported on the root, so
    // receivedKeyPress() has to be asked about root() to see them.
    auto cookie = xcb_grab_key_checked(connection_, 0, root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
}

void XTestClient::ungrabKey(uint8_t keycode, uint16_t modifiers)
{
    xcb_ungrab_key(connection_, keycode, root(), modifiers);
    sync();
}

bool XTestClient::receivedKeyPress(xcb_window_t window, std::optional<uint8_t> keycode)
{
    // The server sends events and replies in order, so once this round trip is over the presses it
    // reported before are in the local queue, where polling finds them without waiting.
    sync();
    bool received = false;
    // The queue is emptied even after a match. Presses on other windows or of other keys are
    // dropped too, so a later call asking for one of those does not find it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // The mask removes the top bit, which marks events sent by another client; such presses
        // count as well.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS && press->event == window
            && (!keycode || press->detail == *keycode))
            received = true;
        std::free(event);
    }
    return received;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create an atom it does not know yet, so a new name also gets a
    // valid atom. Each call costs a round trip.
    auto* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    // One 32-bit unit is enough, as only the type matters: a missing property is answered with
    // type None. A window that is gone gives no reply and counts as not having it.
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, internAtom(connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return has;
}

// The manager names a window of its own on the root; the check holds while
// that window exists (a manager that was stopped leaves the name behind).
bool windowManagerRunning(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t atom = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1),
                                         nullptr);
    xcb_window_t check = XCB_WINDOW_NONE;
    // The format and length are checked before copying, so a missing or odd property leaves check
    // at none and the answer is false.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        std::memcpy(&check, xcb_get_property_value(reply), 4);
    std::free(reply);
    if (check == XCB_WINDOW_NONE)
        return false;
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, check), nullptr);
    const bool exists = geometry != nullptr;
    std::free(geometry);
    return exists;
}

// Under a window manager a window is in its place once the manager took it
// (ICCCM: it sets WM_STATE); without one, once it is mapped.
void XTestClient::waitUntilManaged(xcb_window_t window)
{
    if (!windowManagerRunning(connection_, root()))
        return;
    // Reaching the limit is not reported: the caller goes on as if the window had been taken.
    QElapsedTimer timer;
    timer.start();
    // The limit only ends the wait for a manager that never takes the window.
    while (!hasProperty(connection_, window, "WM_STATE") && timer.elapsed() < hangLimitMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sync();
}

std::vector<uint32_t> XTestClient::screenPixels()
{
    return windowPixels(root(), screenSize());
}

// The area has to lie within the window, otherwise the server refuses and the result is empty. An
// empty size returns before any request is made.
std::vector<uint32_t> XTestClient::windowPixels(xcb_window_t window, QSize size)
{
    std::vector<uint32_t> pixels;
    if (size.isEmpty())
        return pixels;
    auto* reply = xcb_get_image_reply(connection_,
                                      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                    uint16_t(size.width()), uint16_t(size.height()), ~0u),
                                      nullptr);
    // Accepts the image only if it holds four bytes per pixel, which the copy below relies on.
    if (reply && xcb_get_image_data_length(reply) >= size.width() * size.height() * 4) {
        pixels.resize(size_t(size.width()) * size.height());
        std::memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
        // Drops the top byte, which is alpha in a 32-bit window and carries no colour otherwise.
        // The colour stays premultiplied: 0x80804000 is returned as 0x804000.
        for (uint32_t& pixel : pixels)
            pixel &= 0xffffff;
    }
    std::free(reply);
    return pixels;
}

std::vector<uint32_t> XTestClient::settledScreen(const std::function<bool(const std::vector<uint32_t>&)>& ready,
                                                 int timeoutMs)
{
    std::vector<uint32_t> last;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        std::vector<uint32_t> now = screenPixels();
        // The first look has no predecessor and cannot match, so success takes at least two looks
        // about 50 ms apart. ready() is asked only about a picture that repeated itself, never
        // about one still changing.
        if (!now.empty() && now == last && ready(now))
            return now;
        last = std::move(now);
        // Our own windows on the screen paint and go only while the event
        // loop runs: a frozen one would be taken for the settled screen.
        runEventsFor(50);
    }
    // This picture may fail ready(), so the caller has to check it again. With a timeout of 0 no
    // look is taken and it is empty.
    return last;
}

// Works in stages: find or create a mode of that size, offer it on the first output, then change
// the root's size and the CRTC's mode in an order that depends on the direction, and finally
// refresh the cached size.
bool XTestClient::setScreenSize(QSize size)
{
    const auto free = [](void* reply) { std::free(reply); };
    std::unique_ptr<xcb_randr_get_screen_resources_reply_t, decltype(free)> resources(
        xcb_randr_get_screen_resources_reply(connection_, xcb_randr_get_screen_resources(connection_, root()), nullptr),
        free);
    if (!resources || resources->num_outputs < 1 || resources->num_crtcs < 1)
        return false;
    xcb_randr_output_t output = xcb_randr_get_screen_resources_outputs(resources.get())[0];
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_crtcs(resources.get())[0];
    xcb_randr_mode_t mode = XCB_NONE;
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_modes(resources.get());
    for (int i = 0; i < resources->num_modes; ++i) {
        if (modes[i].width == size.width() && modes[i].height == size.height())
            mode = modes[i].id;
    }
    if (mode == XCB_NONE) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        // The totals equal the visible size, so the mode has no blanking, and the remaining timing
        // fields stay zero from the initialisation.
        xcb_randr_mode_info_t info{};
        info.width = uint16_t(size.width());
        info.height = uint16_t(size.height());
        info.htotal = info.width;
        info.vtotal = info.height;
        info.name_len = uint16_t(name.size());
        std::unique_ptr<xcb_randr_create_mode_reply_t, decltype(free)> created(
            xcb_randr_create_mode_reply(
                connection_, xcb_randr_create_mode(connection_, root(), info, uint32_t(name.size()), name.c_str()),
                nullptr),
            free);
        if (!created)
            return false;
        mode = created->mode;
        // A mode that was merely created belongs to no output; the CRTC can show it on this one
        // only after it is added here.
        if (xcb_generic_error_t* error = xcb_request_check(connection_,
                                                           xcb_randr_add_output_mode_checked(connection_, output, mode))) {
            std::free(error);
            return false;
        }
    }
    // Growing takes a larger screen first, shrinking a smaller mode first:
    // the screen always holds the mode shown.
    const bool growing = size.width() > screenSize().width() || size.height() > screenSize().height();
    // The last two arguments are millimetres: 25.4 / 96 is written as 254 / 960 to stay in
    // integers, so 1920 pixels give 508 mm. The lambda is called either before or after the mode
    // change, never both, and an unchanged size counts as not growing.
    const auto setScreen = [&] {
        // At 96 dpi, as the test display starts.
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_randr_set_screen_size_checked(connection_, root(), uint16_t(size.width()),
                                                           uint16_t(size.height()), uint32_t(size.width() * 254 / 960),
                                                           uint32_t(size.height() * 254 / 960)));
        std::free(error);
        return error == nullptr;
    };
    if (growing && !setScreen())
        return false;
    std::unique_ptr<xcb_randr_set_crtc_config_reply_t, decltype(free)> configured(
        xcb_randr_set_crtc_config_reply(
            connection_,
            xcb_randr_set_crtc_config(connection_, crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, mode,
                                      XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
            nullptr),
        free);
    // A refusal can also arrive as a status inside a normal reply, so having a reply is not
    // enough.
    if (!configured || configured->status != XCB_RANDR_SET_CONFIG_SUCCESS)
        return false;
    if (!growing && !setScreen())
        return false;
    // The root's size as the server now has it: screenSize() reads the copy
    // of the screen this connection was handed when it opened.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(free)> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root()), nullptr), free);
    if (!geometry)
        return false;
    // Writes the new size into the connection's copy. Without this screenPixels() would go on
    // asking for the old area, which after shrinking reaches beyond the root and is refused.
    screen_->width_in_pixels = geometry->width;
    screen_->height_in_pixels = geometry->height;
    return QSize(geometry->width, geometry->height) == size;
}

void XTestClient::sync()
{
    // Any request with a reply would do, since the server handles one client's requests in order:
    // when the answer is here, the earlier ones are done. It says nothing about what other
    // clients, such as a window manager, have yet to do.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace ostrel::test
