#pragma once
// An allocator for arrays of megabytes that are filled right after they are
// allocated, such as an hour's pointer samples or camera path. Each such
// array gets a mapping of its own, aligned to and rounded up to whole 2 MiB
// pages and marked for transparent huge pages, so writing it costs one page
// fault per 2 MiB instead of one per 4 KiB page; on a virtual machine a fault
// on fresh memory costs microseconds, tens of milliseconds for an hour's
// arrays. Where the kernel has no huge pages to give, the mapping is plain
// memory. Arrays below largeArrayBytes come from the ordinary heap.
//
// Stateless: any two allocators compare equal, so containers move and swap
// their storage freely.

#include <cstddef>
#include <new>

namespace ostrel::memory {

// From this size on an array gets huge pages (rounding a smaller one up to
// 2 MiB would more than double it).
inline constexpr std::size_t largeArrayBytes = std::size_t(1) << 20;

// A zero-filled block of at least bytes (largeArrayBytes or more), aligned
// to a huge page; throws std::bad_alloc when there is no address space.
void* allocateHugePageBlock(std::size_t bytes);
// Returns a block from allocateHugePageBlock with the same size.
void freeHugePageBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() noexcept = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept // NOLINT: converting like std::allocator
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= largeArrayBytes)
            return static_cast<T*>(allocateHugePageBlock(bytes));
        return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= largeArrayBytes)
            freeHugePageBlock(p, bytes);
        else // unsized: clang before 19 declares the sized forms only with -fsized-deallocation
            ::operator delete(p, std::align_val_t(alignof(T)));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace ostrel::memory
