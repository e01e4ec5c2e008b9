#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <initializer_list>
#include <optional>
#include <set>
#include <vector>

#include "CaseNames.h"
#include "GlobalHotkey.h"
#include "HotkeyProbe.h"
#include "MessagePump.h"
#include "OptionalAssertions.h"
#include "ScopedWindow.h"

namespace keyloom::testing {
namespace {

using desktop::GlobalHotkey;
using desktop::HotkeyChange;
using desktop::HotkeyForChoice;
using desktop::kHotkeyChoices;

constexpr int kMarkerId = 0x7000;
constexpr DWORD kArrivalTimeoutMs = 5000;
// Pumped after each batch of keys, as the time before a person presses again: many
// release polls long, so a key that went up is known to be up.
constexpr DWORD kSettleMs = 100;

struct KeyEvent {
    UINT key;
    bool down;
};

KeyEvent Down(UINT key)
{
    return {key, true};
}
KeyEvent Up(UINT key)
{
    return {key, false};
}

// A hidden top-level window of this thread: a hotkey goes to a window of the thread
// that registers it. Hotkeys are shared by the whole desktop, so a second such window
// holds a key just as another program would.
class ThreadWindow : public ScopedWindow {
public:
    ThreadWindow()
        : ScopedWindow(CreateWindowExW(0, L"STATIC", L"Keyloom hotkey test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr))
    {
    }
};

// Whether the test runs in a Wine prefix of the build's own (scripts/wine-run), where
// nothing but the project's programs runs.
bool InOwnPrefix()
{
    wchar_t value[4];
    return GetEnvironmentVariableW(L"KEYLOOM_OWN_PREFIX", value, 4) > 0;
}

// A key the case needs is held by another program. On a user's desktop that program
// is the user's, and the case cannot run; in the build's own prefix it is one of the
// project's programs left running, a fault to report. `message` is a chain of stream
// insertions, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SKIP_UNLESS_OWN_PREFIX(message)                                                  \
    do {                                                                                 \
        if (InOwnPrefix())                                                               \
            FAIL() << message << ", in the build's own prefix: a program left running?"; \
        GTEST_SKIP() << message;                                                         \
    } while (false)
// NOLINTEND(bugprone-macro-parentheses)

// Real key input through SendInput, counted the way the main window toggles the
// cycle: each WM_HOTKEY that GlobalHotkey calls a fresh press.
class HotkeyPresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (UINT key = VK_F13; key <= VK_F24 && !marker_; ++key) {
            if (RegisterHotKey(window_.Handle(), kMarkerId, 0, key))
                marker_ = key;
        }
        if (!marker_)
            SKIP_UNLESS_OWN_PREFIX("other programs hold F13..F24");
        for (int choice = 0; choice < kHotkeyChoices; ++choice) {
            if (HotkeyIsFree(HotkeyForChoice(choice)))
                freeChoices_.push_back(choice);
        }
        if (freeChoices_.size() < 2)
            SKIP_UNLESS_OWN_PREFIX("other programs hold all but " << freeChoices_.size() << " of F1..F9");
    }

    void TearDown() override
    {
        for (UINT key : std::set<UINT>(held_))
            Send(Up(key));
        if (marker_)
            UnregisterHotKey(window_.Handle(), kMarkerId);
    }

    int FreeChoice(size_t n) const { return freeChoices_.at(n); }
    UINT FreeKey(size_t n) const { return HotkeyForChoice(FreeChoice(n)); }

    // Sends the keys, then taps the marker key. Input reaches the hotkeys in order, so
    // once the marker's WM_HOTKEY is here every earlier one is too.
    int TogglesFrom(std::initializer_list<KeyEvent> events)
    {
        const int before = toggles_;
        for (KeyEvent event : events)
            Send(event);
        Send(Down(marker_));
        Send(Up(marker_));
        EXPECT_TRUE(Pump(kArrivalTimeoutMs, true)) << "the marker key never arrived";
        Pump(kSettleMs, false);
        return toggles_ - before;
    }

    int Taps(UINT key) { return TogglesFrom({Down(key), Up(key)}); }

