#include "ExceptionBarrier.h"

#include <exception>
#include <iterator>

#include "ProgramName.h"

namespace keyloom::desktop {

const char* CurrentExceptionText() noexcept
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void ShowFailure(HWND owner, const char* what) noexcept
{
    // A fixed buffer: the exception may well be that memory ran out.
    wchar_t text[512];
    if (!MultiByteToWideChar(CP_ACP, 0, what, -1, text, static_cast<int>(std::size(text))))
        text[0] = L'\0';  // a message too long to show: the box still tells that something failed
    text[std::size(text) - 1] = L'\0';
    // One box at a time on a thread: the box's own loop runs procedures that may fail
    // again for the same cause (a field that fails as the box takes its focus), and a
    // box behind a box would only hide the first from the user.
    static thread_local bool boxShown = false;
    if (boxShown)
        return;
    boxShown = true;
    // Silent by design when even the box cannot be shown: there is no other way to tell.
    MessageBoxW(owner, text, kProgramTitle, MB_OK | MB_ICONERROR);
    boxShown = false;
}

}  // namespace keyloom::desktop
