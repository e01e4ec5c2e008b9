#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KeyloomSession.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "Waits.h"

namespace keyloom::testing {
namespace {

constexpr int kClickMs = 50;

std::vector<int64_t> KeyDownTimes(const std::vector<KeyMessage>& records, int64_t fromUs, int64_t untilUs)
{
    std::vector<int64_t> times;
    for (const KeyMessage& m : records)
        if (m.message == WM_KEYDOWN && m.lParam == 0 && m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs)
            times.push_back(m.atMicroseconds);
    return times;
}

// The last message of every key Keyloom pressed is its key-up: no key is left held.
void ExpectNoKeyLeftHeld(const std::vector<KeyMessage>& records)
{
    std::vector<WPARAM> held;
    for (const KeyMessage& m : records) {
        if (IsHotkeyRelease(m))
            continue;
        std::erase(held, m.wParam);
        if (m.message == WM_KEYDOWN)
            held.push_back(m.wParam);
    }
    EXPECT_TRUE(held.empty()) << "key " << (held.empty() ? 0 : held.front()) << " is left held";
}

GameBehaviour HangingGame(DWORD hangMs)
{
    return {.hangInFirstKeyDownMs = hangMs};
}

bool ShowsADialog(HWND window)
{
    return DialogOf(window) != nullptr;
}

void PutOnClipboard(std::wstring_view text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(memory, nullptr);
    auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = L'\0';
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed)
        GlobalFree(memory);
    ASSERT_TRUE(placed);
}

void PressCtrlV()
{
    HoldKey(VK_CONTROL, true);
    PressKey('V');
    HoldKey(VK_CONTROL, false);
}

// Keyloom against stand-in games that fail, and fed bad input; real input only.
class Faults : public ::testing::Test, protected KeyloomSession {
protected:
    // Keyloom set to press `sequence` every `clickMs` into the one game opened.
    void SetUpCycle(std::wstring_view sequence, GameBehaviour game = {}, int clickMs = kClickMs)
    {
        ASSERT_NO_FATAL_FAILURE(StartKeyloomBesideGames(1, game));
        ASSERT_NO_FATAL_FAILURE(SetField(ui::IdEdit1, sequence));
        ASSERT_NO_FATAL_FAILURE(SetField(ui::IdSpinEdit1, std::to_wstring(clickMs)));
        ASSERT_NO_FATAL_FAILURE(PickGame(*games_.back()));
    }

    void PickGame(const StandInGame& game)
    {
        ClickButton(ui::IdDaxsq);
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return ListEntries(Control(ui::IdListBox1)) == std::vector{EntryFor(game.Window())}; }));
        ASSERT_NO_FATAL_FAILURE(PickEntry(0));
    }

    StandInGame& Game() const { return *games_.back(); }

    // Presses F1 and waits until `keys` key-downs reached the game; returns the press time.
    int64_t StartAndAwait(size_t keys)
    {
        const int64_t pressUs = Now();
        PressKey(VK_F1);
        EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(Game().Records(), pressUs) >= keys; }))
            << "the game got fewer than " << keys << " keys after F1";
        return pressUs;
    }

    // Presses F1, waits a quiet time and expects no key after the press and a grace.
    void StopAndExpectQuiet()
    {
        const int64_t stopUs = Now();
        PressKey(VK_F1);
        PumpMessages(kQuietAfterStopMs);
        const std::vector<KeyMessage> records = Game().Records();
        EXPECT_TRUE(KeyDownTimes(records, stopUs + kStopGraceUs, INT64_MAX).empty()) << "keys came after the stop";
    }

    // F1 starts the cycle from the sequence's first key, and F1 again stops it.
    void ExpectF1StartsAndStops()
    {
        const int64_t startUs = StartAndAwait(3);
        StopAndExpectQuiet();
        const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), startUs, INT64_MAX);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front().code, WPARAM('1'));
    }

    void ExpectKeyloomAliveWithoutErrorBox()
    {
        EXPECT_EQ(keyloom_->ExitCode(), STILL_ACTIVE) << "Keyloom ended";
        EXPECT_TRUE(IsWindow(Form()));
        EXPECT_FALSE(ShowsADialog(Form())) << "Keyloom shows a dialog";
    }
};

