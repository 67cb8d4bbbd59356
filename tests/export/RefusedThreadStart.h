#pragma once
// Refuses one start of a std::thread (or std::jthread) as the system does
// when it finds no room for the new thread's stack: the constructor throws
// std::system_error (resource_unavailable_try_again). Only starts made by the
// thread that armed it count, and only those of std::thread, so threads that
// libraries start meanwhile (FFmpeg's decoders, Qt's pools) are left alone.
//
// It stands in for the C library's pthread_create in this test program;
// unarmed, every call goes straight through.

namespace ostrel::test {

class RefusedThreadStart {
public:
    // Lets the calling thread's next `allowed` std::thread starts through
    // and refuses the one after; any later start goes through again.
    explicit RefusedThreadStart(int allowed);
    ~RefusedThreadStart(); // disarms
    RefusedThreadStart(const RefusedThreadStart&) = delete;
    RefusedThreadStart& operator=(const RefusedThreadStart&) = delete;

    bool refused() const;
};

} // namespace ostrel::test
