#pragma once
// A cancellation flag shared by the front end and every thread of one export.
// cancel() may be called from any thread; the export's loops call
// throwIfCancelled() once per sample, frame or packet.

#include <atomic>
#include <memory>

namespace ostrel {

class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load(); }
    // Throws ExportCancelled once cancel() was called.
    void throwIfCancelled() const;

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace ostrel
