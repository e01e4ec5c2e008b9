#pragma once

#include <windows.h>

#include <utility>

namespace keyloom::ui {

// A registered window class, unregistered when it goes. Unregistering fails only
// while a window of the class is still open; its owner destroys that window first.
class WindowClassRegistration {
public:
    WindowClassRegistration() = default;
    WindowClassRegistration(HINSTANCE instance, const wchar_t* name) : instance_(instance), name_(name) {}
    ~WindowClassRegistration()
    {
        if (instance_)
            UnregisterClassW(name_, instance_);
    }
    WindowClassRegistration(WindowClassRegistration&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), name_(other.name_)
    {
    }
    WindowClassRegistration& operator=(WindowClassRegistration&& other) noexcept
    {
        std::swap(instance_, other.instance_);
        std::swap(name_, other.name_);
        return *this;
    }

private:
    HINSTANCE instance_ = nullptr;
    const wchar_t* name_ = nullptr;
};

}  // namespace keyloom::ui