// The stand-in game hangs this long inside the first key-down it gets. Keyloom waits
// for no key: it skips the keys due while the game has not handled the last
// key-down, and takes the player's input meanwhile.
constexpr DWORD kLongHangMs = 3000;
// How soon Keyloom takes a click, or F1, while the game hangs: F1 is to stop the
// pressing within this.
constexpr int64_t kHungGameAnswerUs = 300'000;
// What a burst of keys queued while the game hung would take to arrive once it
// recovers; a cycle that runs on sends its next key later than this (its click wait
// is longer, see kRecoveryClickMs).
constexpr int64_t kRecoveryBurstUs = 150'000;
constexpr int kRecoveryClickMs = 200;

// When F1 is pressed while the game hangs.
struct HungGameStop {
    const char* name;
    int64_t afterFirstKeyUs;     // counted from the first key-down, if not zero
    int64_t beforeRecoveryUs;    // counted back from the game's recovery, if not zero
};

void PrintTo(const HungGameStop& c, std::ostream* out)
{
    *out << c.name;
}

class HungGame : public Faults, public ::testing::WithParamInterface<HungGameStop> {
protected:
    // A click into one of Keyloom's fields, in turn, taken within the bound; with
    // `keyBefore`, that key pressed right before it.
    void ExpectAClickTaken(std::optional<WORD> keyBefore = std::nullopt)
    {
        const HWND fields[] = {Control(ui::IdEdit1), Control(ui::IdSpinEdit2)};
        const int64_t tookUs = TimedClickToFocus(fields[clicks_++ % 2], keyBefore).tookUs;
        EXPECT_TRUE(tookUs >= 0 && tookUs <= kHungGameAnswerUs)
            << "Keyloom took " << tookUs << " us to take a click while the game hung";
    }

    size_t clicks_ = 0;
};

// However F1 falls, the cycle stops at once: no key follows the first one, and that
// one is released once the game handles it. Keyloom takes clicks throughout, and a
// click right behind F1 taken within the bound shows the press was taken as soon. Pressed 300 ms before the
// game recovers, F1 shows the stop came before: a cycle still running when the game
// answers again sends its next key at the next tick.
TEST_P(HungGame, F1StopsTheCycleWithin300msAndNoKeyIsLeftHeld)
{
    const HungGameStop& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kLongHangMs)));
    StartAndAwait(1);
    // The game records the key-down before it hangs in it.
    const int64_t firstKeyUs = KeyDownTimes(Game().Records(), 0, INT64_MAX).front();
    const int64_t recoveryUs = firstKeyUs + kLongHangMs * 1000;
    const int64_t pressUs = c.afterFirstKeyUs ? firstKeyUs + c.afterFirstKeyUs : recoveryUs - c.beforeRecoveryUs;
    while (Now() + kHungGameAnswerUs < pressUs)
        ExpectAClickTaken();
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return Now() >= pressUs; }));
    ExpectAClickTaken(VK_F1);
    const int64_t quietUntilUs = recoveryUs + kRecoveryBurstUs + kQuietAfterStopMs * 1000;
    ASSERT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] { return Now() > quietUntilUs; }));
    ASSERT_TRUE(Game().Close());

    const std::vector<KeyMessage> records = Game().Records();
    const std::vector<int64_t> later = KeyDownTimes(records, firstKeyUs + 1, INT64_MAX);
    EXPECT_TRUE(later.empty()) << "a key was sent " << (later.empty() ? 0 : later.front() - recoveryUs)
                               << " us after the game recovered, though F1 was pressed before";
    ExpectNoKeyLeftHeld(records);
    ExpectKeyloomAliveWithoutErrorBox();
}

