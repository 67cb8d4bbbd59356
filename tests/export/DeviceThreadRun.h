#pragma once
// Runs an export's work as the exporter does: on a thread of its own that
// owns the GL device, while the GUI thread keeps handling events. The device
// is let go on that thread, where its context lives.

#include "compose/gpu/GpuDevice.h"

#include <exception>
#include <functional>
#include <memory>

namespace ostrel::test {

// What work threw, or nothing. Takes the caller's only reference to device.
std::exception_ptr runOnDeviceThread(std::shared_ptr<GpuDevice> device,
                                     const std::function<void(const std::shared_ptr<GpuDevice>&)>& work);

} // namespace ostrel::test