    void Send(KeyEvent event)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(event.key);
        input.ki.dwFlags = event.down ? 0 : KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
        if (event.down)
            held_.insert(event.key);
        else
            held_.erase(event.key);
    }

    // Handles this thread's messages for `milliseconds`; true as soon as the marker's
    // WM_HOTKEY arrives when `untilMarker`.
    bool Pump(DWORD milliseconds, bool untilMarker)
    {
        return desktop::TakeMessagesUntil(nullptr, milliseconds, [&](const MSG& message) {
                   return Handle(message) && untilMarker;
               }) == desktop::WaitEnd::Stopped;
    }

    // True for the marker's WM_HOTKEY.
    bool Handle(const MSG& message)
    {
        if (message.message == WM_TIMER && message.hwnd == window_.Handle())
            ++timerMessages_;
        DispatchMessageW(&message);
        if (message.message != WM_HOTKEY)
            return false;
        if (message.hwnd != window_.Handle()) {
            ++othersGot_;
            return false;
        }
        if (message.wParam == kMarkerId)
            return true;
        // Without a GlobalHotkey, any WM_HOTKEY here is a registration that outlived it.
        if (!hotkey_ || hotkey_->IsFreshPress(message.wParam))
            ++toggles_;
        return false;
    }

    ThreadWindow window_;
    // Every test has it until an ending test ends it; a test asserts it is there
    // (ASSERT_HAS_VALUE) before using it.
    std::optional<GlobalHotkey> hotkey_{std::in_place, window_.Handle()};
    UINT marker_ = 0;
    std::vector<int> freeChoices_;
    std::set<UINT> held_;
    int toggles_ = 0;
    int othersGot_ = 0;  // WM_HOTKEYs for this thread's other windows
    int timerMessages_ = 0;
};

struct Choice {
    int index;
    UINT key;
};

class ChosenKey : public HotkeyPresses, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChosenKey, TogglesWhenPressed)
{
    const auto [index, key] = GetParam();
    if (!HotkeyIsFree(key))
        SKIP_UNLESS_OWN_PREFIX("another program holds this key");
    ASSERT_HAS_VALUE(hotkey_);
    ASSERT_EQ(hotkey_->RegisterSelectedHotKey(index), HotkeyChange::Registered);
    EXPECT_EQ(hotkey_->RegisteredKey(), key);
    EXPECT_EQ(Taps(key), 1);
}

INSTANTIATE_TEST_SUITE_P(FunctionKeys, ChosenKey,
                         ::testing::Values(Choice{0, VK_F1}, Choice{1, VK_F2}, Choice{2, VK_F3}, Choice{3, VK_F4},
                                           Choice{4, VK_F5}, Choice{5, VK_F6}, Choice{6, VK_F7}, Choice{7, VK_F8},
                                           Choice{8, VK_F9}));

TEST_F(HotkeyPresses, EachChoiceLeavesExactlyTheChosenKeyToggling)
{
    ASSERT_HAS_VALUE(hotkey_);
    const UINT keys[] = {FreeKey(0), FreeKey(1)};
    for (size_t chosen : {0u, 1u, 1u, 0u}) {
        SCOPED_TRACE(::testing::Message() << "after choosing F" << FreeChoice(chosen) + 1);
        ASSERT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(chosen)), HotkeyChange::Registered);
        EXPECT_EQ(hotkey_->RegisteredKey(), keys[chosen]);
        for (size_t pressed : {0u, 1u})
            EXPECT_EQ(Taps(keys[pressed]), pressed == chosen ? 1 : 0) << "pressed F" << FreeChoice(pressed) + 1;
    }
    EXPECT_TRUE(HotkeyIsFree(keys[1])) << "the key chosen before is still held";
}

