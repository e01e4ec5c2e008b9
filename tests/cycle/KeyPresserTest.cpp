#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "KeyPresser.h"

namespace keyloom {
namespace {

using Keys = std::vector<std::string>;

// A game window as the platform treats it: queued messages wait until the game's
// next frame, which handles them all in order; each handled message is reported to
// the presser, as the platform reports it to the sender's message loop.
class FakeGame final : public TargetQueue {
public:
    Handover QueueKeyDown(uint8_t code) override
    {
        const Result result = Queue("down ", code);
        return {result, result == Result::Queued ? lastTicket_ : 0};
    }

    Result QueueKeyUp(uint8_t code) override { return Queue("up ", code); }

    bool Exists() const override { return open; }

    // One frame: handles what was queued before it began, or the first `limit` of it.
    // What the reports queue meanwhile waits for the next frame.
    void Frame(size_t limit = SIZE_MAX)
    {
        const size_t waiting = std::min(limit, queued_.size());
        for (size_t i = 0; i < waiting; ++i) {
            const Message message = queued_.front();
            queued_.pop_front();
            handled.push_back(message.text);
            presser->OnHandled(message.ticket);
        }
    }

    // The window closes: what was queued for it goes with it.
    void Close()
    {
        open = false;
        queued_.clear();
    }

    Keys Queued() const
    {
        Keys texts;
        for (const Message& m : queued_)
            texts.push_back(m.text);
        return texts;
    }

    KeyPresser* presser = nullptr;
    Keys handled;  // the key messages the game got, in order
    bool open = true;
    bool refuses = false;

private:
    struct Message {
        std::string text;
        uint32_t ticket;
    };

    Result Queue(const char* what, uint8_t code)
    {
        if (refuses)
            return Result::Refused;
        if (!open)
            return Result::Gone;
        queued_.push_back({what + std::string(1, char(code)), ++lastTicket_});
        return Result::Queued;
    }
    std::deque<Message> queued_;
    uint32_t lastTicket_ = 0;
};

class KeyPresserTest : public ::testing::Test {
protected:
    KeyPresserTest() { game.presser = &presser; }

    void Press(const std::string& codes)
    {
        for (char code : codes)
            presser.PressKey(static_cast<uint8_t>(code));
    }

    FakeGame game;
    KeyPresser presser{game};
};

// A key a frame: each key-down is handled in the frame after its press, and its
// key-up, queued only then, in the frame after that, in order with the next key-down.
TEST_F(KeyPresserTest, EachKeyUpFollowsOnceTheGameHandledItsKeyDown)
{
    Press("1");
    EXPECT_EQ(game.Queued(), (Keys{"down 1"})) << "the key-up waits for the key-down to be handled";
    game.Frame();
    EXPECT_EQ(game.Queued(), (Keys{"up 1"}));
    Press("2");
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 2", "up 2"}));
    EXPECT_FALSE(presser.KeyDownOutstanding());
}

// Keys come faster than the game's frames: those due while a key-down waits are
// skipped, and the keys that go never interleave.
TEST_F(KeyPresserTest, KeysDueWhileAKeyDownWaitsAreSkipped)
{
    Press("123");
    game.Frame();
    Press("45");
    game.Frame();
    Press("6");
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 4", "up 4", "down 6", "up 6"}));
}

// The game stops answering: it gets one key-down and nothing more, and once it
// recovers, that key's up and no burst of the keys due meanwhile.
TEST_F(KeyPresserTest, AGameThatHangsGetsOneKeyAndItsKeyUpWhenItRecovers)
{
    Press("1");
    Press("2345");
    EXPECT_EQ(game.Queued(), (Keys{"down 1"}));
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1"}));
    Press("6");
    game.Frame();
    game.Frame();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 6", "up 6"})) << "keys come again";
}

// Released before the game handled the key-down (F1, another pick, the program
// ending): the key-up goes straight behind it, and the key-down's report later
// queues no second key-up, not even for a key pressed after the release.
TEST_F(KeyPresserTest, ReleaseQueuesTheKeyUpAtOnceAndOnlyOnce)
{
    Press("1");
    presser.ReleaseKey();
    EXPECT_EQ(game.Queued(), (Keys{"down 1", "up 1"}));
    EXPECT_FALSE(presser.KeyDownOutstanding());
    Press("2");
    game.Frame(1);  // only "down 1" is handled and reported
    EXPECT_EQ(game.Queued(), (Keys{"up 1", "down 2"})) << "the key-up of 2 must wait for its own key-down";
    game.Frame();
    game.Frame();
    presser.ReleaseKey();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 2", "up 2"}));
    EXPECT_TRUE(game.Queued().empty()) << "nothing to release once the key is up";
}

// The window closed with a key-down in its queue: the next key finds nothing
// outstanding for ever, and no key is queued for a window that is gone.
TEST_F(KeyPresserTest, AClosedWindowLeavesNothingOutstanding)
{
    Press("1");
    game.Close();
    Press("2");
    EXPECT_FALSE(presser.KeyDownOutstanding());
    presser.ReleaseKey();
    EXPECT_TRUE(game.Queued().empty());
}

// A refused key is told, and leaves nothing outstanding; a window that is gone is no
// refusal: the cycle runs on silently, as it always has for a closed game.
TEST_F(KeyPresserTest, ARefusedKeyIsToldAndLeavesNothingOutstanding)
{
    game.refuses = true;
    EXPECT_FALSE(presser.PressKey('1'));
    EXPECT_FALSE(presser.KeyDownOutstanding());
    game.refuses = false;
    EXPECT_TRUE(presser.PressKey('2'));
    EXPECT_EQ(game.Queued(), (Keys{"down 2"}));
    game.Close();
    EXPECT_TRUE(presser.PressKey('3')) << "a closed window is not told as a refusal";
}

}  // namespace
}  // namespace keyloom
