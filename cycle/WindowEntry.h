#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyloom {

// The target list names each game window by its handle's decimal value. A window
// handle carries 32 significant bits, in 64-bit Windows too, so the same text
// names the window in every build.
std::string WindowEntryText(uint32_t handle);

// The handle a list entry names; nothing for text that is not an unsigned 32-bit
// decimal number (signs, spaces and anything after the digits included).
std::optional<uint32_t> ParseWindowEntry(std::string_view entry);

}  // namespace keyloom
