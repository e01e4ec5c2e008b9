#include "IntegrityLevel.h"

#include <vector>

#include "ScopedHandle.h"

namespace keyloom::desktop {

namespace {

std::optional<DWORD> IntegrityLevelOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return std::nullopt;
    const ScopedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size < sizeof(TOKEN_MANDATORY_LABEL))
        return std::nullopt;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size))
        return std::nullopt;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR parts = *GetSidSubAuthorityCount(sid);
    if (parts == 0)
        return std::nullopt;
    return *GetSidSubAuthority(sid, parts - 1u);
}

}  // namespace

std::optional<DWORD> IntegrityLevelOfThisProcess()
{
    return IntegrityLevelOf(GetCurrentProcess());
}

// PROCESS_QUERY_LIMITED_INFORMATION is what Windows grants a program of lower rights
// on a process of higher ones.
std::optional<DWORD> IntegrityLevelOfWindow(HWND window)
{
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(window, &processId))
        return std::nullopt;
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return std::nullopt;
    return IntegrityLevelOf(process.get());
}

}  // namespace keyloom::desktop
