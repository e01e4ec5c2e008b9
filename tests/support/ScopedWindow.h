#pragma once

#include <windows.h>

namespace keyloom::testing {

// A window a test makes for itself, destroyed with its scope.
class ScopedWindow {
public:
    explicit ScopedWindow(HWND handle) : handle_(handle) {}
    ~ScopedWindow()
    {
        if (handle_)
            DestroyWindow(handle_);
    }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;

    HWND Handle() const { return handle_; }

private:
    HWND handle_;
};

}  // namespace keyloom::testing
