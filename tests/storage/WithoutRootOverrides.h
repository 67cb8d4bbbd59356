#pragma once
// While alive, the calling thread loses the capabilities that let root
// ignore file modes and ownership (DAC override, DAC read-search, owner
// override), so tests of unreadable files and read-only folders mean the
// same when the suite runs as root. The capabilities come back when it goes.

#include <cstdint>

namespace ostrel::test {

class WithoutRootOverrides {
public:
    WithoutRootOverrides();
    ~WithoutRootOverrides();
    WithoutRootOverrides(const WithoutRootOverrides&) = delete;
    WithoutRootOverrides& operator=(const WithoutRootOverrides&) = delete;

private:
    std::uint32_t savedEffective_[2] = {0, 0};
    bool dropped_ = false;
};

} // namespace ostrel::test
