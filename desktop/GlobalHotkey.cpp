#include "GlobalHotkey.h"

#include <utility>

#include "ExceptionBarrier.h"

namespace keyloom::desktop {

namespace {

bool IsKeyDown(UINT key)
{
    return (GetAsyncKeyState(static_cast<int>(key)) & 0x8000) != 0;
}

}  // namespace

HotkeyChange GlobalHotkey::RegisterSelectedHotKey(int selectedIndex)
{
    const UINT chosen = HotkeyForChoice(selectedIndex);
    if (!chosen)
        return HotkeyChange::NamesNoKey;
    const UINT previous = std::exchange(key_, 0);
    // Windows keeps a second registration for the same window and id beside the first
    // (both keys would toggle); Wine replaces the first. Freeing the current key first
    // leaves exactly one on both. Unregistering a key this object holds cannot fail on
    // the window's thread.
    if (previous)
        UnregisterHotKey(window_, kHotkeyId);
    if (TryRegister(chosen))
        return HotkeyChange::Registered;
    // Another program holds the chosen key: keep the one that worked.
    if (previous && previous != chosen)
        TryRegister(previous);
    return HotkeyChange::HeldElsewhere;
}

void GlobalHotkey::Unregister()
{
    StopReleaseWatch();
    // Silent by design: this fails only when the window is already destroyed, and a
    // destroyed window's hotkeys are gone with it.
    if (std::exchange(key_, 0))
        UnregisterHotKey(window_, kHotkeyId);
}

bool GlobalHotkey::TryRegister(UINT key)
{
    // MOD_NOREPEAT adds no modifier key: it only keeps a held key from toggling again
    // with each auto-repeat. Wine ignores it; IsFreshPress covers that.
    if (!RegisterHotKey(window_, kHotkeyId, MOD_NOREPEAT, key))
        return false;
    key_ = key;
    return true;
}

bool GlobalHotkey::IsFreshPress(WPARAM hotkeyId)
{
    if (hotkeyId != static_cast<WPARAM>(kHotkeyId))
        return false;
    if (heldKey_ && heldKey_ == key_)
        return false;
    WatchUntilReleased();
    return true;
}

// Windows drops the auto-repeat of a MOD_NOREPEAT hotkey itself; Wine posts a
// WM_HOTKEY for every repeated key-down. Until the key is seen up again, further
// WM_HOTKEYs for it are repeats. A timer message comes only once the queue holds no
// posted message, so every repeat already queued is judged before the key counts as
// up. A press whose message is handled only after the key went up needs no watch;
// were the window's thread a whole repeat interval behind the keyboard, one of
// Wine's repeats would then count as a press.
void GlobalHotkey::WatchUntilReleased()
{
    if (!IsKeyDown(key_))
        return;  // a quick tap is over before its message arrives: nothing to watch
    // Without the timer nothing would end the watch; letting Wine's repeats through
    // then is better than a hotkey that never toggles again.
    if (SetTimer(window_, ReleaseWatchTimerId(), kReleasePollMs, &OnReleaseWatch))
        heldKey_ = key_;
}

void GlobalHotkey::StopReleaseWatch()
{
    if (std::exchange(heldKey_, 0))
        KillTimer(window_, ReleaseWatchTimerId());
}

// The timer's id is the object's address: it cannot clash with the small ids the
// window's own timers use, and it leads back to the object.
void CALLBACK GlobalHotkey::OnReleaseWatch(HWND window, UINT, UINT_PTR timerId, DWORD)
{
    auto& hotkey = *reinterpret_cast<GlobalHotkey*>(timerId);
    BoxOnFailure(window, [&] {
        if (!IsKeyDown(hotkey.heldKey_))
            hotkey.StopReleaseWatch();
    });
}

}  // namespace keyloom::desktop