INSTANTIATE_TEST_SUITE_P(Moments, HungGame,
                         ::testing::Values(HungGameStop{"WhileTheFirstKeyWaitsForTheGame", 100'000, 0},
                                           HungGameStop{"ASecondBeforeTheGameRecovers", 0, 1'000'000},
                                           HungGameStop{"300msBeforeTheGameRecovers", 0, 300'000}),
                         [](const auto& info) { return std::string(info.param.name); });

size_t CountMessages(const std::vector<KeyMessage>& records, UINT message, int64_t fromUs, int64_t untilUs)
{
    return static_cast<size_t>(std::ranges::count_if(records, [&](const KeyMessage& m) {
        return m.message == message && m.lParam == 0 && m.atMicroseconds >= fromUs && m.atMicroseconds < untilUs;
    }));
}

// A game that stops answering for a while does not get the keys of the ticks
// meanwhile all at once when it recovers: only the key it hung in, with its key-up,
// and the cycle goes on from there.
TEST_F(Faults, AGameThatRecoversGetsNoBurstOfKeys)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kLongHangMs), kRecoveryClickMs));
    StartAndAwait(1);
    const int64_t firstKeyUs = KeyDownTimes(Game().Records(), 0, INT64_MAX).front();
    const int64_t recoveryUs = firstKeyUs + kLongHangMs * 1000;
    EXPECT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] {
        return CountKeyDowns(Game().Records(), recoveryUs) >= 3;
    })) << "keys did not come again after the game recovered";
    StopAndExpectQuiet();
    ASSERT_TRUE(Game().Close());

    const std::vector<KeyMessage> records = Game().Records();
    const int64_t burstEndUs = recoveryUs + kRecoveryBurstUs;
    EXPECT_LE(CountMessages(records, WM_KEYDOWN, recoveryUs, burstEndUs), 1u) << "key-downs as the game recovered";
    // The key-up of the key it hung in, and perhaps the next key's.
    EXPECT_LE(CountMessages(records, WM_KEYUP, recoveryUs, burstEndUs), 2u) << "key-ups as the game recovered";
    ExpectNoKeyLeftHeld(records);
    ExpectKeyloomAliveWithoutErrorBox();
}

// A game slow once (400 ms in one key-down) gets its keys again once it answers.
TEST_F(Faults, GameSlowOnceGetsKeysAgainAndNoKeyHeld)
{
    constexpr DWORD kSlowMs = 400;
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kSlowMs)));
    StartAndAwait(1);
    const int64_t recoveryUs = KeyDownTimes(Game().Records(), 0, INT64_MAX).front() + kSlowMs * 1000;
    EXPECT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(Game().Records(), recoveryUs + kRecoveryBurstUs) >= 5; }))
        << "keys did not come again after the game answered";
    StopAndExpectQuiet();
    ASSERT_TRUE(Game().Close());
    ExpectNoKeyLeftHeld(Game().Records());
    ExpectKeyloomAliveWithoutErrorBox();
}

// The game closes while the cycle runs: Keyloom runs on silently, F1 still stops it,
// a new start reaches a newly picked game, and Keyloom closes normally.
TEST_F(Faults, GameClosedDuringTheCycleLeavesKeyloomRunningAndF1Toggling)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1"));
    StartAndAwait(3);
    ASSERT_TRUE(Game().Close());
    PumpMessages(500);
    ExpectKeyloomAliveWithoutErrorBox();
    PressKey(VK_F1);
    PumpMessages(kQuietAfterStopMs);

    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    ASSERT_NO_FATAL_FAILURE(PickGame(Game()));
    PumpMessages(kQuietAfterStopMs);
    EXPECT_TRUE(KeyDownTimes(Game().Records(), 0, INT64_MAX).empty()) << "the cycle ran on after F1";
    ExpectF1StartsAndStops();
    EXPECT_TRUE(keyloom_->Close()) << "Keyloom did not end on WM_CLOSE";
    EXPECT_EQ(keyloom_->ExitCode(), 0u);
}

