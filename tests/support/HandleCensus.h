#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>

namespace keyloom::testing {

// The kernel handles one process holds: how many, and how many of each object type.
struct HandleCensus {
    unsigned long total = 0;
    std::map<std::wstring, unsigned long> byType;
};

// Counts the handles of process `processId` in the system's handle list
// (NtQuerySystemInformation). Under Wine a process's handles live in wineserver,
// which answers that list too, so this counts them where GetProcessHandleCount
// gives 0. Empty when the system gives no list.
std::optional<HandleCensus> TakeHandleCensus(DWORD processId);

}  // namespace keyloom::testing
