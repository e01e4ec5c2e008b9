#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HotkeyProbe.h"
#include "RealInput.h"
#include "GameProgram.h"
#include "SteadyTimer.h"
#include "TickAlarm.h"
#include "Unit1.h"

namespace keyloom::testing {
namespace {

// What the user sets up: a sequence with a pause, and the two waits.
constexpr char kSequence[] = "12 3";
constexpr int kClickMs = 50;
constexpr int kSkipMs = 120;

// Key arrival times are compared with the ideal schedule counted from the first key.
// Keyloom keeps to it within a few ms here (6 ms at most over nine runs), but the
// machine is shared and single wake-ups of either program can be 15-50 ms late.
// 40 ms still tells a pause of the click wait (50 ms) from one of the skip wait
// (120 ms), and catches any wait missed or taken twice.
constexpr int64_t kScheduleToleranceUs = 40'000;
// Keys already on their way when the stop press is handled; a cycle that ran on
// would send one at least every click + skip wait (170 ms) within the quiet time.
constexpr int64_t kStopGraceUs = 100'000;
constexpr DWORD kQuietAfterStopMs = 300;
// The first run stops right after a '2' (five passes and "12"), in the middle of a
// pass, so a second start that carried on would begin with '3', not '1'.
constexpr size_t kFirstRunKeys = 17;
constexpr size_t kSecondRunKeys = 3;

int64_t Now()
{
    static const desktop::PerformanceClock clock;
    return clock.NowMicroseconds();
}

// A key as Keyloom sends it: WM_KEYDOWN then WM_KEYUP of one code, lParam 0.
struct DeliveredKey {
    WPARAM code;
    int64_t atUs;  // the key-down's arrival
};

struct IdealKey {
    WPARAM code;
    int64_t atUs;  // after the start
};

// The cycle's schedule: the first key one click wait after the start; the wait
// before a space is the skip wait, every other wait (also the one before a pass
// that begins with a space) the click wait; a space sends nothing.
std::vector<IdealKey> IdealKeys(std::string_view sequence, size_t count)
{
    std::vector<IdealKey> keys;
    int64_t at = 0;
    for (size_t step = 0; keys.size() < count; ++step) {
        const size_t position = step % sequence.size();
        at += (position > 0 && sequence[position] == ' ') ? kSkipMs * 1000 : kClickMs * 1000;
        if (sequence[position] != ' ')
            keys.push_back({static_cast<WPARAM>(sequence[position]), at});
    }
    return keys;
}

// The driver types nothing into a game; the one piece of real input a game gets is
// the release of F1 while it has the keyboard focus, since a hotkey takes only the
// key-down. Such a release carries a real lParam (scan code, transition bits), which
// Keyloom's keys never do. Every other record must be one of Keyloom's keys.
bool IsHotkeyRelease(const KeyMessage& m)
{
    return m.message == WM_KEYUP && m.wParam == VK_F1 && m.lParam != 0;
}

size_t CountHotkeyReleases(const std::vector<KeyMessage>& records)
{
    return static_cast<size_t>(std::ranges::count_if(records, IsHotkeyRelease));
}

std::string Describe(const KeyMessage& m)
{
    return "message " + std::to_string(m.message) + " wParam " + std::to_string(m.wParam) + " lParam " +
           std::to_string(m.lParam);
}

// For following a game while it records: its newest key may still lack the key-up.
size_t CountKeyDowns(const std::vector<KeyMessage>& records, int64_t fromUs)
{
    return static_cast<size_t>(std::ranges::count_if(
        records, [&](const KeyMessage& m) { return m.message == WM_KEYDOWN && m.atMicroseconds >= fromUs; }));
}

// Keyloom's keys among the records from `fromUs` on; adds a failure for any record
// that is neither a key pair with lParam 0 nor a hotkey release.
std::vector<DeliveredKey> KeyloomKeys(const std::vector<KeyMessage>& records, int64_t fromUs, int64_t untilUs)
{
    std::vector<KeyMessage> own;
    for (const KeyMessage& m : records)
        if (m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs && !IsHotkeyRelease(m))
            own.push_back(m);
    std::vector<DeliveredKey> keys;
    for (size_t i = 0; i < own.size(); i += 2) {
        const KeyMessage& down = own[i];
        const bool paired = i + 1 < own.size() && own[i + 1].message == WM_KEYUP && own[i + 1].wParam == down.wParam &&
                            own[i + 1].lParam == 0;
        if (down.message != WM_KEYDOWN || down.lParam != 0 || !paired) {
            ADD_FAILURE() << "record " << i << " is no key-down/key-up pair with lParam 0: " << Describe(down);
            return keys;
        }
        keys.push_back({down.wParam, down.atMicroseconds});
    }
    return keys;
}

// One start-stop run as the driver made it, with the press times it knows.
struct HotkeyRun {
    int64_t startPressUs;
    int64_t stopPressUs;
};

void ExpectRunFollowsTheSchedule(const std::vector<DeliveredKey>& keys, const HotkeyRun& run)
{
    ASSERT_FALSE(keys.empty());
    const std::vector<IdealKey> ideal = IdealKeys(kSequence, keys.size());
    // The press is known only to come before the start, so this bound is one-sided.
    EXPECT_GE(keys[0].atUs - run.startPressUs, ideal[0].atUs - SteadyTimer::kEarlyToleranceMicroseconds)
        << "the first key comes one click wait after the start, not sooner";
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].code, ideal[i].code) << "key " << i;
        const int64_t errorUs = (keys[i].atUs - keys[0].atUs) - (ideal[i].atUs - ideal[0].atUs);
        EXPECT_LE(std::abs(errorUs), kScheduleToleranceUs) << "key " << i << " is " << errorUs << " us off";
    }
    EXPECT_LT(keys.back().atUs, run.stopPressUs + kStopGraceUs) << "a key came after the stop";
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A click, then a wait until the keyboard focus has really moved: input sent
// sooner can still land in the window that had it.
bool ClickToFocus(HWND window, POINT offset = {-1, -1})
{
    ClickWindow(window, offset);
    return PumpUntil(3000, [&] { return FocusOf(window) == window; });
}

