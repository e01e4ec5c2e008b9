#pragma once

#include <string>
#include <string_view>

namespace keyloom::desktop {

// The bytes the ANSI window functions would give for this text: converted with
// the system's ANSI code page, best-fit, unmappable characters as its default
// character. The key cycle works on these bytes.
std::string ToAnsiCodePage(std::wstring_view text);

}  // namespace keyloom::desktop
