#pragma once

#include <windows.h>

namespace keyloom::testing {

// How long a test waits for a program to react (to a click, a key, a message, a
// start) before it gives up. A bound on waiting, not a tolerance on timing: a
// passing test waits only as long as the reaction takes. It is long because an
// emulated 32-bit program translates each code path the first time it runs it, which
// takes seconds on a busy machine.
inline constexpr DWORD kReactionTimeoutMs = 15'000;

}  // namespace keyloom::testing
