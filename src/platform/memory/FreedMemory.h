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

    // Sets the C library to give large blocks back as they are freed; call
    // first thing in main, before any thread starts. By default, freeing a
    // mapped block of a video frame's size raises the size from which blocks
    // are mapped, so later frames come from the heaps, and each thread that
    // allocates at once gets a heap of its own (up to eight per core) whose
    // free top, up to 64 MiB, stays resident; decoders, compositors and
    // encoders of a few exports leave hundreds of megabytes so. Here blocks
    // of 1 MiB or more are mapped on their own and unmapped when freed, a
    // heap's free top beyond 4 MiB goes back at once, and threads share a
    // few heaps.
    static void returnLargeBlocksPromptly();

    // Returns the free whole pages of every arena to the system (a few
    // milliseconds per gigabyte); does nothing where the C library cannot.
    // Any thread.
    static void release();
};

} // namespace ostrel
