#include "WindowEntry.h"

#include <charconv>

namespace keyloom {

std::string WindowEntryText(uint32_t handle)
{
    return std::to_string(handle);
}

std::optional<uint32_t> ParseWindowEntry(std::string_view entry)
{
    uint32_t handle = 0;
    const char* const end = entry.data() + entry.size();
    const auto [stop, error] = std::from_chars(entry.data(), end, handle);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return handle;
}

}  // namespace keyloom
