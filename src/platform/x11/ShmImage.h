#pragma once
// A shared-memory image the X server writes into: one GetImage fills it
// without copying pixels through the socket. The segment is marked for
// removal as soon as both sides attached, so a killed process leaks nothing.
// Pixels are 32-bit BGRX (the depth-24/32 ZPixmap layout of little-endian
// servers), rows packed (stride = width * 4). One thread at a time.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::x11 {

class XConnection;

class ShmImage {
public:
    // Makes a segment for images up to maxWidth × maxHeight; nullptr with
    // error filled when the server lacks MIT-SHM or the segment cannot be made.
    static std::unique_ptr<ShmImage> create(XConnection& connection, int maxWidth, int maxHeight, std::string* error);
    ~ShmImage();
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    // Reads a rectangle of a window or pixmap; false when the server refuses
    // (drawable gone, rectangle outside it). Pixels then start at data().
    bool grab(xcb_drawable_t drawable, int x, int y, int width, int height);
    const uint8_t* data() const { return memory_; }
    uint8_t* mutableData() { return memory_; }

private:
    ShmImage(XConnection& connection, xcb_shm_seg_t segment, uint8_t* memory, size_t capacity);

    XConnection& connection_;
    xcb_shm_seg_t segment_;
    uint8_t* memory_;
    size_t capacity_;
};

} // namespace ostrel::x11
