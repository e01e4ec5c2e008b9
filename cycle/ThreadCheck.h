#pragma once

#include <atomic>
#include <cassert>
#include <thread>

namespace keyloom {

// In a debug build, which thread one side of the program runs on: the first call
// binds the check to its thread, and a call from any other thread after that stops
// the program there. Under NDEBUG it checks nothing; it keeps its member all the
// same, so that the classes holding one have one layout in every build.
class ThreadCheck {
public:
    void Check() const
    {
#ifndef NDEBUG
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id bound{};
        if (!thread_.compare_exchange_strong(bound, caller))
            assert(bound == caller && "called on another thread than the one this side runs on");
#endif
    }

private:
    mutable std::atomic<std::thread::id> thread_;
};

}  // namespace keyloom