// Keyloom closed while the game hangs inside a key-down: the key's up, sent as
// Keyloom ends, reaches the game once it recovers, after Keyloom has gone.
TEST_F(Faults, KeyloomClosedWhileTheGameHangsLeavesNoKeyHeld)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kLongHangMs)));
    StartAndAwait(1);
    const int64_t recoveryUs = KeyDownTimes(Game().Records(), 0, INT64_MAX).front() + kLongHangMs * 1000;
    ASSERT_TRUE(keyloom_->Close()) << "Keyloom did not end on WM_CLOSE";
    ASSERT_LT(Now(), recoveryUs) << "Keyloom took the whole hang to end";
    ASSERT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] { return Now() > recoveryUs + kRecoveryBurstUs; }));
    ASSERT_TRUE(Game().Close());
    const std::vector<KeyMessage> records = Game().Records();
    EXPECT_EQ(KeyDownTimes(records, 0, INT64_MAX).size(), 1u);
    ExpectNoKeyLeftHeld(records);
}

// The player leaves a hung game for another: the running cycle presses keys in the
// game picked at once, and the hung game, once it recovers, gets the up of the key it
// hung in and nothing more.
TEST_F(Faults, AnotherPickWhileTheGameHangsTakesTheKeysAndLeavesNoKeyHeld)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kLongHangMs)));
    StandInGame& hung = Game();
    StartAndAwait(1);
    const int64_t recoveryUs = KeyDownTimes(hung.Records(), 0, INT64_MAX).front() + kLongHangMs * 1000;
    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    const StandInGame& other = Game();
    ClickButton(ui::IdDaxsq);
    std::vector<std::wstring> entries;
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return (entries = ListEntries(Control(ui::IdListBox1))).size() == 2; }));
    const auto otherEntry = std::ranges::find(entries, EntryFor(other.Window()));
    ASSERT_NE(otherEntry, entries.end());
    ASSERT_NO_FATAL_FAILURE(PickEntry(static_cast<size_t>(otherEntry - entries.begin())));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(other.Records(), 0) >= 3; }))
        << "the game picked got no keys";
    EXPECT_LT(KeyDownTimes(other.Records(), 0, INT64_MAX)[2], recoveryUs) << "the new pick waited for the hung game";

    ASSERT_TRUE(PumpUntil(kLongHangMs + kReactionTimeoutMs, [&] { return Now() > recoveryUs + kRecoveryBurstUs; }));
    StopAndExpectQuiet();
    ASSERT_TRUE(hung.Close());
    const std::vector<KeyMessage> records = hung.Records();
    EXPECT_EQ(KeyDownTimes(records, 0, INT64_MAX).size(), 1u) << "key-downs the hung game got";
    ExpectNoKeyLeftHeld(records);
    ExpectKeyloomAliveWithoutErrorBox();
}

// A game that hangs for good and is ended, as the system ends a program that does not
// answer, takes the key-down it hung in with it: nothing stays outstanding, and the
// running cycle presses keys in the game picked next.
TEST_F(Faults, AHungGameThatIsEndedLeavesNothingOutstanding)
{
    constexpr DWORD kForeverMs = 600'000;
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1", HangingGame(kForeverMs)));
    StartAndAwait(1);
    ASSERT_TRUE(Game().End());
    ASSERT_NO_FATAL_FAILURE(OpenGames(1));
    ASSERT_NO_FATAL_FAILURE(PickGame(Game()));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return CountKeyDowns(Game().Records(), 0) >= 3; }))
        << "the game picked after the hung one was ended got no keys";
    StopAndExpectQuiet();
    ExpectKeyloomAliveWithoutErrorBox();
}

// A 30,000-character sequence pasted into the sequence field is taken whole and
// walked from its first key.
TEST_F(Faults, PastedLongSequenceIsWalkedInOrder)
{
    constexpr size_t kLength = 30'000;
    std::wstring sequence;
    while (sequence.size() < kLength)
        sequence += L"1234567890";
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"", {}, 20));
    ASSERT_NO_FATAL_FAILURE(PutOnClipboard(sequence));
    ASSERT_TRUE(ClickToFocus(Control(ui::IdEdit1), {8, 8}));
    PressCtrlV();
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return TextOf(Control(ui::IdEdit1)).size() == kLength; }))
        << "the field holds " << TextOf(Control(ui::IdEdit1)).size() << " characters";

    const int64_t startUs = StartAndAwait(12);
    StopAndExpectQuiet();
    const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), startUs, INT64_MAX);
    ASSERT_GE(keys.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(keys[i].code, WPARAM(sequence[i])) << "key " << i;
}

