/*
 * Hands a GL device to a new thread, runs the given work there and carries any exception back,
 * while the calling thread goes on handling events.
 */
#include "DeviceThreadRun.h"

#include <QCoreApplication>
#include <QThread>

namespace ostrel::test {

std::exception_ptr runOnDeviceThread(std::shared_ptr<GpuDevice> device,
                                     const std::function<void(const std::shared_ptr<GpuDevice>&)>& work)
{
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            work(device);
        } catch (...) {
            failure = std::current_exception();
        }
        device.reset();
    });
    // Qt lets an object be pushed only from the thread it lives in, so this comes before the
    // start.
    device->moveToThread(worker);
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    delete worker;
    return failure;
}

} // namespace ostrel::test
