/*
 * Draws an endless animation in a window as large as the screen. Both pictures are built once by
 * makePicture and uploaded to the X server as pixmaps, so a frame costs only two copies inside the
 * server, the page first and the photo over it. Fixed seeds give the same pictures on every run.
 */
#include "MovingScene.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace ostrel::bench {

namespace {

xcb_pixmap_t makePicture(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, int width, int height,
                         uint32_t seed, bool textLike)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, window, uint16_t(width), uint16_t(height));
    std::mt19937 random(seed);
    std::vector<uint32_t> rows(size_t(width) * 16);
    for (int y = 0; y < height; y += 16) {
        for (int row = 0; row < 16; ++row) {
            for (int x = 0; x < width; ++x) {
                uint32_t& pixel = rows[size_t(row) * width + x];
                if (textLike)  // dark glyph-like specks on white, in lines
                    pixel = (row > 3 && row < 13 && random() % 3 == 0) ? 0x202020 : 0xffffff;
                else
                    pixel = (uint32_t(x * 255 / width) << 16) | (uint32_t((y + row) * 255 / height) << 8) | (random() & 0x3f);
            }
        }
        // Sent in strips of 16 rows to stay under the core protocol's request limit of about 256
        // KiB: 1920 pixels make 122,880 bytes. A height of 360 is no multiple of 16, so the last
        // strip overhangs by 8 rows, which the server clips.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), 16, 0, int16_t(y), 0, 24,
                      uint32_t(rows.size() * 4), reinterpret_cast<const uint8_t*>(rows.data()));
    }
    return pixmap;
}

} // namespace

int runMovingScene()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t background = 0xffffff;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width), uint16_t(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    // Twice the screen's height, so that a full screen can be copied from any scroll offset, which
    // stays below one height.
    const xcb_pixmap_t page = makePicture(c, window, gc, width, height * 2, 1, true);
    const xcb_pixmap_t photo = makePicture(c, window, gc, 640, 360, 2, false);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0;; ++frame) {
        const int scroll = (frame * 4) % height;
        xcb_copy_area(c, page, window, gc, 0, int16_t(scroll), 0, 0, uint16_t(width), uint16_t(height));
        // Needs a screen wider than 640 and taller than 600, or the divisors here are not
        // positive.
        const int x = (frame * 12) % (width - 640);
        const int y = 200 + (frame * 5) % (height - 600);
        xcb_copy_area(c, photo, window, gc, 0, 0, int16_t(x), int16_t(y), 640, 360);
        // Waiting for a reply sends the buffered copies and returns once the server has handled
        // them, so frames cannot pile up unsent.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        // Each deadline counts from the start, so one late frame does not delay those after it.
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667LL * (frame + 1)));
        if (xcb_connection_has_error(c))
            return 0;
    }
}

} // namespace ostrel::bench
