#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "FakeGames.h"
#include "KeyPresser.h"
#include "SimulatedLoop.h"

namespace keyloom::testing {
namespace {

// What the presser told between ticks, in order.
class ToldEvents final : public TargetEvents {
public:
    void TargetReady() override { told.push_back("ready"); }
    void TargetRefusedKeys(Refusal refusal) override
    {
        told.push_back(refusal == Refusal::HigherRights ? "refused: higher rights" : "refused");
    }
    std::vector<std::string> told;
};

class KeyPresserTest : public ::testing::Test {
protected:
    KeyPresserTest()
    {
        games.report = [this](uint32_t ticket) { presser.OnHandled(ticket); };
        games.windows[kGame];
        games.windows[kOtherGame];
        presser.SetTargetWindow(kGame);
    }

    // Asks whether the target is busy as the cycle does: the key on its way followed
    // up first.
    bool Busy()
    {
        presser.FollowUpOutstanding();
        return presser.TargetBusy();
    }

    // Presses each key in turn, as the cycle does: only while the target is not busy.
    void Press(const std::string& codes)
    {
        for (char code : codes)
            if (!Busy())
                presser.PressKey(static_cast<uint8_t>(code));
    }

    Keys& Handled(WindowId window = kGame) { return games.windows[window].handled; }

