#pragma once
// Numbers as FFmpeg's option and expression parsers read them.
//
// FFmpeg reads the numbers of filter descriptions and option strings with the
// C library's strtod, which follows the process's locale; Qt sets that locale
// from the user's environment, where a decimal comma is common. Our texts are
// written with a point (filterNumber), and while FFmpeg reads them the reading
// thread uses the C library's own number format (CNumbersScope).

#include <locale.h>

#include <string>

namespace ostrel::media {

// The shortest text that reads back as value, always with a point.
std::string filterNumber(double value);

// For its lifetime the calling thread reads and writes numbers the C way;
// every other part of its locale (messages among them) stays the user's.
// Other threads are untouched. Construct and destroy on one thread.
class CNumbersScope {
public:
    CNumbersScope();
    ~CNumbersScope();
    CNumbersScope(const CNumbersScope&) = delete;
    CNumbersScope& operator=(const CNumbersScope&) = delete;

private:
    locale_t previous_ = nullptr;
};

} // namespace ostrel::media
