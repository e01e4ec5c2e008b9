#include "WindowDiscovery.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "GameTitle.h"

namespace keyloom::desktop {

namespace {

struct Walk {
    const std::vector<HWND>& ownWindows;
    std::vector<HWND> found;
    std::exception_ptr failure;  // carried past EnumWindows, which cannot unwind
};

// What GetWindowTextA gives with a 128-byte buffer: at most 127 bytes of the title.
bool HasGameTitle(HWND window)
{
    char title[128];
    const int length = GetWindowTextA(window, title, sizeof title);
    return length > 0 && IsGameTitle(std::string_view(title, static_cast<size_t>(length)));
}

// Cheapest first: reading the title of one of this process's windows sends it a message.
bool IsGameWindow(HWND window, const std::vector<HWND>& ownWindows)
{
    return std::ranges::find(ownWindows, window) == ownWindows.end() && IsWindowVisible(window) &&
           !GetWindow(window, GW_OWNER) && HasGameTitle(window);
}

BOOL CALLBACK CollectGameWindow(HWND window, LPARAM walkAddress)
{
    auto& walk = *reinterpret_cast<Walk*>(walkAddress);
    try {
        if (IsGameWindow(window, walk.ownWindows))
            walk.found.push_back(window);
        return TRUE;
    } catch (...) {
        walk.failure = std::current_exception();
        return FALSE;
    }
}

}  // namespace

std::vector<HWND> FindGameWindows(const std::vector<HWND>& ownWindows)
{
    Walk walk{ownWindows, {}, nullptr};
    // EnumWindows lists the top-level windows before it calls back, so windows that
    // close, open or move meanwhile can neither send the walk in circles nor cut it
    // short; one closed meanwhile fails the visibility test. It fails only when that
    // list cannot be made; the user then sees an empty list and can refresh.
    EnumWindows(&CollectGameWindow, reinterpret_cast<LPARAM>(&walk));
    if (walk.failure)
        std::rethrow_exception(walk.failure);
    return walk.found;
}

}  // namespace keyloom::desktop
