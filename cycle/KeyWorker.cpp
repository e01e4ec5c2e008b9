#include "KeyWorker.h"

#include <utility>

namespace keyloom {

KeyWorker::KeyWorker(const Clock& clock, Alarm& alarm, TargetQueue& windows, CycleEvents& events,
                     std::function<bool()> wake)
    : requests_(std::move(wake)),
      Timer1(clock, alarm),
      presser_(windows, clock),
      cycle_(Timer1, *this, presser_, &events)
{
    Timer1.SetTickHandler([this] { cycle_.Timer1Timer(); });
    presser_.SetEvents(&cycle_);
}

bool KeyWorker::TakeRequests(const std::function<void()>& failed)
{
    bool carryOn = true;
    for (CycleRequest& request : requests_.TakeAll()) {
        try {
            carryOn = Apply(request) && carryOn;
        } catch (...) {
            if (cycle_.Running())
                cycle_.StopCycle();
            failed();
        }
    }
    return carryOn;
}

bool KeyWorker::Apply(CycleRequest& request)
{
    switch (request.kind) {
    case CycleRequest::Kind::Hotkey:
        click_ = request.click;
        skip_ = request.skip;
        cycle_.WMHotKey(std::move(request.sequence));
        return true;
    case CycleRequest::Kind::Waits:
        click_ = request.click;
        skip_ = request.skip;
        return true;
    case CycleRequest::Kind::Target:
        presser_.SetTargetWindow(request.target);
        cycle_.TargetChanged();
        return true;
    case CycleRequest::Kind::End:
        End();
        return false;
    }
    return true;
}

void KeyWorker::End()
{
    if (cycle_.Running())
        cycle_.StopCycle();
    presser_.ReleaseAll();
}

}  // namespace keyloom
