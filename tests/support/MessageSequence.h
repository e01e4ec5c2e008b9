#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "RecordingWindow.h"

namespace keyloom::testing {

// A message sequence as a table: the messages a window is to record, in order, each
// with flags that say how it is to come. One checker compares a recording with it.

// How the message is to reach the window procedure, as InSendMessageEx tells it; a
// row with none of these takes any way. Windows documents InSendMessageEx for
// messages sent from another thread, and SendNotifyMessage and SendMessageCallback as
// calling the window procedure directly for a window of the calling thread: these
// flags tell the ways of messages from other threads. Measured under Wine 8.0 for a
// window of another thread: SendMessage and SendMessageTimeout give ISMEX_SEND, a
// posted message 0.
inline constexpr unsigned kSent = 1U << 0;        // SendMessage, SendMessageTimeout
inline constexpr unsigned kNotified = 1U << 1;    // SendNotifyMessage
inline constexpr unsigned kCalledBack = 1U << 2;  // SendMessageCallback
inline constexpr unsigned kPosted = 1U << 3;      // posted, or real input: not sent
// The window may not get it at all; the recording is then compared from the next row.
inline constexpr unsigned kOptional = 1U << 4;
// A window that reads its messages once per frame handled it in the frame that
// handled the message before it, or in the next one.
inline constexpr unsigned kThisFrameOrNext = 1U << 5;

struct ExpectedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    unsigned flags = 0;
};

using MessageSequence = std::vector<ExpectedMessage>;

// A key as Keyloom presses it into another thread's window: the key-down sent with a
// report of its handling (SendMessageCallbackA), the key-up sent on without one
// (SendNotifyMessageA; desktop/MessageCalls.cpp). Measured under Wine 8.0, for a
// window of another thread and of another process: InSendMessageEx gives
// ISMEX_CALLBACK for the key-down and ISMEX_NOTIFY for the key-up, without
// ISMEX_REPLIED, as Windows documents for those two functions.
// `keyUpFlags` adds to the key-up's row, such as kThisFrameOrNext.
MessageSequence KeyloomKeyPress(WPARAM code, unsigned keyUpFlags = 0);
// KeyloomKeyPress of each code in turn.
MessageSequence KeyloomKeyPresses(std::initializer_list<WPARAM> codes);

// Whether `recorded` is `expected`, message for message; on a difference, the two
// side by side up to the first row that differs and why, and the rows left on either side.
::testing::AssertionResult MatchesSequence(std::span<const KeyMessage> recorded,
                                           std::span<const ExpectedMessage> expected);

}  // namespace keyloom::testing
