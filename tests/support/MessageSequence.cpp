#include "MessageSequence.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace keyloom::testing {

namespace {

constexpr unsigned kDeliveries = kSent | kNotified | kCalledBack | kPosted;

// ISMEX_REPLIED only tells whether the sender still waits, not how it sent.
unsigned DeliveryOf(const KeyMessage& m)
{
    if (m.delivery & ISMEX_CALLBACK)
        return kCalledBack;
    if (m.delivery & ISMEX_NOTIFY)
        return kNotified;
    if (m.delivery & ISMEX_SEND)
        return kSent;
    return kPosted;
}

std::string NameOfMessage(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    case WM_CHAR:
        return "WM_CHAR";
    case WM_SYSKEYDOWN:
        return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP:
        return "WM_SYSKEYUP";
    default: {
        std::ostringstream hex;
        hex << "message 0x" << std::hex << message;
        return hex.str();
    }
    }
}

std::string NamesOfFlags(unsigned flags)
{
    static constexpr struct {
        unsigned flag;
        const char* name;
    } kNames[] = {{kSent, "sent"},     {kNotified, "notified"}, {kCalledBack, "called back"},
                  {kPosted, "posted"}, {kOptional, "optional"}, {kThisFrameOrNext, "this frame or next"}};
    std::string names;
    for (const auto& [flag, name] : kNames)
        if (flags & flag)
            names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

std::string Show(UINT message, WPARAM wParam, LPARAM lParam, unsigned flags)
{
    std::ostringstream shown;
    shown << NameOfMessage(message) << " wParam 0x" << std::hex << wParam << " lParam 0x" << lParam;
    if (flags)
        shown << " (" << NamesOfFlags(flags) << ")";
    return shown.str();
}

std::string Show(const ExpectedMessage& row)
{
    return Show(row.message, row.wParam, row.lParam, row.flags);
}

std::string Show(const KeyMessage& m)
{
    return Show(m.message, m.wParam, m.lParam, DeliveryOf(m));
}

bool InThisFrameOrNext(const KeyMessage& m, const KeyMessage* before)
{
    return before && (m.frameMicroseconds == before->frameMicroseconds ||
                      m.previousFrameMicroseconds == before->frameMicroseconds);
}

// Why `m`, recorded after `before` (null for the first), is not the row `row`; empty
// when it is.
std::string Difference(const KeyMessage& m, const KeyMessage* before, const ExpectedMessage& row)
{
    if (m.message != row.message || m.wParam != row.wParam || m.lParam != row.lParam)
        return "another message";
    if ((row.flags & kDeliveries) && !(row.flags & DeliveryOf(m)))
        return "came " + NamesOfFlags(DeliveryOf(m)) + ", not " + NamesOfFlags(row.flags & kDeliveries);
    if ((row.flags & kThisFrameOrNext) && !InThisFrameOrNext(m, before))
        return before ? "handled " + std::to_string(m.frameMicroseconds - before->frameMicroseconds) +
                            " us of frames after the message before it"
                      : "no message before it";
    return {};
}

void ShowTheRest(std::ostream& diff, std::span<const KeyMessage> recorded, std::span<const ExpectedMessage> expected)
{
    for (const ExpectedMessage& row : expected)
        diff << "  expected then: " << Show(row) << '\n';
    for (const KeyMessage& m : recorded)
        diff << "  recorded then: " << Show(m) << '\n';
}

}  // namespace

MessageSequence KeyloomKeyPress(WPARAM code, unsigned keyUpFlags)
{
    return {{WM_KEYDOWN, code, 0, kCalledBack}, {WM_KEYUP, code, 0, kNotified | keyUpFlags}};
}

MessageSequence KeyloomKeyPresses(std::initializer_list<WPARAM> codes)
{
    MessageSequence all;
    for (WPARAM code : codes)
        for (const ExpectedMessage& row : KeyloomKeyPress(code))
            all.push_back(row);
    return all;
}

::testing::AssertionResult MatchesSequence(std::span<const KeyMessage> recorded,
                                           std::span<const ExpectedMessage> expected)
{
    std::ostringstream diff;
    size_t next = 0;  // the first recorded message not yet matched
    for (size_t row = 0; row < expected.size(); ++row) {
        const KeyMessage* before = next > 0 ? &recorded[next - 1] : nullptr;
        const std::string why =
            next < recorded.size() ? Difference(recorded[next], before, expected[row]) : "nothing more recorded";
        if (why.empty()) {
            diff << "  as expected:    " << Show(expected[row]) << '\n';
            ++next;
        } else if (expected[row].flags & kOptional) {
            diff << "  left out:       " << Show(expected[row]) << '\n';
        } else {
            diff << "  expected:       " << Show(expected[row])
                 << "\n  but recorded:   " << (next < recorded.size() ? Show(recorded[next]) : "nothing") << ": " << why
                 << '\n';
            ShowTheRest(diff, recorded.subspan(std::min(next + 1, recorded.size())), expected.subspan(row + 1));
            return ::testing::AssertionFailure() << "the messages differ from the sequence at row " << row << ":\n"
                                                 << diff.str();
        }
    }
    if (next == recorded.size())
        return ::testing::AssertionSuccess();
    ShowTheRest(diff, recorded.subspan(next), {});
    return ::testing::AssertionFailure() << "more messages than the sequence holds:\n" << diff.str();
}

}  // namespace keyloom::testing
