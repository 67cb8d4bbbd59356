#include "editor/SharedRenders.h"

#include <QFileInfo>

namespace ostrel {

SharedRenders& SharedRenders::instance()
{
    static SharedRenders renders;
    return renders;
}

void SharedRenders::run(const QString& path, const std::function<void()>& render)
{
    std::promise<void> mine;
    std::shared_future<void> pending;
    {
        std::lock_guard lock(mutex_);
        if (QFileInfo::exists(path))
            return;
        if (auto found = running_.find(path); found != running_.end())
            pending = found->second;
        else
            running_.emplace(path, mine.get_future().share());
    }
    if (pending.valid())
        return pending.get();

    std::exception_ptr error;
    try {
        render();
    } catch (...) {
        error = std::current_exception();
    }
    {
        // Removed only after the file was renamed into place, so a newcomer
        // either finds the file or joins this render.
        std::lock_guard lock(mutex_);
        running_.erase(path);
    }
    if (error) {
        mine.set_exception(error);
        std::rethrow_exception(error);
    }
    mine.set_value();
}

} // namespace ostrel
