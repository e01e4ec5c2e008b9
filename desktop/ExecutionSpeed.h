#pragma once

#include <windows.h>

#include "RunTimeFunctions.h"

namespace keyloom::desktop {

// Windows 10 1709 and later may treat a program whose window is hidden (Keyloom in
// the notification area) as background work: run it on efficiency cores and let its
// timers slip. While the cycle runs the program asks to run at full speed; once it
// stops, the system decides again. Where Windows lacks the call nothing happens.
class ExecutionSpeed {
public:
    ExecutionSpeed();
    // For tests: `set` stands in for the system's function (null: a system without it).
    explicit ExecutionSpeed(SetProcessInformationFunction* set) : set_(set) {}

    void KeepFull(bool full);

private:
    SetProcessInformationFunction* set_;
};

}  // namespace keyloom::desktop
