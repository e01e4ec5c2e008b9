#pragma once

#include <windows.h>

#include <cstdint>

#include "CyclePorts.h"

namespace keyloom::desktop {

// A window handle as the cycle names a window (the id the target list writes too),
// and back. A window handle carries 32 significant bits, in 64-bit Windows too; a
// 64-bit program has them sign-extended, as Windows does with handles that come from
// 32-bit code. So an id that kept only those bits, a list entry read back, names the
// same window as the handle it was made of.
inline WindowId IdOf(HWND window)
{
    return reinterpret_cast<WindowId>(window);
}
inline HWND WindowOf(WindowId window)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
}

}  // namespace keyloom::desktop
