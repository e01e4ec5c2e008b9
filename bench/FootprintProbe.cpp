// The Windows side of bench/footprint.sh: starts Keyloom.exe and times it, sets up
// and toggles its key cycle with real input only, and reads its window-system
// object counts.
// usage:
//   footprint_probe start-time PROGRAM COUNT
//       starts PROGRAM COUNT times, one after the other, and prints for each start
//       "start_ms <n>": from CreateProcess until its main window is visible.
//   footprint_probe setup SEQUENCE CLICK_MS SKIP_MS
//       in the running Keyloom: types the sequence and the two waits into their
//       fields, clicks "обновить" and picks the first listed window.
//   footprint_probe press-hotkey
//       presses F1, Keyloom's global hotkey.
//   footprint_probe gui-objects
//       prints "user <n> gdi <n>" for the running Keyloom's process, or
//       "user n/a gdi n/a (<reason>)" when the counts are not available.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "RealInput.h"
#include "RunningProgram.h"
#include "TickAlarm.h"
#include "Unit1.h"

namespace {

using namespace keyloom;
using namespace keyloom::testing;

constexpr DWORD kFocusTimeoutMs = 3000;
constexpr DWORD kShowTimeoutMs = 10'000;

int StartTime(const wchar_t* program, int count)
{
    const desktop::PerformanceClock clock;  // the performance counter
    for (int i = 0; i < count; ++i) {
        const int64_t beforeUs = clock.NowMicroseconds();
        RunningProgram keyloom(L"\"" + std::wstring(program) + L"\"", ui::TForm1::kClassName);
        const HWND form = keyloom.Window();
        if (!form || !PumpUntil(kShowTimeoutMs, [&] { return IsWindowVisible(form) != FALSE; })) {
            std::fprintf(stderr, "start %d: Keyloom showed no window\n", i + 1);
            return 1;
        }
        std::printf("start_ms %.1f\n", static_cast<double>(clock.NowMicroseconds() - beforeUs) / 1000.0);
        std::fflush(stdout);
        if (!keyloom.Close()) {
            std::fprintf(stderr, "start %d: Keyloom did not end when closed\n", i + 1);
            return 1;
        }
    }
    return 0;
}

HWND KeyloomForm()
{
    return FindWindowW(ui::TForm1::kClassName, nullptr);
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// Another process's control answers WM_GETTEXT; GetWindowText would not ask it.
std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// Clicks into the field, waits until it has the focus, deletes its text and types.
bool ReplaceText(HWND field, std::wstring_view text)
{
    ClickWindow(field, {8, 8});
    if (!PumpUntil(kFocusTimeoutMs, [&] { return FocusOf(field) == field; }))
        return false;
    PressKey(VK_END);
    for (size_t i = TextOf(field).size(); i > 0; --i)
        PressKey(VK_BACK);
    TypeText(text);
    return PumpUntil(kFocusTimeoutMs, [&] { return TextOf(field) == text; });
}

bool PickFirstEntry(HWND list)
{
    const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    POINT item = {10, itemHeight / 2};
    ClientToScreen(list, &item);
    ClickAt(item);
    return PumpUntil(kFocusTimeoutMs, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; });
}

int SetUp(const wchar_t* sequence, const wchar_t* click, const wchar_t* skip)
{
    const HWND form = KeyloomForm();
    if (!form) {
        std::fprintf(stderr, "no Keyloom window\n");
        return 1;
    }
    // A freshly started process's first key can come late; a harmless one goes first.
    PressKey(VK_SHIFT);
    const struct {
        ui::ControlId id;
        const wchar_t* text;
    } fields[] = {{ui::IdEdit1, sequence}, {ui::IdSpinEdit1, click}, {ui::IdSpinEdit2, skip}};
    for (const auto& field : fields)
        if (!ReplaceText(GetDlgItem(form, field.id), field.text)) {
            std::fprintf(stderr, "could not type into control %d\n", field.id);
            return 1;
        }
    const HWND list = GetDlgItem(form, ui::IdListBox1);
    ClickWindow(GetDlgItem(form, ui::IdDaxsq));
    if (!PumpUntil(kFocusTimeoutMs, [&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) > 0; }) ||
        !PickFirstEntry(list)) {
        std::fprintf(stderr, "could not pick the game window in the list\n");
        return 1;
    }
    return 0;
}

int PressHotkey()
{
    PressKey(VK_SHIFT);
    PressKey(VK_F1);
    return 0;
}

int GuiObjects()
{
    DWORD processId = 0;
    const HWND form = KeyloomForm();
    if (!form || !GetWindowThreadProcessId(form, &processId)) {
        std::fprintf(stderr, "no Keyloom window\n");
        return 1;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process) {
        std::printf("user n/a gdi n/a (OpenProcess failed, error %lu)\n", GetLastError());
        return 0;
    }
    SetLastError(0);
    const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD error = GetLastError();
    CloseHandle(process);
    if (user == 0 && gdi == 0)
        std::printf("user n/a gdi n/a (GetGuiResources gives 0, error %lu: not counted by Wine)\n", error);
    else
        std::printf("user %lu gdi %lu\n", user, gdi);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: footprint_probe start-time PROGRAM COUNT | setup SEQUENCE CLICK_MS SKIP_MS | "
                 "press-hotkey | gui-objects\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    if (command == L"start-time" && argc == 4)
        return StartTime(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
    if (command == L"setup" && argc == 5)
        return SetUp(argv[2], argv[3], argv[4]);
    if (command == L"press-hotkey" && argc == 2)
        return PressHotkey();
    if (command == L"gui-objects" && argc == 2)
        return GuiObjects();
    return Usage();
}
