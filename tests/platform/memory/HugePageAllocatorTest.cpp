#include "platform/memory/HugePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace ostrel;

namespace {

using BigDoubles = std::vector<double, memory::HugePageAllocator<double>>;

bool onHugePageBoundary(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t(2) << 20) == 0;
}

} // namespace

// Arrays grow through both kinds of storage and keep every value on the way:
// small ones from the heap, large ones on blocks of their own.
TEST(HugePageAllocator, ArraysGrowAcrossBothKindsOfStorage)
{
    BigDoubles values;
    const std::size_t large = memory::largeArrayBytes / sizeof(double);
    for (std::size_t i = 0; i < 3 * large + 7; ++i)
        values.push_back(static_cast<double>(i));
    EXPECT_TRUE(onHugePageBoundary(values.data()));
    for (std::size_t i = 0; i < values.size(); i += 4093)
        ASSERT_EQ(values[i], static_cast<double>(i)) << i;
    EXPECT_EQ(values.back(), static_cast<double>(values.size() - 1));

    // Copies, moves and shrinking return each block with its own size.
    BigDoubles copy = values;
    EXPECT_EQ(copy, values);
    BigDoubles moved = std::move(copy);
    EXPECT_EQ(moved.size(), values.size());
    moved.resize(10);
    moved.shrink_to_fit();
    EXPECT_EQ(moved, BigDoubles(values.begin(), values.begin() + 10));
}

TEST(HugePageAllocator, ImpossibleSizesThrow)
{
    memory::HugePageAllocator<double> allocator;
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 4), std::bad_array_new_length);
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 8 - 1), std::bad_alloc);
}
