#include "platform/memory/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ostrel;

namespace {

constexpr double mib = 1024.0 * 1024.0;

double residentMib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / mib;
}

void touch(char* block, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; i += 4096)
        block[i] = char(i);
}

} // namespace

// Blocks of a frame's size freed by a worker go back to the system at once,
// also after one of them was freed before (which by default makes the next
// ones come from the heap and stay there); free pages between blocks still
// in use go back when released.
TEST(FreedMemory, FreedFramesAndScatteredPagesGoBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed blocks in quarantine; the C library's is not used";
#endif
    FreedMemory::returnLargeBlocksPromptly();
    std::thread worker([] {
        constexpr std::size_t frameBytes = 1920 * 1080 * 4;
        char* first = static_cast<char*>(std::malloc(frameBytes));
        touch(first, frameBytes);
        std::free(first);

        const double before = residentMib();
        std::vector<char*> frames;
        std::vector<char*> pins;
        for (int i = 0; i < 8; ++i) {
            frames.push_back(static_cast<char*>(std::malloc(frameBytes)));
            touch(frames.back(), frameBytes);
            pins.push_back(static_cast<char*>(std::malloc(64)));
        }
        for (char* frame : frames)
            std::free(frame);
        EXPECT_LT(residentMib() - before, 8.0) << "freed frames stayed resident";

        // Lines of 64 KiB, one in sixteen kept: the free runs between them
        // are not at the top of the heap.
        constexpr std::size_t lineBytes = 64 * 1024;
        std::vector<char*> lines;
        for (int i = 0; i < 1024; ++i) {
            lines.push_back(static_cast<char*>(std::malloc(lineBytes)));
            touch(lines.back(), lineBytes);
        }
        std::vector<char*> kept;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i % 16 == 15)
                kept.push_back(lines[i]);
            else
                std::free(lines[i]);
        }
        const double scattered = residentMib();
        FreedMemory::release();
        EXPECT_GT(scattered - residentMib(), 40.0) << "the free pages between kept lines stayed resident";

        for (char* line : kept)
            std::free(line);
        for (char* pin : pins)
            std::free(pin);
    });
    worker.join();
}
