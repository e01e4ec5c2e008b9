// Keyloom's own code on a platform that fails it as the environment variable
// KEYLOOM_FAULT says as the program starts: one fault, or several joined by commas
// ("higher-rights,dropped"); without it, the platform as it is. Wine cannot show most
// of these: it has no privilege isolation, and it neither drops messages nor fails
// sends to a live window.
//   refused-access  every send fails with ERROR_ACCESS_DENIED, as Windows fails the
//                   sends to a window that runs with higher rights
//   refused-other   every send fails with another error
//   dropped         key messages are taken and never delivered, as Windows' privilege
//                   isolation may do; the probe is delivered
//   withheld        key messages and probes are taken and never delivered
//   higher-rights   the game's program runs at a higher integrity level than Keyloom
//   token-refused   the game's process can be opened, its token cannot: a game
//                   elevated under another account
//   failing-tick    the third key-down throws, as a call that fails inside a tick
//   stalled-window  the window's thread stalls 200 ms on each mouse click it takes
//   low-memory      any allocation above 16 KiB throws std::bad_alloc
//   shell-busy-after-restart
//                   the shell takes the first icon and then refuses every request, as a
//                   shell that restarted and is still busy

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "FailingAllocation.h"
#include "IntegrityLevel.h"
#include "MessageCalls.h"
#include "ShellCalls.h"

namespace {

enum Fault : unsigned {
    RefusedAccess = 1u << 0,
    RefusedOther = 1u << 1,
    Dropped = 1u << 2,
    Withheld = 1u << 3,
    HigherRights = 1u << 4,
    TokenRefused = 1u << 5,
    FailingTick = 1u << 6,
    StalledWindow = 1u << 7,
    LowMemory = 1u << 8,
    ShellBusyAfterRestart = 1u << 9,
};

unsigned ReadFaults()
{
    constexpr struct {
        std::wstring_view name;
        Fault fault;
    } kNames[] = {{L"refused-access", RefusedAccess},
                  {L"refused-other", RefusedOther},
                  {L"dropped", Dropped},
                  {L"withheld", Withheld},
                  {L"higher-rights", HigherRights},
                  {L"token-refused", TokenRefused},
                  {L"failing-tick", FailingTick},
                  {L"stalled-window", StalledWindow},
                  {L"low-memory", LowMemory},
                  {L"shell-busy-after-restart", ShellBusyAfterRestart}};
    wchar_t text[128] = {};
    const DWORD length = GetEnvironmentVariableW(L"KEYLOOM_FAULT", text, 128);
    std::wstring_view rest(text, length < 128 ? length : 0);
    unsigned faults = 0;
    while (!rest.empty()) {
        const size_t comma = std::min(rest.find(L','), rest.size());
        for (const auto& known : kNames)
            if (known.name == rest.substr(0, comma))
                faults |= known.fault;
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    return faults;
}

const unsigned kFaults = ReadFaults();

bool Has(Fault fault)
{
    return (kFaults & fault) != 0;
}

// A refused send fails as the system fails it; true when the send was refused.
bool Refused()
{
    if (Has(RefusedAccess))
        SetLastError(ERROR_ACCESS_DENIED);
    else if (Has(RefusedOther))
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
        : hook_(Has(StalledWindow) ? SetWindowsHookExW(WH_GETMESSAGE, &StallOnClick, nullptr, GetCurrentThreadId())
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

const bool kLowMemory = Has(LowMemory) && (keyloom::testing::largestAllocation = 16 * 1024, true);

}  // namespace

namespace keyloom::desktop {

BOOL SendKeyDown(HWND target, uint8_t code, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    static int keyDowns = 0;
    if (Has(FailingTick) && ++keyDowns == 3)
        throw std::runtime_error("the key could not be pressed");
    if (Refused())
        return FALSE;
    if (Has(Dropped) || Has(Withheld))
        return TRUE;
    return SendMessageCallbackA(target, WM_KEYDOWN, code, 0, onHandled, ticket);
}

BOOL SendKeyUp(HWND target, uint8_t code)
{
    if (Refused())
        return FALSE;
    if (Has(Dropped) || Has(Withheld))
        return TRUE;
    return SendNotifyMessageA(target, WM_KEYUP, code, 0);
}

BOOL SendProbe(HWND target, SENDASYNCPROC onHandled, ULONG_PTR ticket)
{
    if (Refused())
        return FALSE;
    if (Has(Withheld))
        return TRUE;
    return SendMessageCallbackA(target, WM_NULL, 0, 0, onHandled, ticket);
}

std::optional<DWORD> IntegrityLevelOfThisProcess()
{
    return SECURITY_MANDATORY_MEDIUM_RID;
}

WindowIntegrity IntegrityOfWindow(HWND)
{
    if (Has(TokenRefused))
        return {std::nullopt, true};
    if (Has(HigherRights))
        return {SECURITY_MANDATORY_HIGH_RID};
    return {SECURITY_MANDATORY_MEDIUM_RID};
}

}  // namespace keyloom::desktop

namespace keyloom::ui {

// Every request fails once the shell has taken an icon, its version among them.
BOOL WINAPI NotifyShell(DWORD message, PNOTIFYICONDATAW data)
{
    static bool added = false;
    if (Has(ShellBusyAfterRestart) && added) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    const BOOL done = Shell_NotifyIconW(message, data);
    added = added || (message == NIM_ADD && done);
    return done;
}

}  // namespace keyloom::ui
