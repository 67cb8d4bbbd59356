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

    // Returns the free whole pages of every arena to the system (a few
    // milliseconds per gigabyte); does nothing where the C library cannot.
    // Any thread.
    static void release();
};

} // namespace ostrel
