/*
 * Resizing runs as two asynchronous rounds over one X connection: the first asks for the new size
 * without a move, the second, when needed, moves the window back inside its screen's area. Each
 * round sends a request through requestFrame and then polls with readBack, since the window
 * manager or the program may answer late, differently or not at all. The second round starts from
 * the frame the first one read back, so the clamping works on the size the window really took. The
 * closures passed to the timers share ownership of the connection and so keep it open until the
 * last poll has ended.
 */
#include "captureflow/WindowResizer.h"

#include "captureflow/DisplayPixels.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/WindowManager.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace ostrel {

namespace {

// An unanswered request or a missing property counts as not full screen, so a window without any
// state stays resizable.
bool isFullScreen(x11::XConnection& connection, uint32_t window)
{
    x11::XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection.get(),
        xcb_get_property(connection.get(), 0, window, connection.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
        nullptr));
    if (!reply)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and each atom takes four, so 8 bytes are two atoms. With no value the
    // count is 0 and the search finds nothing.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const xcb_atom_t fullScreen = connection.atom("_NET_WM_STATE_FULLSCREEN");
    return std::find(atoms, atoms + count, fullScreen) != atoms + count;
}

bool hasFixedSize(x11::XConnection& connection, uint32_t window)
{
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_normal_hints_reply(connection.get(), xcb_icccm_get_wm_normal_hints(connection.get(), window),
                                             &hints, nullptr))
        return false;
    const bool min = hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE;
    const bool max = hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
    // Both dimensions must be pinned: a minimum of 400 × 300 with a maximum of 400 × 600 can still
    // change its height and is not fixed.
    return min && max && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

// The client's frame extents (_NET_FRAME_EXTENTS): left, right, top, bottom.
std::array<uint32_t, 4> frameExtents(x11::XConnection& connection, uint32_t window)
{
    x11::XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection.get(),
        xcb_get_property(connection.get(), 0, window, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    std::array<uint32_t, 4> extents{0, 0, 0, 0};
    // Four 32-bit values take 16 bytes. A shorter or absent property leaves the extents at zero,
    // and the frame is then taken as the client area itself.
    if (reply && xcb_get_property_value_length(reply.get()) >= 16)
        std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(reply.get())), 4, extents.begin());
    return extents;
}

// Asks for a new client geometry; frame is the wanted outer frame.
void requestFrame(x11::XConnection& connection, uint32_t window, const QRect& frame, bool move)
{
    const auto extents = frameExtents(connection, window);
    const int x = frame.x() + int(extents[0]);
    const int y = frame.y() + int(extents[2]);
    // The request carries the client's size, so the decorations come off: a 1280 × 720 frame with
    // extents 1, 1, 30, 1 asks for 1278 × 689. X rejects a zero width or height, hence the floor
    // of 1.
    const int width = std::max(1, frame.width() - int(extents[0] + extents[1]));
    const int height = std::max(1, frame.height() - int(extents[2] + extents[3]));
    if (x11::windowManagerRuns(connection.get(), connection.root())) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = connection.atom("_NET_MOVERESIZE_WINDOW");
        // Gravity from the hints (0), given by a pager-like source (2 << 12),
        // with width and height, and x and y only when moving.
        uint32_t flags = (2u << 12) | (1u << 10) | (1u << 11);
        if (move)
            flags |= (1u << 8) | (1u << 9);
        message.data.data32[0] = flags;
        message.data.data32[1] = uint32_t(x);
        message.data.data32[2] = uint32_t(y);
        message.data.data32[3] = uint32_t(width);
        message.data.data32[4] = uint32_t(height);
        // The event goes to the root window with the substructure masks, which is how it reaches
        // the window manager rather than the client.
        xcb_send_event(connection.get(), 0, connection.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Values must follow the order of the mask bits: x, y, width, height. The request without
        // a move skips the first two.
        const uint32_t values[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
        if (move)
            xcb_configure_window(connection.get(), window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                     | XCB_CONFIG_WINDOW_HEIGHT, values);
        else
            xcb_configure_window(connection.get(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values + 2);
    }
    // xcb buffers requests, so this sends the request before the wait for its effect begins.
    xcb_flush(connection.get());
}

// Reads the frame back once it has the wanted size, or when the wait ends
// (the program may refuse or adjust the size): 40 checks, 25 ms apart.
void readBack(std::shared_ptr<x11::XConnection> connection, uint32_t window, std::function<bool(const QRect&)> arrived,
              int attemptsLeft, std::function<void(std::optional<QRect>)> done)
{
    const std::optional<x11::WindowInfo> info = x11::describeWindow(*connection, window);
    if (!info) {
        done(std::nullopt);
        return;
    }
    // The first check runs at once, so done can be called before the caller returns. Running out
    // of attempts is no failure: done then gets the frame as it stands.
    if (arrived(info->frame) || attemptsLeft <= 0) {
        done(info->frame);
        return;
    }
    // The wait goes through the event loop and does not block the main thread. With qApp as
    // context, no poll runs once the application object is gone.
    QTimer::singleShot(25, qApp, [connection, window, arrived, attemptsLeft, done] {
        readBack(connection, window, arrived, attemptsLeft - 1, done);
    });
}

} // namespace

QString WindowResizer::Preset::label() const
{
    return QStringLiteral("%1 \u00d7 %2").arg(qint64(width)).arg(qint64(height));
}

const std::vector<WindowResizer::Preset>& WindowResizer::common()
{
    static const std::vector<Preset> presets = {{1280, 720}, {1920, 1080}, {2560, 1440}};
    return presets;
}

const std::vector<WindowResizer::Group>& WindowResizer::groups()
{
    static const std::vector<Group> list = {
        {QStringLiteral("16:9"), {{1024, 576}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}}},
        {QStringLiteral("16:10"), {{1280, 800}, {1440, 900}, {1680, 1050}, {1920, 1200}}},
        {QStringLiteral("4:3"), {{960, 720}, {1280, 960}, {1440, 1080}}},
        {QStringLiteral("9:16"), {{405, 720}, {540, 960}, {720, 1280}}},
        {QStringLiteral("Square"), {{720, 720}, {900, 900}, {1080, 1080}}},
    };
    return list;
}

