/*
 * Records one window by naming its Composite pixmap at each grab and reading it into shared
 * memory. The source opens a connection of its own, and creation must redirect the window before a
 * pixmap can be named. A picture of the output's size is returned straight from shared memory,
 * another size goes through a padded copy, and when there is nothing new the previous picture is
 * returned again. Returned pixels belong to the source and may be overwritten by the next grab.
 */
#include "platform/x11/WindowSource.h"

#include "platform/x11/ShmImage.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstring>

namespace ostrel::x11 {

std::unique_ptr<WindowSource> WindowSource::create(uint32_t toplevel, int outputWidth, int outputHeight,
                                                   std::string* error)
{
    std::unique_ptr<WindowSource> source(new WindowSource);
    source->connection_ = XConnection::open(error);
    if (!source->connection_)
        return nullptr;
    XConnection& connection = *source->connection_;
    if (connection.extensionOpcode(&xcb_composite_id) < 0) {
        if (error)
            *error = "The X server has no Composite extension.";
        return nullptr;
    }
    // Composite expects a client to announce its version before other requests, so this is sent
    // although the answer is not used.
    adopt(xcb_composite_query_version_reply(connection.get(), xcb_composite_query_version(connection.get(), 0, 4),
                                            nullptr));
    auto failed = adopt(xcb_request_check(
        connection.get(), xcb_composite_redirect_window_checked(connection.get(), toplevel,
                                                                 XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    (void)failed;  // already redirected by a compositing manager: its pixmap serves as well
    source->toplevel_ = toplevel;
    source->outputWidth_ = outputWidth;
    source->outputHeight_ = outputHeight;
    // Room for a window that grows up to the screen's size.
    source->maxWidth_ = std::max<int>(outputWidth, connection.screen()->width_in_pixels);
    source->maxHeight_ = std::max<int>(outputHeight, connection.screen()->height_in_pixels);
    source->image_ = ShmImage::create(connection, source->maxWidth_, source->maxHeight_, error);
    if (!source->image_)
        return nullptr;
    // One id serves all grabs: each names the pixmap under it and frees it again, since an id
    // still in use cannot be named anew.
    source->pixmap_ = xcb_generate_id(connection.get());
    source->picture_.assign(size_t(outputWidth) * outputHeight * 4, 0);
    // Gives grab() a black picture to return until the first one succeeds.
    source->last_ = source->picture_.data();
    return source;
}

WindowSource::~WindowSource()
{
    // The image detaches through connection_, so it has to go while the connection is still open.
    image_.reset();
}

bool WindowSource::windowExists()
{
    auto attributes = adopt(xcb_get_window_attributes_reply(
        connection_->get(), xcb_get_window_attributes(connection_->get(), toplevel_), nullptr));
    return attributes != nullptr;
}

GrabResult WindowSource::grab(const uint8_t** pixels, int* stride)
{
    // The outputs are set first, so the early returns below also hand back a valid picture.
    xcb_connection_t* c = connection_->get();
    *pixels = last_;
    *stride = outputWidth_ * 4;
    if (!connection_->isAlive()) {
        error_ = "The X display closed.";
        return GrabResult::Vanished;
    }
    auto geometry = adopt(xcb_get_geometry_reply(c, xcb_get_geometry(c, toplevel_), nullptr));
    // Named anew each time because the server gives a window a new pixmap when it is resized or
    // mapped again. Naming fails while the window is not viewable, which the existence check below
    // tells apart from a destroyed window.
    auto named = geometry ? adopt(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, toplevel_, pixmap_)))
                          : nullptr;
    if (!geometry || named) {
        if (windowExists())
            return GrabResult::Ok;  // unmapped for now: keep the last picture
        error_ = "The window being recorded was closed.";
        return GrabResult::Vanished;
    }
    const int border = geometry->border_width;
    // The pixmap includes the border on both sides. A window grown to 1000 by 500 with an 800 by
    // 600 output is read as 800 by 500.
    const int width = std::min({geometry->width + 2 * border, maxWidth_, outputWidth_});
    const int height = std::min({geometry->height + 2 * border, maxHeight_, outputHeight_});
    const bool grabbed = image_->grab(pixmap_, 0, 0, width, height);
    xcb_free_pixmap(c, pixmap_);
    // The window may have shrunk between the geometry query and the naming, leaving the rectangle
    // outside the pixmap; the last picture is then kept.
    if (!grabbed)
        return GrabResult::Ok;
    if (width == outputWidth_ && height == outputHeight_) {
        *pixels = last_ = image_->data();
        return GrabResult::Ok;
    }
    // Resized since the start: cut or pad to the movie's size.
    std::fill(picture_.begin(), picture_.end(), 0);
    // Rows are packed at the grabbed width but spaced at the output's. With 600 grabbed and 800
    // put out, row 2 moves from byte 4800 to byte 6400, and the 200 pixels to its right stay
    // black.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture_.data() + size_t(y) * *stride, image_->data() + size_t(y) * width * 4, size_t(width) * 4);
    *pixels = last_ = picture_.data();
    return GrabResult::Ok;
}

} // namespace ostrel::x11
