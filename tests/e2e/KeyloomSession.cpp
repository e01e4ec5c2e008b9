#include "KeyloomSession.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "HotkeyProbe.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {

namespace {

// An environment variable set for the programs started while the object lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        if (!value.empty())
            SetEnvironmentVariableW(name_, value.c_str());
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name_;
};

}  // namespace

std::wstring EntryFor(HWND game)
{
    return std::to_wstring(reinterpret_cast<uintptr_t>(game) & 0xFFFFFFFFu);
}

void KeyloomSession::StartKeyloomBesideGames(int games, GameBehaviour behaviour)
{
    ASSERT_TRUE(HotkeyIsFree(VK_F1)) << "another program holds F1";
    ASSERT_NO_FATAL_FAILURE(OpenGames(games, behaviour));
    {
        const ScopedEnvironment fault(L"KEYLOOM_FAULT", fault_);
        keyloom_ = std::make_unique<KeyloomCopy>(program_);
    }
    ASSERT_NE(Form(), nullptr) << "Keyloom showed no window";
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [] { return !HotkeyIsFree(VK_F1); })) << "Keyloom registers F1 at start";
}

void KeyloomSession::StartSecondCopy()
{
    // Right of the first place, clear of it and above the games.
    constexpr POINT kAside = {368, 0};
    ASSERT_TRUE(MoveByCaption(Form(), kAside)) << "the first copy was not dragged aside";
    secondCopy_ = std::make_unique<KeyloomCopy>(program_);
    ASSERT_NE(secondCopy_->Form(), nullptr) << "the second copy showed no window";
}

void KeyloomSession::OpenGames(int count, GameBehaviour behaviour)
{
    for (int i = 0; i < count; ++i) {
        games_.push_back(std::make_unique<StandInGame>(POINT{40 + 360 * i, 400}, behaviour));
        ASSERT_NE(games_.back()->Window(), nullptr) << "the stand-in game showed no window";
        ASSERT_TRUE(ClickToFocus(games_.back()->Window()));
    }
}

void KeyloomSession::SetUpCycle(const CycleSettings& cycle, int games, GameBehaviour behaviour)
{
    ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(games, behaviour));
    ASSERT_NO_FATAL_FAILURE(EnterCycle(cycle));
    ASSERT_NO_FATAL_FAILURE(PickGame(GameOf(GamesTopDown().front())));
}

void KeyloomSession::UseFaultyPlatform(std::wstring fault)
{
    program_ = ProgramUnderTest(KEYLOOM_FAULTY_PROGRAM, L"tests\\e2e\\keyloom_faulty.exe");
    fault_ = std::move(fault);
}

std::vector<HWND> KeyloomSession::GamesTopDown() const
{
    std::vector<HWND> windows;
    for (const auto& game : games_)
        windows.insert(windows.begin(), game->Window());
    return windows;
}

StandInGame& KeyloomSession::GameOf(HWND window) const
{
    return **std::ranges::find_if(games_, [&](const auto& game) { return game->Window() == window; });
}

void KeyloomCopy::CloseTakenKeyBox(const std::wstring& key) const
{
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return (box = Dialog()) != nullptr; }))
        << "no box tells that " << ::testing::PrintToString(key) << " is taken";
    EXPECT_EQ(TextOf(box), L"Keyloom");
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), ui::TForm1::HotkeyTakenText(key.c_str()));
    EXPECT_EQ(CountDialogsOf(Form()), 1u) << "a box over the box";
    ClickWindow(GetDlgItem(box, IDOK));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return !IsWindow(box); })) << "the box did not close";
}

void KeyloomCopy::SetField(HWND field, std::wstring_view text)
{
    ASSERT_TRUE(ReplaceText(field, text))
        << "typed into control " << GetDlgCtrlID(field) << ", which holds " << ::testing::PrintToString(TextOf(field));
}

void KeyloomCopy::PickEntry(size_t index)
{
    ASSERT_TRUE(PickListEntry(Control(ui::IdListBox1), index)) << "entry " << index << " was not selected";
}

void KeyloomCopy::PickGame(const StandInGame& game)
{
    ASSERT_TRUE(RefreshAndPick(Form(), EntryFor(game.Window())))
        << "the list does not show the game, or its entry was not selected";
}

void KeyloomCopy::PickHotkey(size_t index)
{
    ASSERT_TRUE(PickComboItem(Control(ui::IdComboBox1), index)) << "hotkey choice " << index << " was not picked";
}

void KeyloomCopy::EnterCycle(const CycleSettings& cycle)
{
    const ui::ControlId refused =
        testing::EnterCycle(Form(), std::wstring(cycle.sequence.begin(), cycle.sequence.end()),
                            std::to_wstring(cycle.clickMs), std::to_wstring(cycle.skipMs));
    ASSERT_EQ(refused, ui::IdForm) << "typed into control " << refused << ", which holds "
                                   << ::testing::PrintToString(TextOf(Control(refused)));
}

int64_t KeyloomSession::PressHotkey(WORD key)
{
    const int64_t pressUs = Now();
    PressKey(key);
    return pressUs;
}

int64_t KeyloomSession::StartAndAwait(const StandInGame& game, size_t keys, WORD key)
{
    const int64_t pressUs = PressHotkey(key);
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(game.Records(), pressUs) >= keys; }))
        << "the game got fewer than " << keys << " keys after the hotkey";
    return pressUs;
}

int64_t KeyloomSession::StopAndExpectQuiet(const StandInGame& game, WORD key)
{
    const int64_t pressUs = PressHotkey(key);
    PumpMessages(kQuietAfterStopMs);
    const std::vector<int64_t> late = KeyDownTimes(game.Records(), pressUs + kStopGraceUs);
    EXPECT_TRUE(late.empty()) << late.size() << " keys came after the stop, the last "
                              << (late.empty() ? 0 : late.back() - pressUs) << " us after the press";
    return pressUs;
}

HotkeyRun KeyloomSession::RunUntilKeys(const StandInGame& game, size_t keys, WORD key)
{
    const int64_t startUs = StartAndAwait(game, keys, key);
    return {startUs, StopAndExpectQuiet(game, key)};
}

void KeyloomSession::ExpectF1StartsAndStops()
{
    const HotkeyRun run = RunUntilKeys(Game(), 3);
    const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), run.startPressUs);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front().code, WPARAM('1'));
}

void KeyloomSession::ExpectKeyloomAliveWithoutABox()
{
    EXPECT_EQ(keyloom_->ExitCode(), STILL_ACTIVE) << "Keyloom ended";
    EXPECT_TRUE(IsWindow(Form()));
    EXPECT_EQ(Dialog(), nullptr) << "Keyloom shows a box";
}

}  // namespace keyloom::testing