// Junk typed into the click wait while the cycle runs: the letters are refused, what
// is left ("-+") is no number and reads as the least wait, 10 ms; keys come faster.
// F1 stops and starts the cycle while the junk is still in the field being typed.
TEST_F(Faults, JunkInTheClickWaitReadsAsTheLeastWaitAndF1StillToggles)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1"));
    StartAndAwait(3);
    const HWND field = Control(ui::IdSpinEdit1);
    ASSERT_TRUE(ClearAndType(field, L"a-b+c"));
    ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return TextOf(field) == L"-+"; }))
        << "the field holds " << ::testing::PrintToString(TextOf(field));
    const int64_t junkUs = Now();
    PumpMessages(600);
    StopAndExpectQuiet();

    std::vector<int64_t> times = KeyDownTimes(Game().Records(), junkUs, INT64_MAX);
    ASSERT_GE(times.size(), 10u) << "keys stopped coming after the junk";
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    std::ranges::nth_element(gaps, gaps.begin() + gaps.size() / 2);
    EXPECT_LT(gaps[gaps.size() / 2], 30'000) << "median wait between keys, us (10 ms expected, 50 ms before)";

    ExpectF1StartsAndStops();
    EXPECT_EQ(FocusOf(field), field) << "the junk was to be still in the field being typed";
    EXPECT_EQ(TextOf(field), L"-+");
    ExpectKeyloomAliveWithoutErrorBox();
}

// A character the ANSI code page lacks is pressed as the code page's replacement
// byte: '?' (0x3F), the default character of every Windows ANSI code page, as the
// field's ANSI text gives it. The keys around it are pressed as typed.
TEST_F(Faults, CharacterOutsideTheCodePageIsPressedAsTheReplacementByte)
{
    CPINFO codePage{};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &codePage));
    ASSERT_EQ(codePage.MaxCharSize, 1u) << "a single-byte ANSI code page lacks CJK characters";
    ASSERT_EQ(codePage.DefaultChar[0], '?');
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1\u4E2D2"));
    const int64_t startUs = StartAndAwait(3);
    StopAndExpectQuiet();

    const std::vector<DeliveredKey> keys = KeyloomKeys(Game().Records(), startUs, INT64_MAX);
    ASSERT_GE(keys.size(), 3u);
    const WPARAM expected[] = {'1', '?', '2'};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(keys[i].code, expected[i]) << "key " << i;
}

// A procedure the system calls that fails, as memory runs out while Keyloom reads a
// field holding a pasted text of 40,000 digits.
struct FailingProcedure {
    const char* name;
    ui::ControlId field;
    bool cycleRuns;                   // the cycle runs when the text is pasted
    void (*readField)(class FailingProcedures&);  // makes Keyloom read it, if the cycle does not
    const wchar_t* fieldText;         // what the user types into the field afterwards
};

void PrintTo(const FailingProcedure& c, std::ostream* out)
{
    *out << c.name;
}

class FailingProcedures : public Faults, public ::testing::WithParamInterface<FailingProcedure> {
public:
    static void PressF1(FailingProcedures&) { PressKey(VK_F1); }
    // The spin edit checks its value once it loses the focus.
    static void ClickAnotherField(FailingProcedures& test) { ClickWindow(test.Control(ui::IdEdit1), {8, 8}); }

protected:
    struct ErrorBoxes {
        size_t count = 0;
        int64_t firstSeenUs = 0;
    };

