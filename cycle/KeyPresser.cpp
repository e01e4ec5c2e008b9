#include "KeyPresser.h"

namespace keyloom {

// A key skipped or sent to no window is no refusal: the cycle carries on.
bool KeyPresser::PressKey(uint8_t code)
{
    if (keyDown_) {
        if (target_.Exists())
            return true;
        // The window went with its queue: that key-down will never be handled.
        keyDown_.reset();
    }
    const TargetQueue::Handover handover = target_.QueueKeyDown(code);
    if (handover.result == TargetQueue::Result::Queued)
        keyDown_ = Outstanding{code, handover.ticket};
    return handover.result != TargetQueue::Result::Refused;
}

void KeyPresser::ReleaseKey()
{
    if (keyDown_)
        QueueKeyUp();
}

// A ticket that is not the outstanding key-down's belongs to a key let go of before
// its down was handled: its up is queued already.
void KeyPresser::OnHandled(uint32_t ticket)
{
    if (keyDown_ && keyDown_->ticket == ticket)
        QueueKeyUp();
}

// Should the target be gone or refuse it, its key-down went nowhere either.
void KeyPresser::QueueKeyUp()
{
    const uint8_t code = keyDown_->code;
    keyDown_.reset();
    target_.QueueKeyUp(code);
}

}  // namespace keyloom
