#pragma once

#include <string_view>

namespace keyloom {

// The title the game client gives its main window.
inline constexpr std::string_view kGameTitle = "World of Warcraft";

// True only for the game's exact title, compared byte for byte: a window titled
// in another case, with extra spaces or with more text is some other program.
bool IsGameTitle(std::string_view ansiTitle);

}  // namespace keyloom
