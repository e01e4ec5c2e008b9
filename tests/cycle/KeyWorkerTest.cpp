#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaseNames.h"
#include "FakeGames.h"
#include "IdealSchedule.h"
#include "KeyHandOff.h"
#include "KeyWorker.h"
#include "OptionalAssertions.h"
#include "SimulatedLoop.h"

namespace keyloom::testing {
namespace {

class NoEvents final : public CycleEvents {
public:
    void CycleStarted() override {}
    void CycleStopped() override {}
    void KeysRefused(Refusal) override {}
};

// The key thread's pieces as the program wires them, against games that read their
// messages once per frame, in simulated time: the alarm and the game's frames come
// in the order of their times, and each report reaches the worker at once.
class FramedGameLoop {
public:
    FramedGameLoop(int64_t frameMs, int64_t phaseMs) : frameUs_(Ms(frameMs)), nextFrameUs_(Ms(phaseMs))
    {
        games.windows[kGame];
        games.clock = &clock;
        games.report = [this](uint32_t ticket) { worker.OnHandled(ticket); };
        Request(CycleRequest::PickTarget(kGame));
    }

    void Request(CycleRequest request)
    {
        EXPECT_TRUE(worker.Apply({std::move(request)}, [] { ADD_FAILURE() << "a request failed"; }));
    }

    void RunUntil(int64_t untilMs)
    {
        for (;;) {
            const bool alarmFirst = alarm.due && *alarm.due <= nextFrameUs_;
            const int64_t next = alarmFirst ? *alarm.due : nextFrameUs_;
            if (next > Ms(untilMs))
                break;
            clock.now = next;
            if (alarmFirst) {
                alarm.due.reset();
                worker.OnAlarm();
            } else {
                games.Frame(kGame);
                nextFrameUs_ += frameUs_;
            }
        }
        clock.now = Ms(untilMs);
    }

    FakeClock clock;
    FakeAlarm alarm;
    FakeGames games;
    NoEvents events;
    KeyWorker worker{clock, alarm, games, events};

private:
    int64_t frameUs_;
    int64_t nextFrameUs_;
};

struct FramedCase : NamedCase {
    int64_t frameMs;
    int64_t phaseMs;  // the first frame's start
    std::string sequence;
    int click;
    int skip;
};

class KeyWorkerAgainstAFramedGame : public ::testing::TestWithParam<FramedCase> {
protected:
    static constexpr int64_t kRunMs = 3000;

    // The keys the game got, in order, from a run started at 0 and stopped at kRunMs.
    std::string RunAndCollectKeys()
    {
        const FramedCase& c = GetParam();
        loop.Request(CycleRequest::Toggle(c.sequence, c.click, c.skip));
        loop.RunUntil(kRunMs);
        loop.Request(CycleRequest::Toggle(c.sequence, c.click, c.skip));
        loop.RunUntil(kRunMs + 10 * c.frameMs);
        std::string keys;
        for (const std::string& message : loop.games.windows[kGame].handled)
            if (message.starts_with("down"))
                keys += message.back();
        return keys;
    }

    // The keys of the sequence, round and round, as many as `count`.
    static std::string Rotation(const std::string& sequence, size_t count)
    {
        std::string keys;
        while (keys.size() < count)
            for (char c : sequence)
                if (c != ' ' && keys.size() < count)
                    keys += c;
        return keys;
    }

    // When each key of the rotation is due, were no key ever to wait.
    std::vector<int64_t> IdealKeyTimesUs(size_t count) const
    {
        const FramedCase& c = GetParam();
        std::vector<int64_t> times;
        for (const IdealKey& key : IdealKeys({c.sequence, c.click, c.skip}, count))
            times.push_back(key.atUs);
        return times;
    }

    int64_t FrameUs() const { return Ms(GetParam().frameMs); }

