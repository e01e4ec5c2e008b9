#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "FailingAllocation.h"
#include "OptionalAssertions.h"
#include "Pumps.h"
#include "RecordingWindow.h"
#include "ScopedWindow.h"
#include "ScopedHandle.h"
#include "WindowDiscovery.h"
#include "WindowEntry.h"
#include "WindowHandle.h"

namespace keyloom::testing {
namespace {

using desktop::FindGameWindows;
using desktop::ScopedHandle;

constexpr wchar_t kGameTitleW[] = L"World of Warcraft";

// The listed windows among `mine`, in listed order. Other tests share this desktop
// and may show game windows of their own; those are left out.
std::vector<HWND> ListedAmong(std::initializer_list<HWND> mine, const std::vector<HWND>& ownWindows = {})
{
    std::vector<HWND> listed = FindGameWindows(ownWindows);
    std::erase_if(listed, [&](HWND window) { return std::ranges::find(mine, window) == mine.end(); });
    return listed;
}

bool PlaceAt(HWND window, HWND place)
{
    return SetWindowPos(window, place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != FALSE;
}

// Raises `top` until it is listed first among `mine`, and lists again. Wine activates
// a window it has just shown a moment later, which raises that window once more.
std::vector<HWND> RaiseAndList(HWND top, std::initializer_list<HWND> mine)
{
    std::vector<HWND> listed;
    for (int attempt = 0; attempt < 20 && (listed.empty() || listed.front() != top); ++attempt) {
        PlaceAt(top, HWND_TOP);
        Sleep(25);
        listed = ListedAmong(mine);
    }
    return listed;
}

TEST(FindGameWindows, ListsTheUppermostFirstAndFollowsARaisedWindow)
{
    RecordingWindow first;
    RecordingWindow second;
    const HWND a = first.Handle();
    const HWND b = second.Handle();
    for (HWND top : {a, b, a}) {
        const std::vector<HWND> expected{top, top == a ? b : a};
        EXPECT_EQ(RaiseAndList(top, {a, b}), expected);
        EXPECT_EQ(ListedAmong({a, b}), expected) << "refreshing again changed the list";
    }
}

TEST(FindGameWindows, NeverListsTheProgramsOwnWindows)
{
    RecordingWindow first;
    RecordingWindow second;
    const HWND a = first.Handle();
    const HWND b = second.Handle();
    EXPECT_EQ(ListedAmong({a, b}, {a}), std::vector<HWND>{b});
    EXPECT_EQ(ListedAmong({a, b}, {a, b}), std::vector<HWND>{});
}

// A popup of this thread owned by `owner`, like a game's dialog box.
class OwnedWindow : public ScopedWindow {
public:
    OwnedWindow(const std::wstring& title, HWND owner)
        : ScopedWindow(CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 200,
                                       100, owner, nullptr, nullptr, nullptr))
    {
    }
};

enum class Shape { Shown, Minimized, Hidden, Owned };

struct Candidate : NamedCase {
    std::wstring title;
    Shape shape;
    bool listed;
};

class GameWindowCandidate : public ::testing::TestWithParam<Candidate> {};

TEST_P(GameWindowCandidate, IsListedOnlyWhenItQualifies)
{
    const Candidate& candidate = GetParam();
    RecordingWindow window(candidate.shape == Shape::Owned ? L"Keyloom test owner" : candidate.title);
    std::optional<OwnedWindow> owned;
    HWND tested = window.Handle();
    switch (candidate.shape) {
    case Shape::Shown:
        break;
    case Shape::Minimized:
        ShowWindow(tested, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(tested));
        break;
    case Shape::Hidden:
        ShowWindow(tested, SW_HIDE);
        ASSERT_FALSE(IsWindowVisible(tested));
        break;
    case Shape::Owned:
        owned.emplace(candidate.title, tested);
        tested = owned->Handle();
        ASSERT_EQ(GetWindow(tested, GW_OWNER), window.Handle());
        break;
    }
    EXPECT_EQ(ListedAmong({tested}).size(), candidate.listed ? 1u : 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, GameWindowCandidate,
    ::testing::Values(Candidate{"Shown", kGameTitleW, Shape::Shown, true},
                      Candidate{"Minimized", kGameTitleW, Shape::Minimized, true},
                      Candidate{"Hidden", kGameTitleW, Shape::Hidden, false},
                      Candidate{"Owned", kGameTitleW, Shape::Owned, false},
                      Candidate{"LowerCase", L"world of warcraft", Shape::Shown, false},
                      Candidate{"TrailingSpace", L"World of Warcraft ", Shape::Shown, false},
                      Candidate{"LeadingSpace", L" World of Warcraft", Shape::Shown, false},
                      Candidate{"MoreText", L"World of Warcraft Launcher", Shape::Shown, false},
                      Candidate{"LongerThanTheTitleBuffer", kGameTitleW + std::wstring(200, L'x'), Shape::Shown, false},
                      Candidate{"Untitled", L"", Shape::Shown, false}),
    CaseName());
// clang-format on

// A thread that keeps opening game windows, raising them above all others and
// closing them again.
class WindowChurn {
public:
    WindowChurn() : thread_(CreateThread(nullptr, 0, &WindowChurn::Run, this, 0, nullptr)) {}
    ~WindowChurn()
    {
        stop_ = true;
        WaitForSingleObject(thread_.get(), INFINITE);
    }
    WindowChurn(const WindowChurn&) = delete;
    WindowChurn& operator=(const WindowChurn&) = delete;

    bool Started() const { return static_cast<bool>(thread_); }
    int WindowsOpened() const { return opened_; }

private:
    static DWORD WINAPI Run(void* self)
    {
        auto& churn = *static_cast<WindowChurn*>(self);
        while (!churn.stop_) {
            HWND window = CreateWindowExW(0, L"STATIC", kGameTitleW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 100,
                                          nullptr, nullptr, nullptr, nullptr);
            PlaceAt(window, HWND_TOP);
            ++churn.opened_;
            DispatchWaitingMessages();
            DestroyWindow(window);
        }
        return 0;
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    ScopedHandle thread_;
};

TEST(FindGameWindows, KeepsListingAStableWindowWhileOthersOpenMoveAndClose)
{
    RecordingWindow stable;
    ASSERT_TRUE(PlaceAt(stable.Handle(), HWND_BOTTOM));
    WindowChurn churn;
    ASSERT_TRUE(churn.Started());
    const ULONGLONG start = GetTickCount64();
    for (int refresh = 0; refresh < 200; ++refresh)
        ASSERT_EQ(ListedAmong({stable.Handle()}), std::vector<HWND>{stable.Handle()}) << "refresh " << refresh;
    EXPECT_LT(GetTickCount64() - start, 30'000u) << "the refreshes blocked";
    EXPECT_GT(churn.WindowsOpened(), 0);
}

TEST(WindowHandle, TravelsThroughTheListEntryUnchanged)
{
    RecordingWindow window;
    // HWND_TOPMOST and HWND_MESSAGE have the top bit of the 32-bit value set.
    for (HWND handle : {window.Handle(), HWND_BROADCAST, HWND_TOPMOST, HWND_MESSAGE}) {
        const std::string entry = WindowEntryText(desktop::IdOf(handle));
        const std::optional<WindowId> parsed = ParseWindowEntry(entry);
        ASSERT_HAS_VALUE(parsed) << entry;
        EXPECT_EQ(desktop::WindowOf(*parsed), handle) << entry;
    }
}

// The stand-in game in a process of its own, as the real client runs.
class StandInGameProcess {
public:
    StandInGameProcess()
    {
        wchar_t recordFolder[MAX_PATH];
        GetTempPathW(MAX_PATH, recordFolder);
        GetTempFileNameW(recordFolder, L"klg", 0, recordFile_);
        std::wstring commandLine = L"\"" + ExecutablePath() + L"\" \"" + recordFile_ + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &started)) {
            process_ = ScopedHandle(started.hProcess);
            CloseHandle(started.hThread);
            id_ = started.dwProcessId;
        }
    }
    ~StandInGameProcess()
    {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.get(), 1);
        DeleteFileW(recordFile_);
    }
    StandInGameProcess(const StandInGameProcess&) = delete;
    StandInGameProcess& operator=(const StandInGameProcess&) = delete;

    bool Started() const { return static_cast<bool>(process_); }

    // Its listed game window, once it shows one within `milliseconds`.
    std::optional<HWND> WaitForListedWindow(DWORD milliseconds) const
    {
        const ULONGLONG end = GetTickCount64() + milliseconds;
        do {
            for (HWND window : FindGameWindows({})) {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == id_)
                    return window;
            }
            Sleep(20);
        } while (GetTickCount64() < end);
        return std::nullopt;
    }

