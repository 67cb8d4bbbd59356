/*
 * Starts an X server for a test, learns its display number from its output and opens one xcb
 * connection, through which all helpers act. A start that fails at any step leaves that connection
 * null, so ok() has to be checked before a helper or root() is used. Helpers that change something
 * on the server end with sync(), so code under test that looks through another connection finds
 * the change done. DISPLAY is shared by the whole process, so instances that overlap have to be
 * destroyed in reverse order.
 */
#pragma once
// A private Xvfb for one test fixture: started with -displayfd at a known
// screen size, DISPLAY pointed at it while it lives (so every X connection
// the code under test opens goes there), stopped at the end. Also small
// helpers to put coloured windows on it and to drive it through XTest.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace ostrel::test {

class PrivateXvfb {
public:
    PrivateXvfb(int width, int height)
    {
        previous_ = qgetenv("DISPLAY");
        // qgetenv() cannot tell an unset variable from an empty one, and the destructor has to
        // restore either.
        hadPrevious_ = qEnvironmentVariableIsSet("DISPLAY");
        // With -displayfd 1 the server picks a free display and writes its number to standard
        // output. -noreset keeps its state when the last client leaves.
        process_.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                        "-nolisten", "tcp", "+extension", "RANDR", "+extension", "Composite", "-noreset"});
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        // Reads until the newline, because the number may arrive in pieces: "1" and then "07\n" is
        // display 107, not 1. After 10 seconds without output the conversion below fails and ok()
        // stays false.
        while (!output.contains('\n') && timer.elapsed() < 10000) {
            process_.waitForReadyRead(100);
            output += process_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = output.trimmed().toInt(&ok);
        if (!ok)
            return;
        name_ = ":" + std::to_string(number);
        ::setenv("DISPLAY", name_.c_str(), 1);
        connection_ = xcb_connect(name_.c_str(), nullptr);
        // xcb_connect() returns an object even on failure, so the error has to be asked for, and
        // the failed connection still has to be released.
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return;
        }
        // Points into the connection's own setup data: never freed here and valid only while the
        // connection is open.
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }

    ~PrivateXvfb()
    {
        if (connection_)
            xcb_disconnect(connection_);
        if (hadPrevious_)
            ::setenv("DISPLAY", previous_.constData(), 1);
        else
            ::unsetenv("DISPLAY");
        // Asks the server to end, kills it if it has not done so within 3 seconds, then waits so
        // that the process is reaped.
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }

    bool ok() const { return connection_ != nullptr; }
    const std::string& name() const { return name_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }

    // Creates the atom if the server does not know it yet (the 0 is only_if_exists). Waits for the
    // reply, which xcb allocates and the caller frees; without one the result is XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) const
    {
        auto reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name),
                                           nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // A mapped window filled with colour (0xRRGGBB); pid sets _NET_WM_PID.
    xcb_window_t createWindow(QRect rect, uint32_t colour, std::optional<uint32_t> pid = std::nullopt,
                              const char* title = nullptr)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        // Values have to follow the order of the mask bits: back pixel first, then
        // override-redirect. The 0 leaves the window to a window manager, if one runs.
        const uint32_t values[] = {colour, 0};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (pid)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*pid);
        if (title)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(strlen(title)), title);
        xcb_map_window(connection_, window);
        sync();
        return window;
    }

    void setDesktopType(xcb_window_t window)
    {
        const xcb_atom_t desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &desktop);
        sync();
    }

    void raise(xcb_window_t window)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }

    void move(xcb_window_t window, QPoint topLeft)
    {
        // The casts keep negative positions working: the server takes the low 16 bits as signed,
        // so -5 arrives as -5.
        const uint32_t position[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        sync();
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        sync();
    }

    // Sets the cursor shown over window to a glyph of the standard cursor font.
    void setCursor(xcb_window_t window, uint16_t glyph)
    {
        const xcb_font_t font = xcb_generate_id(connection_);
        xcb_open_font(connection_, font, 6, "cursor");
        const xcb_cursor_t cursor = xcb_generate_id(connection_);
        // In the cursor font each shape is followed by its mask, hence glyph + 1; glyph has to be
        // the shape's number. The colours are a black foreground on white.
        xcb_create_glyph_cursor(connection_, cursor, font, font, glyph, uint16_t(glyph + 1), 0, 0, 0, 0xffff, 0xffff,
                                0xffff);
        xcb_change_window_attributes(connection_, window, XCB_CW_CURSOR, &cursor);
        sync();
    }

    // Pointer motion, clicks and keys through XTest (raw events, as from a device).
    void moveTo(int x, int y)
    {
        // Detail 0 makes the position absolute, counted from the root's top left corner.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), int16_t(x), int16_t(y), 0);
        sync();
    }
    void click(uint8_t button)
    {
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // The key stays down until keyUp(), which lets a test hold a modifier while it taps other
    // keys.
    void keyDown(uint8_t keycode)
    {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void keyUp(uint8_t keycode)
    {
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(uint8_t keycode)
    {
        keyDown(keycode);
        keyUp(keycode);
    }

    // The server handles a connection's requests in order, so the reply to this harmless question
    // means that all earlier ones were processed. A flush would only send them.
    void sync()
    {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    QProcess process_;
    std::string name_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// Keycodes of the default Xvfb (evdev-style) keymap.
namespace keycode {
// These are the kernel's key codes plus 8: Escape is 1 + 8 = 9, A is 30 + 8 = 38.
constexpr uint8_t Escape = 9;
constexpr uint8_t A = 38;
constexpr uint8_t S = 39;
constexpr uint8_t Return = 36;
constexpr uint8_t ShiftLeft = 50;
constexpr uint8_t ControlLeft = 37;
constexpr uint8_t SuperLeft = 133;
constexpr uint8_t F1 = 67;
} // namespace keycode

inline void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace ostrel::test
