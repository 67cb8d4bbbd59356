#include "platform/x11/DesktopBackground.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstring>

namespace ostrel::x11 {

namespace {

// Points looked at for the bare desktop's colour, this many across and down.
constexpr int kProbesAcross = 24;
constexpr int kProbesDown = 16;

uint32_t pixmapProperty(XConnection& connection, const char* name)
{
    auto reply = adopt(xcb_get_property_reply(
        connection.get(),
        xcb_get_property(connection.get(), 0, connection.root(), connection.atom(name), XCB_ATOM_PIXMAP, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

void DesktopBackground::refresh(XConnection& connection, const std::vector<QRect>& covered, bool compositing)
{
    if (readWallpaper(connection))
        return;
    if (!compositing && rootColour_)
        colour_ = *rootColour_;
    else if (!readBareColour(connection, covered))
        colour_ = compositing ? compositorFill : 0;
}

void DesktopBackground::readRootColour(XConnection& connection)
{
    xcb_connection_t* c = connection.get();
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, connection.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, probe);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const bool named = !adopt(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, probe, pixmap)));
    if (named) {
        auto image = adopt(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, 1, 1, ~0u), nullptr));
        if (image && xcb_get_image_data_length(image.get()) >= 4) {
            uint32_t colour = 0;
            std::memcpy(&colour, xcb_get_image_data(image.get()), 4);
            rootColour_ = colour & 0xffffff;
        }
        xcb_free_pixmap(c, pixmap);
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
}

bool DesktopBackground::readWallpaper(XConnection& connection)
{
    uint32_t pixmap = 0;
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_XSETROOT_ID"}) {
        if ((pixmap = pixmapProperty(connection, name)))
            break;
    }
    if (pixmap && pixmap == wallpaper_)
        return true;  // read already: a wallpaper is a new pixmap each time it changes
    wallpaper_ = 0;
    wallpaperPixels_.clear();
    if (!pixmap)
        return false;
    auto geometry = adopt(xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), pixmap), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 || geometry->depth < 24)
        return false;
    auto image = adopt(xcb_get_image_reply(connection.get(),
                                           xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0,
                                                         geometry->width, geometry->height, ~0u),
                                           nullptr));
    const size_t count = size_t(geometry->width) * geometry->height;
    if (!image || size_t(xcb_get_image_data_length(image.get())) < count * 4)
        return false;
    wallpaperPixels_.resize(count);
    std::memcpy(wallpaperPixels_.data(), xcb_get_image_data(image.get()), count * 4);
    wallpaper_ = pixmap;
    wallpaperWidth_ = geometry->width;
    wallpaperHeight_ = geometry->height;
    return true;
}

bool DesktopBackground::readBareColour(XConnection& connection, const std::vector<QRect>& covered)
{
    const int width = connection.screen()->width_in_pixels;
    const int height = connection.screen()->height_in_pixels;
    for (int row = 0; row < kProbesDown; ++row) {
        for (int column = 0; column < kProbesAcross; ++column) {
            const QPoint probe((2 * column + 1) * width / (2 * kProbesAcross),
                               (2 * row + 1) * height / (2 * kProbesDown));
            if (std::any_of(covered.begin(), covered.end(), [&](const QRect& rect) { return rect.contains(probe); }))
                continue;
            auto image = adopt(xcb_get_image_reply(
                connection.get(),
                xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root(), int16_t(probe.x()),
                              int16_t(probe.y()), 1, 1, ~0u),
                nullptr));
            if (image && xcb_get_image_data_length(image.get()) >= 4) {
                std::memcpy(&colour_, xcb_get_image_data(image.get()), 4);
                colour_ &= 0xffffff;
                return true;
            }
        }
    }
    return false;
}

void DesktopBackground::paint(QRect rect, QPoint origin, uint8_t* destination, int stride) const
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(destination + size_t(y - origin.y()) * stride) + (rect.left() - origin.x());
        if (!wallpaper_) {
            std::fill(row, row + rect.width(), colour_);
            continue;
        }
        // Tiled from the root's top-left, as a compositing manager paints it.
        const uint32_t* source = wallpaperPixels_.data() + size_t(y % wallpaperHeight_) * wallpaperWidth_;
        int x = rect.left();
        while (x <= rect.right()) {
            const int from = x % wallpaperWidth_;
            const int run = std::min(wallpaperWidth_ - from, rect.right() + 1 - x);
            std::memcpy(row + (x - rect.left()), source + from, size_t(run) * 4);
            x += run;
        }
    }
}

} // namespace ostrel::x11
