#include "GameTitle.h"

namespace keyloom {

bool IsGameTitle(std::string_view ansiTitle)
{
    return ansiTitle == kGameTitle;
}

}  // namespace keyloom
