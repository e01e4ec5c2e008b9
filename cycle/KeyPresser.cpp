#include "KeyPresser.h"

#include <algorithm>

namespace keyloom {

void KeyPresser::SetTargetWindow(WindowId window)
{
    ReleaseKey();
    target_ = window;
    ForgetGoneWindows();
}

void KeyPresser::FollowUpOutstanding()
{
    const auto key = Find(target_);
    if (key == outstanding_.end())
        return;
    // The window went with its queue: that key-down will never be handled.
    if (!windows_.Exists(target_)) {
        outstanding_.erase(key);
        return;
    }
    FollowUp(*key);
}

bool KeyPresser::TargetBusy() const
{
    return KeyDownOutstanding(target_);
}

// A key sent to no window is no refusal: the cycle carries on, as it always has for
// a closed game.
std::optional<Refusal> KeyPresser::PressKey(uint8_t code)
{
    if (!target_ || Find(target_) != outstanding_.end())
        return std::nullopt;
    const TargetQueue::Handover handover = windows_.QueueKeyDown(target_, code);
    if (handover.result == TargetQueue::Result::Refused)
        return WordsFor(target_, handover.refusal);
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

// Tickets of no kind belong to keys forgotten meanwhile.
void KeyPresser::OnHandled(uint32_t ticket)
{
    const auto key = std::ranges::find_if(outstanding_, [&](const Outstanding& k) {
        return k.ticket == ticket || k.probeTicket == ticket || k.confirmTicket == ticket;
    });
    if (key == outstanding_.end())
        return;
    if (ticket == key->probeTicket) {
        // The window read its queue while the key-down is unreported: dropped, or still
        // being handled. Its up goes now either way; a dropped key-down's up is
        // dropped the same way.
        key->probeAnsweredAtMicroseconds = clock_.NowMicroseconds();
        Release(*key);
        return;
    }
    if (ticket == key->confirmTicket) {
        Drop(key->window, Refusal::Other);
        return;
    }
    const bool target = key->window == target_;
    if (!key->upQueued)
        windows_.QueueKeyUp(key->window, key->code);
    outstanding_.erase(key);
    if (target)
        events_.TargetReady();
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

void KeyPresser::FollowUp(Outstanding& key)
{
    const int64_t now = clock_.NowMicroseconds();
    if (!key.probeTicket) {
        if (now - key.sentAtMicroseconds >= kProbeAfterMicroseconds)
            Probe(key, key.probeTicket);
        return;
    }
    if (key.probeAnsweredAtMicroseconds) {
        if (!key.confirmTicket && now - *key.probeAnsweredAtMicroseconds >= kDropGraceMicroseconds)
            Probe(key, key.confirmTicket);
        return;
    }
    if (key.rightsAsked || now - key.probedAtMicroseconds < kDropGraceMicroseconds)
        return;
    // Windows' privilege isolation may hold the probe back as well as the key-down.
    key.rightsAsked = true;
    // Any other window that answers nothing hangs: it is told nothing.
    if (windows_.RunsWithHigherRights(key.window))
        Drop(key.window, Refusal::HigherRights);
}

void KeyPresser::Probe(Outstanding& key, uint32_t& ticket)
{
    const TargetQueue::Handover probe = windows_.QueueProbe(key.window);
    if (probe.result == TargetQueue::Result::Queued) {
        ticket = probe.ticket;
        key.probedAtMicroseconds = clock_.NowMicroseconds();
        return;
    }
    // Refused now, the window would refuse the next key as well, which tells the
    // refusal; gone, it took the key-down with it.
    Release(key);
    const WindowId window = key.window;
    std::erase_if(outstanding_, [&](const Outstanding& k) { return k.window == window; });
}

// The key's up is queued already, or goes now behind its down.
void KeyPresser::Drop(WindowId window, Refusal reported)
{
    const auto key = Find(window);
    Release(*key);
    outstanding_.erase(key);
    if (window == target_)
        events_.TargetRefusedKeys(WordsFor(window, reported));
}

Refusal KeyPresser::WordsFor(WindowId window, Refusal reported) const
{
    return reported == Refusal::HigherRights || windows_.RunsWithHigherRights(window) ? Refusal::HigherRights
                                                                                      : Refusal::Other;
}

void KeyPresser::ForgetGoneWindows()
{
    std::erase_if(outstanding_, [&](const Outstanding& k) { return !windows_.Exists(k.window); });
}

}  // namespace keyloom
