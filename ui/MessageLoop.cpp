#include "MessageLoop.h"

namespace keyloom::ui {

int RunMessageLoop(HWND dialog)
{
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        // Fails only for an invalid window handle or message pointer; end rather than spin.
        if (got == -1)
            return 1;
        if (IsDialogMessageW(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace keyloom::ui
