#include <gtest/gtest.h>

#include <thread>

#include "KeyHandOff.h"

namespace keyloom::testing {
namespace {

// The window's side of the hand-off is bound to the thread that used it first: a
// request posted from any other thread, which would race the window's own, stops a
// debug build at the call.
TEST(KeyHandOffDeathTest, AWindowSideCallFromAnotherThreadIsCaught)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the thread check is compiled out of this build";
#endif
    // The statement runs in a program started afresh, not in a fork of this one,
    // which has run threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KeyHandOff handOff([] { return true; }, [] { return true; });
    handOff.Post(CycleRequest::Waits(10, 10));
    EXPECT_DEATH(std::thread([&] { handOff.Post(CycleRequest::Waits(20, 20)); }).join(), "another thread");
}

}  // namespace
}  // namespace keyloom::testing
