#include <gtest/gtest.h>

#include <thread>

#include "CaseNames.h"
#include "KeyHandOff.h"

namespace keyloom::testing {
namespace {

// A side of the hand-off, as its own thread uses it first and a stray thread then.
struct WrongThreadCall : NamedCase {
    void (*call)(KeyHandOff& handOff);
};

// Each side is bound to the thread that used it first: a call from any other thread,
// which would race that side's own, stops a debug build at the call.
class KeyHandOffDeathTest : public ::testing::TestWithParam<WrongThreadCall> {};

TEST_P(KeyHandOffDeathTest, ACallFromAnotherThreadIsCaught)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the thread check is compiled out of this build";
#endif
    // The statement runs in a program started afresh, not in a fork of this one,
    // which has run threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KeyHandOff handOff([] { return true; }, [] { return true; });
    GetParam().call(handOff);
    EXPECT_DEATH(std::thread([&] { GetParam().call(handOff); }).join(), "another thread");
}

INSTANTIATE_TEST_SUITE_P(
    Sides, KeyHandOffDeathTest,
    ::testing::Values(WrongThreadCall{"AWindowSideCall", [](KeyHandOff& h) { h.Post(CycleRequest::Waits(10, 10)); }},
                      WrongThreadCall{"AKeyThreadSideCall", [](KeyHandOff& h) { h.SetRunning(true); }}),
    CaseName());

}  // namespace
}  // namespace keyloom::testing
