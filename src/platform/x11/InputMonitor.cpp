#include "platform/x11/InputMonitor.h"

#include "platform/x11/WindowList.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace ostrel::x11 {

namespace {

bool selectRawEvents(XConnection& connection)
{
    auto version = adopt(xcb_input_xi_query_version_reply(
        connection.get(), xcb_input_xi_query_version(connection.get(), 2, 2), nullptr));
    if (!version || version->major_version < 2)
        return false;
    struct {
        xcb_input_event_mask_t header;
        uint32_t mask;
    } selection;
    selection.header.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.header.mask_len = 1;
    selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
        | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    auto error = adopt(xcb_request_check(
        connection.get(), xcb_input_xi_select_events_checked(connection.get(), connection.root(), 1, &selection.header)));
    return !error;
}

int selectCursorEvents(XConnection& connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.get(), &xcb_xfixes_id);
    if (!extension || !extension->present)
        return -1;
    adopt(xcb_xfixes_query_version_reply(connection.get(), xcb_xfixes_query_version(connection.get(), 4, 0), nullptr));
    xcb_xfixes_select_cursor_input(connection.get(), connection.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    return extension->first_event;
}

} // namespace

std::unique_ptr<InputMonitor> InputMonitor::create(std::string* error)
{
    std::unique_ptr<InputMonitor> monitor(new InputMonitor);
    monitor->connection_ = XConnection::open(error);
    if (!monitor->connection_)
        return nullptr;
    XConnection& connection = *monitor->connection_;
    monitor->xinputOpcode_ = connection.extensionOpcode(&xcb_input_id);
    if (monitor->xinputOpcode_ < 0 || !selectRawEvents(connection)) {
        if (error)
            *error = "The X server has no XInput 2.2.";
        return nullptr;
    }
    monitor->xfixesEventBase_ = selectCursorEvents(connection);
    if (xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        monitor->xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
        if (monitor->xkbContext_ && device >= 0)
            monitor->keymap_ = xkb_x11_keymap_new_from_device(monitor->xkbContext_, connection.get(), device,
                                                              XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (monitor->keymap_)
            monitor->state_ = xkb_x11_state_new_from_device(monitor->keymap_, connection.get(), device);
    }
    xcb_flush(connection.get());
    return monitor;
}

InputMonitor::~InputMonitor()
{
    if (state_)
        xkb_state_unref(state_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    if (xkbContext_)
        xkb_context_unref(xkbContext_);
}

int InputMonitor::fileDescriptor() const
{
    return xcb_get_file_descriptor(connection_->get());
}

bool InputMonitor::dispatch(const Handlers& handlers)
{
    while (auto event = adopt(xcb_poll_for_event(connection_->get()))) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC)
            handleGeneric(event.get(), handlers);
        else if (xfixesEventBase_ >= 0 && type == xfixesEventBase_ + XCB_XFIXES_CURSOR_NOTIFY && handlers.cursorChanged)
            handlers.cursorChanged();
    }
    return connection_->isAlive();
}

void InputMonitor::handleGeneric(const xcb_generic_event_t* event, const Handlers& handlers)
{
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != xinputOpcode_)
        return;
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        if (handlers.click && (raw->detail == 1 || raw->detail == 3))
            handlers.click(raw->detail == 3 ? MouseButton::Right : MouseButton::Left);
    } else if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
        handleKey(raw->detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->time, handlers);
    }
}

void InputMonitor::handleKey(uint32_t keycode, bool pressed, uint32_t time, const Handlers& handlers)
{
    if (!pressed) {
        heldKeys_.erase(keycode);
        if (state_)
            xkb_state_update_key(state_, keycode, XKB_KEY_UP);
        return;
    }
    if (!heldKeys_.insert(keycode).second)
        return;  // autorepeat of a held key
    KeyEvent key;
    key.time = time;
    if (state_) {
        // Modifiers before this key counts: a modifier alone reports itself plain.
        const std::pair<const char*, ModifierFlag> names[] = {{XKB_MOD_NAME_SHIFT, ShiftModifier},
                                                              {XKB_MOD_NAME_CTRL, ControlModifier},
                                                              {XKB_MOD_NAME_ALT, AltModifier},
                                                              {XKB_MOD_NAME_LOGO, SuperModifier}};
        for (const auto& [name, flag] : names) {
            if (xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0)
                key.modifiers |= flag;
        }
        key.keysym = xkb_state_key_get_one_sym(state_, keycode);
        char text[16] = {};
        if (xkb_keysym_to_utf8(key.keysym, text, sizeof text) > 1 && static_cast<unsigned char>(text[0]) >= 0x20
            && text[0] != 0x7f)
            key.characters = QString::fromUtf8(text);
        xkb_state_update_key(state_, keycode, XKB_KEY_DOWN);
    }
    if (handlers.key)
        handlers.key(key);
}

std::optional<QPoint> InputMonitor::pointer()
{
    auto reply = adopt(xcb_query_pointer_reply(connection_->get(),
                                               xcb_query_pointer(connection_->get(), connection_->root()), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

std::optional<CursorImage> InputMonitor::cursorImage()
{
    if (xfixesEventBase_ < 0)
        return std::nullopt;
    auto reply = adopt(xcb_xfixes_get_cursor_image_reply(
        connection_->get(), xcb_xfixes_get_cursor_image(connection_->get()), nullptr));
    if (!reply || reply->width == 0 || reply->height == 0)
        return std::nullopt;
    CursorImage image;
    image.width = reply->width;
    image.height = reply->height;
    image.hotX = reply->xhot;
    image.hotY = reply->yhot;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    image.argb = QByteArray(reinterpret_cast<const char*>(pixels), int(image.width * image.height * 4));
    return image;
}

bool InputMonitor::windowBelongsTo(xcb_window_t window, uint32_t pid)
{
    if (window == XCB_WINDOW_NONE || window == connection_->root() || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    auto info = describeWindow(*connection_, window);
    return info && info->pid == pid;
}

bool InputMonitor::pointerOverWindowOf(uint32_t pid)
{
    auto reply = adopt(xcb_query_pointer_reply(connection_->get(),
                                               xcb_query_pointer(connection_->get(), connection_->root()), nullptr));
    return reply && windowBelongsTo(reply->child, pid);
}

bool InputMonitor::focusInWindowOf(uint32_t pid)
{
    auto reply = adopt(xcb_get_input_focus_reply(connection_->get(), xcb_get_input_focus(connection_->get()), nullptr));
    return reply && windowBelongsTo(reply->focus, pid);
}

} // namespace ostrel::x11
