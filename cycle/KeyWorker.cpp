#include "KeyWorker.h"

#include <utility>

namespace keyloom {

KeyWorker::KeyWorker(const Clock& clock, Alarm& alarm, TargetQueue& windows, CycleEvents& events)
    : Timer1(clock, alarm, [this] { cycle_.Timer1Timer(); }),
      presser_(windows, clock, *this),
      cycle_(Timer1, presser_, &events)
{
}

bool KeyWorker::Apply(std::vector<CycleRequest> requests, const std::function<void()>& failed)
{
    keyThread_.Check();
    bool carryOn = true;
    for (CycleRequest& request : requests) {
        try {
            carryOn = ApplyRequest(request) && carryOn;
        } catch (...) {
            if (cycle_.Running())
                cycle_.StopCycle();
            failed();
        }
    }
    return carryOn;
}

void KeyWorker::OnAlarm()
{
    keyThread_.Check();
    Timer1.OnAlarm();
}

void KeyWorker::OnHandled(uint32_t ticket)
{
    keyThread_.Check();
    presser_.OnHandled(ticket);
}

void KeyWorker::End()
{
    keyThread_.Check();
    if (cycle_.Running())
        cycle_.StopCycle();
    presser_.ReleaseAll();
}

bool KeyWorker::ApplyRequest(CycleRequest& request)
{
    switch (request.kind) {
    case CycleRequest::Kind::Toggle:
        cycle_.Toggle(std::move(request.sequence), request.click, request.skip);
        return true;
    case CycleRequest::Kind::Waits:
        cycle_.SetWaits(request.click, request.skip);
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

}  // namespace keyloom
