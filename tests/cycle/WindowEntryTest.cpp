#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "WindowEntry.h"

namespace keyloom::testing {
namespace {

struct EntryCase {
    uint32_t handle;
    const char* text;
};

class WindowEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(WindowEntry, IsTheHandlesDecimalDigitsAndParsesBackToIt)
{
    const auto [handle, text] = GetParam();
    EXPECT_EQ(WindowEntryText(handle), text);
    EXPECT_EQ(ParseWindowEntry(text), handle);
}

// The edges of the unsigned 32-bit range, the signed range's edge where a signed
// conversion would turn negative, and handles as the desktop hands them out.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Handles, WindowEntry,
                         ::testing::Values(EntryCase{0, "0"}, EntryCase{1, "1"}, EntryCase{10, "10"},
                                           EntryCase{0x0001'0020, "65568"}, EntryCase{0x0037'04DA, "3605722"},
                                           EntryCase{0x7FFF'FFFF, "2147483647"},
                                           EntryCase{0x8000'0000, "2147483648"},
                                           EntryCase{0xFFFF'FFFF, "4294967295"}));
// clang-format on

TEST(WindowEntryText, RoundTripsAcrossTheWholeRange)
{
    for (uint64_t value = 0; value <= std::numeric_limits<uint32_t>::max(); value += 0x0101'0101 / 3) {
        const auto handle = static_cast<uint32_t>(value);
        EXPECT_EQ(ParseWindowEntry(WindowEntryText(handle)), handle);
    }
}

struct WideHandleCase {
    intptr_t handle;
    const char* text;
};

class WideHandleEntry : public ::testing::TestWithParam<WideHandleCase> {};

// A 64-bit build holds a handle whose 32-bit value has the top bit set sign-extended;
// its entry is the same text a 32-bit build writes for it.
TEST_P(WideHandleEntry, IsTheDecimalDigitsOfTheHandlesThirtyTwoBits)
{
    EXPECT_EQ(WindowEntryText(static_cast<WindowId>(GetParam().handle)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(SignExtended, WideHandleEntry,
                         ::testing::Values(WideHandleCase{-1, "4294967295"}, WideHandleCase{-2, "4294967294"},
                                           WideHandleCase{std::numeric_limits<int32_t>::min(), "2147483648"}));

class NotAWindowEntry : public ::testing::TestWithParam<const char*> {};

TEST_P(NotAWindowEntry, ParsesToNothing)
{
    EXPECT_EQ(ParseWindowEntry(GetParam()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Junk, NotAWindowEntry,
                         ::testing::Values("", " ", "-1", "+1", " 42", "42 ", "4 2", "42abc", "0x1F", "abc",
                                           "4294967296", "99999999999999999999", "1.5"));

}  // namespace
}  // namespace keyloom::testing
