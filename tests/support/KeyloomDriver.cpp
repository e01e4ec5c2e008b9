// Drives a running Keyloom.exe for the benchmarks and the soak test: starts it and
// times it, sets up and toggles its key cycle with real input only, and counts the
// objects its process holds.
// usage:
//   keyloom_driver start-time PROGRAM COUNT [WINDOW_CLASS]
//       starts PROGRAM COUNT times, one after the other, and prints for each start
//       "start_ms <n>": from CreateProcess until its main window, of class
//       WINDOW_CLASS (Keyloom's TForm1 when not given), is visible.
//   keyloom_driver setup SEQUENCE CLICK_MS SKIP_MS
//       in the running (or starting) Keyloom: types the sequence and the two waits
//       into their fields, clicks "обновить", picks the first listed window and
//       clicks into that window, which then has the keyboard, as a player's game does
//       when the player presses F1.
//   keyloom_driver press-hotkey
//       presses F1, Keyloom's global hotkey.
//   keyloom_driver run SECONDS CLICK_EVERY_MS [FRAME_MS PHASE_PERCENT]
//       with Keyloom set up: presses F1, lets the cycle run SECONDS, clicking into
//       two of Keyloom's fields in turn every CLICK_EVERY_MS, and presses F1 again.
//       With CLICK_EVERY_MS 0 there is no click at all and the game keeps the
//       keyboard. Standard input gives first the Linux process ids of Keyloom and of
//       the prefix's wineserver (see LinuxCpu.h). Prints "start <us>" and
//       "stop <us>", each taken just before its press (performance counter); with
//       clicks, "f1_click_us <n>" for each press: how long Keyloom took to take a
//       click made right after it, which waits in Keyloom's queue behind the
//       hotkey's message, and "click_us <n>" for each click of the run (-1: not taken
//       in time); and the CPU time Keyloom and the wineserver took between the
//       presses (cpu_ns, ui_cpu_ns, server_cpu_ns).
//       With FRAME_MS and PHASE_PERCENT the start press comes that far into a frame
//       of a game that reads its messages once per FRAME_MS (whose frames begin at
//       whole multiples of the frame on the performance counter).
//   keyloom_driver use-window SECONDS
//       with Keyloom set up: presses F1, and over SECONDS uses Keyloom's window as a
//       player may while the cycle runs: drags it by its caption away and back,
//       opens and closes the hotkey drop-down three times, opens the Info box and
//       closes it, hides the window to the tray and brings it back; then presses F1
//       again. Prints what "run" prints, with no clicks.
//   keyloom_driver toggles COUNT EVERY_MS
//       presses F1 COUNT times, EVERY_MS apart, and prints "f1_click_us <n>" for each.
//   keyloom_driver refresh
//       clicks "обновить" and waits until the list shows the windows afresh, with no
//       entry selected.
//   keyloom_driver pick INDEX
//       clicks the list's entry INDEX (0 the uppermost) and waits until it is
//       selected: the game it names takes the keys.
//   keyloom_driver hide
//       clicks "Свернуть" and waits until the window is hidden, its icon in the tray.
//   keyloom_driver restore
//       double-clicks the tray icon and waits until the window shows again.
//   keyloom_driver objects
//       prints "user <n> gdi <n> windows <n> handles <n>" for the running Keyloom's
//       process, "n/a" for a count the platform does not give; then, where the
//       system lists handles, a second line "handle types: <type> <n>, ...".
//   keyloom_driver close WINDOW_CLASS
//       closes the first window of that class (WM_CLOSE), waits for its program to
//       end and prints "exit_code <n>"; fails unless it ended with 0.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "HandleCensus.h"
#include "LinuxCpu.h"
#include "OtherProgramInput.h"
#include "PlayerSteps.h"
#include "RealInput.h"
#include "RunningProgram.h"
#include "TrayProbe.h"
#include "ScopedHandle.h"
#include "PerformanceClock.h"
#include "Unit1.h"
#include "WindowEntry.h"
#include "WindowHandle.h"

