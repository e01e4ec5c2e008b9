#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CaseNames.h"
#include "MessageSequence.h"

namespace keyloom::testing {
namespace {

// A recorded message: how it came (InSendMessageEx), and the frame that handled it.
KeyMessage Recorded(UINT message, WPARAM code, DWORD delivery, int64_t frameUs = 0, int64_t previousFrameUs = 0)
{
    return {message, code, 0, 0, delivery, frameUs, previousFrameUs};
}

const KeyMessage kKeyDown = Recorded(WM_KEYDOWN, '1', ISMEX_CALLBACK);
const KeyMessage kKeyUp = Recorded(WM_KEYUP, '1', ISMEX_NOTIFY);

struct SequenceCase : NamedCase {
    std::vector<KeyMessage> recorded;
    MessageSequence expected;
    bool matches;
};

class MessageSequenceChecker : public ::testing::TestWithParam<SequenceCase> {};

// The one checker every key test relies on: each way a recording can differ from
// its table must fail it, and each flag must let through what it allows.
TEST_P(MessageSequenceChecker, TellsARecordingThatDiffersFromTheTable)
{
    const SequenceCase& c = GetParam();
    EXPECT_EQ(static_cast<bool>(MatchesSequence(c.recorded, c.expected)), c.matches);
}

// Frames of 100 ms: the key-down handled in the frame at 100 ms, after the one at 0.
INSTANTIATE_TEST_SUITE_P(
    Recordings, MessageSequenceChecker,
    ::testing::Values(
        SequenceCase{"KeyloomsKeyPress", {kKeyDown, kKeyUp}, KeyloomKeyPress('1'), true},
        SequenceCase{"AnotherCode", {kKeyDown, Recorded(WM_KEYUP, '2', ISMEX_NOTIFY)}, KeyloomKeyPress('1'), false},
        SequenceCase{"AKeyUpLeftOut", {kKeyDown}, KeyloomKeyPress('1'), false},
        SequenceCase{"AMessageMore", {kKeyDown, kKeyUp, kKeyDown}, KeyloomKeyPress('1'), false},
        SequenceCase{"AKeyDownPosted", {Recorded(WM_KEYDOWN, '1', 0), kKeyUp}, KeyloomKeyPress('1'), false},
        SequenceCase{
            "AKeyDownSentAndWaitedFor", {Recorded(WM_KEYDOWN, '1', ISMEX_SEND), kKeyUp}, KeyloomKeyPress('1'), false},
        SequenceCase{
            "AKeyUpCalledBack", {kKeyDown, Recorded(WM_KEYUP, '1', ISMEX_CALLBACK)}, KeyloomKeyPress('1'), false},
        // The sender's wait is over; the message still came as it was sent.
        SequenceCase{"RepliedKeepsItsWay",
                     {kKeyDown, Recorded(WM_KEYUP, '1', ISMEX_NOTIFY | ISMEX_REPLIED)},
                     KeyloomKeyPress('1'),
                     true},
        SequenceCase{"AnyWayWithoutADeliveryFlag",
                     {Recorded(WM_KEYDOWN, '1', 0), Recorded(WM_KEYUP, '1', ISMEX_SEND)},
                     {{WM_KEYDOWN, '1', 0}, {WM_KEYUP, '1', 0}},
                     true},
        SequenceCase{"AnOptionalMessageLeftOut",
                     {kKeyDown, kKeyUp},
                     {{WM_KEYDOWN, '1', 0, kCalledBack}, {WM_CHAR, '1', 0, kOptional}, {WM_KEYUP, '1', 0, kNotified}},
                     true},
        SequenceCase{"AnOptionalMessageThere",
                     {kKeyDown, Recorded(WM_CHAR, '1', 0), kKeyUp},
                     {{WM_KEYDOWN, '1', 0, kCalledBack}, {WM_CHAR, '1', 0, kOptional}, {WM_KEYUP, '1', 0, kNotified}},
                     true},
        SequenceCase{
            "TheKeyUpInTheKeyDownsFrame",
            {Recorded(WM_KEYDOWN, '1', ISMEX_CALLBACK, 100'000, 0), Recorded(WM_KEYUP, '1', ISMEX_NOTIFY, 100'000, 0)},
            KeyloomKeyPress('1', kThisFrameOrNext),
            true},
        SequenceCase{"TheKeyUpInTheNextFrame",
                     {Recorded(WM_KEYDOWN, '1', ISMEX_CALLBACK, 100'000, 0),
                      Recorded(WM_KEYUP, '1', ISMEX_NOTIFY, 200'000, 100'000)},
                     KeyloomKeyPress('1', kThisFrameOrNext),
                     true},
        SequenceCase{"TheKeyUpAFrameLater",
                     {Recorded(WM_KEYDOWN, '1', ISMEX_CALLBACK, 100'000, 0),
                      Recorded(WM_KEYUP, '1', ISMEX_NOTIFY, 300'000, 200'000)},
                     KeyloomKeyPress('1', kThisFrameOrNext),
                     false}),
    CaseName());

// A failure shows the row that differs, what came in its place and why.
TEST(MessageSequenceDiff, NamesTheRowThatDiffersAndHowTheMessageCame)
{
    const std::vector<KeyMessage> recorded = {kKeyDown, Recorded(WM_KEYUP, '1', 0)};
    const std::string diff = MatchesSequence(recorded, KeyloomKeyPress('1')).message();
    EXPECT_NE(diff.find("at row 1"), std::string::npos) << diff;
    EXPECT_NE(diff.find("WM_KEYUP wParam 0x31 lParam 0x0 (posted): came posted, not notified"), std::string::npos)
        << diff;
}

}  // namespace
}  // namespace keyloom::testing
