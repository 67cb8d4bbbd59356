#pragma once
// Giving freed heap memory back to the system. The C library keeps what a
// program frees for its next allocations and hands back on its own only
// what lies at the top of a heap: after an editor tab with its players and
// an export with its encoder threads are gone, the free pages scattered
// through the heaps would stay resident although nothing uses them.

namespace ostrel {

class FreedMemory {
public:
    FreedMemory() = delete;

    // Sets the C library's allocator up for the application; call first
    // thing in main, before any thread starts (benchmarks and test programs
    // call it too, so that they measure what the application does). By
    // default each thread that allocates at once gets a heap of its own (up
    // to eight per core); here threads share a few heaps, so that fewer
    // heaps hold free memory between tabs. Where blocks are mapped on their
    // own is left to the C library: it maps a large block afresh only until
    // one of that size has been freed, and from then on takes blocks of that
    // size from the heaps. Pictures made and freed for every frame played
    // (the window's copies of the preview among them, which Qt makes) thus
    // reuse the memory of the frame before, where mapping each one afresh
    // would have the kernel hand over and zero every page of it again.
    static void setUpAllocator();

    // Returns the free whole pages of every heap to the system (a few
    // milliseconds per gigabyte); does nothing where the C library cannot.
    // Any thread.
    static void release();
};

} // namespace ostrel
