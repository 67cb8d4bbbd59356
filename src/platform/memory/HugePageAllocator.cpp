#include "platform/memory/HugePageAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace ostrel::memory {
namespace {

constexpr std::size_t hugePageBytes = std::size_t(2) << 20;

std::size_t wholeHugePages(std::size_t bytes)
{
    return (bytes + hugePageBytes - 1) & ~(hugePageBytes - 1);
}

} // namespace

void* allocateHugePageBlock(std::size_t bytes)
{
    const std::size_t length = wholeHugePages(bytes);
    if (length < bytes || length + hugePageBytes < length)
        throw std::bad_alloc();
    // Mapped one huge page longer, then trimmed to an aligned start: mmap
    // itself only promises 4 KiB alignment.
    void* mapped = mmap(nullptr, length + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) & ~(std::uintptr_t(hugePageBytes) - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = hugePageBytes - head;
    if (head > 0)
        munmap(mapped, head);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only advice: without huge pages the block is ordinary memory.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freeHugePageBlock(void* block, std::size_t bytes) noexcept
{
    if (block)
        munmap(block, wholeHugePages(bytes));
}

} // namespace ostrel::memory
