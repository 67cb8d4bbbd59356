#pragma once
// Milliseconds per picture of a conversion, the best of three rounds of a few
// pictures each (the least disturbed by other work).

#include <algorithm>
#include <chrono>

namespace ostrel::bench {

template <typename Convert>
double millisecondsPerPicture(Convert convert)
{
    constexpr int kPictures = 20;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPictures; ++i)
            convert();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
                                  / kPictures);
    }
    return best;
}

} // namespace ostrel::bench
