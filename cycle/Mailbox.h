#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace keyloom {

// Hands values from any thread to the one thread that takes them: in the order they
// were put, none lost. A thread that puts never waits for the taker, only for the
// moment either holds the lock to add a value or to take the whole batch.
template <typename Value>
class Mailbox {
public:
    // `wake` tells the taker that values wait; it returns whether it could.
    explicit Mailbox(std::function<bool()> wake) : wake_(std::move(wake)) {}
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Whether the taker was told. Untold, the value still waits, and goes with the
    // next batch taken.
    bool Put(Value value)
    {
        {
            const std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
        }
        return wake_();
    }

    std::vector<Value> TakeAll()
    {
        std::vector<Value> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(values_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::vector<Value> values_;
    std::function<bool()> wake_;
};

}  // namespace keyloom
