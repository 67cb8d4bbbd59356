#include "common/BuildFolder.h"
#include "platform/memory/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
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

// This thread's minor page faults so far: pages the kernel handed over,
// zeroed, on first touch.
long threadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

// A worker that makes and frees pictures one after another, as a decoder,
// a conversion or an upload does for every frame played: once the first
// ones have been freed, the next ones take their memory again instead of
// memory mapped afresh (which the kernel hands over zeroed, page by page:
// thousands of faults a picture).
TEST(FreedMemory, PicturesMadeOneAfterAnotherReuseTheirMemory)
{
    if (test::addressSanitizerLinked())
        GTEST_SKIP() << "AddressSanitizer's allocator keeps freed blocks in quarantine; the C library's is not used";
    FreedMemory::setUpAllocator();
    std::thread worker([] {
        // A 1080p picture in RGBA and in 4:2:0, and a 1400x560 one in RGBA.
        const std::vector<std::size_t> pictureBytes = {1920 * 1080 * 4, 1920 * 1080 * 3 / 2, 1400 * 560 * 4};
        const auto playFrames = [&pictureBytes](int count) {
            for (int frame = 0; frame < count; ++frame) {
                std::vector<char*> pictures;
                for (const std::size_t bytes : pictureBytes) {
                    pictures.push_back(static_cast<char*>(std::malloc(bytes)));
                    touch(pictures.back(), bytes);
                }
                for (char* picture : pictures)
                    std::free(picture);
            }
        };
        playFrames(2);
        const long before = threadMinorFaults();
        constexpr int frames = 30;
        playFrames(frames);
        // One picture mapped afresh would be 2,025 faults.
        EXPECT_LT(threadMinorFaults() - before, 200) << "pictures were mapped afresh frame after frame";
    });
    worker.join();
}

// Blocks of a frame's size freed by a worker, and free pages between blocks
// still in use, go back to the system once released (as the application
// does when its last tab closes).
TEST(FreedMemory, FreedFramesAndScatteredPagesGoBack)
{
    if (test::addressSanitizerLinked())
        GTEST_SKIP() << "AddressSanitizer's allocator keeps freed blocks in quarantine; the C library's is not used";
    FreedMemory::setUpAllocator();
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
        FreedMemory::release();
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
