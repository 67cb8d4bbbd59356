/*
 * Takes from the calling thread, for the lifetime of an object, the capabilities that let root
 * pass file permission checks, so that permission errors show up even for root.
 */
#include "WithoutRootOverrides.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ostrel::test {
namespace {

bool capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutRootOverrides::WithoutRootOverrides()
{
    __user_cap_data_struct data[2]{};
    if (!capabilities(data))
        return;
    savedEffective_[0] = data[0].effective;
    savedEffective_[1] = data[1].effective;
    // All three bits lie in the first 32-bit word. Only the effective set shrinks; the permitted
    // set stays, which lets the destructor raise them again.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    dropped_ = setCapabilities(data);
}

WithoutRootOverrides::~WithoutRootOverrides()
{
    __user_cap_data_struct data[2]{};
    if (!dropped_ || !capabilities(data))
        return;
    data[0].effective = savedEffective_[0];
    data[1].effective = savedEffective_[1];
    setCapabilities(data);
}

} // namespace ostrel::test