std::optional<QRect> WindowResizer::areaFor(const QRect& before, const std::vector<QRect>& screenAreas,
                                            std::optional<QRect> primaryArea)
{
    // The first touch wins, not the largest overlap: with screens at 0 and 1920, a frame at x 1900
    // and 800 wide gets the first one, though only 20 pixels lie there.
    for (const QRect& area : screenAreas) {
        if (area.intersects(before))
            return area;
    }
    return primaryArea;
}

QPoint WindowResizer::clampedOrigin(const QRect& resized, const QRect& area)
{
    auto clamp = [](int origin, int size, int areaMin, int areaSize) {
        // In an area from 0 to 1920, a window 1280 wide at x 1000 goes to 640. One 2560 wide would
        // need -640, which the inner maximum raises to 0, so its left edge stays in view.
        return std::min(std::max(areaMin + areaSize - size, areaMin), std::max(origin, areaMin));
    };
    return {clamp(resized.x(), resized.width(), area.x(), area.width()),
            clamp(resized.y(), resized.height(), area.y(), area.height())};
}

bool WindowResizer::canResize(uint32_t windowID)
{
    std::string error;
    auto connection = x11::XConnection::open(&error);
    if (!connection || !x11::describeWindow(*connection, windowID))
        return false;
    return !isFullScreen(*connection, windowID) && !hasFixedSize(*connection, windowID);
}

void WindowResizer::resize(uint32_t windowID, const QRect& before, QSize size,
                           std::function<void(std::optional<QRect>)> done)
{
    std::string error;
    std::shared_ptr<x11::XConnection> connection = x11::XConnection::open(&error);
    if (!connection || !x11::describeWindow(*connection, windowID)) {
        done(std::nullopt);
        return;
    }
    requestFrame(*connection, windowID, QRect(before.topLeft(), size), false);
    // A program that settles on another size never matches; the polling then runs through its 40
    // waits of 25 ms, about a second, before the next step.
    auto sized = [size](const QRect& frame) { return frame.size() == size; };
    readBack(connection, windowID, sized, 40, [connection, windowID, before, done](std::optional<QRect> resized) {
        if (!resized) {
            done(std::nullopt);
            return;
        }
        // Frames are in the display's pixels, as are these areas.
        const auto available = [](QScreen* screen) {
            return DisplayPixels::rootPixels(screen, screen->availableGeometry());
        };
        std::vector<QRect> areas;
        for (QScreen* screen : QGuiApplication::screens())
            areas.push_back(available(screen));
        QScreen* primary = QGuiApplication::primaryScreen();
        // The screen is chosen by the frame from before the resize, so growing across an edge does
        // not change which screen the window belongs to.
        const std::optional<QRect> area
            = areaFor(before, areas, primary ? std::optional<QRect>(available(primary)) : std::nullopt);
        if (!area) {
            done(resized);
            return;
        }
        const QPoint origin = clampedOrigin(*resized, *area);
        if (origin == resized->topLeft()) {
            done(resized);
            return;
        }
        requestFrame(*connection, windowID, QRect(origin, resized->size()), true);
        const QRect moved(origin, resized->size());
        // Only the position is compared, as this round is about the move alone.
        auto placed = [moved](const QRect& frame) { return frame.topLeft() == moved.topLeft(); };
        readBack(connection, windowID, placed, 40, [connection, resized, done](std::optional<QRect> after) {
            // If the window disappears during the move, the caller still gets the frame read after
            // the resize.
            done(after ? after : resized);
        });
    });
}

} // namespace ostrel
