#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyPresser.h"

namespace keyloom {
namespace {

// A game window as Windows treats it: a send that times out stays with the target
// and is handled once the target answers again, in order, with whatever was posted.
class FakeGame final : public TargetMessages {
public:
    bool SendKey(bool down, uint8_t code) override
    {
        pending_.push_back(std::string(down ? "down " : "up ") + char(code));
        if (hung_)
            return false;
        HandlePending();
        return true;
    }

    void PostKeyUp(uint8_t code) override
    {
        pending_.push_back(std::string("up ") + char(code));
        if (!hung_)
            HandlePending();
    }

    bool Answers() override
    {
        ++questions;
        return !hung_;
    }

    void Hang() { hung_ = true; }
    void Recover()
    {
        hung_ = false;
        HandlePending();
    }

    std::vector<std::string> handled;  // the key messages the game got, in order
    int questions = 0;

private:
    void HandlePending()
    {
        handled.insert(handled.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

    bool hung_ = false;
    std::vector<std::string> pending_;
};

using Keys = std::vector<std::string>;

class KeyPresserTest : public ::testing::Test {
protected:
    void Press(const std::string& codes)
    {
        for (char code : codes)
            presser.PressKey(static_cast<uint8_t>(code));
    }

    FakeGame game;
    KeyPresser presser{game};
};

TEST_F(KeyPresserTest, AnAnsweringGameGetsEachKeyAsADownAndUpPair)
{
    Press("12");
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 2", "up 2"}));
    EXPECT_EQ(game.questions, 0) << "no need to ask a game that answers";
}

TEST_F(KeyPresserTest, AStalledGameGetsOneKeyWhenItRecoversNotABurst)
{
    Press("1");
    game.Hang();
    Press("2345");  // the first times out; the rest come while the game is stalled
    EXPECT_TRUE(presser.AwaitingAnswer());
    game.Recover();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 2", "up 2"})) << "the timed-out key, its posted key-up";
    Press("6");
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "down 2", "up 2", "down 6", "up 6"})) << "keys come again";
    EXPECT_FALSE(presser.AwaitingAnswer());
}

// The key-down went through, the key-up timed out: it goes by post all the same.
TEST_F(KeyPresserTest, AKeyUpThatTimesOutIsPostedAndLaterKeysWait)
{
    struct HangAfterKeyDown final : TargetMessages {
        FakeGame& game;
        explicit HangAfterKeyDown(FakeGame& g) : game(g) {}
        bool SendKey(bool down, uint8_t code) override
        {
            const bool answered = game.SendKey(down, code);
            if (down)
                game.Hang();
            return answered;
        }
        void PostKeyUp(uint8_t code) override { game.PostKeyUp(code); }
        bool Answers() override { return game.Answers(); }
    } target(game);
    KeyPresser hangingOnce(target);
    hangingOnce.PressKey('1');
    hangingOnce.PressKey('2');
    game.Recover();
    EXPECT_EQ(game.handled, (Keys{"down 1", "up 1", "up 1"})) << "a second key-up is harmless; a missing one is not";
}

TEST_F(KeyPresserTest, ANewTargetIsNotHeldBackByTheLastOnesStall)
{
    game.Hang();
    Press("1");
    ASSERT_TRUE(presser.AwaitingAnswer());
    presser.TargetChanged();
    const int questionsBefore = game.questions;
    Press("2");
    EXPECT_EQ(game.questions, questionsBefore) << "the new target is sent to at once";
}

}  // namespace
}  // namespace keyloom