    FramedGameLoop loop{GetParam().frameMs, GetParam().phaseMs};
};

// Every key of the sequence reaches the game in order, none before its due time: a
// key never skips, it waits for the game to read the one before.
TEST_P(KeyWorkerAgainstAFramedGame, EveryKeyComesInOrderAndNoneBeforeItsDueTime)
{
    const std::string keys = RunAndCollectKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys, Rotation(GetParam().sequence, keys.size()));
    const std::vector<int64_t>& atUs = loop.games.windows[kGame].keyDownsAtUs;
    const std::vector<int64_t> idealUs = IdealKeyTimesUs(atUs.size());
    for (size_t i = 0; i < atUs.size(); ++i)
        EXPECT_GE(atUs[i], idealUs[i]) << "key " << i << " came before its due time";
    if (GetParam().click >= GetParam().frameMs) {
        // The game keeps up: each key comes in the first frame after its due time.
        const auto due = std::ranges::count_if(idealUs, [](int64_t t) { return t <= Ms(kRunMs); });
        EXPECT_GE(std::ssize(atUs), due) << "keys due before the stop that did not come";
        for (size_t i = 0; i < atUs.size(); ++i)
            EXPECT_LE(atUs[i], idealUs[i] + FrameUs()) << "key " << i << " came after its first frame";
    } else {
        // Keys are due faster than the game reads them: one comes in every frame.
        for (size_t i = 1; i < atUs.size(); ++i)
            EXPECT_EQ(atUs[i] - atUs[i - 1], FrameUs()) << "between keys " << i - 1 << " and " << i;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Games, KeyWorkerAgainstAFramedGame,
    ::testing::Values(// Click waits of a frame or more.
                      FramedCase{"ThirtyFramesClickWait50ms", 33, 7, "12 3", 50, 120},
                      FramedCase{"SixtyFramesClickWait50ms", 16, 3, "12 3", 50, 120},
                      FramedCase{"TenFramesClickWait100ms", 100, 40, "12 3", 100, 120},
                      // Click waits shorter than a frame.
                      FramedCase{"TenFramesClickWaitHalfAFrameFourKeys", 100, 30, "1234", 50, 50},
                      FramedCase{"TenFramesClickWaitHalfAFrameTwoKeys", 100, 60, "12", 50, 50},
                      FramedCase{"ThirtyFramesClickWait20ms", 33, 20, "1234", 20, 20}),
    CaseName());
// clang-format on

// A request that fails stops the cycle and is handed on; the requests after it still
// apply, and the next hotkey starts the cycle with them.
TEST(KeyWorkerRequests, AFailingRequestStopsTheCycleAndTheNextOnesStillApply)
{
    FramedGameLoop loop(100, 0);
    loop.games.windows[kOtherGame].throwsOnKeyDown = true;
    loop.Request(CycleRequest::Toggle("1", 50, 50));
    loop.RunUntil(160);  // the key sent at 100 is handled at 200: the key due at 150 waits
    ASSERT_TRUE(loop.worker.Cycle().KeyWaiting());

    int failures = 0;
    EXPECT_TRUE(loop.worker.Apply({CycleRequest::PickTarget(kOtherGame),  // takes the waiting key, and throws
                                   CycleRequest::Waits(70, 80), CycleRequest::PickTarget(kGame)},
                                  [&] { ++failures; }));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(loop.worker.Cycle().Running());

    loop.RunUntil(1000);
    EXPECT_TRUE(loop.worker.Apply({CycleRequest::Toggle("2", 70, 80)}, [] {}));
    EXPECT_EQ(loop.alarm.due, Ms(1070));
}

// The window ends the key thread: the cycle stops and every key still on its way is
// let go of.
TEST(KeyWorkerRequests, EndStopsTheCycleAndLetsGoOfEveryKey)
{
    FramedGameLoop loop(100, 90);
    loop.Request(CycleRequest::Toggle("1", 50, 50));
    loop.RunUntil(60);
    EXPECT_FALSE(loop.worker.Apply({CycleRequest::End()}, [] {}));
    EXPECT_FALSE(loop.worker.Cycle().Running());
    EXPECT_EQ(loop.games.Queued(kGame), (Keys{"down 1", "up 1"}));
}

// What the key thread saw of the requests: each start with the click wait it began
// with (the first tick's distance), and the number of stops.
class StartsSeen final : public CycleEvents {
public:
    explicit StartsSeen(const FakeAlarm& alarm, const FakeClock& clock) : alarm_(alarm), clock_(clock) {}
    void CycleStarted() override
    {
        ASSERT_HAS_VALUE(alarm_.due) << "a cycle started with no tick due";
        startClicksMs.push_back((*alarm_.due - clock_.now) / 1000);
    }
    void CycleStopped() override { ++stops; }
    void KeysRefused(Refusal) override {}
    std::vector<int64_t> startClicksMs;
    int stops = 0;

private:
    const FakeAlarm& alarm_;
    const FakeClock& clock_;
};

// The window's thread puts requests while the key thread takes them, as the program
// runs them: none is lost, none overtakes another, and the putting thread never waits
// for the taker. (Also run under ThreadSanitizer, which tells any data race.)
TEST(KeyWorkerHandOff, RequestsFromAnotherThreadArriveAllAndInOrder)
{
    constexpr int kRequests = 20'000;
    constexpr int kHotkeyEvery = 50;
    FakeClock clock;
    FakeAlarm alarm;
    FakeGames games;
    StartsSeen seen(alarm, clock);
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    KeyWorker worker(clock, alarm, games, seen);
    KeyHandOff handOff(
        [&] {
            {
                const std::lock_guard lock(mutex);
                wake = true;
            }
            woken.notify_one();
            return true;
        },
        [] { return true; });

    std::thread keyThread([&] {
        for (bool carryOn = true; carryOn;) {
            {
                std::unique_lock lock(mutex);
                woken.wait(lock, [&] { return wake; });
                wake = false;
            }
            carryOn = worker.Apply(handOff.TakeRequests(), [] { ADD_FAILURE() << "a request failed"; });
            clock.now += 1000;  // time moves on between batches, as ticks would take it
        }
    });

    std::vector<int64_t> expectedStarts;
    int hotkeys = 0;
    for (int i = 1; i <= kRequests; ++i) {
        const int click = kMinInterval + i;
        if (i % kHotkeyEvery == 0) {
            if (hotkeys++ % 2 == 0)
                expectedStarts.push_back(click);
            handOff.Post(CycleRequest::Toggle("1", click, click));
        } else {
            handOff.Post(CycleRequest::Waits(click, click));
        }
    }
    handOff.Post(CycleRequest::End());
    keyThread.join();

    EXPECT_EQ(seen.startClicksMs, expectedStarts);
    EXPECT_EQ(seen.stops, static_cast<int>(expectedStarts.size())) << "every start was stopped";
}

}  // namespace
}  // namespace keyloom::testing