namespace {

using namespace keyloom;
using namespace keyloom::testing;

constexpr DWORD kShowTimeoutMs = 10'000;
constexpr DWORD kCloseTimeoutMs = 10'000;
constexpr POINT kGamePosition = {40, 400};

int StartTime(const wchar_t* program, int count, const wchar_t* windowClass)
{
    const desktop::PerformanceClock clock;  // the performance counter
    for (int i = 0; i < count; ++i) {
        const int64_t beforeUs = clock.NowMicroseconds();
        RunningProgram started(L"\"" + std::wstring(program) + L"\"", windowClass);
        const HWND window = started.Window();
        if (!window || !PumpUntil(kShowTimeoutMs, [&] { return IsWindowVisible(window) != FALSE; })) {
            std::fprintf(stderr, "start %d: no visible window of class %ls\n", i + 1, windowClass);
            return 1;
        }
        std::printf("start_ms %.1f\n", static_cast<double>(clock.NowMicroseconds() - beforeUs) / 1000.0);
        std::fflush(stdout);
        if (!started.Close()) {
            std::fprintf(stderr, "start %d: the program did not end when closed\n", i + 1);
            return 1;
        }
    }
    return 0;
}

// Keyloom's main window once it is shown; it may still be starting.
HWND KeyloomForm()
{
    HWND form = nullptr;
    PumpUntil(kShowTimeoutMs, [&] {
        form = FindWindowW(ui::TForm1::kClassName, nullptr);
        return form && IsWindowVisible(form);
    });
    return form;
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
    if (const ui::ControlId refused = EnterCycle(form, sequence, click, skip); refused != ui::IdForm) {
        std::fprintf(stderr, "could not type into control %d\n", refused);
        return 1;
    }
    if (!RefreshAndPick(form)) {
        std::fprintf(stderr, "could not pick the game window in the list\n");
        return 1;
    }
    const std::wstring entry = ListEntries(GetDlgItem(form, ui::IdListBox1)).front();
    const std::optional<WindowId> value = ParseWindowEntry(std::string(entry.begin(), entry.end()));
    const HWND game = value ? desktop::WindowOf(*value) : nullptr;
    // Below Keyloom's window, which stays on top, so that the click reaches the game;
    // moving it is no input to it.
    if (!game ||
        !SetWindowPos(game, nullptr, kGamePosition.x, kGamePosition.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ||
        !ClickToFocus(game)) {
        std::fprintf(stderr, "could not give the game window the keyboard\n");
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

// The two fields a player may click while the cycle runs; clicking them changes no
// setting.
struct ClickedFields {
    HWND fields[2];
    size_t clicks = 0;

    explicit ClickedFields(HWND form) : fields{GetDlgItem(form, ui::IdEdit1), GetDlgItem(form, ui::IdSpinEdit2)} {}
    TakenInput Click(std::optional<WORD> keyBefore = std::nullopt)
    {
        return TimedClickToFocus(fields[clicks++ % 2], keyBefore);
    }
};

// Presses F1 with a click right behind it; returns the time of the press.
int64_t PressF1AndClick(ClickedFields& fields)
{
    const TakenInput taken = fields.Click(VK_F1);
    std::printf("f1_click_us %lld\n", static_cast<long long>(taken.tookUs));
    return taken.sentUs;
}

// The driver has no window to serve: it sleeps, so that it takes no CPU from the run
// it measures and sends the wineserver no request.
void SleepUntil(const desktop::PerformanceClock& clock, int64_t atUs)
{
    const int64_t waitUs = atUs - clock.NowMicroseconds();
    if (waitUs > 0)
        Sleep(static_cast<DWORD>(waitUs / 1000));
}

// Presses F1 alone, leaving the keyboard where it is; returns the time of the press.
int64_t PressF1(const desktop::PerformanceClock& clock)
{
    const int64_t pressUs = clock.NowMicroseconds();
    PressKey(VK_F1);
    return pressUs;
}

// Sleeps until `phasePercent` into a frame of `frameMs`.
void SleepUntilPhase(const desktop::PerformanceClock& clock, DWORD frameMs, DWORD phasePercent)
{
    if (!frameMs)
        return;
    const int64_t frameUs = int64_t{frameMs} * 1000;
    const int64_t phaseUs = frameUs * phasePercent / 100;
    const int64_t nowUs = clock.NowMicroseconds();
    int64_t atUs = nowUs / frameUs * frameUs + phaseUs;
    if (atUs <= nowUs + 2000)
        atUs += frameUs;
    SleepUntil(clock, atUs);
    while (clock.NowMicroseconds() < atUs) {
    }
}

int Run(int seconds, DWORD clickEveryMs, DWORD frameMs, DWORD phasePercent)
{
    LinuxIds ids;
    const HWND form = KeyloomForm();
    if (!ReadLinuxIds(ids) || !form) {
        std::fprintf(stderr, "expected the Linux ids of Keyloom and the wineserver on stdin, and a Keyloom window\n");
        return 1;
    }
    const desktop::PerformanceClock clock;
    ClickedFields fields(form);
    PressKey(VK_SHIFT);
    SleepUntilPhase(clock, frameMs, phasePercent);
    const CpuReading atStart = ids.Read();
    const int64_t startUs = clickEveryMs ? PressF1AndClick(fields) : PressF1(clock);
    const int64_t endUs = startUs + int64_t{seconds} * 1'000'000;
    for (int64_t clickUs = startUs + int64_t{clickEveryMs} * 1000; clickEveryMs && clickUs < endUs;
         clickUs += int64_t{clickEveryMs} * 1000) {
        SleepUntil(clock, clickUs);
        std::printf("click_us %lld\n", static_cast<long long>(fields.Click().tookUs));
    }
    SleepUntil(clock, endUs);
    const int64_t stopUs = clickEveryMs ? PressF1AndClick(fields) : PressF1(clock);
    const CpuReading atEnd = ids.Read();
    std::printf("start %lld\nstop %lld\n", static_cast<long long>(startUs), static_cast<long long>(stopUs));
    PrintCpuBetween(atStart, atEnd);
    return 0;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

// What a command waits for after its click; fails with `what` when it does not come.
template <typename Condition>
int AwaitAfterClick(Condition done, const char* what)
{
    return PumpUntil(kShowTimeoutMs, done) ? 0 : Fail(what);
}

int Refresh()
{
    const HWND form = KeyloomForm();
    if (!form)
        return Fail("no Keyloom window");
    return RefreshList(form) ? 0 : Fail("the list was not filled afresh");
}

int Hide()
{
    const HWND form = KeyloomForm();
    if (!form)
        return Fail("no Keyloom window");
    ClickWindow(GetDlgItem(form, ui::IdButton2));
    return AwaitAfterClick([&] { return !IsWindowVisible(form) && ShellHoldsIcon(form); },
                           "the window did not go to the tray");
}

int Restore()
{
    const HWND form = FindWindowW(ui::TForm1::kClassName, nullptr);
    ClickAt(TrayIconSlot(), true);
    return AwaitAfterClick([&] { return form && IsWindowVisible(form); }, "the window did not come back");
}

int Pick(size_t index)
{
    const HWND form = KeyloomForm();
    if (!form)
        return Fail("no Keyloom window");
    return PickListEntry(GetDlgItem(form, ui::IdListBox1), index) ? 0 : Fail("the entry was not selected");
}

// What a player does with the window while the cycle runs, each step false when it
// did not come about.
bool OpenInfoAndCloseIt(HWND form)
{
    const HWND box = OpenInfoBox(form);
    return box && CloseBox(box);
}

bool UseTheWindow(HWND form, int step)
{
    const HWND combo = ControlOf(form, ui::IdComboBox1);
    switch (step) {
    case 0:
        return DragByCaption(form, {12, 6}, 10);
    case 1:
    case 2:
    case 3:
        return OpenAndCloseDropDown(combo);
    case 4:
        return OpenInfoAndCloseIt(form);
    default:
        return Hide() == 0 && Restore() == 0;
    }
}

int UseWindow(int seconds)
{
    constexpr int kSteps = 6;
    LinuxIds ids;
    const HWND form = KeyloomForm();
    if (!ReadLinuxIds(ids) || !form)
        return Fail("expected the Linux ids of Keyloom and the wineserver on stdin, and a Keyloom window");
    const desktop::PerformanceClock clock;
    PressKey(VK_SHIFT);
    const CpuReading atStart = ids.Read();
    const int64_t startUs = PressF1(clock);
    const int64_t endUs = startUs + int64_t{seconds} * 1'000'000;
    // However short the run, a player's steps come a moment apart.
    constexpr int64_t kLeastBetweenStepsUs = 300'000;
    int64_t nextUs = startUs;
    for (int step = 0; step < kSteps; ++step) {
        nextUs = std::max(startUs + (endUs - startUs) * (step + 1) / (kSteps + 1), nextUs);
        SleepUntil(clock, nextUs);
        if (!UseTheWindow(form, step)) {
            std::fprintf(stderr, "step %d of using the window did not come about\n", step);
            PressF1(clock);
            return 1;
        }
        nextUs = clock.NowMicroseconds() + kLeastBetweenStepsUs;
    }
    SleepUntil(clock, endUs);
    const int64_t stopUs = PressF1(clock);
    const CpuReading atEnd = ids.Read();
    std::printf("start %lld\nstop %lld\n", static_cast<long long>(startUs), static_cast<long long>(stopUs));
    PrintCpuBetween(atStart, atEnd);
    return 0;
}

int Toggles(int count, DWORD everyMs)
{
    const HWND form = KeyloomForm();
    if (!form) {
        std::fprintf(stderr, "no Keyloom window\n");
        return 1;
    }
    const desktop::PerformanceClock clock;
    ClickedFields fields(form);
    PressKey(VK_SHIFT);
    for (int i = 0; i < count; ++i) {
        const int64_t pressUs = PressF1AndClick(fields);
        SleepUntil(clock, pressUs + int64_t{everyMs} * 1000);
    }
    return 0;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CountWindowsOf(HWND window, LPARAM countsAddress)
{
    auto& [process, count] = *reinterpret_cast<std::pair<DWORD, int>*>(countsAddress);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process) {
        ++count;
        EnumChildWindows(window, &CountWindow, reinterpret_cast<LPARAM>(&count));
    }
    return TRUE;
}

// Top-level windows of the process and all their descendants.
int CountWindowsOfProcess(DWORD process)
{
    std::pair<DWORD, int> counts{process, 0};
    EnumWindows(&CountWindowsOf, reinterpret_cast<LPARAM>(&counts));
    return counts.second;
}

std::string CountOrUnknown(bool known, unsigned long count)
{
    return known ? std::to_string(count) : "n/a";
}

// GetProcessHandleCount where it counts (Windows); Wine's gives 0, but its handle
// list holds the process's handles.
std::string HandleCount(HANDLE process, const std::optional<HandleCensus>& census)
{
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles) && handles != 0)
        return std::to_string(handles);
    return CountOrUnknown(census.has_value(), census ? census->total : 0);
}

void PrintHandleTypes(const HandleCensus& census)
{
    std::printf("handle types:");
    const char* separator = " ";
    for (const auto& [type, count] : census.byType) {
        std::printf("%s%ls %lu", separator, type.c_str(), count);
        separator = ", ";
    }
    std::printf("\n");
}

// Prints "user N gdi N windows N handles N" for the running Keyloom, "n/a" for a
// count the platform does not give, then the handles by type. Wine counts no USER
// and GDI objects (GetGuiResources gives 0), so the windows the process owns stand
// in for them.
int Objects()
{
    DWORD processId = 0;
    const HWND form = KeyloomForm();
    if (!form || !GetWindowThreadProcessId(form, &processId)) {
        std::fprintf(stderr, "no Keyloom window\n");
        return 1;
    }
    const desktop::ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) {
        std::fprintf(stderr, "OpenProcess failed, error %lu\n", GetLastError());
        return 1;
    }
    const DWORD user = GetGuiResources(process.get(), GR_USEROBJECTS);
    const DWORD gdi = GetGuiResources(process.get(), GR_GDIOBJECTS);
    const auto census = TakeHandleCensus(processId);
    std::printf("user %s gdi %s windows %d handles %s\n", CountOrUnknown(user != 0, user).c_str(),
                CountOrUnknown(gdi != 0, gdi).c_str(), CountWindowsOfProcess(processId),
                HandleCount(process.get(), census).c_str());
    if (census)
        PrintHandleTypes(*census);
    return 0;
}

// Closes the first window of class `windowClass` as the user would (WM_CLOSE) and
// waits for its program to end; succeeds when it ended by itself with exit code 0.
int Close(const wchar_t* windowClass)
{
    const HWND window = FindWindowW(windowClass, nullptr);
    DWORD processId = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId)) {
        std::fprintf(stderr, "no window of class %ls\n", windowClass);
        return 1;
    }
    const desktop::ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process || !PostMessageW(window, WM_CLOSE, 0, 0)) {
        std::fprintf(stderr, "could not close the window, error %lu\n", GetLastError());
        return 1;
    }
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.get(), kCloseTimeoutMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.get(), &code)) {
        std::fprintf(stderr, "the program did not end within %lu ms of WM_CLOSE\n", kCloseTimeoutMs);
        return 1;
    }
    std::printf("exit_code %lu\n", code);
    return code == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: keyloom_driver start-time PROGRAM COUNT [WINDOW_CLASS] | setup SEQUENCE CLICK_MS SKIP_MS | "
                 "press-hotkey | run SECONDS CLICK_EVERY_MS [FRAME_MS PHASE_PERCENT] | use-window SECONDS | "
                 "toggles COUNT EVERY_MS | refresh | pick INDEX | hide | restore | objects | close WINDOW_CLASS\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    if (command == L"start-time" && (argc == 4 || argc == 5))
        return StartTime(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 10)),
                         argc == 5 ? argv[4] : ui::TForm1::kClassName);
    if (command == L"setup" && argc == 5)
        return SetUp(argv[2], argv[3], argv[4]);
    if (command == L"press-hotkey" && argc == 2)
        return PressHotkey();
    if (command == L"run" && (argc == 4 || argc == 6))
        return Run(static_cast<int>(std::wcstol(argv[2], nullptr, 10)), std::wcstoul(argv[3], nullptr, 10),
                   argc == 6 ? std::wcstoul(argv[4], nullptr, 10) : 0,
                   argc == 6 ? std::wcstoul(argv[5], nullptr, 10) : 0);
    if (command == L"use-window" && argc == 3)
        return UseWindow(static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
    if (command == L"toggles" && argc == 4)
        return Toggles(static_cast<int>(std::wcstol(argv[2], nullptr, 10)), std::wcstoul(argv[3], nullptr, 10));
    if (command == L"refresh" && argc == 2)
        return Refresh();
    if (command == L"pick" && argc == 3)
        return Pick(std::wcstoul(argv[2], nullptr, 10));
    if (command == L"hide" && argc == 2)
        return Hide();
    if (command == L"restore" && argc == 2)
        return Restore();
    if (command == L"objects" && argc == 2)
        return Objects();
    if (command == L"close" && argc == 3)
        return Close(argv[2]);
    return Usage();
}
