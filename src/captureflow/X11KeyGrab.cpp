/*
 * Holds one key, with given modifiers, on the root window over an X connection of its own, and
 * passes each batch of presses to a handler as a single call. The first grab() opens the
 * connection and looks up the keycode and the Num Lock bit; later grabs reuse all three. A grab
 * counts as held only if no lock combination was refused as taken. From then on the socket
 * notifier drives readEvents(), until release() gives the key back but leaves the connection open.
 */
#include "captureflow/X11KeyGrab.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

namespace ostrel {

namespace {

// The core X protocol's BadAccess error: for a key grab, another client already holds the same key
// and modifier combination.
constexpr uint8_t badAccess = 10;

// Every keycode that carries keysym somewhere in its row.
std::vector<uint8_t> keycodesOf(x11::XConnection& connection, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const uint8_t first = setup->min_keycode;
    // Both ends are included: keycodes 8 to 255 make 248, which still fits the uint8_t the request
    // takes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    x11::XReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection.get(), xcb_get_keyboard_mapping(connection.get(), first, uint8_t(count)), nullptr));
    std::vector<uint8_t> found;
    if (!reply)
        return found;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int i = 0; i < perCode; ++i) {
            // The reply is one flat table with perCode entries for each keycode. With first 8 and
            // perCode 7, code 1 covers entries 7 to 13 and stands for keycode 9.
            if (syms[code * perCode + i] == keysym) {
                found.push_back(uint8_t(first + code));
                // One match is enough; going on could list the same keycode twice.
                break;
            }
        }
    }
    return found;
}

// The modifier bit that Num Lock sets (Mod2 on nearly every layout).
uint16_t numLockMask(x11::XConnection& connection)
{
    const std::vector<uint8_t> numLock = keycodesOf(connection, XKB_KEY_Num_Lock);
    x11::XReply<xcb_get_modifier_mapping_reply_t> reply(xcb_get_modifier_mapping_reply(
        connection.get(), xcb_get_modifier_mapping(connection.get()), nullptr));
    // Without a mapping or a Num Lock key, Mod2 serves as the fallback, as it does when no
    // modifier row holds the key.
    if (!reply || numLock.empty())
        return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // The rows run Shift, Lock, Control, Mod1 to Mod5. A match in row 4 gives 1 << 4 = 16, which
    // is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // Code 0 marks an unused slot in a row.
            if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end())
                return uint16_t(1u << modifier);
        }
    }
    return XCB_MOD_MASK_2;
}

// A key grab matches the modifier state exactly, so with Caps Lock or Num Lock on, a plain grab
// would miss the press. With Num Lock on bit 16 the variants are 0, 2, 16 and 18.
std::array<uint16_t, 4> lockVariants(uint16_t numLock)
{
    return {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};
}

} // namespace

X11KeyGrab::X11KeyGrab(uint32_t keysym, uint16_t modifiers)
    : keysym_(keysym)
    , modifiers_(modifiers)
{
}

X11KeyGrab::~X11KeyGrab()
{
    release();
}

bool X11KeyGrab::connect()
{
    if (connection_)
        return true;
    std::string error;
    connection_ = x11::XConnection::open(&error);
    if (!connection_)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    const std::vector<uint8_t> codes = keycodesOf(*connection_, keysym_);
    // Where several keycodes carry the keysym, the lowest one is used; 0 means none does, and
    // grab() then gives up.
    keycode_ = codes.empty() ? 0 : codes.front();
    numLockMask_ = numLockMask(*connection_);
    return true;
}

bool X11KeyGrab::grab(std::function<void(uint32_t pressTime)> onPress)
{
    // Lets go of a grab still held before its handler is replaced.
    release();
    onPress_ = std::move(onPress);
    refused_ = false;
    if (!connect()) {
        problem_ = "no display";
        return false;
    }
    if (keycode_ == 0) {
        problem_ = "the keyboard has no such key";
        return false;
    }
    for (uint16_t locks : lockVariants(numLockMask_)) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_->get(), 0, connection_->root(),
            uint16_t(modifiers_ | locks), keycode_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer to this one request, so a refusal is known before grab()
        // returns.
        x11::XReply<xcb_generic_error_t> error(xcb_request_check(connection_->get(), cookie));
        if (error && error->error_code == badAccess)
            refused_ = true;
    }
    if (refused_) {
        problem_ = "taken by another program";
        // What was granted is of no use without the rest; leave nothing half-held.
        for (uint16_t locks : lockVariants(numLockMask_))
            xcb_ungrab_key(connection_->get(), keycode_, connection_->root(), uint16_t(modifiers_ | locks));
        xcb_flush(connection_->get());
        return false;
    }
    problem_ = "";
    grabbed_ = true;
    xcb_flush(connection_->get());
    return true;
}

void X11KeyGrab::release()
{
    if (!grabbed_ || !connection_)
        return;
    grabbed_ = false;
    for (uint16_t locks : lockVariants(numLockMask_))
        xcb_ungrab_key(connection_->get(), keycode_, connection_->root(), uint16_t(modifiers_ | locks));
    // A round trip: once this returns the server has let the key go, so
    // another program (or the next grab) can take it at once.
    std::free(xcb_get_input_focus_reply(connection_->get(), xcb_get_input_focus(connection_->get()), nullptr));
}

void X11KeyGrab::readEvents()
{
    if (!connection_)
        return;
    // The queue is emptied before the handler runs, so several presses waiting together end in one
    // call with the latest time.
    std::optional<uint32_t> pressed;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
        // The top bit only marks events sent by another client; masking it leaves the event type.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            // Further bits in the state, such as the locks, are ignored: with modifiers_ 0 every
            // state passes.
            if (key->detail == keycode_ && (key->state & modifiers_) == modifiers_)
                pressed = key->time;
        }
        std::free(event);
    }
    // A press still queued when the key was released finds grabbed_ false and is dropped.
    if (pressed && grabbed_ && onPress_) {
        // The handler may release or destroy the grab; run a copy.
        auto handler = onPress_;
        handler(*pressed);
    }
}

} // namespace ostrel
