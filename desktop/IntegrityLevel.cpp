#include "IntegrityLevel.h"

#include <vector>

#include "ScopedHandle.h"

namespace keyloom::desktop {

namespace {

std::optional<DWORD> IntegrityLevelOfToken(HANDLE token)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size < sizeof(TOKEN_MANDATORY_LABEL))
        return std::nullopt;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size))
        return std::nullopt;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR subAuthorities = *GetSidSubAuthorityCount(sid);
    if (subAuthorities == 0)
        return std::nullopt;
    return *GetSidSubAuthority(sid, subAuthorities - 1u);
}

WindowIntegrity IntegrityOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {std::nullopt, GetLastError() == ERROR_ACCESS_DENIED};
    const ScopedHandle owned(token);
    return {IntegrityLevelOfToken(token)};
}

}  // namespace

std::optional<DWORD> IntegrityLevelOfThisProcess()
{
    return IntegrityOf(GetCurrentProcess()).level;
}

// PROCESS_QUERY_LIMITED_INFORMATION is what Windows grants a program of lower rights
// on a process of higher ones.
WindowIntegrity IntegrityOfWindow(HWND window)
{
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(window, &processId))
        return {};
    const ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    return IntegrityOf(process.get());
}

}  // namespace keyloom::desktop
