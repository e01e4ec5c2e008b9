#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "ExecutionSpeed.h"

namespace keyloom::testing {
namespace {

using desktop::ExecutionSpeed;

// What the program asked SetProcessInformation.
struct Asked {
    HANDLE process;
    int informationClass;
    ULONG version;
    ULONG controlMask;
    ULONG stateMask;
    DWORD size;
    bool operator==(const Asked&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Asked& a)
{
    return out << "{class " << a.informationClass << ", version " << a.version << ", control 0x" << std::hex
               << a.controlMask << ", state 0x" << a.stateMask << std::dec << ", size " << a.size << "}";
}

std::vector<Asked> asked;

BOOL WINAPI RecordingSetProcessInformation(HANDLE process, int informationClass, void* information, DWORD size)
{
    const auto* state = static_cast<const ULONG*>(information);
    asked.push_back({process, informationClass, state[0], state[1], state[2], size});
    return TRUE;
}

// ProcessPowerThrottling (4) with PROCESS_POWER_THROTTLING_STATE, version 1: while the
// cycle runs, execution speed throttling (0x1) is controlled and off; once it stops,
// nothing is controlled, and the system decides again.
TEST(ExecutionSpeed, TurnsThrottlingOffWhileTheCycleRunsAndHandsItBackAfter)
{
    asked.clear();
    ExecutionSpeed speed(&RecordingSetProcessInformation);
    speed.KeepFull(true);
    speed.KeepFull(false);
    constexpr DWORD kStateSize = 3 * sizeof(ULONG);
    EXPECT_EQ(asked, (std::vector<Asked>{{GetCurrentProcess(), 4, 1, 0x1, 0, kStateSize},
                                         {GetCurrentProcess(), 4, 1, 0, 0, kStateSize}}));
}

// Where the system lacks the function the object calls nothing in its place: a call
// through null would end the test, and a call into the system leaves its answer in
// the thread's last error.
TEST(ExecutionSpeed, WithoutTheSystemsFunctionAsksNothing)
{
    constexpr DWORD kUntouched = 0x2BADF00D;
    SetLastError(kUntouched);
    ExecutionSpeed speed(nullptr);
    speed.KeepFull(true);
    speed.KeepFull(false);
    EXPECT_EQ(GetLastError(), kUntouched);
}

}  // namespace
}  // namespace keyloom::testing
