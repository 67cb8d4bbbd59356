#pragma once
// Busy loops pinned to some CPUs while it lives: competing load for what runs
// there, as other programs on a busy machine are. Used by the capture tests
// and by the capture benchmark.

#include <atomic>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace ostrel::test {

class BusyCpu {
public:
    // `loops` busy threads, each free to run on any of `cpus`.
    BusyCpu(const std::vector<int>& cpus, int loops)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus)
            CPU_SET(cpu, &set);
        for (int i = 0; i < loops; ++i) {
            threads_.emplace_back([this, set] {
                pthread_setaffinity_np(pthread_self(), sizeof set, &set);
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }
    BusyCpu(int cpu, int loops) : BusyCpu(std::vector<int>{cpu}, loops) {}
    ~BusyCpu()
    {
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }
    BusyCpu(const BusyCpu&) = delete;
    BusyCpu& operator=(const BusyCpu&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace ostrel::test
