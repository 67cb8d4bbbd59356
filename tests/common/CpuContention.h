#pragma once
// A busy machine in miniature, for tests of what a starved thread must still
// do: busy threads of the test's own, all on one CPU, and the threads the
// calling thread starts meanwhile put on that CPU too (they inherit its
// placement). Stops its busy threads and gives the calling thread its CPUs
// back when it goes; threads started meanwhile stay on the one CPU.

#include <atomic>
#include <thread>
#include <vector>

#include <sched.h>

namespace ostrel::test {

class CpuContention {
public:
    // `busyThreads` compete with whatever runs on the CPU, at the same
    // priority.
    explicit CpuContention(int busyThreads);
    ~CpuContention();
    CpuContention(const CpuContention&) = delete;
    CpuContention& operator=(const CpuContention&) = delete;

    // Lets the calling thread run on all its former CPUs again (threads it
    // starts from then on too), the busy threads going on.
    void releaseCallingThread();
    int cpu() const { return cpu_; }

private:
    cpu_set_t former_{};
    int cpu_ = -1;
    bool released_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> busy_;
};

} // namespace ostrel::test