    // Closes every box that tells of the failure, one after the other.
    ErrorBoxes CloseErrorBoxes()
    {
        ErrorBoxes boxes;
        HWND box = nullptr;
        while (PumpUntil(boxes.count == 0 ? kReactionTimeoutMs : kQuietAfterStopMs,
                         [&] { return (box = DialogOf(Form())) != nullptr; })) {
            if (++boxes.count == 1)
                boxes.firstSeenUs = Now();
            EXPECT_EQ(TextOf(box), L"Keyloom");
            EXPECT_NE(TextOf(GetDlgItem(box, 0xFFFF)).find(L"bad_alloc"), std::wstring::npos)
                << "the box says " << ::testing::PrintToString(TextOf(GetDlgItem(box, 0xFFFF)));
            ClickWindow(GetDlgItem(box, IDOK));
            if (!PumpUntil(kReactionTimeoutMs, [&] { return !IsWindow(box); }) || boxes.count > 3)
                break;
        }
        return boxes;
    }

    void ReplaceFieldText(HWND field, std::wstring_view text)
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

// Keyloom whose memory runs out at any allocation above 48 KiB (LowMemory.cpp).
std::wstring LowMemoryKeyloom()
{
    return ProgramUnderTest(KEYLOOM_LOW_MEMORY_PROGRAM, L"tests\\e2e\\keyloom_low_memory.exe");
}

// The failure shows in one box captioned "Keyloom": the box takes the focus from a
// spin edit that failed, which fails once more as it loses it, and that second failure
// is not shown over the first. Closing it, the user finds Keyloom running, no key
// pressed since the failure, a cycle whose tick failed stopped, and F1 toggling the
// cycle once the field is put right.
TEST_P(FailingProcedures, ShowTheErrorAndKeyloomCarriesOn)
{
    const FailingProcedure& c = GetParam();
    program_ = LowMemoryKeyloom();
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1"));
    if (c.cycleRuns)
        StartAndAwait(1);
    const HWND field = Control(c.field);
    // Wine's edit controls hold at most 30,000 characters, still more to read than
    // 48 KiB as UTF-16.
    ASSERT_NO_FATAL_FAILURE(PutOnClipboard(std::wstring(40'000, L'7')));
    ASSERT_TRUE(ClickToFocus(field, {8, 8}));
    PressKey(VK_END);
    PressCtrlV();
    if (c.readField)
        c.readField(*this);
    const ErrorBoxes boxes = CloseErrorBoxes();
    EXPECT_EQ(boxes.count, 1u) << "boxes that told of the error";
    PumpMessages(kQuietAfterStopMs);
    // A failing tick may press its key before it reads the field; none may follow.
    const std::vector<int64_t> late = KeyDownTimes(Game().Records(), boxes.firstSeenUs, INT64_MAX);
    EXPECT_TRUE(boxes.count == 0 || late.empty())
        << late.size() << " keys came after the box, the first " << (late.empty() ? 0 : late.front() - boxes.firstSeenUs)
        << " us after it";

    ASSERT_NO_FATAL_FAILURE(ReplaceFieldText(field, c.fieldText));
    ExpectF1StartsAndStops();
    ExpectKeyloomAliveWithoutErrorBox();
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, FailingProcedures,
    ::testing::Values(
        // The window procedure: F1 reads the sequence.
        FailingProcedure{"HotkeyReadsTheSequence", ui::IdEdit1, false, &FailingProcedures::PressF1, L"1"},
        // The ticks RunMessageLoop runs outside any window procedure: the next tick reads the click wait.
        FailingProcedure{"TickReadsTheClickWait", ui::IdSpinEdit1, true, nullptr, L"50"},
        // The spin edit's subclass procedure.
        FailingProcedure{"SpinEditLosesTheFocus", ui::IdSpinEdit2, false, &FailingProcedures::ClickAnotherField,
                         L"500"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keyloom whose every key the game refuses (RefusingGame.cpp).
std::wstring RefusedKeyloom()
{
    return ProgramUnderTest(KEYLOOM_REFUSED_PROGRAM, L"tests\\e2e\\keyloom_refused.exe");
}

// The message boxes and other dialogs on the screen of the program that owns `window`.
size_t CountDialogsOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return ProgramWindows(process, L"#32770", true).size();
}

// A game that refuses the keys (on Windows: one running as administrator, while
// Keyloom does not; Wine has no such isolation, so the refusal is built in) stops the
// cycle at its first key, and one box, captioned "Keyloom", tells the player why,
// however long it stays open. F1 then starts the cycle anew, which the game refuses
// again: one box per start.
TEST_F(Faults, AGameThatRefusesTheKeysStopsTheCycleWithOneBoxPerStart)
{
    program_ = RefusedKeyloom();
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1"));
    for (int start = 0; start < 2; ++start) {
        PressKey(VK_F1);
        HWND box = nullptr;
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return (box = DialogOf(Form())) != nullptr; }))
            << "no box tells of the refused keys";
        EXPECT_EQ(TextOf(box), L"Keyloom");
        EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), ui::TForm1::kKeysRefusedText);
        PumpMessages(10 * kClickMs);
        EXPECT_EQ(CountDialogsOf(Form()), 1u) << "a box for each tick";
        ClickWindow(GetDlgItem(box, IDOK));
        ASSERT_TRUE(PumpUntil(kReactionTimeoutMs, [&] { return DialogOf(Form()) == nullptr; }));
        PumpMessages(kQuietAfterStopMs);
        EXPECT_EQ(DialogOf(Form()), nullptr) << "the cycle ran on after the refusal";
    }
    EXPECT_TRUE(KeyDownTimes(Game().Records(), 0, INT64_MAX).empty()) << "a refused key reached the game";
    EXPECT_EQ(keyloom_->ExitCode(), STILL_ACTIVE) << "Keyloom ended";
}

// Something the user does before pressing F1; F1 then still toggles the cycle.
struct Disturbance {
    const char* name;
    void (*apply)(class FaultsThenF1&);
};

class FaultsThenF1 : public Faults, public ::testing::WithParamInterface<Disturbance> {
public:
    // The hotkey field's text deleted: no key is named, so F1 stays the hotkey.
    static void EmptyTheHotkeyField(FaultsThenF1& test)
    {
        // A drop-down combo box's one child is its edit field.
        const HWND field = GetWindow(test.Control(ui::IdComboBox1), GW_CHILD);
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(test.SetField(field, L""));
    }

