#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

constexpr CycleSettings kOneKeyCycle = {"1", 50, 50};

// Keyloom's own code on a platform that fails it (FaultyPlatform.cpp); real input only.
class FaultyPlatform : public ::testing::Test, protected KeyloomSession {
protected:
    struct Boxes {
        size_t count = 0;
        int64_t firstSeenUs = 0;
    };

    // Closes every box Keyloom shows, one after the other, each captioned "Keyloom"
    // and saying `text` (or, with `partOfText`, holding it).
    Boxes CloseBoxes(std::wstring_view text, bool partOfText = false)
    {
        Boxes boxes;
        HWND box = nullptr;
        while (PumpUntil(boxes.count == 0 ? kReactionTimeoutMs : kQuietAfterStopMs,
                         [&] { return (box = Dialog()) != nullptr; })) {
            if (++boxes.count == 1)
                boxes.firstSeenUs = Now();
            EXPECT_EQ(TextOf(box), L"Keyloom");
            const std::wstring says = TextOf(GetDlgItem(box, 0xFFFF));
            EXPECT_TRUE(partOfText ? says.find(text) != std::wstring::npos : says == text)
                << "the box says " << ::testing::PrintToString(says);
            ClickWindow(GetDlgItem(box, IDOK));
            if (!PumpUntil(kReactionTimeoutMs, [&] { return !IsWindow(box); }) || boxes.count > 3)
                break;
        }
        return boxes;
    }

    // No key came from `fromUs` on, up to a quiet time after now.
    void ExpectNoKeySince(int64_t fromUs)
    {
        PumpMessages(kQuietAfterStopMs);
        const std::vector<int64_t> late = KeyDownTimes(Game().Records(), fromUs);
        EXPECT_TRUE(late.empty()) << late.size() << " keys came after the box, the first "
                                  << (late.empty() ? 0 : late.front() - fromUs) << " us after it";
    }
};

// A procedure of the window's thread that fails as memory runs out while Keyloom reads
// a field holding a pasted text of 10,000 digits.
struct FailingProcedure : NamedCase {
    ui::ControlId field;
    void (*readField)(class MemoryRunsOut&);  // makes Keyloom read it
    const wchar_t* fieldText;                 // what the user types into the field afterwards
};

class MemoryRunsOut : public FaultyPlatform, public ::testing::WithParamInterface<FailingProcedure> {
public:
    static void PressF1(MemoryRunsOut&) { PressKey(VK_F1); }
    // The spin edit checks its value once it loses the focus.
    static void ClickAnotherField(MemoryRunsOut& test) { ClickWindow(test.Control(ui::IdEdit1), {8, 8}); }

protected:
    // Selects the whole text and types over it: deleting 10,000 characters one by one
    // would take Wine's edit control minutes.
    void TypeOverTheText(HWND field, std::wstring_view text)
    {
        ASSERT_TRUE(ClickToFocus(field, {8, 8}));
        PressKey(VK_HOME);
        HoldKey(VK_SHIFT, true);
        PressKey(VK_END);
        HoldKey(VK_SHIFT, false);
        TypeText(text);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return TextOf(field) == text; }));
    }
};

// The failure shows in one box captioned "Keyloom": the box takes the focus from a
// spin edit that failed, which fails once more as it loses it, and that second failure
// is not shown over the first. Closing it, the user finds Keyloom running, no key
// pressed since the failure, and F1 toggling the cycle once the field is put right.
TEST_P(MemoryRunsOut, TheFailureIsShownAndKeyloomCarriesOn)
{
    const FailingProcedure& c = GetParam();
    UseFaultyPlatform(L"low-memory");
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kOneKeyCycle));
    const HWND field = Control(c.field);
    // More to read than 16 KiB as UTF-16; few enough for Wine's edit control to take
    // the paste quickly.
    ASSERT_TRUE(PutOnClipboard(std::wstring(10'000, L'7')));
    ASSERT_TRUE(ClickToFocus(field, {8, 8}));
    PressKey(VK_END);
    PressWithControl('V');
    c.readField(*this);
    const Boxes boxes = CloseBoxes(L"bad_alloc", true);
    EXPECT_EQ(boxes.count, 1u) << "boxes that told of the failure";
    ExpectNoKeySince(boxes.firstSeenUs);

    ASSERT_NO_FATAL_FAILURE(TypeOverTheText(field, c.fieldText));
    ExpectF1StartsAndStops();
    ExpectKeyloomAliveWithoutABox();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Procedures, MemoryRunsOut,
    ::testing::Values(
        // The window procedure: F1 reads the sequence.
        FailingProcedure{"HotkeyReadsTheSequence", ui::IdEdit1, &MemoryRunsOut::PressF1, L"1"},
        // The spin edit's subclass procedure.
        FailingProcedure{"SpinEditLosesTheFocus", ui::IdSpinEdit2, &MemoryRunsOut::ClickAnotherField, L"500"}),
    CaseName());
// clang-format on

// A tick that fails on the key thread (its third key-down throws) is shown once, by
// the window, and stops the cycle: no key follows. F1 then starts it as ever.
TEST_F(FaultyPlatform, AFailingTickIsShownOnceAndStopsTheCycle)
{
    UseFaultyPlatform(L"failing-tick");
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kOneKeyCycle));
    PressKey(VK_F1);
    const Boxes boxes = CloseBoxes(L"the key could not be pressed");
    EXPECT_EQ(boxes.count, 1u) << "boxes that told of the failure";
    EXPECT_EQ(KeyDownTimes(Game().Records()).size(), 2u) << "keys before the failing one";
    ExpectNoKeySince(boxes.firstSeenUs);
    ExpectF1StartsAndStops();
    ExpectKeyloomAliveWithoutABox();
}

