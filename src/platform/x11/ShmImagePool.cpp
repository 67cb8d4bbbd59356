/*
 * Keeps a growing set of shared images and counts the holds on each. An image is taken with one
 * hold, grabbed into, then either put back or handed over as a loan whose end drops that hold.
 * Slots are not removed before the pool is destroyed, and each image sits behind its own pointer,
 * so an ShmImage* stays valid when the slot list reallocates.
 */
#include "platform/x11/ShmImagePool.h"

#include "platform/x11/ShmImage.h"
#include "platform/x11/XConnection.h"

#include <algorithm>

namespace ostrel::x11 {

std::shared_ptr<ShmImagePool> ShmImagePool::create(std::shared_ptr<XConnection> connection, int maxWidth,
                                                   int maxHeight, int capacity, std::string* error)
{
    // Must come before the connection is moved into the pool below. The image starts with no
    // holds, ready for the first take().
    auto first = ShmImage::create(*connection, maxWidth, maxHeight, error);
    if (!first)
        return nullptr;
    std::shared_ptr<ShmImagePool> pool(new ShmImagePool(std::move(connection), maxWidth, maxHeight, capacity));
    pool->slots_.push_back({std::move(first), 0});
    return pool;
}

ShmImagePool::ShmImagePool(std::shared_ptr<XConnection> connection, int maxWidth, int maxHeight, int capacity)
    : connection_(std::move(connection))
    , maxWidth_(maxWidth)
    , maxHeight_(maxHeight)
    , capacity_(std::max(capacity, 1))
{
}

ShmImagePool::~ShmImagePool()
{
    slots_.clear();  // detaches through connection_, which is still open
}

ShmImage* ShmImagePool::take()
{
    {
        std::lock_guard lock(mutex_);
        Slot* lastFree = nullptr;
        for (Slot& slot : slots_) {
            if (slot.holds > 0)
                continue;
            // Set aside as a last resort. With a cap of 2 and only this image made, a second one
            // is created even though this one is free; once both exist and the other is held, this
            // one is reused.
            if (slot.image.get() == last_) {
                lastFree = &slot;
                continue;
            }
            slot.holds = 1;
            return slot.image.get();
        }
        if (int(slots_.size()) >= capacity_ || !connection_->isAlive()) {
            if (!lastFree)
                return nullptr;
            lastFree->holds = 1;
            return lastFree->image.get();
        }
    }
    // Only this thread adds images, so the slot list cannot change meanwhile
    // except for hold counts.
    auto image = ShmImage::create(*connection_, maxWidth_, maxHeight_, nullptr);
    // The image was made without the lock, so loans could end on other threads during the server
    // round trips. If making it failed, such a returned image, or the last lent one, can still
    // serve.
    std::lock_guard lock(mutex_);
    if (!image) {
        for (Slot& slot : slots_) {
            if (slot.holds == 0) {
                slot.holds = 1;
                return slot.image.get();
            }
        }
        return nullptr;
    }
    slots_.push_back({std::move(image), 1});
    return slots_.back().image.get();
}

void ShmImagePool::putBack(ShmImage* image)
{
    release(image);
}

// The hold set by take() is kept as the loan's hold, so nothing is counted here.
std::function<void()> ShmImagePool::handOver(ShmImage* image)
{
    last_ = image;
    return loanOf(image);
}

// Adds a hold of its own, so the same image can be out on several loans and is free only when each
// has ended.
std::function<void()> ShmImagePool::lendLast()
{
    if (!last_)
        return nullptr;
    {
        std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.image.get() == last_)
                ++slot.holds;
        }
    }
    return loanOf(last_);
}

// The function shares ownership of the pool, so the image outlives the source that lent it.
// Running it twice would drop a hold that belongs to another loan.
std::function<void()> ShmImagePool::loanOf(ShmImage* image)
{
    return [pool = shared_from_this(), image] { pool->release(image); };
}

void ShmImagePool::release(ShmImage* image)
{
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) {
        if (slot.image.get() == image && slot.holds > 0)
            --slot.holds;
    }
}

int ShmImagePool::imagesMade() const
{
    std::lock_guard lock(mutex_);
    return int(slots_.size());
}

} // namespace ostrel::x11
