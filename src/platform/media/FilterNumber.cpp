#include "platform/media/FilterNumber.h"

#include <charconv>

namespace ostrel::media {

std::string filterNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// Made once from the process's locale as it was at the first use; only its
// numbers are replaced.
locale_t cNumbersLocale()
{
    static const locale_t locale = [] {
        const locale_t base = duplocale(LC_GLOBAL_LOCALE);
        const locale_t made = base ? newlocale(LC_NUMERIC_MASK, "C", base) : nullptr;
        if (!made && base)
            freelocale(base);
        return made;
    }();
    return locale;
}

} // namespace

CNumbersScope::CNumbersScope()
{
    if (const locale_t locale = cNumbersLocale())
        previous_ = uselocale(locale);
}

CNumbersScope::~CNumbersScope()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace ostrel::media
