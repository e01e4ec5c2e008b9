#include "WindowEntry.h"

#include <charconv>

namespace keyloom {

std::string WindowEntryText(WindowId window)
{
    return std::to_string(static_cast<uint32_t>(window));
}

std::optional<WindowId> ParseWindowEntry(std::string_view entry)
{
    uint32_t handle = 0;
    const char* const end = entry.data() + entry.size();
    const auto [stop, error] = std::from_chars(entry.data(), end, handle);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return handle;
}

}  // namespace keyloom
