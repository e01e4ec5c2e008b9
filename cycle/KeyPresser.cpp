#include "KeyPresser.h"

#include <algorithm>

namespace keyloom {

void KeyPresser::SetTargetWindow(WindowId window)
{
    ReleaseKey();
    target_ = window;
    ForgetGoneWindows();
}

bool KeyPresser::TargetBusy()
{
    const auto key = Find(target_);
    if (key == outstanding_.end())
        return false;
    // The window went with its queue: that key-down will never be handled.
    if (!windows_.Exists(target_)) {
        outstanding_.erase(key);
        return false;
    }
    ProbeWhenLong(*key);
    // A probe that could not be queued let go of the key.
    return Find(target_) != outstanding_.end();
}

// A key sent to no window is no refusal: the cycle carries on, as it always has for
// a closed game.
std::optional<Refusal> KeyPresser::PressKey(uint8_t code)
{
    if (!target_ || Find(target_) != outstanding_.end())
        return std::nullopt;
    const TargetQueue::Handover handover = windows_.QueueKeyDown(target_, code);
    if (handover.result == TargetQueue::Result::Refused)
        return handover.refusal;
    if (handover.result == TargetQueue::Result::Queued)
        outstanding_.push_back({target_, code, handover.ticket, clock_.NowMicroseconds()});
    return std::nullopt;
}

void KeyPresser::ReleaseKey()
{
    const auto key = Find(target_);
    if (key != outstanding_.end())
        Release(*key);
}

std::optional<Refusal> KeyPresser::TargetRefusesKeys()
{
    if (target_ && windows_.RunsWithHigherRights(target_))
        return Refusal::HigherRights;
    return std::nullopt;
}

// A window answers in the order its messages were queued, so a probe's report that
// comes while the key-down queued before it is still outstanding means the key-down
// never reached the window. Tickets of neither kind belong to keys forgotten meanwhile.
void KeyPresser::OnHandled(uint32_t ticket)
{
    const auto key = std::ranges::find_if(
        outstanding_, [&](const Outstanding& k) { return k.ticket == ticket || k.probeTicket == ticket; });
    if (key == outstanding_.end())
        return;
    const bool dropped = key->probeTicket == ticket;
    const bool target = key->window == target_;
    if (!dropped && !key->upQueued)
        windows_.QueueKeyUp(key->window, key->code);
    outstanding_.erase(key);
    if (!target || !events_)
        return;
    if (dropped)
        events_->TargetRefusedKeys(Refusal::Other);
    else
        events_->TargetReady();
}

void KeyPresser::ReleaseAll()
{
    for (Outstanding& key : outstanding_)
        Release(key);
}

bool KeyPresser::KeyDownOutstanding(WindowId window) const
{
    return std::ranges::any_of(outstanding_, [&](const Outstanding& k) { return k.window == window; });
}

std::vector<KeyPresser::Outstanding>::iterator KeyPresser::Find(WindowId window)
{
    return std::ranges::find(outstanding_, window, &Outstanding::window);
}

// The key stays outstanding until its down is reported: the window is still busy
// with it.
void KeyPresser::Release(Outstanding& key)
{
    if (key.upQueued)
        return;
    key.upQueued = true;
    windows_.QueueKeyUp(key.window, key.code);
}

void KeyPresser::ProbeWhenLong(Outstanding& key)
{
    if (key.probeTicket || clock_.NowMicroseconds() - key.sentAtMicroseconds < kProbeAfterMicroseconds)
        return;
    const TargetQueue::Handover probe = windows_.QueueProbe(key.window);
    if (probe.result == TargetQueue::Result::Queued) {
        key.probeTicket = probe.ticket;
        return;
    }
    // Refused now, the window would refuse the next key as well, which tells the
    // refusal; gone, it took the key-down with it.
    Release(key);
    const WindowId window = key.window;
    std::erase_if(outstanding_, [&](const Outstanding& k) { return k.window == window; });
}

void KeyPresser::ForgetGoneWindows()
{
    std::erase_if(outstanding_, [&](const Outstanding& k) { return !windows_.Exists(k.window); });
}

}  // namespace keyloom
