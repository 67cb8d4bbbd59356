/*
 * Defines pthread_create in the program itself, so that thread starts pass through it before
 * reaching the C library. The constructor first learns std::thread's start routine, then arms the
 * hook, which counts matching starts, refuses one and disarms itself. The state is global, so only
 * one instance can be in use at a time.
 */
#include "RefusedThreadStart.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

namespace ostrel::test {
namespace {

using StartRoutine = void* (*)(void*);
using Create = int (*)(pthread_t*, const pthread_attr_t*, StartRoutine, void*);

// RTLD_NEXT skips the definition below, which would otherwise call itself without end.
Create realCreate()
{
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real;
}

// The routine std::thread starts every thread with, learnt from one start.
std::atomic<StartRoutine> standardRoutine{nullptr};
std::atomic<bool> learning{false};
std::atomic<pthread_t> learner{};

std::atomic<bool> armed{false};
std::atomic<pthread_t> armedThread{};
std::atomic<int> startsLeft{0};
std::atomic<bool> refusal{false};

void learnStandardRoutine()
{
    if (standardRoutine.load())
        return;
    learner = pthread_self();
    learning = true;
    std::thread([] {}).join();
    learning = false;
}

} // namespace

RefusedThreadStart::RefusedThreadStart(int allowed)
{
    learnStandardRoutine();
    refusal = false;
    startsLeft = allowed;
    armedThread = pthread_self();
    // Armed last, once the count and thread are set.
    armed = true;
}

RefusedThreadStart::~RefusedThreadStart()
{
    armed = false;
}

bool RefusedThreadStart::refused() const
{
    return refusal.load();
}

} // namespace ostrel::test

using namespace ostrel::test;

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, StartRoutine start, void* argument)
{
    const pthread_t self = pthread_self();
    if (learning.load() && pthread_equal(self, learner.load()))
        standardRoutine = start;
    else if (armed.load() && start == standardRoutine.load() && pthread_equal(self, armedThread.load())
             && startsLeft.fetch_sub(1) == 0) {
        // fetch_sub returns the earlier value: with 2 allowed, starts see 2, 1, 0 and the third is
        // refused.
        armed = false;
        refusal = true;
        return EAGAIN;
    }
    return realCreate()(thread, attributes, start, argument);
}
