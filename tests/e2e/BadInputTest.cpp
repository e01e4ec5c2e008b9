#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "Quantiles.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

// Keyloom fed what a player should not type; real input only.
class BadInput : public ::testing::Test, protected KeyloomSession {};

// A 30,000-character sequence pasted into the sequence field is taken whole and
// walked from its first key.
TEST_F(BadInput, PastedLongSequenceIsWalkedInOrder)
{
    constexpr size_t kLength = 30'000;
    std::wstring sequence;
    while (sequence.size() < kLength)
        sequence += L"1234567890";
    ASSERT_NO_FATAL_FAILURE(SetUpCycle({"", 20, 20}));
    ASSERT_TRUE(PutOnClipboard(sequence));
    ASSERT_TRUE(ClickToFocus(Control(ui::IdEdit1), {8, 8}));
    PressWithControl('V');
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return TextOf(Control(ui::IdEdit1)).size() == kLength; }))
        << "the field holds " << TextOf(Control(ui::IdEdit1)).size() << " characters";
    // Wine's edit control takes about a third of a second, once, to draw the pasted
    // text; an F1 pressed meanwhile would be taken only then, later than the stop's
    // bound. The drawing is asked for now and waited for.
    UpdateWindow(Control(ui::IdEdit1));

    const HotkeyRun run = RunUntilKeys(Game(), 12);
    const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), run.startPressUs);
    ASSERT_GE(keys.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(keys[i].code, WPARAM(sequence[i])) << "key " << i;
}

// Junk typed into the click wait while the cycle runs: the letters are refused, what
// is left ("-+") is no number and reads as the least wait, 10 ms; keys come faster.
// F1 stops and starts the cycle while the junk is still in the field being typed.
TEST_F(BadInput, JunkInTheClickWaitReadsAsTheLeastWaitAndF1StillToggles)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle({"1", 50, 50}));
    StartAndAwait(Game(), 3);
    const HWND field = Control(ui::IdSpinEdit1);
    ASSERT_TRUE(ClearAndType(field, L"a-b+c"));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return TextOf(field) == L"-+"; }))
        << "the field holds " << ::testing::PrintToString(TextOf(field));
    const int64_t junkUs = Now();
    PumpMessages(600);
    StopAndExpectQuiet(Game());

    const std::vector<int64_t> times = KeyDownTimes(Game().Records(), junkUs);
    ASSERT_GE(times.size(), 10u) << "keys stopped coming after the junk";
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    EXPECT_LT(Median(gaps), 30'000) << "median wait between keys, us (10 ms expected, 50 ms before)";

    ExpectF1StartsAndStops();
    EXPECT_EQ(FocusOf(field), field) << "the junk was to be still in the field being typed";
    EXPECT_EQ(TextOf(field), L"-+");
    ExpectKeyloomAliveWithoutABox();
}

// A character the ANSI code page lacks is pressed as the code page's replacement
// byte: '?' (0x3F), the default character of every Windows ANSI code page, as the
// field's ANSI text gives it. The keys around it are pressed as typed.
TEST_F(BadInput, CharacterOutsideTheCodePageIsPressedAsTheReplacementByte)
{
    CPINFO codePage{};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &codePage));
    ASSERT_EQ(codePage.MaxCharSize, 1u) << "a single-byte ANSI code page lacks CJK characters";
    ASSERT_EQ(codePage.DefaultChar[0], '?');
    ASSERT_NO_FATAL_FAILURE(SetUpCycle({"1", 50, 50}));
    ASSERT_NO_FATAL_FAILURE(SetField(ui::IdEdit1, L"1\u4E2D2"));
    const HotkeyRun run = RunUntilKeys(Game(), 3);

    const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), run.startPressUs);
    ASSERT_GE(keys.size(), 3u);
    const WPARAM expected[] = {'1', '?', '2'};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(keys[i].code, expected[i]) << "key " << i;
}

// Something the user does before pressing F1; F1 then still toggles the cycle.
struct Disturbance : NamedCase {
    void (*apply)(class DisturbedThenF1&);
};

class DisturbedThenF1 : public BadInput, public ::testing::WithParamInterface<Disturbance> {
public:
    // The hotkey field's text deleted: no key is named, so F1 stays the hotkey.
    static void EmptyTheHotkeyField(DisturbedThenF1& test)
    {
        // A drop-down combo box's one child is its edit field.
        const HWND field = GetWindow(test.Control(ui::IdComboBox1), GW_CHILD);
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(test.SetField(field, L""));
    }

    // A second copy started: it shows its window, tells in a box that F1 is the first
    // copy's and takes no F1 from it; F1 toggles the first copy's cycle.
    static void StartASecondCopy(DisturbedThenF1& test)
    {
        ASSERT_NO_FATAL_FAILURE(test.StartSecondCopy());
        EXPECT_TRUE(IsWindowVisible(test.secondCopy_->Form()));
        ASSERT_NO_FATAL_FAILURE(test.secondCopy_->CloseTakenKeyBox(L"F1"));
    }

    // An empty sequence: F1 starts a cycle that sends nothing, and F1 stops it.
    static void RunAnEmptySequence(DisturbedThenF1& test)
    {
        ASSERT_NO_FATAL_FAILURE(test.SetField(ui::IdEdit1, L""));
        PressKey(VK_F1);
        PumpMessages(400);
        PressKey(VK_F1);
        PumpMessages(kQuietAfterStopMs);
        EXPECT_TRUE(KeyDownTimes(test.Game().Records()).empty()) << "an empty sequence sent keys";
        ASSERT_NO_FATAL_FAILURE(test.SetField(ui::IdEdit1, L"1"));
    }
};

TEST_P(DisturbedThenF1, F1StillStartsAndStopsTheCycle)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle({"1", 50, 50}));
    ASSERT_NO_FATAL_FAILURE(GetParam().apply(*this));
    ExpectF1StartsAndStops();
    ExpectKeyloomAliveWithoutABox();
}

INSTANTIATE_TEST_SUITE_P(Disturbances, DisturbedThenF1,
                         ::testing::Values(Disturbance{"HotkeyFieldEmptied", &DisturbedThenF1::EmptyTheHotkeyField},
                                           Disturbance{"SecondCopyRunning", &DisturbedThenF1::StartASecondCopy},
                                           Disturbance{"EmptySequenceRunBefore", &DisturbedThenF1::RunAnEmptySequence}),
                         CaseName());

}  // namespace
}  // namespace keyloom::testing
