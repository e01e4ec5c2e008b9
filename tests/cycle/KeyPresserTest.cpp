#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        presser.SetEvents(&events);
        presser.SetTargetWindow(kGame);
    }

    // Presses each key in turn, as the cycle does: only while the target is not busy.
    void Press(const std::string& codes)
    {
        for (char code : codes)
            if (!presser.TargetBusy())
                presser.PressKey(static_cast<uint8_t>(code));
    }

    Keys& Handled(WindowId window = kGame) { return games.windows[window].handled; }

    FakeClock clock;
    FakeGames games;
    KeyPresser presser{games, clock};
    ToldEvents events;
};

// A key a frame: each key-down is handled in the frame after its press, and its
// key-up, queued only then, in the frame after that, in order with the next key-down.
TEST_F(KeyPresserTest, EachKeyUpFollowsOnceTheGameHandledItsKeyDown)
{
    Press("1");
    EXPECT_TRUE(presser.TargetBusy());
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1"})) << "the key-up waits for the key-down to be handled";
    games.Frame(kGame);
    EXPECT_FALSE(presser.TargetBusy());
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
    EXPECT_TRUE(presser.TargetBusy());
    EXPECT_EQ(games.Queued(kGame), (Keys{"down 1", "up 1"})) << "the hung game's queue grew";
    games.Frame(kGame);
    EXPECT_EQ(Handled(), (Keys{"down 1", "up 1"}));
    EXPECT_FALSE(presser.TargetBusy());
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
    EXPECT_FALSE(presser.TargetBusy());
    Press("2");
    EXPECT_EQ(games.Queued(kOtherGame), (Keys{"down 2"}));

    presser.SetTargetWindow(kGame);
    EXPECT_TRUE(presser.TargetBusy());
    games.Frame(kGame);
    EXPECT_FALSE(presser.TargetBusy());
    EXPECT_EQ(events.told, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(games.Queued(kOtherGame), (Keys{"down 2", "up 2"})) << "the pick let go of the other game's key";
}

// The window closed with a key-down in its queue: its target is no longer busy, and no
// key is queued for a window that is gone.
TEST_F(KeyPresserTest, AClosedWindowLeavesNothingOutstanding)
{
    Press("1");
    games.Close(kGame);
    EXPECT_FALSE(presser.TargetBusy());
    EXPECT_FALSE(presser.KeyDownOutstanding(kGame));
    EXPECT_EQ(presser.PressKey('2'), std::nullopt) << "a closed window is not told as a refusal";
    presser.ReleaseKey();
    EXPECT_TRUE(games.Queued(kGame).empty());
}

struct RefusalCase {
    const char* name;
    std::optional<Refusal> refuses;
    bool higherRights;
    std::optional<Refusal> atStart;     // TargetRefusesKeys
    std::optional<Refusal> atFirstKey;  // PressKey
};

class KeyPresserRefusal : public KeyPresserTest, public ::testing::WithParamInterface<RefusalCase> {};

// A window with higher rights is told before any key; a send the window refuses is
// told with its reason, and leaves nothing outstanding.
TEST_P(KeyPresserRefusal, IsToldWithItsReason)
{
    const RefusalCase& c = GetParam();
    games.windows[kGame].refuses = c.refuses;
    games.windows[kGame].higherRights = c.higherRights;
    EXPECT_EQ(presser.TargetRefusesKeys(), c.atStart);
    EXPECT_EQ(presser.PressKey('1'), c.atFirstKey);
    EXPECT_EQ(presser.KeyDownOutstanding(kGame), !c.refuses);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, KeyPresserRefusal,
    ::testing::Values(RefusalCase{"TakesKeys", std::nullopt, false, std::nullopt, std::nullopt},
                      RefusalCase{"HigherRights", std::nullopt, true, Refusal::HigherRights, std::nullopt},
                      RefusalCase{"AccessDenied", Refusal::HigherRights, false, std::nullopt, Refusal::HigherRights},
                      RefusalCase{"RefusedOtherwise", Refusal::Other, false, std::nullopt, Refusal::Other}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A key-down the system took and dropped is never reported. Once it has waited long,
// the window is probed behind it: a window that reads its messages answers the probe,
// which tells the drop; one that hangs answers neither and is told nothing; one that
// was only slow answers the key-down first.
struct ProbeCase {
    const char* name;
    bool drops;
    int frames;  // the game's frames once the probe is queued
    std::vector<std::string> told;
};

class KeyPresserProbe : public KeyPresserTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(KeyPresserProbe, TellsADroppedKeyDownFromAHungWindow)
{
    const ProbeCase& c = GetParam();
    games.windows[kGame].dropsKeyDowns = c.drops;
    Press("1");
    clock.now = KeyPresser::kProbeAfterMicroseconds - 1;
    EXPECT_TRUE(presser.TargetBusy());
    EXPECT_EQ(games.Queued(kGame), c.drops ? Keys{} : Keys{"down 1"}) << "probed too soon";
    clock.now = KeyPresser::kProbeAfterMicroseconds;
    EXPECT_TRUE(presser.TargetBusy());
    EXPECT_TRUE(presser.TargetBusy()) << "asked again, it probes no more";
    for (int i = 0; i < c.frames; ++i)
        games.Frame(kGame);
    EXPECT_EQ(events.told, c.told);
    EXPECT_EQ(presser.TargetBusy(), c.frames == 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, KeyPresserProbe,
    ::testing::Values(ProbeCase{"Dropped", true, 1, {"refused"}}, ProbeCase{"Hung", false, 0, {}},
                      ProbeCase{"Slow", false, 1, {"ready"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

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