    FakeClock clock;
    FakeGames games;
    ToldEvents events;
    KeyPresser presser{games, clock, events};
};

// A key a frame: each key-down is handled in the frame after its press, and its
// key-up, queued only then, in the frame after that, in order with the next key-down.
TEST_F(KeyPresserTest, EachKeyUpFollowsOnceTheGameHandledItsKeyDown)
{
    Press("1");
    EXPECT_TRUE(Busy());
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1"})) << "the key-up waits for the key-down to be handled";
    games.Frame(kGame);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(events.told, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(games.Queued(kGame), (Keys{"up 1"}));
    Press("2");
    games.Frame(kGame);
    games.Frame(kGame);
    EXPECT_EQ(Handled(), (Keys{"down 1", "up 1", "down 2", "up 2"}));
    EXPECT_FALSE(presser.KeyDownOutstanding(kGame));
}

// Released before the game handled the key-down (F1, the program ending): the key-up
// goes straight behind it, and the key-down's report later queues no second key-up.
// The window stays busy until that report: a start, a stop and a start again while it
// hangs queue nothing more, so it gets no burst when it recovers.
TEST_F(KeyPresserTest, AReleasedKeyKeepsItsWindowBusyUntilItsReportAndQueuesNothingMore)
{
    Press("1");
    presser.ReleaseKey();
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"}));
    for (int start = 0; start < 5; ++start) {
        Press("2");
        presser.ReleaseKey();
    }
    EXPECT_TRUE(Busy());
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"})) << "the hung game's queue grew";
    games.Frame(kGame);
    EXPECT_EQ(Handled(), (Keys{"down 1", "up 1"}));
    EXPECT_FALSE(Busy());
    presser.ReleaseKey();
    EXPECT_TRUE(games.Queued(kGame).empty()) << "nothing to release once the key is up";
}

// Another pick lets go of the key on its way to the old game; the new one takes keys
// at once. The old game stays busy with that key-down: picked again before it reported
// it, it gets no key until then.
TEST_F(KeyPresserTest, AnotherPickReleasesTheOldGameWhichStaysBusyUntilItsReport)
{
    Press("1");
    presser.SetTargetWindow(kOtherGame);
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"}));
    EXPECT_FALSE(Busy());
    Press("2");
    EXPECT_EQ(games.Queued(kOtherGame), (Keys{"down 2"}));

    presser.SetTargetWindow(kGame);
    EXPECT_TRUE(Busy());
    games.Frame(kGame);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(events.told, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(games.Queued(kOtherGame), (Keys{"down 2", "up 2"})) << "the pick let go of the other game's key";
}

// The window closed with a key-down in its queue: its target is no longer busy, and no
// key is queued for a window that is gone.
TEST_F(KeyPresserTest, AClosedWindowLeavesNothingOutstanding)
{
    Press("1");
    games.Close(kGame);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(presser.KeyDownOutstanding(kGame));
    EXPECT_EQ(presser.PressKey('2'), std::nullopt) << "a closed window is not told as a refusal";
    presser.ReleaseKey();
    EXPECT_TRUE(games.Queued(kGame).empty());
}

struct RefusalCase : NamedCase {
    std::optional<Refusal> refuses;
    bool higherRights;
    std::optional<Refusal> atFirstKey;  // PressKey
};

class KeyPresserRefusal : public KeyPresserTest, public ::testing::WithParamInterface<RefusalCase> {};

// A window of higher rights is tried like any other: it may let the keys in. A send
// the window refuses is told, worded by the window's rights, and leaves nothing
// outstanding.
TEST_P(KeyPresserRefusal, IsToldWithItsReason)
{
    const RefusalCase& c = GetParam();
    games.windows[kGame].refuses = c.refuses;
    games.windows[kGame].higherRights = c.higherRights;
    EXPECT_EQ(presser.PressKey('1'), c.atFirstKey);
    EXPECT_EQ(presser.KeyDownOutstanding(kGame), !c.refuses);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeyPresserRefusal,
    ::testing::Values(RefusalCase{"TakesKeys", std::nullopt, false, std::nullopt},
                      RefusalCase{"HigherRightsTakingKeys", std::nullopt, true, std::nullopt},
                      RefusalCase{"AccessDenied", Refusal::HigherRights, false, Refusal::HigherRights},
                      RefusalCase{"RefusedOtherwise", Refusal::Other, false, Refusal::Other},
                      RefusalCase{"RefusedOtherwiseWithHigherRights", Refusal::Other, true, Refusal::HigherRights}),
    CaseName());

class KeyPresserProbeTest : public KeyPresserTest {
protected:
    static constexpr int64_t kProbedUs = KeyPresser::kProbeAfterMicroseconds;
    static constexpr int64_t kGraceOverUs = kProbedUs + KeyPresser::kDropGraceMicroseconds;

    // Presses "1" and waits until the window is probed behind it, which happens once.
    void PressAndProbe()
    {
        Press("1");
        clock.now = kProbedUs - 1;
        EXPECT_TRUE(Busy());
        EXPECT_EQ(Count(games.Queued(kGame), "probe"), 0u) << "probed too soon";
        clock.now = kProbedUs;
        EXPECT_TRUE(Busy());
        EXPECT_TRUE(Busy());
        EXPECT_EQ(Count(games.Queued(kGame), "probe"), 1u);
    }

    // What the game got and has yet to get of `what`.
    size_t Sent(const std::string& what) { return Count(Handled(), what) + Count(games.Queued(kGame), what); }

    static size_t Count(const Keys& keys, const std::string& what)
    {
        return static_cast<size_t>(std::ranges::count(keys, what));
    }
};

// A key-down the system took and dropped is never reported. Once it has waited long,
// the window is probed behind it. A probe answered first does not prove the drop: the
// key's up goes at once, and a second probe, a grace time later, answered while the
// key-down is still unreported, tells it. A window that answers neither hangs and is
// told nothing, unless it runs with higher rights, whose isolation may hold back the
// probe too. One that was only slow answers the key-down first.
struct ProbeCase : NamedCase {
    bool drops;
    bool higherRights;
    bool answers;  // the game reads its queue after the probe
    std::vector<std::string> told;
    size_t ups;  // key-ups sent in the end
};

class KeyPresserProbe : public KeyPresserProbeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(KeyPresserProbe, TellsADropOnlyOnceItIsShown)
{
    const ProbeCase& c = GetParam();
    games.windows[kGame].dropsKeyDowns = c.drops;
    games.windows[kGame].higherRights = c.higherRights;
    ASSERT_NO_FATAL_FAILURE(PressAndProbe());
    if (c.answers)
        games.Frame(kGame);
    EXPECT_EQ(Sent("up 1"), c.answers ? 1u : 0u) << "the key-up once the probe was answered";
    clock.now = kGraceOverUs - 1;
    presser.FollowUpOutstanding();
    EXPECT_TRUE(events.told.size() <= 1 && events.told == std::vector<std::string>(events.told.size(), "ready"))
        << "told before the grace was over";
    clock.now = kGraceOverUs;
    presser.FollowUpOutstanding();
    presser.FollowUpOutstanding();
    if (c.answers)
        games.Frame(kGame);
    EXPECT_EQ(events.told, c.told);
    EXPECT_EQ(Busy(), c.told.empty());
    EXPECT_EQ(Sent("up 1"), c.ups);
    EXPECT_LE(Count(games.Queued(kGame), "probe") + Count(Handled(), "probe"), 2u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, KeyPresserProbe,
    ::testing::Values(ProbeCase{"Dropped",                 true,  false, true,  {"refused"},                1},
                      ProbeCase{"DroppedWithHigherRights", true,  true,  true,  {"refused: higher rights"}, 1},
                      ProbeCase{"Hung",                    false, false, false, {},                         0},
                      ProbeCase{"UnansweredHigherRights",  false, true,  false, {"refused: higher rights"}, 1},
                      ProbeCase{"Slow",                    false, false, true,  {"ready"},                  1}),
    CaseName());
// clang-format on

// A game held up inside the key-down that reads its queue meanwhile answers the probe
// first. The key's up goes at once, nothing is told, and once the key-down's handling
// ends within the grace the key counts as taken: no second up, no second probe.
TEST_F(KeyPresserProbeTest, AGameThatReadsItsQueueInsideTheKeyIsNoDrop)
{
    ASSERT_NO_FATAL_FAILURE(PressAndProbe());
    games.ReadBehindFirst(kGame);
    EXPECT_EQ(Handled(), (Keys{"probe"}));
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"})) << "the up goes behind the key still being handled";
    clock.now = kGraceOverUs - 1;
    EXPECT_TRUE(Busy());
    games.Frame(kGame);
    EXPECT_EQ(events.told, (std::vector<std::string>{"ready"}));
    EXPECT_FALSE(Busy());
    clock.now = kGraceOverUs;
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Handled(), (Keys{"probe", "down 1", "up 1"}));
    EXPECT_TRUE(games.Queued(kGame).empty());
}

// A game that stays inside the key past the grace, reading nothing more, is told
// nothing either: the second probe waits behind the key like the first.
TEST_F(KeyPresserProbeTest, AGameStillInsideTheKeyAfterTheGraceIsNoDrop)
{
    ASSERT_NO_FATAL_FAILURE(PressAndProbe());
    games.ReadBehindFirst(kGame);
    clock.now = kGraceOverUs;
    EXPECT_TRUE(Busy());
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1", "probe"}));
    games.Frame(kGame);
    EXPECT_EQ(events.told, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(Sent("up 1"), 1u);
}

// The program ends: every window with a key on its way gets its key-up.
TEST_F(KeyPresserTest, ReleaseAllLetsGoOfTheKeyOfEveryWindow)
{
    Press("1");
    presser.SetTargetWindow(kOtherGame);
    Press("2");
    presser.ReleaseAll();
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"}));
    EXPECT_EQ(games.Queued(kOtherGame), (Keys{"down 2", "up 2"}));
}

}  // namespace
}  // namespace keyloom::testing