    // A second copy started: it shows its window without an error box, holds no F1,
    // and F1 toggles the first copy's cycle.
    static void StartASecondCopy(FaultsThenF1& test)
    {
        test.second_ = std::make_unique<RunningProgram>(Keyloom(), ui::TForm1::kClassName);
        ASSERT_NE(test.second_->Window(), nullptr) << "the second copy showed no window";
        EXPECT_TRUE(IsWindowVisible(test.second_->Window()));
        PumpMessages(300);
        EXPECT_FALSE(ShowsADialog(test.second_->Window())) << "the second copy shows a dialog";
    }

    // An empty sequence: F1 starts a cycle that sends nothing, and F1 stops it.
    static void RunAnEmptySequence(FaultsThenF1& test)
    {
        ASSERT_NO_FATAL_FAILURE(test.SetField(ui::IdEdit1, L""));
        PressKey(VK_F1);
        PumpMessages(400);
        PressKey(VK_F1);
        PumpMessages(kQuietAfterStopMs);
        EXPECT_TRUE(KeyDownTimes(test.Game().Records(), 0, INT64_MAX).empty()) << "an empty sequence sent keys";
        ASSERT_NO_FATAL_FAILURE(test.SetField(ui::IdEdit1, L"1"));
    }

    std::unique_ptr<RunningProgram> second_;
};

void PrintTo(const Disturbance& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(FaultsThenF1, F1StillStartsAndStopsTheCycle)
{
    ASSERT_NO_FATAL_FAILURE(SetUpCycle(L"1"));
    ASSERT_NO_FATAL_FAILURE(GetParam().apply(*this));
    ExpectF1StartsAndStops();
    ExpectKeyloomAliveWithoutErrorBox();
}

INSTANTIATE_TEST_SUITE_P(Disturbances, FaultsThenF1,
                         ::testing::Values(Disturbance{"HotkeyFieldEmptied", &FaultsThenF1::EmptyTheHotkeyField},
                                           Disturbance{"SecondCopyRunning", &FaultsThenF1::StartASecondCopy},
                                           Disturbance{"EmptySequenceRunBefore", &FaultsThenF1::RunAnEmptySequence}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyloom::testing
