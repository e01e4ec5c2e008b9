#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

constexpr size_t kRunKeys = 3;
constexpr size_t kF2Choice = 1;

// Two copies of Keyloom side by side, one per game window, as players run them: the
// first copy started holds F1, and the second one is told so at its start.
class TwoCopies : public ::testing::Test, protected KeyloomSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(2));
        ASSERT_NO_FATAL_FAILURE(StartSecondCopy());
    }

    KeyloomCopy& First() const { return *keyloom_; }
    KeyloomCopy& Second() const { return *secondCopy_; }
    StandInGame& FirstGame() const { return *games_.front(); }
    StandInGame& SecondGame() const { return *games_.back(); }

    static std::wstring HotkeyShown(const KeyloomCopy& copy) { return TextOf(copy.Control(ui::IdComboBox1)); }

    // The player's set-up: the second copy's box read, F2 chosen there from the
    // drop-down, and each copy's own game picked in it.
    void GiveEachCopyItsKeyAndGame()
    {
        ASSERT_NO_FATAL_FAILURE(Second().CloseTakenKeyBox(L"F1"));
        ASSERT_NO_FATAL_FAILURE(Second().PickHotkey(kF2Choice));
        ASSERT_NO_FATAL_FAILURE(First().PickGame(FirstGame()));
        ASSERT_NO_FATAL_FAILURE(Second().PickGame(SecondGame()));
    }

    // `key` runs a cycle in `game` and stops it again; `other` gets none of its keys.
    void ExpectKeyTogglesOnlyIn(WORD key, const StandInGame& game, const StandInGame& other)
    {
        const HotkeyRun run = RunUntilKeys(game, kRunKeys, key);
        EXPECT_TRUE(KeyDownTimes(other.Records(), run.startPressUs).empty())
            << "F" << key - VK_F1 + 1 << " pressed keys in the other copy's game";
    }

    // No box is open in `copy` a quiet time after now.
    static void ExpectNoBox(const KeyloomCopy& copy)
    {
        PumpMessages(kQuietAfterStopMs);
        EXPECT_EQ(copy.Dialog(), nullptr) << "a box is open";
    }
};

// The first copy holds F1: the second one, whose choice starts at F1 too, tells so
// once its window is up and keeps showing the choice; "Применить" asks again and is
// told again. F1 stays the first copy's.
TEST_F(TwoCopies, TheSecondCopyTellsAtItsStartThatF1IsTaken)
{
    ASSERT_NO_FATAL_FAILURE(Second().CloseTakenKeyBox(L"F1"));
    EXPECT_EQ(HotkeyShown(Second()), L"F1");
    ExpectNoBox(Second());

    Second().ClickButton(ui::IdButonon);
    ASSERT_NO_FATAL_FAILURE(Second().CloseTakenKeyBox(L"F1"));
    EXPECT_EQ(HotkeyShown(Second()), L"F1");
    ASSERT_NO_FATAL_FAILURE(First().PickGame(FirstGame()));
    ExpectKeyTogglesOnlyIn(VK_F1, FirstGame(), SecondGame());
    EXPECT_EQ(Second().ExitCode(), STILL_ACTIVE) << "the second copy ended";
}

// Each copy presses the keys of its own sequence, so a key in the wrong game shows
// even while both run.
TEST_F(TwoCopies, F1AndF2EachToggleTheirOwnCopyInItsOwnGame)
{
    ASSERT_NO_FATAL_FAILURE(GiveEachCopyItsKeyAndGame());
    ASSERT_NO_FATAL_FAILURE(Second().SetField(ui::IdEdit1, L"2"));

    ExpectKeyTogglesOnlyIn(VK_F1, FirstGame(), SecondGame());
    ExpectKeyTogglesOnlyIn(VK_F2, SecondGame(), FirstGame());

    const int64_t bothUs = StartAndAwait(FirstGame(), kRunKeys, VK_F1);
    StartAndAwait(SecondGame(), kRunKeys, VK_F2);
    StopAndExpectQuiet(FirstGame(), VK_F1);
    StopAndExpectQuiet(SecondGame(), VK_F2);
    const std::vector<DeliveredKey> firstKeys = KeyloomKeys(FirstGame().Records(), bothUs);
    const std::vector<DeliveredKey> secondKeys = KeyloomKeys(SecondGame().Records(), bothUs);
    for (const DeliveredKey& key : firstKeys)
        EXPECT_EQ(key.code, WPARAM('1')) << "the second copy's key in the first game";
    for (const DeliveredKey& key : secondKeys)
        EXPECT_EQ(key.code, WPARAM('2')) << "the first copy's key in the second game";
    EXPECT_FALSE(firstKeys.empty());
    EXPECT_FALSE(secondKeys.empty());
    ExpectNoBox(First());
    ExpectNoBox(Second());
}

// How the player asks the first copy for F2, which the second copy holds.
struct AskForF2 : NamedCase {
    void (*ask)(const KeyloomCopy& copy);
};

class KeyTheOtherCopyHolds : public TwoCopies, public ::testing::WithParamInterface<AskForF2> {
public:
    // The selection goes back to the key that still toggles as soon as it is made.
    static void PickFromTheDropDown(const KeyloomCopy& copy)
    {
        EXPECT_TRUE(ClickComboItem(copy.Control(ui::IdComboBox1), kF2Choice)) << "the drop-down did not open and close";
    }

    // Typed in lower case, the name matches the item all the same.
    static void TypeTheName(const KeyloomCopy& copy)
    {
        // A drop-down combo box's one child is its edit field.
        EXPECT_TRUE(ClearAndType(GetWindow(copy.Control(ui::IdComboBox1), GW_CHILD), L"f2"))
            << "the hotkey field took no focus";
    }
};

// The first copy says F2 is taken, keeps F1 and shows it; "Применить" then finds F1
// its own already and says nothing. F2 stays the second copy's.
TEST_P(KeyTheOtherCopyHolds, IsToldAndTheFirstCopyKeepsF1)
{
    ASSERT_NO_FATAL_FAILURE(GiveEachCopyItsKeyAndGame());
    GetParam().ask(First());
    ASSERT_NO_FATAL_FAILURE(First().CloseTakenKeyBox(L"F2"));
    EXPECT_EQ(AwaitValue([&] { return HotkeyShown(First()); }, std::wstring(L"F1")), L"F1");
    EXPECT_EQ(SendMessageW(First().Control(ui::IdComboBox1), CB_GETCURSEL, 0, 0), 0) << "the item selected";

    First().ClickButton(ui::IdButonon);
    ExpectNoBox(First());
    ExpectKeyTogglesOnlyIn(VK_F1, FirstGame(), SecondGame());
    ExpectKeyTogglesOnlyIn(VK_F2, SecondGame(), FirstGame());
    EXPECT_EQ(HotkeyShown(First()), L"F1");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ways, KeyTheOtherCopyHolds,
                         ::testing::Values(AskForF2{"PickedFromTheDropDown", &KeyTheOtherCopyHolds::PickFromTheDropDown},
                                           AskForF2{"TypedIntoTheField", &KeyTheOtherCopyHolds::TypeTheName}),
                         CaseName());
// clang-format on

}  // namespace
}  // namespace keyloom::testing
