#pragma once
// Owners for what xcb hands back: replies and errors are malloc'd by xcb and
// freed with free().

#include <cstdlib>
#include <memory>

namespace ostrel::x11 {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

template <typename T>
XReply<T> adopt(T* pointer)
{
    return XReply<T>(pointer);
}

} // namespace ostrel::x11
