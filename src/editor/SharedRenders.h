#pragma once
// Makes concurrent requests for one output file share one render: the first
// caller for a path runs the work, later callers for the same path wait for
// it and get its outcome (its exception rethrown). A path whose file already
// exists is not rendered again.
// Thread-safe: any thread may call run(); the work runs without the lock held.

#include <QString>

#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace ostrel {

class SharedRenders {
public:
    static SharedRenders& instance();

    // Runs render() for path unless its file exists or a render of it is under
    // way; returns when the file is there, or throws the render's error.
    void run(const QString& path, const std::function<void()>& render);

private:
    std::mutex mutex_;                                // guards running_
    std::map<QString, std::shared_future<void>> running_; // by output path
};

} // namespace ostrel
