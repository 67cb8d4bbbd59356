#pragma once
// A completion handler that is called exactly once: the first call wins, and
// when every copy is dropped without a call (its queue was torn down, its
// owner destroyed) it is called with false. Copies may be called from any
// thread; the handler runs on the thread of that call.

#include <atomic>
#include <functional>
#include <memory>

namespace ostrel {

class Completion {
public:
    Completion() = default;
    explicit Completion(std::function<void(bool)> handler)
        : state_(std::make_shared<State>(std::move(handler)))
    {
    }

    void operator()(bool ok) const
    {
        if (state_ && !state_->done.exchange(true) && state_->handler)
            state_->handler(ok);
    }

private:
    struct State {
        explicit State(std::function<void(bool)> h) : handler(std::move(h)) {}
        ~State()
        {
            if (!done.exchange(true) && handler)
                handler(false);
        }
        std::function<void(bool)> handler;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
};

} // namespace ostrel