// Another program's control answers WM_GETTEXT; GetWindowText would give only the
// text it was created with.
std::wstring TextOf(HWND control)
{
    std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::vector<std::wstring> ListEntries(HWND list)
{
    std::vector<std::wstring> entries(static_cast<size_t>(SendMessageW(list, LB_GETCOUNT, 0, 0)));
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1);
        entries[i].resize(
            static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entries[i].data()))));
    }
    return entries;
}

std::wstring EntryFor(HWND game)
{
    return std::to_wstring(reinterpret_cast<uintptr_t>(game) & 0xFFFFFFFFu);
}

struct Scenario {
    const char* name;
    int games;          // stand-in games open, all titled "World of Warcraft"
    size_t pickedEntry; // entry 0 is the uppermost game
    bool hideToTray;    // "Свернуть" after setting up, before the hotkey
};

void PrintTo(const Scenario& c, std::ostream* out)
{
    *out << c.name;
}

// Keyloom and the games as the user sees them; the driver only clicks and types.
class EndToEnd : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HotkeyIsFree(VK_F1)) << "another program holds F1";
        ASSERT_NO_FATAL_FAILURE(OpenGames(GetParam().games));
        keyloom_ = std::make_unique<RunningProgram>(L"\"" KEYLOOM_PROGRAM L"\"", ui::TForm1::kClassName);
        ASSERT_NE(Form(), nullptr) << "Keyloom showed no window";
        ASSERT_TRUE(PumpUntil(3000, [] { return !HotkeyIsFree(VK_F1); })) << "Keyloom registers F1 at start";
    }

    // Games side by side below Keyloom's window, each clicked once, so the last one
    // opened is the most recently activated.
    void OpenGames(int count)
    {
        for (int i = 0; i < count; ++i) {
            games_.push_back(std::make_unique<StandInGame>(POINT{40 + 360 * i, 400}));
            ASSERT_NE(games_.back()->Window(), nullptr) << "the stand-in game showed no window";
            ASSERT_TRUE(ClickToFocus(games_.back()->Window()));
        }
    }

    HWND Form() const { return keyloom_->Window(); }
    HWND Control(ui::ControlId id) const { return GetDlgItem(Form(), id); }

    // Uppermost first, as the list shows them.
    std::vector<HWND> GamesTopDown() const
    {
        std::vector<HWND> windows;
        for (auto game = games_.rbegin(); game != games_.rend(); ++game)
            windows.push_back((*game)->Window());
        return windows;
    }

    StandInGame& GameOf(HWND window) const
    {
        return **std::ranges::find_if(games_, [&](const auto& game) { return game->Window() == window; });
    }

    void ReplaceText(ui::ControlId id, std::wstring_view text)
    {
        const HWND field = Control(id);
        ASSERT_TRUE(ClickToFocus(field, {8, 8}));
        PressKey(VK_END);
        for (size_t i = TextOf(field).size(); i > 0; --i)
            PressKey(VK_BACK);
        TypeText(text);
        ASSERT_TRUE(PumpUntil(2000, [&] { return TextOf(field) == text; })) << "typed into control " << id;
    }

    void ClickButton(ui::ControlId id) { ClickWindow(Control(id)); }

    void PickEntry(size_t index)
    {
        const HWND list = Control(ui::IdListBox1);
        const auto itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        POINT item = {10, static_cast<int>(index) * itemHeight + itemHeight / 2};
        ClientToScreen(list, &item);
        ClickAt(item);
        ASSERT_TRUE(PumpUntil(2000, [&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == LRESULT(index); }));
    }

    void SetUpTheCycle()
    {
        ReplaceText(ui::IdEdit1, std::wstring(std::begin(kSequence), std::end(kSequence) - 1));
        ReplaceText(ui::IdSpinEdit1, std::to_wstring(kClickMs));
        ReplaceText(ui::IdSpinEdit2, std::to_wstring(kSkipMs));
    }

    // Presses F1, lets `keys` of Keyloom's keys reach `game`, presses F1 again and
    // waits a quiet time.
    HotkeyRun StartAndStop(const StandInGame& game, size_t keys)
    {
        HotkeyRun run{Now(), 0};
        PressKey(VK_F1);
        EXPECT_TRUE(PumpUntil(5000, [&] { return CountKeyDowns(game.Records(), run.startPressUs) >= keys; }))
            << "the game got fewer than " << keys << " keys";
        run.stopPressUs = Now();
        PressKey(VK_F1);
        PumpMessages(kQuietAfterStopMs);
        return run;
    }

    std::vector<std::unique_ptr<StandInGame>> games_;
    std::unique_ptr<RunningProgram> keyloom_;
};

