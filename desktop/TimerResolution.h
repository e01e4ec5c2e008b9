#pragma once

#include <windows.h>

#include "RunTimeFunctions.h"
#include "SystemDll.h"

namespace keyloom::desktop {

// The system timer's resolution, raised to 1 ms on request. A plain waitable timer
// wakes at that resolution (15.6 ms by default); a high-resolution one does not need
// it. winmm, which sets it, is loaded, from the system folder, only when this is made.
class SystemTimerResolution {
public:
    SystemTimerResolution();
    ~SystemTimerResolution() { Raise(false); }
    SystemTimerResolution(const SystemTimerResolution&) = delete;
    SystemTimerResolution& operator=(const SystemTimerResolution&) = delete;

    void Raise(bool raise);

private:
    SystemDll winmm_;
    TimePeriodFunction* begin_;
    TimePeriodFunction* end_;
    bool raised_ = false;
};

}  // namespace keyloom::desktop
