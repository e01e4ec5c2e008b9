#include "KeyCycle.h"

#include <algorithm>
#include <utility>

namespace keyloom {

namespace {
constexpr char kPause = ' ';
}

uint32_t ClampInterval(int milliseconds)
{
    return static_cast<uint32_t>(std::clamp(milliseconds, kMinInterval, kMaxInterval));
}

KeyCycle::KeyCycle(CycleTimer& timer, KeySink& keys, CycleEvents* events) : timer_(timer), keys_(keys), events_(events)
{
}

void KeyCycle::Toggle(std::string text, int click, int skip)
{
    SetWaits(click, skip);
    if (running_)
        StopCycle();
    else
        StartCycle(click_, std::move(text));
}

void KeyCycle::SetWaits(int click, int skip)
{
    click_ = click;
    skip_ = skip;
}

// A target of higher rights is tried like any other: it may let this program's keys
// in. Its refusal, if any, comes with the keys.
void KeyCycle::StartCycle(int interval, std::string text)
{
    position_ = 1;
    timer_.SetInterval(ClampInterval(interval));
    timer_.SetEnabled(true);
    sequence_ = std::move(text);
    running_ = true;
    if (events_)
        events_->CycleStarted();
}

void KeyCycle::StopCycle()
{
    position_ = 1;
    timer_.SetEnabled(false);
    running_ = false;
    waiting_ = false;
    keys_.ReleaseKey();
    if (events_)
        events_->CycleStopped();
}

// A step that fails (memory ran out, a call that threw) stops the cycle and lets the
// failure on to whoever runs the tick, which tells the user: a cycle that ran on would
// fail again at every tick.
void KeyCycle::Timer1Timer()
{
    try {
        Step();
    } catch (...) {
        StopCycle();
        throw;
    }
}

void KeyCycle::TargetChanged()
{
    if (running_)
        TargetReady();
}

void KeyCycle::TargetReady()
{
    if (!running_ || !waiting_ || TargetStillBusy())
        return;
    try {
        TakeStep(true);
    } catch (...) {
        StopCycle();
        throw;
    }
}

void KeyCycle::TargetRefusedKeys(Refusal refusal)
{
    if (running_)
        Refuse(refusal);
}

void KeyCycle::Step()
{
    // An empty sequence has no step to take: the cycle just keeps time.
    if (sequence_.empty()) {
        timer_.SetInterval(ClampInterval(click_));
        return;
    }
    // The tick passes; TargetReady takes the step.
    if (StepAtPosition() != kPause && TargetStillBusy()) {
        waiting_ = true;
        return;
    }
    TakeStep(false);
}

void KeyCycle::TakeStep(bool waited)
{
    // Asked whether it is busy, the target may have turned out to refuse the keys,
    // which stopped the cycle.
    if (!running_)
        return;
    waiting_ = false;
    const char step = StepAtPosition();
    // Refused keys are refused for good: the cycle stops rather than run on unheard.
    if (step != kPause) {
        if (const std::optional<Refusal> refusal = keys_.PressKey(static_cast<uint8_t>(step))) {
            Refuse(*refusal);
            return;
        }
    }
    const uint32_t next = ClampInterval(NextStepIsPause() ? skip_ : click_);
    if (waited)
        timer_.SetIntervalFromLastTick(next);
    else
        timer_.SetInterval(next);

    const auto length = static_cast<int32_t>(sequence_.size());
    position_ = position_ < length ? position_ + 1 : 1;
}

bool KeyCycle::TargetStillBusy()
{
    keys_.FollowUpOutstanding();
    return keys_.TargetBusy();
}

void KeyCycle::Refuse(Refusal refusal)
{
    StopCycle();
    if (events_)
        events_->KeysRefused(refusal);
}

char KeyCycle::StepAtPosition() const
{
    return sequence_[static_cast<size_t>(position_) - 1];
}

// Looks ahead without wrapping: the first step of a pass always waits the click interval.
bool KeyCycle::NextStepIsPause() const
{
    return static_cast<size_t>(position_) < sequence_.size() && sequence_[static_cast<size_t>(position_)] == kPause;
}

}  // namespace keyloom
