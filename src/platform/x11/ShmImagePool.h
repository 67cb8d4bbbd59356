#pragma once
// Shared-memory images that pictures are grabbed into and then lent out, so
// that another thread (the movie writer's conversion) reads the pixels where
// the X server wrote them instead of a copy. Images are made on demand, up to
// a cap, and kept for reuse; an image is free again once every loan of it has
// been given back. The pool owns a share of the X connection, so lent images
// stay attached and mapped after their source is gone, until the last loan
// comes back.
//
// Threads: take(), putBack(), handOver() and lendLast() from the one capture
// thread; the functions they return may run once each on any thread. The
// hold counts are guarded by mutex_.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::x11 {

class XConnection;
class ShmImage;

class ShmImagePool : public std::enable_shared_from_this<ShmImagePool> {
public:
    // A pool for images up to maxWidth × maxHeight holding at most capacity
    // of them; one image is made at once so that a server without MIT-SHM is
    // found here (nullptr with error filled).
    static std::shared_ptr<ShmImagePool> create(std::shared_ptr<XConnection> connection, int maxWidth,
                                                int maxHeight, int capacity, std::string* error);
    ~ShmImagePool();
    ShmImagePool(const ShmImagePool&) = delete;
    ShmImagePool& operator=(const ShmImagePool&) = delete;

    // A free image to grab into, held by the caller; made when none is free.
    // When another is free, never the image lent last, so a failed grab can
    // lend the last picture again. Null when all are held and the cap is
    // reached, or a new image cannot be made.
    ShmImage* take();
    // Gives back an image taken and not lent.
    void putBack(ShmImage* image);
    // Lends out a taken image (the caller's hold passes to the loan); the
    // returned function ends the loan. The image becomes the last lent.
    std::function<void()> handOver(ShmImage* image);
    // Lends the last lent image once more, its pixels unchanged; null when
    // none was lent yet.
    ShmImage* lastLent() const { return last_; }
    std::function<void()> lendLast();

    int imagesMade() const;

private:
    struct Slot {
        std::unique_ptr<ShmImage> image;
        int holds = 0;  // guarded by mutex_
    };

    ShmImagePool(std::shared_ptr<XConnection> connection, int maxWidth, int maxHeight, int capacity);
    std::function<void()> loanOf(ShmImage* image);
    void release(ShmImage* image);

    // Declared first so that it is closed after the images are detached.
    std::shared_ptr<XConnection> connection_;
    const int maxWidth_;
    const int maxHeight_;
    const int capacity_;
    ShmImage* last_ = nullptr;  // capture thread

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;  // guarded by mutex_; grows on the capture thread only
};

} // namespace ostrel::x11
