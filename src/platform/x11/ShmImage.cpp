/*
 * Makes a memory segment that this process and the X server both map, then has the server write
 * pictures into it. Creation goes in order: check the extension, allocate, map, attach the server,
 * mark for removal; a failed step undoes the earlier ones. Each grab writes from the start of the
 * same memory, so a picture lasts only until the next grab.
 */
#include "platform/x11/ShmImage.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <algorithm>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

namespace ostrel::x11 {

std::unique_ptr<ShmImage> ShmImage::create(XConnection& connection, int maxWidth, int maxHeight, std::string* error)
{
    if (connection.extensionOpcode(&xcb_shm_id) < 0) {
        if (error)
            *error = "The X server has no shared-memory extension.";
        return nullptr;
    }
    // Widening before the multiplication avoids int overflow, and the floor of 1 avoids a
    // zero-byte request, which shmget refuses. 1920 by 1080 gives 8,294,400 bytes.
    const size_t capacity = size_t(std::max(maxWidth, 1)) * size_t(std::max(maxHeight, 1)) * 4;
    const int id = shmget(IPC_PRIVATE, capacity, IPC_CREAT | 0600);
    if (id < 0) {
        if (error)
            *error = "Could not allocate shared memory for screen capture.";
        return nullptr;
    }
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        if (error)
            *error = "Could not map shared memory for screen capture.";
        return nullptr;
    }
    // Mapped in one call rather than one fault a page as they are first read
    // (tens of microseconds each on virtual machines). Refused before Linux 5.14.
    madvise(memory, capacity, MADV_POPULATE_WRITE);
    const xcb_shm_seg_t segment = xcb_generate_id(connection.get());
    // The check waits for the server's answer, so the server has attached or refused before the id
    // is marked for removal. The final 0 asks for a writable attachment.
    auto attachError = adopt(xcb_request_check(connection.get(), xcb_shm_attach_checked(connection.get(), segment, id, 0)));
    shmctl(id, IPC_RMID, nullptr);
    if (attachError) {
        shmdt(memory);
        if (error)
            *error = "The X server could not attach shared memory.";
        return nullptr;
    }
    return std::unique_ptr<ShmImage>(new ShmImage(connection, segment, static_cast<uint8_t*>(memory), capacity));
}

ShmImage::ShmImage(XConnection& connection, xcb_shm_seg_t segment, uint8_t* memory, size_t capacity)
    : connection_(connection)
    , segment_(segment)
    , memory_(memory)
    , capacity_(capacity)
{
}

ShmImage::~ShmImage()
{
    // The detach has no reply to wait for, so the flush is what gets it sent.
    if (connection_.isAlive()) {
        xcb_shm_detach(connection_.get(), segment_);
        xcb_flush(connection_.get());
    }
    shmdt(memory_);
}

bool ShmImage::grab(xcb_drawable_t drawable, int x, int y, int width, int height)
{
    // Only the byte total counts, not each side: a segment made for 800 by 600 (1,920,000 bytes)
    // also takes 1000 by 400 (1,600,000).
    if (width <= 0 || height <= 0 || size_t(width) * size_t(height) * 4 > capacity_)
        return false;
    auto cookie = xcb_shm_get_image(connection_.get(), drawable, int16_t(x), int16_t(y), uint16_t(width),
                                    uint16_t(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
    auto reply = adopt(xcb_shm_get_image_reply(connection_.get(), cookie, nullptr));
    return reply != nullptr;
}

} // namespace ostrel::x11