// A game that refuses the keys. On Windows: a game run as administrator while Keyloom
// is not (or elevated under another account, whose token Keyloom may not read), whose
// sends fail or are dropped, or whose probe is held back too; a send that fails for any
// other reason. The game's rights choose the words. Wine refuses nothing, so the
// platform does it here.
struct Refusing : NamedCase {
    const wchar_t* fault;
    const wchar_t* told;
};

class RefusedKeys : public FaultyPlatform, public ::testing::WithParamInterface<Refusing> {};

// The refusal stops the cycle and one box, captioned "Keyloom", tells the player
// why, however long it stays open and however often F1 starts the cycle meanwhile
// (a refusal then only stops it). Closed, no other box follows, and F1 starts the
// cycle anew, which the game refuses again. No key reaches the game.
// While the box is up F1 starts and soon stops the cycle, twice: a drop is told about
// 3 s after its key-down, and would otherwise stop a start the next F1 was to stop.
TEST_P(RefusedKeys, AreToldInOneBoxAtATime)
{
    constexpr int kStartsWhileShown = 2;
    constexpr DWORD kRunWhileShownMs = 150;
    UseFaultyPlatform(GetParam().fault);
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kOneKeyCycle));
    for (int start = 0; start < 2; ++start) {
        PressKey(VK_F1);
        HWND box = nullptr;
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return (box = Dialog()) != nullptr; }))
            << "no box tells of the refused keys";
        EXPECT_EQ(TextOf(box), L"Keyloom");
        EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), GetParam().told);
        for (int press = 0; press < kStartsWhileShown; ++press) {
            PressKey(VK_F1);
            PumpMessages(kRunWhileShownMs);
            PressKey(VK_F1);
            PumpMessages(kQuietAfterStopMs);
        }
        EXPECT_EQ(CountDialogsOf(Form()), 1u) << "a box over the box";
        ClickWindow(GetDlgItem(box, IDOK));
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return Dialog() == nullptr; }));
        PumpMessages(kQuietAfterStopMs);
        EXPECT_EQ(Dialog(), nullptr) << "another box followed";
    }
    EXPECT_TRUE(KeyDownTimes(Game().Records()).empty()) << "a refused key reached the game";
    EXPECT_EQ(keyloom_->ExitCode(), STILL_ACTIVE) << "Keyloom ended";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Games, RefusedKeys,
    ::testing::Values(
        Refusing{"SendsDeniedAccess",                    L"refused-access",              ui::TForm1::kKeysRefusedText},
        Refusing{"SendsFailingOtherwise",                L"refused-other",               ui::TForm1::kKeysNotTakenText},
        Refusing{"SendsFailingOtherwiseWithHigherRights", L"higher-rights,refused-other", ui::TForm1::kKeysRefusedText},
        Refusing{"KeysDroppedSilently",                  L"dropped",                     ui::TForm1::kKeysNotTakenText},
        Refusing{"KeysDroppedWithHigherRights",          L"higher-rights,dropped",       ui::TForm1::kKeysRefusedText},
        Refusing{"KeysDroppedWithTheTokenRefused",       L"token-refused,dropped",       ui::TForm1::kKeysRefusedText},
        Refusing{"NothingAnsweredWithHigherRights",      L"higher-rights,withheld",      ui::TForm1::kKeysRefusedText}),
    CaseName());
// clang-format on

// A game of higher rights may let Keyloom's keys in (ChangeWindowMessageFilterEx):
// its rights alone refuse nothing, and it gets every key, with no box.
TEST_F(FaultyPlatform, AGameOfHigherRightsThatTakesTheKeysGetsThem)
{
    UseFaultyPlatform(L"higher-rights");
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle));
    const HotkeyRun run = RunUntilKeys(Game(), 6);
    ASSERT_TRUE(Game().Close());
    ExpectRunFollowsTheSchedule(KeyloomKeys(Game().Records(), run.startPressUs), run);
    ExpectKeyloomAliveWithoutABox();
}

// The window's thread stalls 200 ms on each click, as on a slow machine or beside a
// busy shell; clicked into while the cycle runs, it holds no key back: the keys keep
// their places.
TEST_F(FaultyPlatform, AStalledWindowHoldsNoKeyBack)
{
    constexpr int kClicks = 6;
    UseFaultyPlatform(L"stalled-window");
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(kPlayersCycle));
    const HWND fields[] = {Control(ui::IdEdit1), Control(ui::IdSpinEdit2)};
    HotkeyRun run{StartAndAwait(Game(), 3), 0};
    for (int click = 0; click < kClicks; ++click) {
        ClickWindow(fields[click % 2], {8, 8});
        PumpMessages(250);
    }
    run.stopPressUs = StopAndExpectQuiet(Game());
    ASSERT_TRUE(Game().Close());
    ExpectRunFollowsTheSchedule(KeyloomKeys(Game().Records(), run.startPressUs), run);
}

}  // namespace
}  // namespace keyloom::testing
