#pragma once

#include <windows.h>

namespace keyloom::desktop {

// The hotkey choice offers F1..F9; choice i is F(i+1).
inline constexpr int kHotkeyChoices = 9;

// The key a hotkey choice names, or 0 when the index names none (-1: no selection).
constexpr UINT HotkeyForChoice(int selectedIndex)
{
    return selectedIndex >= 0 && selectedIndex < kHotkeyChoices ? VK_F1 + static_cast<UINT>(selectedIndex) : 0;
}

// What became of a hotkey choice.
enum class HotkeyChange {
    Registered,     // the chosen key is the hotkey now
    NamesNoKey,     // the choice names no key: nothing changed
    HeldElsewhere,  // another program holds the chosen key: the current one is kept
};

// The global key that starts and stops the cycle: at most one function key, without
// modifier keys, registered for the main window. Use it on the window's thread; no
// registration outlives the object.
class GlobalHotkey {
public:
    static constexpr int kHotkeyId = 1;
    // While the hotkey is held, how often to look whether it is up again.
    static constexpr UINT kReleasePollMs = 10;

    explicit GlobalHotkey(HWND window) : window_(window) {}
    ~GlobalHotkey() { Unregister(); }
    GlobalHotkey(const GlobalHotkey&) = delete;
    GlobalHotkey& operator=(const GlobalHotkey&) = delete;

    // Makes the chosen key the hotkey in place of the current one. When another
    // program holds it, the current key is kept. Choosing the current key again
    // retries its registration.
    HotkeyChange RegisterSelectedHotKey(int selectedIndex);
    // Frees the key, as when the window closes.
    void Unregister();
    // The key registered now, or 0.
    UINT RegisteredKey() const { return key_; }

    // To be asked for each WM_HOTKEY the window gets: true when the message starts a
    // press of the hotkey, false for the auto-repeat of a key still held down (which
    // Windows holds back itself, but Wine posts).
    bool IsFreshPress(WPARAM hotkeyId);

private:
    bool TryRegister(UINT key);
    void WatchUntilReleased();
    void StopReleaseWatch();
    UINT_PTR ReleaseWatchTimerId() const { return reinterpret_cast<UINT_PTR>(this); }
    static void CALLBACK OnReleaseWatch(HWND window, UINT message, UINT_PTR timerId, DWORD time);

    HWND window_;
    UINT key_ = 0;
    UINT heldKey_ = 0;  // the hotkey while it is held down; 0 when up
};

}  // namespace keyloom::desktop
