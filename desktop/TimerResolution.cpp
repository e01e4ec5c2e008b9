#include "TimerResolution.h"

namespace keyloom::desktop {

SystemTimerResolution::SystemTimerResolution()
    : winmm_(kTimeBeginPeriod.dll), begin_(winmm_.Find(kTimeBeginPeriod)), end_(winmm_.Find(kTimeEndPeriod))
{
}

// Silent by design: without winmm, ticks come at the default resolution, late by up
// to 15.6 ms but on their grid.
void SystemTimerResolution::Raise(bool raise)
{
    if (raise == raised_ || !begin_ || !end_)
        return;
    raised_ = raise;
    (raise ? begin_ : end_)(1);
}

}  // namespace keyloom::desktop
