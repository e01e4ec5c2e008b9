// Keyloom's own code on a platform that fails it in one way, which the environment
// variable KEYLOOM_FAULT names as the program starts; without it, the platform as it
// is. Wine cannot show most of these: it has no privilege isolation, and it neither
// drops messages nor fails sends to a live window.
//   refused-access  every send fails with ERROR_ACCESS_DENIED, as Windows fails the
//                   sends to a window that runs with higher rights
//   refused-other   every send fails with another error
//   dropped         key messages are taken and never delivered, as Windows' privilege
//                   isolation may do; the probe is delivered
//   higher-rights   the game's program runs at a higher integrity level than Keyloom
//   failing-tick    the third key-down throws, as a call that fails inside a tick
//   stalled-window  the window's thread stalls 200 ms on each mouse click it takes
//   low-memory      any allocation above 16 KiB throws std::bad_alloc
//   shell-busy-after-restart
//                   the shell takes the first icon and then refuses every request, as a
//                   shell that restarted and is still busy

#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "FailingAllocation.h"
#include "IntegrityLevel.h"
#include "MessageCalls.h"
#include "ShellCalls.h"

namespace {

enum class Fault {
    None,
    RefusedAccess,
    RefusedOther,
    Dropped,
    HigherRights,
    FailingTick,
    StalledWindow,
    LowMemory,
    ShellBusyAfterRestart
};

Fault ReadFault()
{
    constexpr struct {
        std::wstring_view name;
        Fault fault;
    } kFaults[] = {{L"refused-access", Fault::RefusedAccess},
                   {L"refused-other", Fault::RefusedOther},
                   {L"dropped", Fault::Dropped},
                   {L"higher-rights", Fault::HigherRights},
                   {L"failing-tick", Fault::FailingTick},
                   {L"stalled-window", Fault::StalledWindow},
                   {L"low-memory", Fault::LowMemory},
                   {L"shell-busy-after-restart", Fault::ShellBusyAfterRestart}};
    wchar_t name[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"KEYLOOM_FAULT", name, 32);
    const std::wstring_view fault(name, length < 32 ? length : 0);
    for (const auto& known : kFaults)
        if (known.name == fault)
            return known.fault;
    return Fault::None;
}

const Fault kFault = ReadFault();

// A refused send fails as the system fails it; true when the send was refused.
bool Refused()
{
    if (kFault == Fault::RefusedAccess)
        SetLastError(ERROR_ACCESS_DENIED);
    else if (kFault == Fault::RefusedOther)
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    else
        return false;
    return true;
}

constexpr DWORD kStallMs = 200;

LRESULT CALLBACK StallOnClick(int code, WPARAM removed, LPARAM message)
{
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_LBUTTONDOWN)
        Sleep(kStallMs);
    return CallNextHookEx(nullptr, code, removed, message);
}

// Made before the program's first line, on the thread that becomes the window's.
class Stall {
public:
    Stall()
        : hook_(kFault == Fault::StalledWindow
                    ? SetWindowsHookExW(WH_GETMESSAGE, &StallOnClick, nullptr, GetCurrentThreadId())
                    : nullptr)
    {
    }
    ~Stall()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
    }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;

private:
    HHOOK hook_;
};

const Stall kStall;

const bool kLowMemory = kFault == Fault::LowMemory && (keyloom::testing::largestAllocation = 16 * 1024, true);

}  // namespace

namespace keyloom::desktop {

BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    static int keyDowns = 0;
    if (kFault == Fault::FailingTick && ++keyDowns == 3)
        throw std::runtime_error("the key could not be pressed");
    if (Refused())
        return FALSE;
    if (kFault == Fault::Dropped)
        return TRUE;
    return SendMessageCallbackA(target, WM_KEYDOWN, code, 0, onHandled, ticket);
}

BOOL SendKeyUp(HWND target, uint8_t code)
{
    if (Refused())
        return FALSE;
    if (kFault == Fault::Dropped)
        return TRUE;
    return SendNotifyMessageA(target, WM_KEYUP, code, 0);
}

BOOL SendProbe(HWND target, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    if (Refused())
        return FALSE;
    return SendMessageCallbackA(target, WM_NULL, 0, 0, onHandled, ticket);
}

std::optional<DWORD> IntegrityLevelOfThisProcess()
{
    if (kFault == Fault::HigherRights)
        return SECURITY_MANDATORY_MEDIUM_RID;
    return std::nullopt;
}

std::optional<DWORD> IntegrityLevelOfWindow(HWND)
{
    if (kFault == Fault::HigherRights)
        return SECURITY_MANDATORY_HIGH_RID;
    return std::nullopt;
}

}  // namespace keyloom::desktop

namespace keyloom::ui {

// Every request fails once the shell has taken an icon, its version among them.
BOOL WINAPI NotifyShell(DWORD message, PNOTIFYICONDATAW data)
{
    static bool added = false;
    if (kFault == Fault::ShellBusyAfterRestart && added) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    const BOOL done = Shell_NotifyIconW(message, data);
    added = added || (message == NIM_ADD && done);
    return done;
}

}  // namespace keyloom::ui
