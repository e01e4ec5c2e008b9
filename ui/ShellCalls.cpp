#include "ShellCalls.h"

namespace keyloom::ui {

BOOL WINAPI NotifyShell(DWORD message, PNOTIFYICONDATAW data)
{
    return Shell_NotifyIconW(message, data);
}

}  // namespace keyloom::ui
