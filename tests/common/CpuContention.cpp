#include "CpuContention.h"

#include <pthread.h>

namespace ostrel::test {

CpuContention::CpuContention(int busyThreads)
{
    pthread_getaffinity_np(pthread_self(), sizeof former_, &former_);
    // The last CPU the test may use: under a CPU list such as 0,1 the other
    // one stays free for what is not meant to be starved.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (CPU_ISSET(cpu, &former_)) {
            cpu_ = cpu;
            break;
        }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu_, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    for (int i = 0; i < busyThreads; ++i) {
        busy_.emplace_back([this] {
            unsigned long spins = 0;
            while (!stop_.load(std::memory_order_relaxed))
                ++spins;
            return spins;
        });
    }
}

CpuContention::~CpuContention()
{
    stop_ = true;
    for (std::thread& thread : busy_)
        thread.join();
    releaseCallingThread();
}

void CpuContention::releaseCallingThread()
{
    if (released_)
        return;
    released_ = true;
    pthread_setaffinity_np(pthread_self(), sizeof former_, &former_);
}

} // namespace ostrel::test