    bool WaitForExit(DWORD milliseconds) const
    {
        return WaitForSingleObject(process_.get(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    // The build gives its path relative to this test program's folder.
    static std::wstring ExecutablePath()
    {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self, length);
        path.erase(path.find_last_of(L"\\/") + 1);
        for (const char* c = KEYLOOM_STAND_IN_GAME; *c; ++c)
            path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
        return path;
    }

    wchar_t recordFile_[MAX_PATH] = {};
    ScopedHandle process_;
    DWORD id_ = 0;
};

TEST(FindGameWindows, ListsAnotherProgramsGameWindowUntilItCloses)
{
    StandInGameProcess game;
    ASSERT_TRUE(game.Started()) << "the stand-in game did not start";
    const std::optional<HWND> window = game.WaitForListedWindow(10'000);
    ASSERT_HAS_VALUE(window) << "the stand-in game's window was never listed";

    PostMessageW(*window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(game.WaitForExit(10'000));
    const std::vector<HWND> listed = FindGameWindows({});
    EXPECT_EQ(std::ranges::find(listed, *window), listed.end()) << "a closed window is still listed";
}

// EnumWindows calls the walk's callback from user32's frames, which a C++ exception
// cannot unwind in the 32-bit build: the program would end. A failure inside the
// callback, here memory running out as the game window is added to the list, comes
// out of FindGameWindows instead, in the caller's frames.
TEST(WindowWalk, AFailureInTheCallbackComesOutOfTheWalk)
{
    RecordingWindow game;
    bool failed = false;
    try {
        failAllocations = true;
        FindGameWindows({});
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    failAllocations = false;
    EXPECT_TRUE(failed) << "no failure came out of the walk";
    const std::vector<HWND> listed = FindGameWindows({});
    EXPECT_NE(std::ranges::find(listed, game.Handle()), listed.end()) << "the walk works again";
}

}  // namespace
}  // namespace keyloom::testing
