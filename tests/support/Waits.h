#pragma once

#include <windows.h>

#include <cstdint>

namespace keyloom::testing {

// How long a test waits for a program to react (to a click, a key, a message, a
// start) before it gives up. A bound on waiting, not a tolerance on timing: a
// passing test waits only as long as the reaction takes. It is long because an
// emulated 32-bit program translates each code path the first time it runs it, which
// takes seconds on a busy machine.
inline constexpr DWORD kReactionTimeoutMs = 15'000;

// How soon a program that nothing holds up takes a click, in the median: a few ms
// here, against a frame or two (33-200 ms) when its thread waited on a game. A
// bound, not a figure to meet: bench/run.sh measures how soon it really is.
inline constexpr int64_t kPromptAnswerUs = 30'000;

}  // namespace keyloom::testing
