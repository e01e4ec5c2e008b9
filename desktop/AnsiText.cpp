#include "AnsiText.h"

#include <windows.h>

namespace keyloom::desktop {

std::string ToAnsiCodePage(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    // Only fails on invalid arguments; with no output an empty sequence is what the user gets.
    WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace keyloom::desktop