TEST_F(HotkeyPresses, AnIndexNamingNoKeyRegistersNothingAndKeepsTheCurrentKey)
{
    ASSERT_HAS_VALUE(hotkey_);
    EXPECT_EQ(hotkey_->RegisterSelectedHotKey(-1), HotkeyChange::NamesNoKey);
    EXPECT_EQ(hotkey_->RegisteredKey(), 0u);

    ASSERT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(0)), HotkeyChange::Registered);
    for (int index : {-1, kHotkeyChoices, 100, INT_MIN}) {
        EXPECT_EQ(hotkey_->RegisterSelectedHotKey(index), HotkeyChange::NamesNoKey) << index;
        EXPECT_EQ(hotkey_->RegisteredKey(), FreeKey(0)) << index;
    }
    EXPECT_EQ(Taps(FreeKey(0)), 1);
}

TEST_F(HotkeyPresses, AKeyAnotherProgramHoldsIsNotTakenAndTheCurrentKeyKeepsWorking)
{
    ASSERT_HAS_VALUE(hotkey_);
    const UINT taken = FreeKey(1);
    HeldHotkey otherProgram(taken);
    ASSERT_TRUE(otherProgram.Held());

    EXPECT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(1)), HotkeyChange::HeldElsewhere);
    EXPECT_EQ(hotkey_->RegisteredKey(), 0u);

    ASSERT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(0)), HotkeyChange::Registered);
    EXPECT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(1)), HotkeyChange::HeldElsewhere);
    EXPECT_EQ(hotkey_->RegisteredKey(), FreeKey(0));
    EXPECT_EQ(Taps(taken), 0);
    EXPECT_EQ(othersGot_, 1) << "the other program lost its key";
    EXPECT_EQ(Taps(FreeKey(0)), 1) << "the previous key stopped toggling";

    // Once the other program lets go, choosing the key again takes it.
    otherProgram.Free();
    EXPECT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(1)), HotkeyChange::Registered);
    EXPECT_EQ(Taps(taken), 1);
    EXPECT_EQ(Taps(FreeKey(0)), 0);
}

TEST_F(HotkeyPresses, AHeldKeyTogglesOnceAndAgainAfterItIsReleased)
{
    ASSERT_HAS_VALUE(hotkey_);
    const UINT key = FreeKey(0);
    ASSERT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(0)), HotkeyChange::Registered);
    // Key-downs without a key-up are how the keyboard repeats a held key.
    EXPECT_EQ(TogglesFrom({Down(key), Down(key), Down(key), Down(key), Down(key)}), 1);
    EXPECT_EQ(TogglesFrom({Down(key), Down(key)}), 0) << "the key is still held";
    EXPECT_EQ(TogglesFrom({Up(key)}), 0);
    EXPECT_EQ(TogglesFrom({Down(key), Down(key)}), 1) << "a new press after the release";
    EXPECT_EQ(TogglesFrom({Up(key)}), 0);
}

struct Ending : NamedCase {
    void (*end)(std::optional<GlobalHotkey>& hotkey);
};

class HotkeyEnding : public HotkeyPresses, public ::testing::WithParamInterface<Ending> {};

// Ended while the key is held down, with the release watch running.
TEST_P(HotkeyEnding, FreesTheKeyAndLeavesNoTimer)
{
    ASSERT_HAS_VALUE(hotkey_);
    const UINT key = FreeKey(0);
    ASSERT_EQ(hotkey_->RegisterSelectedHotKey(FreeChoice(0)), HotkeyChange::Registered);
    ASSERT_EQ(TogglesFrom({Down(key)}), 1);

    GetParam().end(hotkey_);
    const int timerMessages = timerMessages_;
    Pump(kSettleMs, false);
    EXPECT_EQ(timerMessages_, timerMessages) << "a timer still watches the key";
    EXPECT_EQ(TogglesFrom({Up(key), Down(key), Up(key)}), 0);
    EXPECT_EQ(othersGot_, 0);
    EXPECT_TRUE(HotkeyIsFree(key));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HotkeyEnding,
    ::testing::Values(Ending{"Unregister", [](std::optional<GlobalHotkey>& hotkey) { hotkey->Unregister(); }},
                      Ending{"Destruction", [](std::optional<GlobalHotkey>& hotkey) { hotkey.reset(); }}),
    CaseName());

}  // namespace
}  // namespace keyloom::testing
