/*
 * Opens a separate X connection and uses it to inject pointer and key input through XTest and to
 * create, restack, recolour and focus plain windows. Input goes to the server as if from real
 * devices, so it lands wherever the pointer and focus are at that moment. Most actions end in
 * sync(), a round trip that makes the server handle them before the call returns. Callers check
 * ok() first, since the other calls need a live connection.
 */
#pragma once
// Drives the test display as a person would, through XTest, from a client
// of its own; it also owns "another program's" windows for the flow to see.

#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace ostrel::test {

namespace xkey {
// These are X keycodes, which name physical keys rather than characters: the Linux input code plus
// 8, so Escape is 1 + 8 = 9. A and S are those letters on a QWERTY layout.
constexpr uint8_t Escape = 9;
constexpr uint8_t A = 38;
constexpr uint8_t S = 39;
constexpr uint8_t Return = 36;
constexpr uint8_t ControlLeft = 37;
constexpr uint8_t SuperLeft = 133;
} // namespace xkey

class XTestDriver {
public:
    XTestDriver()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the error must be asked for, and
        // the failed connection still has to be released. Setting the pointer to null is what
        // makes ok() false.
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~XTestDriver()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }
    bool ok() const { return connection_ != nullptr; }
    // Reads through screen_, which stays null when the connection failed.
    QSize screenSize() const { return {screen_->width_in_pixels, screen_->height_in_pixels}; }

    xcb_window_t createWindow(QRect rect, uint32_t colour, const char* title = nullptr)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        // The values must stand in the order of their mask bits, background before events. The key
        // press mask is what lets receivedKeyPress() see keys sent to this window.
        const uint32_t values[] = {colour, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        if (title)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(strlen(title)), title);
        xcb_map_window(connection_, window);
        sync();
        return window;
    }
    // Repaints the window in a new colour, as a program whose picture moves.
    void setColour(xcb_window_t window, uint32_t colour)
    {
        // A new background does not repaint what is on the screen; the clear does that, and a
        // width and height of 0 reach to the window's far edges.
        xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(connection_, 0, window, 0, 0, 0, 0);
        sync();
    }
    void lower(xcb_window_t window)
    {
        // With no sibling named, the window goes to the bottom of the whole stack.
        const uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        sync();
    }
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }
    xcb_window_t focused()
    {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        // Without a reply the answer is None. The reply is allocated by xcb and freed here, after
        // its focus has been read.
        const xcb_window_t window = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return window;
    }
    void moveTo(QPoint point)
    {
        // A detail of 0 makes the coordinates absolute on the root window rather than a relative
        // movement.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(point.x()),
                            int16_t(point.y()), 0);
        sync();
    }
    void click(QPoint point, uint8_t button = 1)
    {
        // Button events carry no position of their own and act where the pointer is, so the move
        // comes first.
        moveTo(point);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void drag(QPoint from, QPoint to)
    {
        moveTo(from);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        // The division rounds to whole pixels: 100 across gives steps of 13 and a seventh stop at
        // 91. The last move therefore goes to the exact end point before the button is let go.
        const QPoint step = (to - from) / 8;
        for (int i = 1; i < 8; ++i)
            moveTo(from + step * i);
        moveTo(to);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void press(uint8_t keycode)
    {
        // The key stays down on the server until release() is called with the same keycode, and
        // affects later input until then.
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void release(uint8_t keycode)
    {
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(uint8_t keycode)
    {
        press(keycode);
        release(keycode);
    }
    // Ctrl+Super+Escape, the stop key.
    void pressStopKey()
    {
        // The modifiers must be down before Escape arrives for the combination to match; they are
        // let go afterwards so that none stays held.
        press(xkey::ControlLeft);
        press(xkey::SuperLeft);
        tap(xkey::Escape);
        release(xkey::SuperLeft);
        release(xkey::ControlLeft);
    }
    // Grabs a key combination for this client, as another program would.
    bool grabKey(uint8_t keycode, uint16_t modifiers)
    {
        // The checked request returns its error here, such as the refusal when another client
        // already holds the combination. The modifiers must match exactly, and ungrabKey() needs
        // the same pair to undo the grab.
        auto cookie = xcb_grab_key_checked(connection_, 0, screen_->root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }
    void ungrabKey(uint8_t keycode, uint16_t modifiers)
    {
        xcb_ungrab_key(connection_, keycode, screen_->root, modifiers);
        sync();
    }
    // Whether a key press reached the window (events of this client).
    bool receivedKeyPress(xcb_window_t window)
    {
        // The round trip brings in key events the server has already sent. The loop then empties
        // the queue, so presses for other windows are dropped too and a second call reports only
        // newer ones.
        sync();
        bool received = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit marks events sent by another client and is masked off before comparing
            // the type.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS
                && reinterpret_cast<xcb_key_press_event_t*>(event)->event == window)
                received = true;
            std::free(event);
        }
        return received;
    }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        sync();
    }
    void sync()
    {
        // The server handles one client's requests in order, so this reply proves the earlier ones
        // are done. It does not show that other programs have reacted to them.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_ = nullptr;
    // Points into data owned by the connection, so it is not freed and is valid only as long as
    // the connection is open.
    xcb_screen_t* screen_ = nullptr;
};

} // namespace ostrel::test