TEST_P(EndToEnd, KeysReachOnlyThePickedGameOnScheduleFromTheFirstUntilStopped)
{
    const Scenario& c = GetParam();
    const std::vector<HWND> listed = GamesTopDown();
    std::vector<std::wstring> entries;
    for (HWND game : listed)
        entries.push_back(EntryFor(game));

    ASSERT_NO_FATAL_FAILURE(SetUpTheCycle());
    ClickButton(ui::IdDaxsq);
    ASSERT_TRUE(PumpUntil(2000, [&] { return ListEntries(Control(ui::IdListBox1)) == entries; }))
        << "the list shows every game by its handle, the uppermost first";
    ASSERT_NO_FATAL_FAILURE(PickEntry(c.pickedEntry));
    if (c.hideToTray) {
        ClickButton(ui::IdButton2);
        ASSERT_TRUE(PumpUntil(2000, [&] { return !IsWindowVisible(Form()); }));
    }
    // The user switches to the uppermost game; with two, that is the one not picked,
    // so keys that followed the focus would show.
    const HWND focused = listed[0];
    ASSERT_TRUE(ClickToFocus(focused));

    StandInGame& picked = GameOf(listed[c.pickedEntry]);
    const std::array<HotkeyRun, 2> runs = {StartAndStop(picked, kFirstRunKeys), StartAndStop(picked, kSecondRunKeys)};
    EXPECT_EQ(IsWindowVisible(Form()) != FALSE, !c.hideToTray) << "the hotkey leaves the window as it was";

    for (HWND window : listed) {
        StandInGame& game = GameOf(window);
        ASSERT_TRUE(game.Close());
        const std::vector<KeyMessage> records = game.Records();
        EXPECT_EQ(CountHotkeyReleases(records), window == focused ? 2 * runs.size() : 0) << "F1 releases";
        if (&game != &picked) {
            EXPECT_TRUE(KeyloomKeys(records, 0, INT64_MAX).empty()) << "a game not picked got keys";
        }
    }
    const std::vector<KeyMessage> records = picked.Records();
    EXPECT_TRUE(KeyloomKeys(records, 0, runs[0].startPressUs).empty()) << "keys before the start";
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[0].startPressUs, runs[1].startPressUs), runs[0]);
    ExpectRunFollowsTheSchedule(KeyloomKeys(records, runs[1].startPressUs, INT64_MAX), runs[1]);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd,
                         ::testing::Values(Scenario{"OneGame", 1, 0, false},
                                           Scenario{"TwoGamesTheLowerPicked", 2, 1, false},
                                           Scenario{"HiddenInTheTray", 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
