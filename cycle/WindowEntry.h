#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CyclePorts.h"

namespace keyloom {

// The target list names each game window by the decimal value of its handle's 32
// significant bits (a window handle carries no more, in 64-bit Windows too), so the
// same text names the window in every build.
std::string WindowEntryText(WindowId window);

// The window a list entry names, by those 32 bits; nothing for text that is not an
// unsigned 32-bit decimal number (signs, spaces and anything after the digits
// included).
std::optional<WindowId> ParseWindowEntry(std::string_view entry);

}  // namespace keyloom
