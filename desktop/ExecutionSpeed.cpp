#include "ExecutionSpeed.h"

namespace keyloom::desktop {

namespace {

// PROCESS_INFORMATION_CLASS ProcessPowerThrottling and its structure, from Windows
// 10 1709: the headers of this toolchain target Windows 7.
constexpr int kProcessPowerThrottling = 4;
constexpr ULONG kPowerThrottlingCurrentVersion = 1;
constexpr ULONG kPowerThrottlingExecutionSpeed = 0x1;

struct PowerThrottlingState {
    ULONG version;
    ULONG controlMask;  // the kinds of throttling the program decides on
    ULONG stateMask;    // of those, the ones it wants
};

}  // namespace

ExecutionSpeed::ExecutionSpeed() : set_(LoadedFunction(kSetProcessInformation)) {}

// Silent by design: a system that refuses keeps throttling as it would have, and the
// cycle runs all the same.
void ExecutionSpeed::KeepFull(bool full)
{
    if (!set_)
        return;
    // Controlling execution speed throttling with its state bit clear turns it off;
    // controlling nothing hands every decision back to the system.
    PowerThrottlingState state{kPowerThrottlingCurrentVersion, full ? kPowerThrottlingExecutionSpeed : 0, 0};
    set_(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

}  // namespace keyloom::desktop
