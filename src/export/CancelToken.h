#pragma once
// A cancellation flag shared by the front end and every thread of one export.
// cancel() may be called from any thread; the export's loops call
// throwIfCancelled() once per sample, frame or block. A child token is also
// cancelled by its parent, so a stage can stop its siblings after a failure
// without the failure looking like the user's cancellation.

#include <atomic>
#include <memory>

namespace ostrel {

class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    CancelToken child() const;
    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load() || (parent_ && parent_->load()); }
    // Throws ExportCancelled once cancel() was called (here or on the parent).
    void throwIfCancelled() const;

private:
    std::shared_ptr<std::atomic<bool>> flag_;
    std::shared_ptr<std::atomic<bool>> parent_;
};

} // namespace ostrel
