#include <gtest/gtest.h>

#include <string>

#include "GameTitle.h"

namespace keyloom::testing {
namespace {

struct TitleCase {
    std::string title;
    bool isGame;
};

class GameTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(GameTitle, MatchesOnlyTheExactTitle)
{
    EXPECT_EQ(IsGameTitle(GetParam().title), GetParam().isGame) << '"' << GetParam().title << '"';
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Titles, GameTitle,
    ::testing::Values(TitleCase{"World of Warcraft", true}, TitleCase{"world of warcraft", false},
                      TitleCase{"WORLD OF WARCRAFT", false}, TitleCase{"World Of Warcraft", false},
                      TitleCase{"World of Warcraft ", false}, TitleCase{" World of Warcraft", false},
                      TitleCase{"World of  Warcraft", false}, TitleCase{"World of Warcraft - Launcher", false},
                      TitleCase{"World of Warcraf", false}, TitleCase{"", false},
                      TitleCase{std::string("World of Warcraft\0", 18), false},
                      // GetWindowTextA's 128-byte buffer keeps at most 127 bytes of a long title.
                      TitleCase{"World of Warcraft" + std::string(110, 'x'), false}));
// clang-format on

}  // namespace
}  // namespace keyloom::testing
