#pragma once

#include <windows.h>

#include <cstdint>

#include "CyclePorts.h"

namespace keyloom::desktop {

// The game windows' queues for key messages: WM_KEYDOWN and WM_KEYUP with wParam the
// key code and lParam 0, nothing else, each sent (not posted) without waiting for
// the window, and WM_NULL as the probe.
// A send fails at once: for a window that is gone (silent), or for one that exists
// and refuses it, which is told whatever the error; ERROR_ACCESS_DENIED is what
// Windows' privilege isolation gives for a window of higher rights. The window's
// rights are read only to word a refusal.
class WindowMessages final : public TargetQueue {
public:
    // `onHandled` hears of each key-down and probe the window handled, with its ticket,
    // on the thread that queued it, as that thread takes its messages.
    explicit WindowMessages(SENDASYNCPROC onHandled) : onHandled_(onHandled) {}

    Handover QueueKeyDown(WindowId window, uint8_t code) override;
    void QueueKeyUp(WindowId window, uint8_t code) override;
    Handover QueueProbe(WindowId window) override;
    bool Exists(WindowId window) const override;
    bool RunsWithHigherRights(WindowId window) const override;

private:
    template <typename Send>
    Handover Queue(WindowId window, Send send);

    SENDASYNCPROC onHandled_;
};

}  // namespace keyloom::desktop
